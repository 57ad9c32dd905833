/*
 * Exercises the device core against emulated cameras that each test chooses through the
 * DeviceCoreTest fixture. The tests cover listing by maker, single opening, unplugging, feature
 * reads and writes with their ranges, user sets, pixel formats, frame delivery and timing, and
 * trigger playback. They also cover how library calls are recorded and how chosen calls are made
 * to fail. Behaviour beyond a plain camera is driven through TestControl: frame sources, pushed
 * frames, unplugging, range overrides and forced failures. Streamed frames are awaited with
 * QTest::qWaitFor and collected under a mutex, and each test stops the stream before it checks
 * what it gathered under the same lock.
 */
#include "devicecorefixture.h"
#include "sdkcall.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

using namespace camcore;

TEST_F(DeviceCoreTest, EachEmulatedCameraIsListedUnderItsMakerInOrder)
{
    // Two Hikrobot cameras with another maker's camera between them, so the check shows that
    // listing keeps the setup order within one maker.
    use({camera(Vendor::Hikrobot, "H1"), camera(Vendor::MindVision, "M1"), camera(Vendor::Do3think, "D1"),
         camera(Vendor::Hikrobot, "H2")});
    const auto hik = core().listDevices(Vendor::Hikrobot);
    EXPECT_EQ(serialsOf(hik), (std::vector<std::string>{"H1", "H2"}));
    EXPECT_EQ(serialsOf(core().listDevices(Vendor::MindVision)), std::vector<std::string>{"M1"});
    EXPECT_EQ(serialsOf(core().listDevices(Vendor::Do3think)), std::vector<std::string>{"D1"});
    ASSERT_EQ(hik.size(), 2u);
    EXPECT_EQ(hik[0].vendorName, "Hikrobot");
    EXPECT_EQ(hik[0].transport, Transport::Emulated);
    EXPECT_NE(hik[0].id, hik[1].id);
    // A second listing must give the same id to the same device.
    EXPECT_EQ(core().listDevices(Vendor::Hikrobot)[0].id, hik[0].id) << "ids stay with their device";
}

TEST_F(DeviceCoreTest, EmulatedCameraReportsItsNamesFromTheDevice)
{
    // A grey sensor, so the model name reported should be the grey variant.
    use({camera(Vendor::Hikrobot, "H1", false)});
    Device *device = open(Vendor::Hikrobot, "H1");
    ASSERT_TRUE(device);
    std::string text;
    ASSERT_EQ(device->getString("DeviceModelName", &text), Status::Ok);
    EXPECT_EQ(text, "Hik-EMU200-GEV-GM");
    ASSERT_EQ(device->getString("DeviceVendorName", &text), Status::Ok);
    EXPECT_EQ(text, "Hikrobot");
    ASSERT_EQ(device->getString("DeviceSerialNumber", &text), Status::Ok) << "read as DeviceID";
    EXPECT_EQ(text, "H1");
    NumericValue width;
    ASSERT_EQ(device->getNumber("Width", &width), Status::Ok);
    EXPECT_EQ(width.value, kWidth);
    // The emulated sensor's size is both the current and the largest width.
    EXPECT_EQ(width.max, kWidth);
}

TEST_F(DeviceCoreTest, CameraOpensOnlyOnce)
{
    use({camera(Vendor::MindVision, "M1")});
    ASSERT_TRUE(open(Vendor::MindVision, "M1"));
    Status why = Status::Ok;
    // While the first device is held, a second open is refused with AccessDenied; clearing opened
    // releases it and the camera opens again.
    EXPECT_FALSE(open(Vendor::MindVision, "M1", &why));
    EXPECT_EQ(why, Status::AccessDenied);
    opened.clear();
    EXPECT_TRUE(open(Vendor::MindVision, "M1"));
}

