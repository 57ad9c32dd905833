/*
 * Runs each of the three drivers against an emulated camera that plays a folder holding one PNG of
 * four coloured quadrants, then checks what reaches the device and what comes back. The fixture
 * writes the camera's setup, calls use, and opens the driver through a prototype's enumerate and
 * create, handing the opened camera to adopt. The tests then set exposure and gain, grab frames,
 * silence the stream until the link is reported lost, and reconnect. The last test fills the
 * camera setup from environment variables, which a helper sets for one test and restores
 * afterwards.
 */
#include "cameras/cameradriverbase.h"
#include "cameras/do3thinkcamera.h"
#include "emulatedcameras.h"
#include "cameras/hikcamera.h"
#include "cameras/mindcamera.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace camcore;

namespace {

// The quadrant image is drawn at this size, so frameSize must report it and the quadrant centres
// fall at 480,270, 1440,270, 480,810 and 1440,810.
constexpr int kFullWidth = 1920;
constexpr int kFullHeight = 1080;

// A driver kind and the gain word that lands on gain 5 of the fake
// camera's 0..10 (the Do3think driver passes its word unscaled).
struct DriverKind {
    const char *name;
    Vendor vendor;
    // Returns a new driver that is used only to list and create cameras; openPlaying owns it
    // through a unique_ptr.
    std::function<CameraInterface *()> makePrototype;
    // Passed as it is to setGain; the device must then read 5.0 from Gain.
    int gainWord;
};

// Lets the parameter print by its name in failure messages.
std::ostream &operator<<(std::ostream &out, const DriverKind &kind)
{
    return out << kind.name;
}

// Four quadrants of one colour each (blue, green, red as OpenCV stores them).
const cv::Scalar kQuadrants[] = {cv::Scalar(0, 0, 200), cv::Scalar(0, 180, 0), cv::Scalar(160, 0, 0),
                                 cv::Scalar(40, 120, 220)};

// Each quadrant is a 960 by 540 block, filled top-left, top-right, bottom-left, bottom-right with
// kQuadrants 0 to 3, the same order as the centres the tests check.
cv::Mat quadrantImage()
{
    cv::Mat image(kFullHeight, kFullWidth, CV_8UC3);
    const int w = kFullWidth / 2, h = kFullHeight / 2;
    image(cv::Rect(0, 0, w, h)).setTo(kQuadrants[0]);
    image(cv::Rect(w, 0, w, h)).setTo(kQuadrants[1]);
    image(cv::Rect(0, h, w, h)).setTo(kQuadrants[2]);
    image(cv::Rect(w, h, w, h)).setTo(kQuadrants[3]);
    return image;
}

class FakeCameraDrivers : public EmulatedCameraTest, public ::testing::WithParamInterface<DriverKind>
{
protected:
    // Opens the driver on a full-size colour camera that plays the images
    // of a folder.
    CameraInterface *openPlaying(const std::string &serial, const QString &folder)
    {
        // The setup is passed to use before the prototype enumerates, so the listing already holds
        // this serial.
        EmulatedCameraSetup camera;
        camera.vendor = GetParam().vendor;
        camera.serial = serial;
        camera.framesFolder = folder.toStdString();
        use({camera});
        std::unique_ptr<CameraInterface> prototype(GetParam().makePrototype());
        for (const CameraInfo &info : prototype->enumerate()) {
            // Only the camera with this serial is opened; with no match the result is nullptr and
            // the caller's ASSERT stops the test.
            if (info.serialText() != QByteArray::fromStdString(serial))
                continue;
            CameraInterface *opened = prototype->create(info);
            // The camera is adopted before openCamera, so it is handed over even when opening
            // fails and nullptr is returned.
            adopt(opened);
            // Colour is set before openCamera, and the tests read four bytes a pixel from what
            // follows.
            opened->setColor(true);
            return opened->openCamera() ? opened : nullptr;
        }
        return nullptr;
    }
};

}  // namespace

