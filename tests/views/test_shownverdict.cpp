// A camera panel shows one verdict: the badge, the ROI labels over the
// picture, the result table and the title's status line never disagree,
// and a camera that cannot be inspected is shown so on all of them.
#include "viewfixture.h"

#include "views/camerareportform.h"
#include "views/camerawgtbox.h"
#include "views/camerawgtdatawidget.h"
#include "views/camerawgttitle.h"
#include "views/cammerwidget.h"
#include "detection/roi/clustomrect.h"
#include "detection/tools/detecttool.h"
#include "views/shownverdict.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kDetect = 1;
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr uchar kEmptyMould = 0x20;
constexpr uchar kPartLeft = 0xF0;
constexpr int kCameraUnavailableRow = 39;
const QRect kRois[] = {QRect(4, 4, 20, 16), QRect(34, 20, 20, 16)};

TEST(ShownVerdict, ARoiIsNgWhenItFailedWithItsCameraIsATemperatureOrTheCameraIsGone)
{
    struct Case {
        const char *what;
        bool roiOk;
        bool cameraOk;
        int tool;
        bool faulted;
        bool ng;
    };
    const Case cases[] = {
        {"passed", true, true, ToolSpot, false, false},
        {"failed with its camera", false, false, ToolSpot, false, true},
        {"passed, another ROI failed the camera", true, false, ToolSpot, false, false},
        {"temperature alarm that does not stop", false, true, ToolTemperature, false, true},
        {"camera gone", true, true, ToolSpot, true, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(roiShownNg(c.roiOk, c.cameraOk, c.tool, c.faulted), c.ng) << c.what;
}

class ShownVerdictTest : public ViewTest
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        gpSystemParam->externalTrigger = 0;
        host.state.cameraCount = 1;
        host.state.shownCamera = 1;
        host.state.screenMode = CameraViewState::ShowResult;
        host.state.currentDetect = kDetect;
        camera = openCamera(TestCamera::Options(), false, "SN-VERDICT-01");
        grid = std::make_unique<CameraWgtBox>(QList<CameraStation *>{&makeStation(0, camera)}, nullptr);
        grid->resize(1200, 900);
        grid->show();
        panel = grid->dataWidget(0);
        view = panel->view;
        // One frame pixel per view pixel, so an outline lies where the ROI does.
        view->setFixedSize(kWidth, kHeight);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->viewScaleX == 1.0f && view->viewScaleY == 1.0f; }));
        for (const QRect &r : kRois) {
            auto *shape = new ClustomRect;
            shape->bounds = r;
            while (view->params->roiShapes.size() <= kDetect)
                view->params->roiShapes.append(RoiShapeList());
            view->params->roiShapes[kDetect].append(shape);
            const int k = view->params->roiCount[kDetect]++;
            view->params->toolType[kDetect][k] = ToolSpot;
            view->params->upperLimit[kDetect][k] = 20;
        }
        ASSERT_TRUE(camera->pushFrame(kEmptyMould));
        view->GrabFrame();
    }

    void TearDown() override
    {
        grid.reset();
        ViewTest::TearDown();
    }

    // The detection's outcome as the engine leaves it: ROI 2 NG when `ng`.
    void giveVerdict(bool ng)
    {
        view->station().verdictDetect = kDetect;
        view->station().resultOk = !ng;
        view->roiOk[kDetect][0] = true;
        view->roiValue[kDetect][0] = 3;
        view->roiOk[kDetect][1] = !ng;
        view->roiValue[kDetect][1] = ng ? 250 : 4;
        view->station().publishResults();
    }

    // What a reset of the results does (a re-check, the operator's skip).
    void resetResults()
    {
        view->station().resultOk = true;
        std::fill(std::begin(view->roiOk[kDetect]), std::end(view->roiOk[kDetect]), true);
        std::fill(std::begin(view->roiValue[kDetect]), std::end(view->roiValue[kDetect]), 0);
        view->station().publishResults();
    }

    CameraWgt_DataWidget_Title_Normal *runningTitle() const
    {
        return qobject_cast<CameraWgt_DataWidget_Title_Normal *>(panel->titleStack->widget(0));
    }
    // The status refresh of the application, every 100 ms.
    void refresh() { panel->currentTitle()->updateInfo(); }
    QString badge() const { return runningTitle()->result->text(); }
    QList<bool> tableOk() const
    {
        QList<bool> ok;
        for (const CameraReportRow &row : panel->report->model()->rows())
            ok << row.ok;
        return ok;
    }
    // The camera stops delivering and says its link is lost; the
    // station's link watch notices within two ticks.
    void loseCamera()
    {
        camera->setConnectedDefault(false);
        for (int tick = 0; tick < 2 && view->station().connected; ++tick)
            view->station().watchLink();
    }
    // It is found again, with a sensor of `size`.
    void bringCameraBack(QSize size)
    {
        camera->setSensorSize(size.width(), size.height());
        camera->setConnectedDefault(true);
        camera->scriptReconnect({true});
        view->station().watchLink();
    }

    // The colour of ROI k's outline on screen.
    QColor outline(int k)
    {
        const QImage shot = view->grab().toImage();
        return shot.pixelColor(kRois[k].left(), kRois[k].center().y());
    }

    TestCamera *camera = nullptr;
    std::unique_ptr<CameraWgtBox> grid;
    CameraWgt_DataWidget *panel = nullptr;
    CammerWidget *view = nullptr;
};

