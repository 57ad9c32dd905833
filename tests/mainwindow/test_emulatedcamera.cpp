// The main window on an emulated GenICam camera that plays the picture of a
// frames folder: what a test writes there is shown in place of the old
// picture, which never comes back.
#include "mainwindowfixture.h"

#include "views/cammerwidget.h"
#include "stations/camerastations.h"
#include "coreconfig.h"
#include "testcontrol.h"

#include <QDir>
#include <QImage>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;
constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
constexpr int kEmptyMouldGrey = 40;
constexpr int kPartLeftGrey = 200;
constexpr int kGreyTolerance = 6;
// Frames the view takes after it first showed the new picture, each of
// which must show it too.
constexpr int kFramesAfterTheSwitch = 3;

class EmulatedCameraTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        frames = path(QStringLiteral("frames/cam1"));
        QDir().mkpath(frames);
        writeScene(kEmptyMouldGrey);
        qputenv("MOULD_EMULATED_CAMERAS", "mind:EMU-MIND-01:mono");
        qputenv("MOULD_CAMERA_FRAMES_1", frames.toUtf8());
        // The device core reads the environment once; a test before this one
        // may have configured it already.
        camcore::TestControl::configure(camcore::CoreConfig::fromEnvironment());
        restoreCameraDrivers();
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        qunsetenv("MOULD_EMULATED_CAMERAS");
        qunsetenv("MOULD_CAMERA_FRAMES_1");
    }

    // Replaces the camera's picture in one step, as a writer outside the
    // process would: the camera never reads half a file.
    void writeScene(int grey)
    {
        QImage scene(kFrameWidth, kFrameHeight, QImage::Format_Grayscale8);
        scene.fill(QColor(grey, grey, grey));
        const QString next = frames + QStringLiteral("/.next.png");
        ASSERT_TRUE(scene.save(next));
        ASSERT_EQ(::rename(QFile::encodeName(next).constData(),
                           QFile::encodeName(frames + QStringLiteral("/scene.png")).constData()),
                  0);
    }

    static bool shows(const CammerWidget *view, int grey)
    {
        const QImage shown = view->frameImage();
        if (shown.isNull())
            return false;
        return qAbs(qGray(shown.pixel(shown.width() / 2, shown.height() / 2)) - grey) <= kGreyTolerance;
    }

    QString frames;
};

TEST_F(EmulatedCameraTest, APictureWrittenIntoTheFramesFolderIsShownInPlaceOfTheOldOne)
{
    MoJuWizard &main = build();
    ASSERT_FALSE(main.runLayout().simulation) << "the emulated camera opened";
    ASSERT_EQ(main.runLayout().cameraCount, 1);
    const CammerWidget *view = main.cameras[0];
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(view, kEmptyMouldGrey); }, kWaitMs)) << "the empty mould";

    writeScene(kPartLeftGrey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(view, kPartLeftGrey); }, kWaitMs)) << "the part left in";
    // Once the new picture is shown, no frame of the old one comes after
    // it, however slowly the frames arrive on a loaded machine.
    const int shownAt = view->newFrames();
    bool oldAgain = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            oldAgain = oldAgain || !shows(view, kPartLeftGrey);
            return view->newFrames() >= shownAt + kFramesAfterTheSwitch;
        },
        kWaitMs))
        << "frames after the switch";
    EXPECT_FALSE(oldAgain) << "the old picture came back";
}

}  // namespace
