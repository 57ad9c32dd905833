/*
 * Checks that a frame handed over with storeResultImage and announced with raiseResultImage ends
 * up as one JPEG in its alarm folder. The buffer is sized from camera 1's view, and the folder for
 * camera index 1, position 0, NG resolves to camera2/detect1/NG, so folder names count from one.
 */
#include "mainwindowfixture.h"

#include "cammerwidget.h"
#include "resultimages.h"

#include <QImage>
#include <QTest>

namespace {

constexpr int kWaitMs = 10000;

using MainWindowResultImageTest = MainWindowTest;

TEST_F(MainWindowResultImageTest, AnImageHandedOverIsWrittenIntoItsAlarmFolder)
{
    gpSystemParam->ngImageKeep = 3;
    MoJuWizard &main = build();
    const CammerWidget *view = main.cameras[1];
    ASSERT_NE(view, nullptr);
    QImage image(view->frameWidth, view->frameHeight, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(storeResultImage(1, 0, kResultImageNg, image.constBits(), int(image.sizeInBytes())))
        << "the window made room for the camera's frame size";
    raiseResultImage(1, 0, kResultImageNg);
    const QDir folder = main.alarmDirs[1][0][0];
    EXPECT_TRUE(QTest::qWaitFor([&] { return folder.entryList({QStringLiteral("*.jpg")}, QDir::Files).size() == 1; },
                                kWaitMs));
    EXPECT_EQ(folder.absolutePath(), QDir(path(QStringLiteral("alarmimage/camera2/detect1/NG"))).absolutePath());
}

}  // namespace