TEST_F(ShownVerdictTest, TheBadgeTheLabelsAndTheTableFollowTheLatestVerdictAtEveryRefresh)
{
    giveVerdict(true);
    panel->showVerdict();
    EXPECT_EQ(badge(), "NG");
    EXPECT_EQ(tableOk(), QList<bool>({true, false}));
    EXPECT_EQ(outline(0), QColor(Qt::green));
    EXPECT_EQ(outline(1), QColor(Qt::red));

    resetResults();
    refresh();
    EXPECT_EQ(badge(), "OK");
    EXPECT_EQ(tableOk(), QList<bool>({true, true})) << "no NG row left beside a green badge";
    EXPECT_EQ(panel->report->model()->rows().value(1).value, 0);
    EXPECT_EQ(outline(1), QColor(Qt::green));
}

TEST_F(ShownVerdictTest, ALostCameraIsShownLostInRedOnThePictureTheTitleTheBadgeAndTheTable)
{
    giveVerdict(false);
    panel->showVerdict();
    ASSERT_EQ(badge(), "OK");

    loseCamera();
    ASSERT_FALSE(view->station().connected);
    refresh();

    const QString lost = textRow(kCameraUnavailableRow).simplified();
    EXPECT_EQ(view->faultText(), lost);
    EXPECT_TRUE(runningTitle()->runStatus->text().contains(lost));
    EXPECT_TRUE(runningTitle()->runStatus->text().contains("#FF0000"));
    EXPECT_EQ(badge(), "NG");
    EXPECT_EQ(tableOk(), QList<bool>({false, false}));
    const QImage shot = view->grab().toImage();
    EXPECT_EQ(shot.pixelColor(1, kHeight / 2), QColor(Qt::red)) << "a red frame round the frozen picture";
    EXPECT_EQ(outline(0), QColor(Qt::red));

    bringCameraBack(QSize(kWidth, kHeight));
    refresh();
    EXPECT_TRUE(view->faultText().isEmpty());
    EXPECT_EQ(badge(), "OK") << "back: the latest verdict again";
}

// The camera returns (same serial) at another frame size: its frames are
// never copied into the view's buffers, which would overrun them (larger) or
// keep part of the old picture (smaller); the view says so until the camera
// delivers its own size again.
TEST_F(ShownVerdictTest, ACameraBackAtAnotherFrameSizeIsNeverCopiedAndSaysSo)
{
    const QSize sizes[] = {QSize(2 * kWidth, 2 * kHeight), QSize(kWidth / 2, kHeight / 2), QSize(kHeight, kWidth)};
    for (const QSize &size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        host.records.clear();
        loseCamera();
        ASSERT_FALSE(view->station().connected);
        bringCameraBack(size);
        ASSERT_TRUE(view->station().connected);

        ASSERT_TRUE(camera->pushFrame(kPartLeft));
        EXPECT_FALSE(view->GrabFrame());
        EXPECT_EQ(cv::countNonZero(view->station().rawFrame != kEmptyMould), 0) << "not a byte of the frame copied";
        EXPECT_FALSE(view->inspectable());
        const QString sizes = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        EXPECT_TRUE(view->faultText().contains(sizes)) << view->faultText().toStdString();
        EXPECT_TRUE(view->faultText().contains(QStringLiteral("%1x%2").arg(kWidth).arg(kHeight)));
        EXPECT_FALSE(view->GrabFrame());
        EXPECT_EQ(host.records.filter(sizes).size(), 1) << "the operation log says it once";
        refresh();
        EXPECT_EQ(badge(), "NG");

        // Back at its own size, it is taken again.
        loseCamera();
        bringCameraBack(QSize(kWidth, kHeight));
        ASSERT_TRUE(camera->pushFrame(kEmptyMould));
        EXPECT_TRUE(view->GrabFrame());
        EXPECT_TRUE(view->inspectable());
        EXPECT_TRUE(view->faultText().isEmpty());
    }
}

}  // namespace