TEST_P(FakeCameraDrivers, OpenSetExposureAndGainReadThemFromTheDeviceAndGrabFrames)
{
    QTemporaryDir frames;
    ASSERT_TRUE(cv::imwrite(QDir(frames.path()).filePath(QStringLiteral("scene.png")).toStdString(), quadrantImage()));
    // The driver name in the serial gives each instantiation a camera of its own.
    const std::string serial = std::string("FAKE-") + GetParam().name;
    CameraInterface *camera = openPlaying(serial, frames.path());
    ASSERT_TRUE(camera);

    int width = 0;
    int height = 0;
    camera->frameSize(&width, &height);
    EXPECT_EQ(width, kFullWidth);
    EXPECT_EQ(height, kFullHeight);

    camera->setExposure(12);
    camera->setGain(GetParam().gainWord);
    NumericValue exposure;
    NumericValue gain;
    ASSERT_EQ(TestControl::readNumber(serial, "ExposureTime", &exposure), Status::Ok);
    ASSERT_EQ(TestControl::readNumber(serial, "Gain", &gain), Status::Ok);
    // The 12 given to setExposure reads back as 12000 on the device, a factor of 1000.
    EXPECT_EQ(exposure.value, 12000.0);
    EXPECT_EQ(gain.value, 5.0);

    ASSERT_TRUE(camera->startGrab());
    // Filling with 0x5A shows any byte the driver leaves unwritten: the fourth byte of each
    // checked pixel must come back as 0.
    QByteArray frame(width * height * 4, char(0x5A));
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera->copyFrame(frame.data()); }, kWaitMs));
    int counted = 0;
    // frameDelta reports frames counted since its last call, so at least the frame just copied.
    EXPECT_TRUE(camera->frameDelta(&counted));
    EXPECT_GE(counted, 1);
    camera->stopGrab();

    // Quadrant centres, blue, green, red, 0 per pixel.
    const cv::Point centres[] = {{width / 4, height / 4},
                                 {3 * width / 4, height / 4},
                                 {width / 4, 3 * height / 4},
                                 {3 * width / 4, 3 * height / 4}};
    for (int q = 0; q < 4; ++q) {
        // Byte offset of the centre pixel: for quadrant 0, (270 * 1920 + 480) * 4 = 2075520.
        const uchar *pixel = reinterpret_cast<const uchar *>(frame.constData())
                             + (size_t(centres[q].y) * size_t(width) + size_t(centres[q].x)) * 4;
        // kQuadrants holds blue, green, red in OpenCV's order, the same order as the driver's
        // output, so the channels compare index by index; quadrant 0 must read 0, 0, 200.
        EXPECT_EQ(pixel[0], kQuadrants[q][0]) << "blue of quadrant " << q;
        EXPECT_EQ(pixel[1], kQuadrants[q][1]) << "green of quadrant " << q;
        EXPECT_EQ(pixel[2], kQuadrants[q][2]) << "red of quadrant " << q;
        EXPECT_EQ(pixel[3], 0);
    }
}

// The core makes a silent stream anew by itself; one that stays silent even
// then reaches the driver as a lost link, and the reconnection the link
// watch makes of any lost camera brings the frames back.
TEST_P(FakeCameraDrivers, StreamSilentAfterTheCoresRestartIsALostLinkThatAReconnectMends)
{
    QTemporaryDir frames;
    ASSERT_TRUE(cv::imwrite(QDir(frames.path()).filePath(QStringLiteral("scene.png")).toStdString(), quadrantImage()));
    const std::string serial = std::string("SILENT-") + GetParam().name;
    CameraInterface *camera = openPlaying(serial, frames.path());
    ASSERT_TRUE(camera);
    int width = 0;
    int height = 0;
    camera->frameSize(&width, &height);
    QByteArray frame(width * height * 4, char(0));
    ASSERT_TRUE(camera->startGrab());
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera->copyFrame(frame.data()); }, kWaitMs));
    // A loaded host may have kept the first frame long enough for one restart.
    const uint64_t restartsBefore = TestControl::streamStats(serial).restarts;

    // The stream ends without the driver being told; the core's own restart must happen once, and
    // since the stream stays silent the driver must then report the link lost.
    ASSERT_TRUE(TestControl::finishUntold(serial, -1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera->linkReportedLost(); }, kWaitMs));
    EXPECT_FALSE(camera->isConnected());
    EXPECT_EQ(TestControl::streamStats(serial).restarts, restartsBefore + 1);
    // The recorded cause of the lost link must mention the stream.
    EXPECT_NE(TestControl::linkLossCause(serial).find("stream"), std::string::npos);

    // The camera is stopped and closed before reconnect opens it again.
    camera->stopAndClose();
    ASSERT_TRUE(camera->reconnect());
    camera->copyFrame(frame.data());
    EXPECT_TRUE(QTest::qWaitFor([&] { return camera->copyFrame(frame.data()); }, kWaitMs)) << "frames again";
    // A successful reconnect clears the lost-link report.
    EXPECT_FALSE(camera->linkReportedLost());
    camera->stopGrab();
}