TEST_F(DeviceCoreTest, UnpluggedCameraIsNeitherListedNorOpenedUntilReplugged)
{
    use({camera(Vendor::Do3think, "D1")});
    const auto listed = core().listDevices(Vendor::Do3think);
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_TRUE(TestControl::unplug("D1"));
    EXPECT_TRUE(core().listDevices(Vendor::Do3think).empty());
    Status why = Status::Ok;
    // An id taken before the unplug now fails with Disconnected, not NotFound.
    EXPECT_FALSE(core().open(listed[0].id, &why));
    EXPECT_EQ(why, Status::Disconnected);
    ASSERT_TRUE(TestControl::replug("D1"));
    EXPECT_TRUE(open(Vendor::Do3think, "D1"));
}

TEST_F(DeviceCoreTest, StandardNamesReachTheOlderFeaturesOfTheFakeCamera)
{
    use({camera(Vendor::Hikrobot, "H1")});
    Device *device = open(Vendor::Hikrobot, "H1");
    ASSERT_TRUE(device);
    // The value written under the standard name is read back under the older name.
    ASSERT_EQ(device->setNumber("ExposureTime", 12000), Status::Ok);
    NumericValue exposure;
    ASSERT_EQ(device->getNumber("ExposureTimeAbs", &exposure), Status::Ok);
    EXPECT_EQ(exposure.value, 12000);

    NumericValue gain;
    ASSERT_EQ(device->getNumber("Gain", &gain), Status::Ok);
    EXPECT_TRUE(gain.integer) << "GainRaw";
    EXPECT_EQ(gain.min, 0);
    EXPECT_EQ(gain.max, 10);
}

TEST_F(DeviceCoreTest, ValueOutsideTheRangeIsRefusedAndNotWritten)
{
    use({camera(Vendor::Hikrobot, "H1")});
    Device *device = open(Vendor::Hikrobot, "H1");
    ASSERT_TRUE(device);
    // 11 is one above the maximum of 10 reported for Gain, and -1 is below Sharpness's range; both
    // refused writes must leave the earlier 4 in place.
    ASSERT_EQ(device->setNumber("Gain", 4), Status::Ok);
    EXPECT_EQ(device->setNumber("Gain", 11), Status::OutOfRange);
    EXPECT_EQ(device->setNumber("Sharpness", -1), Status::OutOfRange);
    NumericValue gain;
    ASSERT_EQ(device->getNumber("Gain", &gain), Status::Ok);
    EXPECT_EQ(gain.value, 4);
    EXPECT_EQ(device->setNumber("NoSuchFeature", 1), Status::NotFound);
}

TEST_F(DeviceCoreTest, TestChosenRangeReplacesTheCamerasOwn)
{
    use({camera(Vendor::MindVision, "M1")});
    Device *device = open(Vendor::MindVision, "M1");
    ASSERT_TRUE(device);
    // Ranges set after the device is opened still govern its reads and writes; Gain pinned to 3..3
    // admits only 3.
    ASSERT_TRUE(TestControl::setFeatureRange("M1", "Gain", 3, 3));
    ASSERT_TRUE(TestControl::setFeatureRange("M1", "Gamma", 0, 10));
    NumericValue gain;
    ASSERT_EQ(device->getNumber("Gain", &gain), Status::Ok);
    EXPECT_EQ(gain.min, 3);
    EXPECT_EQ(gain.max, 3);
    EXPECT_EQ(device->setNumber("Gain", 5), Status::OutOfRange);
    EXPECT_EQ(device->setNumber("Gain", 3), Status::Ok);
    NumericValue gamma;
    ASSERT_EQ(device->getNumber("Gamma", &gamma), Status::Ok);
    EXPECT_EQ(gamma.max, 10);
}

