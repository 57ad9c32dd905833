// A camera unplugged or back (same serial) at another frame size, on the
// real driver and device core. Unplugged, the position it still owes is NG
// at once; back at another size, its frames are never copied into the view's
// buffers, which a larger frame would overrun and a smaller one would leave
// partly old. Either way it is NG with its row, and the screen says why.
#include "mainwindowfixture.h"

#include "views/camerawgtbox.h"
#include "views/camerawgtdatawidget.h"
#include "views/camerawgttitle.h"
#include "views/cammerwidget.h"
#include "coreconfig.h"
#include "pixelconvert.h"
#include "results/temperaturechartdata.h"
#include "testcontrol.h"
#include "widgets/dialogs/warnbox.h"

#include <QLabel>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

namespace {

using namespace camcore;

constexpr int kWaitMs = 20000;
constexpr char kSerial[] = "EMU-SIZE-01";
const QSize kOpenedSize(320, 240);
constexpr uint8_t kEmptyMould = 0x20;
constexpr uint8_t kPartLeft = 0xF0;
constexpr int kCavity = 1;
constexpr int kCameraUnavailableRow = 39;  // "警告：相机丢失，请检查连线！"

void useCamera(QSize size)
{
    TestControl::configure(TestControl::emulatedOnly(
        {TestControl::pushedFramesCamera(Vendor::MindVision, kSerial, false, size.width(), size.height())}));
}

bool pushFrame(QSize size, uint8_t grey)
{
    const std::vector<uint8_t> pixels(size_t(size.width()) * size_t(size.height()), grey);
    return TestControl::pushFrame(
        kSerial, FrameView::packed(pixels.data(), pixels.size(), size.width(), size.height(), PixelFormat::Mono8));
}

class EmulatedCameraLoss : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Raw output bits equal the logical outputs.
        std::fill(std::begin(gpSystemParam->outputInitState), std::end(gpSystemParam->outputInitState), 0);
        gpSystemParam->debounceTime = 0;
        gpSystemParam->inputTimeout = 0;
        useCamera(kOpenedSize);
        restoreCameraDrivers();
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        TestControl::configure(CoreConfig::fromEnvironment());
    }

    // The window on the board with the emulated camera, its first frame
    // taken. Null when that failed.
    MoJuWizard *startWithFrame()
    {
        MoJuWizard *main = buildOnBoard();
        if (!main || main->runLayout().simulation || !main->cameras[0]
            || QSize(main->cameras[0]->frameWidth, main->cameras[0]->frameHeight) != kOpenedSize)
            return nullptr;
        engineState(*main).staleFrameMs = std::numeric_limits<qint64>::max();  // frames come only when pushed
        TemperatureChartData::GetInstance()->clearTodayRoiResults();
        CammerWidget *view = main->cameras[0];
        if (!QTest::qWaitFor([&] { return pushFrame(kOpenedSize, kEmptyMould); }, kWaitMs)
            || !QTest::qWaitFor([&] { return view->newFrames() > 0; }, kWaitMs))
            return nullptr;
        return main;
    }

    static bool output(int n) { return gpControlPort->readIoBit(1, n - 1); }
    static QString titleStatus(MoJuWizard &main)
    {
        CameraWgt_DataWidget_Title *title = main.pCameraBox->dataWidget(0)->currentTitle();
        title->updateInfo();
        return title->runStatus->text();
    }
    static QList<int> todayResults(int detect)
    {
        QList<int> results;
        const RoiResultMap all = TemperatureChartData::GetInstance()->todayRoiResults();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (it.key().detect == detect)
                results << it.value().ok;
        }
        return results;
    }
};

// The cable is pulled while the cavity delay runs: the cavity is NG now,
// not when the delay ends or the camera returns.
TEST_F(EmulatedCameraLoss, UnpluggedDuringTheCavityDelayTheCavityIsNgAtOnceWithItsRow)
{
    gpSystemParam->productDetect = 0;
    gpSystemParam->trigInDelay[kCavity] = 6000;  // ten minutes: the test never lets it run out
    MoJuWizard *main = startWithFrame();
    ASSERT_NE(main, nullptr);
    board.command("in 1 1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return (main->runningDelaysHere() & (1u << kCavity)) != 0; }, kWaitMs));

    ASSERT_TRUE(TestControl::unplug(kSerial));
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->cycleHere().screenMode == ScreenNgHold; }, kWaitMs));
    EXPECT_FALSE(main->cameras[0]->station().connected);
    EXPECT_TRUE(output(1)) << "mould close blocked";
    EXPECT_TRUE(output(3)) << "the alarm";
    EXPECT_EQ(todayResults(kCavity), QList<int>({0}));
    EXPECT_TRUE(gpNoticeBox->isVisible());
    EXPECT_TRUE(titleStatus(*main).contains(textRow(kCameraUnavailableRow).simplified()));
}

class CameraFrameSize : public EmulatedCameraLoss, public ::testing::WithParamInterface<QSize>
{
};

TEST_P(CameraFrameSize, IsNeverCopiedIntoTheViewAndTheCameraIsNgWithItsRowAndSaysWhy)
{
    const QSize returned = GetParam();
    MoJuWizard *main = startWithFrame();
    ASSERT_NE(main, nullptr);
    CammerWidget *view = main->cameras[0];

    // The cable is pulled; the camera that answers again has another sensor.
    ASSERT_TRUE(TestControl::unplug(kSerial));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->station().connected.load(); }, kWaitMs));
    useCamera(returned);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->station().connected.load(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pushFrame(returned, kPartLeft); }, kWaitMs));
    main->inCycle([](CycleEngine &cycle) { cycle.Run(); });
    main->inCycle([](CycleEngine &cycle) { cycle.Run(); });

    EXPECT_EQ(cv::countNonZero(view->station().rawFrame != kEmptyMould), 0) << "not a byte of the other frame copied";
    EXPECT_EQ(QSize(view->frameWidth, view->frameHeight), kOpenedSize);
    const QString status = titleStatus(*main);
    EXPECT_TRUE(status.contains(QStringLiteral("%1x%2").arg(returned.width()).arg(returned.height())))
        << "the title says why: " << status.toStdString();
    EXPECT_TRUE(gpNoticeBox->isVisible());
    EXPECT_TRUE(output(1)) << "mould close blocked";

    // A check of the cavity now is NG, with its row.
    main->SlotManualTrig(kCavity);
    main->inCycle([](CycleEngine &cycle) { cycle.Run(); });
    EXPECT_EQ(main->cycleHere().screenMode, int(ScreenNgHold));
    EXPECT_FALSE(view->station().resultOk);
    EXPECT_EQ(todayResults(kCavity), QList<int>({0}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, CameraFrameSize,
                         ::testing::Values(QSize(2 * kOpenedSize.width(), 2 * kOpenedSize.height()),
                                           QSize(kOpenedSize.width() / 2, kOpenedSize.height() / 2)),
                         [](const ::testing::TestParamInfo<QSize> &info) {
                             return std::string(info.param.width() > kOpenedSize.width() ? "larger" : "smaller");
                         });

}  // namespace
