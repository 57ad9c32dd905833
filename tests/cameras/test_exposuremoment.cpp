// When a network camera's frame began is told from its arrival less its
// exposure. Under automatic exposure the camera picks the exposure itself:
// the moments follow what it picked, so a long exposure never makes a
// frame look begun later than it was (a check would take it as current).
#include "base/monotonicclock.h"
#include "cameras/mindcamera.h"
#include "emulatedcameras.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgcodecs.hpp>

using namespace camcore;

namespace {

constexpr char kSerial[] = "AUTO-EXPOSURE";
constexpr int kSide = 64;
// Far longer than what the camera was set to (1 ms), and than a frame
// waits between its arrival and a copy on a loaded machine.
constexpr double kPickedExposureUs = 2000000;

class ExposureMoment : public EmulatedCameraTest
{
};

}  // namespace

TEST_F(ExposureMoment, FollowsTheExposureTheAutomaticPicked)
{
    QTemporaryDir frames;
    ASSERT_TRUE(cv::imwrite(QDir(frames.path()).filePath(QStringLiteral("scene.png")).toStdString(),
                            cv::Mat(kSide, kSide, CV_8UC1, cv::Scalar(90))));
    EmulatedCameraSetup setup;
    setup.vendor = Vendor::MindVision;
    setup.serial = kSerial;
    setup.framesFolder = frames.path().toStdString();
    use({setup});
    MindCamera *camera = open<MindCamera>(QByteArray(kSerial), false);
    ASSERT_TRUE(camera);
    camera->setExposure(1);
    camera->autoAdjust(true);
    ASSERT_TRUE(camera->startGrab());
    QByteArray frame(camera->frameBytes(), 0);
    qint64 capturedUs = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera->copyFrameStamped(frame.data(), &capturedUs); }, kWaitMs));

    ASSERT_EQ(TestControl::changeOnCamera(kSerial, "ExposureTime", kPickedExposureUs), Status::Ok);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return camera->copyFrameStamped(frame.data(), &capturedUs)
                   && monotonicUs() - capturedUs >= qint64(kPickedExposureUs);
        },
        kWaitMs))
        << "the newest frame began " << monotonicUs() - capturedUs << " us ago";
}