TEST_F(DeviceCoreTest, FactoryUserSetBringsBackTheFactorySettings)
{
    use({camera(Vendor::Do3think, "D1")});
    Device *device = open(Vendor::Do3think, "D1");
    ASSERT_TRUE(device);
    ASSERT_EQ(device->setNumber("ExposureTime", 50000), Status::Ok);
    ASSERT_EQ(device->setNumber("Sharpness", 90), Status::Ok);
    // Three settings are changed away from their factory values, so the load below must restore
    // each one.
    ASSERT_EQ(device->setBool("ReverseX", true), Status::Ok);
    ASSERT_EQ(device->setEnumEntry("UserSetSelector", "Default"), Status::Ok);
    ASSERT_EQ(device->execute("UserSetLoad"), Status::Ok);
    NumericValue exposure;
    NumericValue sharpness;
    // Starts true, so only a read that actually returns false passes the check.
    bool mirrored = true;
    ASSERT_EQ(device->getNumber("ExposureTime", &exposure), Status::Ok);
    ASSERT_EQ(device->getNumber("Sharpness", &sharpness), Status::Ok);
    ASSERT_EQ(device->getBool("ReverseX", &mirrored), Status::Ok);
    EXPECT_EQ(exposure.value, 10000);
    EXPECT_EQ(sharpness.value, 50);
    EXPECT_FALSE(mirrored);
}

TEST_F(DeviceCoreTest, GreyEmulatedCameraOffersOnlyGreyFormats)
{
    use({camera(Vendor::MindVision, "M1", false), camera(Vendor::MindVision, "M2", true)});
    Device *grey = open(Vendor::MindVision, "M1");
    Device *colour = open(Vendor::MindVision, "M2");
    ASSERT_TRUE(grey && colour);
    EXPECT_FALSE(grey->isColourSensor());
    EXPECT_TRUE(colour->isColourSensor());
    // The grey sensor refuses a Bayer format, and its format stays Mono8.
    EXPECT_EQ(grey->setEnumValue("PixelFormat", PixelFormat::BayerRG8), Status::NotSupported);
    EXPECT_EQ(colour->setEnumValue("PixelFormat", PixelFormat::BayerRG8), Status::Ok);
    int64_t format = 0;
    ASSERT_EQ(grey->getEnum("PixelFormat", &format), Status::Ok);
    EXPECT_EQ(format, PixelFormat::Mono8);
}

TEST_F(DeviceCoreTest, DrawnFramesReachTheHandlerWhole)
{
    use({camera(Vendor::Hikrobot, "H1", false, true)});
    // Each frame is filled with the low byte of its number, so a frame that is not a single value
    // shows that pixels from different frames were mixed.
    TestControl::setFrameSource("H1", [](uint8_t *dst, size_t bytes, int, int, uint32_t, uint64_t number) {
        std::fill(dst, dst + bytes, uint8_t(number));
    });
    Device *device = open(Vendor::Hikrobot, "H1");
    ASSERT_TRUE(device);
    std::mutex lock;
    std::vector<FrameView> seen;
    std::vector<bool> uniform;
    device->setFrameHandler([&](const FrameView &frame) {
        const bool same = std::all_of(frame.data, frame.data + frame.bytes,
                                      [&](uint8_t v) { return v == frame.data[0]; });
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(frame);
        uniform.push_back(same);
    });
    ASSERT_EQ(device->startStream(), Status::Ok);
    // Waits for at least three frames, or fails after kWaitMs.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        return seen.size() >= 3;
    }, kWaitMs));
    device->stopStream();
    std::lock_guard<std::mutex> guard(lock);
    for (size_t i = 0; i < seen.size(); ++i) {
        // A drawn frame reports no data size of its own; the core takes it
        // from width, height and format.
        EXPECT_EQ(seen[i].bytes, size_t(kWidth * kHeight));
        EXPECT_EQ(seen[i].pixelFormat, PixelFormat::Mono8);
        EXPECT_TRUE(uniform[i]);
    }
    // Counted after stopStream, so the core's delivered count must match the handler's count
    // exactly.
    EXPECT_EQ(device->stats().delivered, seen.size());
}

