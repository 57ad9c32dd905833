/*
 * Checks that a result picture stored on a camera's station is handed to the image writer when the
 * cycle's NG check runs, and that the writer puts it as a JPEG into that camera's alarm folder for
 * the current detect position.
 */
#include "mainwindowfixture.h"

#include "views/cammerwidget.h"
#include "base/failimagestate.h"

#include <QImage>
#include <QTest>

namespace {

constexpr int kWaitMs = 10000;

using MainWindowResultImageTest = MainWindowTest;

TEST_F(MainWindowResultImageTest, AnImageHandedOverIsWrittenIntoItsAlarmFolder)
{
    gpSystemParam->ngImageKeep = 3;
    MoJuWizard &main = build();
    CammerWidget *view = main.cameras[1];
    ASSERT_NE(view, nullptr);
    QImage image(view->frameWidth, view->frameHeight, QImage::Format_RGB32);
    image.fill(Qt::red);
    view->station().resultImages.store(0, false, std::move(image), 0);
    // A good verdict hands over the pictures that are ready.
    engineState(main).currentDetect = 0;
    // Camera index 1, detect position 0 is marked NG-ready, matching the slot the picture was
    // stored in.
    engineState(main).failImageState[1][0] = FailImageNgReady;
    main.inCycle([&] { main.monitorMachine().cycle().CheckNG(false); });
    EXPECT_TRUE(view->station().resultImages.find(0, false)->picture.isNull()) << "the writer has it now";
    const QDir folder = main.alarmDirs[1][0][0];
    // The file appears some time after the hand-over, so the check polls for up to kWaitMs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return folder.entryList({QStringLiteral("*.jpg")}, QDir::Files).size() == 1; },
                                kWaitMs));
    // Indexes count from zero and folder names from one: camera index 1 with detect 0 lands in
    // camera2/detect1/NG.
    EXPECT_EQ(folder.absolutePath(), QDir(path(QStringLiteral("alarmimage/camera2/detect1/NG"))).absolutePath());
}

}  // namespace