// Each driver gets both tests, named after the driver.
INSTANTIATE_TEST_SUITE_P(
    EveryDriver, FakeCameraDrivers,
    ::testing::Values(DriverKind{"Hikrobot", Vendor::Hikrobot, [] { return new HikCamera; }, 32},
                      DriverKind{"MindVision", Vendor::MindVision, [] { return new MindCamera; }, 32},
                      DriverKind{"Do3think", Vendor::Do3think, [] { return new Do3thinkCamera; }, 5}),
    [](const ::testing::TestParamInfo<DriverKind> &info) { return std::string(info.param.name); });

namespace {

// Sets environment variables for one test and restores them after it.
class ScopedEnvironment
{
public:
    // The earlier value is saved before it is overwritten; qgetenv gives a null QByteArray for an
    // unset variable, which is how the destructor tells unset from set.
    void set(const char *name, const QByteArray &value)
    {
        saved.emplace_back(name, qgetenv(name));
        qputenv(name, value);
    }

    ~ScopedEnvironment()
    {
        // Restoring in reverse order means a variable set twice ends at the value it had before
        // the first set.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first);
            else
                qputenv(it->first, it->second);
        }
    }

private:
    // Names are kept as the pointers given, string literals in these tests.
    std::vector<std::pair<const char *, QByteArray>> saved;
};

using EnvironmentCameras = EmulatedCameraTest;

}  // namespace

// What the demo does: two MindVision cameras from the environment, the first
// playing a folder of images.
TEST_F(EnvironmentCameras, CamerasNamedInTheEnvironmentAreFoundAndPlayTheirFolder)
{
    QTemporaryDir frames;
    ASSERT_TRUE(cv::imwrite(QDir(frames.path()).filePath(QStringLiteral("scene.png")).toStdString(), quadrantImage()));
    ScopedEnvironment environment;
    // Two emulated MindVision cameras, and the first one plays the folder; both variables must be
    // set before CoreConfig::fromEnvironment reads them.
    environment.set("MOULD_EMULATED_CAMERAS", "mind,mind");
    environment.set("MOULD_CAMERA_FRAMES_1", frames.path().toUtf8());
    TestControl::configure(CoreConfig::fromEnvironment());

    MindCamera prototype;
    const QList<CameraInfo> found = prototype.enumerate();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].serialText(), "EMU-MIND-01");
    EXPECT_EQ(found[1].serialText(), "EMU-MIND-02");
    CameraInterface *camera = prototype.create(found[0]);
    adopt(camera);
    camera->setColor(true);
    ASSERT_TRUE(camera->openCamera());
    ASSERT_TRUE(camera->startGrab());
    // Sized for a 1920 by 1080 colour frame at four bytes a pixel.
    QByteArray frame(kFullWidth * kFullHeight * 4, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera->copyFrame(frame.data()); }, kWaitMs));
    const uchar *centre = reinterpret_cast<const uchar *>(frame.constData())
                          + (size_t(kFullHeight / 4) * kFullWidth + kFullWidth / 4) * 4;
    // Byte 2 of the top-left centre is red, which must be 200.
    EXPECT_EQ(centre[2], kQuadrants[0][2]) << "red of the first quadrant";
}