// A frame says when its exposure began at the latest, on the host's
// monotonic clock: never after it was drawn less the exposure time, so a
// frame begun before a check's trigger never passes for one begun after.
TEST_F(DeviceCoreTest, AFramesMomentIsNoLaterThanItsExposureBegan)
{
    constexpr double kExposureUs = 20000;
    using Clock = std::chrono::steady_clock;
    // Microseconds on the steady clock, the same monotonic clock the check below compares
    // capturedUs against.
    const auto nowUs = [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
    };
    use({camera(Vendor::Hikrobot, "H1", false, true)});
    std::mutex lock;
    std::map<uint8_t, int64_t> drawnUs;
    std::vector<std::pair<uint8_t, int64_t>> seen;
    TestControl::setFrameSource("H1", [&](uint8_t *dst, size_t bytes, int, int, uint32_t, uint64_t number) {
        std::fill(dst, dst + bytes, uint8_t(number));
        std::lock_guard<std::mutex> guard(lock);
        // Keyed by the frame number's low byte, the same value the handler reads from the first
        // pixel.
        drawnUs[uint8_t(number)] = nowUs();
    });
    Device *device = open(Vendor::Hikrobot, "H1");
    ASSERT_TRUE(device);
    ASSERT_EQ(device->setNumber("ExposureTime", kExposureUs), Status::Ok);
    device->setFrameHandler([&](const FrameView &frame) {
        std::lock_guard<std::mutex> guard(lock);
        seen.emplace_back(frame.data[0], frame.capturedUs);
    });
    ASSERT_EQ(device->startStream(), Status::Ok);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        return seen.size() >= 3;
    }, kWaitMs));
    device->stopStream();
    std::lock_guard<std::mutex> guard(lock);
    for (const auto &[number, capturedUs] : seen) {
        ASSERT_EQ(drawnUs.count(number), 1u);
        EXPECT_GT(capturedUs, 0);
        // For example, a frame drawn at 5000000 us with a 20000 us exposure must report 4980000 us
        // or earlier.
        EXPECT_LE(capturedUs, drawnUs[number] - int64_t(kExposureUs)) << "frame " << int(number);
    }
}

TEST_F(DeviceCoreTest, TriggeredCameraPlaysTheNextImageAtEachTrigger)
{
    QTemporaryDir frames;
    // Two grey images of the sensor's size, filled with 10 and 20.
    for (const auto &[name, value] : {std::make_pair("a.png", 10), std::make_pair("b.png", 20)})
        ASSERT_TRUE(cv::imwrite(QDir(frames.path()).filePath(QLatin1String(name)).toStdString(),
                                cv::Mat(kHeight, kWidth, CV_8UC1, cv::Scalar(value))));
    EmulatedCameraSetup setup = camera(Vendor::MindVision, "M1", false, true);
    setup.framesFolder = frames.path().toStdString();
    use({setup});
    Device *device = open(Vendor::MindVision, "M1");
    ASSERT_TRUE(device);
    ASSERT_EQ(device->setEnumEntry("TriggerSource", "Software"), Status::Ok);
    ASSERT_EQ(device->setEnumEntry("TriggerMode", "On"), Status::Ok);
    std::mutex lock;
    std::vector<int> values;
    device->setFrameHandler([&](const FrameView &frame) {
        std::lock_guard<std::mutex> guard(lock);
        values.push_back(frame.data[0]);
    });
    ASSERT_EQ(device->startStream(), Status::Ok);
    auto framesSeen = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return values.size();
    };
    // Each trigger waits until its own frame has arrived before the next is fired, so the frames
    // stay in trigger order.
    for (size_t trigger = 1; trigger <= 3; ++trigger) {
        ASSERT_EQ(device->execute("TriggerSoftware"), Status::Ok);
        ASSERT_TRUE(QTest::qWaitFor([&] { return framesSeen() >= trigger; }, kWaitMs));
    }
    device->stopStream();
    // After two images the third trigger wraps back to a.png.
    EXPECT_EQ(values, (std::vector<int>{10, 20, 10})) << "one image per trigger, in name order";
}

TEST_F(DeviceCoreTest, PushedFrameArrivesOnlyWhileStreaming)
{
    use({camera(Vendor::MindVision, "M1", false)});
    Device *device = open(Vendor::MindVision, "M1");
    ASSERT_TRUE(device);
    int frames = 0;
    device->setFrameHandler([&](const FrameView &) { ++frames; });
    std::vector<uint8_t> pixels(kWidth * kHeight, 9);
    FrameView frame = FrameView::packed(pixels.data(), pixels.size(), kWidth, kHeight, PixelFormat::Mono8);
    // Refused before the stream starts, and the handler is not called.
    EXPECT_FALSE(TestControl::pushFrame("M1", frame));
    ASSERT_EQ(device->startStream(), Status::Ok);
    EXPECT_TRUE(TestControl::pushFrame("M1", frame));
    // Checked straight after pushFrame with no wait, so the handler must run within the push.
    EXPECT_EQ(frames, 1);

    frame.pixelFormat = 0x01100003;  // a 16-bit format the core does not read
    // The push is still accepted, but the frame is counted as dropped and never reaches the
    // handler.
    EXPECT_TRUE(TestControl::pushFrame("M1", frame));
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(device->stats().dropped, 1u);
}

TEST_F(DeviceCoreTest, UnplugReportsTheLostLinkOnceAndReplugItsReturn)
{
    use({camera(Vendor::Hikrobot, "H1")});
    Device *device = open(Vendor::Hikrobot, "H1");
    ASSERT_TRUE(device);
    std::vector<bool> reports;
    device->setLinkHandler([&](bool up) { reports.push_back(up); });
    // The second unplug of a device that is already down must not add another report.
    TestControl::unplug("H1");
    TestControl::unplug("H1");
    EXPECT_FALSE(device->isLinkUp());
    NumericValue value;
    EXPECT_EQ(device->getNumber("Gain", &value), Status::Disconnected);
    EXPECT_EQ(device->startStream(), Status::Disconnected);
    TestControl::replug("H1");
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
    EXPECT_EQ(device->getNumber("Gain", &value), Status::Ok);
}

TEST_F(DeviceCoreTest, LibraryCallsAreRecordedWithTheirArguments)
{
    // Recording must be on before the scopes below, or their calls are not kept.
    TestControl::setRecording(true);
    {
        SdkCallScope call("dvpSetConfigString", "D1", "HdrEnable", "false");
        EXPECT_FALSE(call.failed());
    }
    {
        SdkCallScope call("MV_CC_SetFloatValue", "H1", "ExposureTime", 19.8f);
    }
    {
        SdkCallScope call("CameraSetMirror", "M1", 0, true);
    }
    // Text arguments are quoted and the float 19.8f prints as 19.8. The device argument is kept
    // apart from the text, and callTexts with a list keeps only the calls with those names.
    EXPECT_EQ(TestControl::callTexts(), (std::vector<std::string>{"dvpSetConfigString(\"HdrEnable\", \"false\")",
                                                                  "MV_CC_SetFloatValue(\"ExposureTime\", 19.8)",
                                                                  "CameraSetMirror(0, true)"}));
    EXPECT_EQ(TestControl::calls()[0].device, "D1");
    EXPECT_EQ(TestControl::callTexts({"CameraSetMirror"}), std::vector<std::string>{"CameraSetMirror(0, true)"});
}

TEST_F(DeviceCoreTest, ChosenCallsFailAsOftenAsAskedAndOnlyForTheirArgument)
{
    // Only calls whose argument text contains the quoted name fail, and only the first two of
    // them; the ExposureTime call does not match.
    TestControl::failCall("MV_CC_SetFloatValue", 2, "\"Gain\"");
    EXPECT_FALSE(SdkCallScope("MV_CC_SetFloatValue", "", "ExposureTime", 1.0).failed());
    EXPECT_TRUE(SdkCallScope("MV_CC_SetFloatValue", "", "Gain", 1.0).failed());
    EXPECT_TRUE(SdkCallScope("MV_CC_SetFloatValue", "", "Gain", 1.0).failed());
    EXPECT_FALSE(SdkCallScope("MV_CC_SetFloatValue", "", "Gain", 1.0).failed());

    // A count of -1 keeps the call failing until clearFailures.
    TestControl::failCall("dvpStart", -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(SdkCallScope("dvpStart", "").failed());
    TestControl::clearFailures();
    EXPECT_FALSE(SdkCallScope("dvpStart", "").failed());
}
