/*
 * Tests the MindCamera driver against an emulated camera library. Each test sets up emulated
 * cameras with use(), opens a driver, and checks either the library calls recorded since
 * recordFromHere() or state read back through TestControl. The parameterised MindSetters suite
 * checks how each setter's argument lands on the library's scale at the ends of its range. The
 * remaining tests cover enumeration, opening, frame delivery and dropping, image settings applied
 * on the host, link loss and reconnection, and factory settings read back onto the setting scales.
 */
#include "cameras/cameradrivers.h"
#include "emulatedcameras.h"
#include "messagecapture.h"
#include "cameras/mindcamera.h"
#include "params/systemparam.h"

#include <functional>
#include <tuple>

using namespace camcore;

namespace {

// Serial of the one emulated camera most tests use.
const std::string kSerial = "MIND-CAM-01";

// One setter case: `call` runs on the opened camera, `expected` is the exact list of calls it must
// record, `ranges` overrides a feature's minimum and maximum before opening, and `colour` picks
// colour or grey output.
struct SetterCase {
    const char *name;
    std::function<void(MindCamera &)> call;
    std::vector<std::string> expected;
    std::vector<std::tuple<std::string, double, double>> ranges = {};
    bool colour = true;
};

// Lets gtest print a case by its name.
std::ostream &operator<<(std::ostream &out, const SetterCase &c)
{
    return out << c.name;
}

class MindSetters : public EmulatedCameraTest, public ::testing::WithParamInterface<SetterCase>
{
};

}  // namespace

// Ranges are set before the camera opens, and recording starts only after it opens, so the calls
// made while opening stay out of the comparison.
TEST_P(MindSetters, SendTheFormulaValuesToTheLibrary)
{
    const SetterCase &c = GetParam();
    use({cameraSetup(Vendor::MindVision, kSerial)});
    for (const auto &[feature, min, max] : c.ranges)
        ASSERT_TRUE(TestControl::setFeatureRange(kSerial, feature, min, max));
    MindCamera *camera = open<MindCamera>(kSerial.c_str(), c.colour);
    ASSERT_TRUE(camera);
    recordFromHere();
    c.call(*camera);
    EXPECT_EQ(calls(), c.expected);
}

// Worked mappings from the cases: exposure in ms becomes µs (1 to 1000); gain 64 is the top of
// whatever range the camera reports (10 of 0..10, 6 of 2..6) and 0 is its bottom. Contrast 200
// lands on 450 of 50..450. Gamma steps by 4, so 100 becomes 400 and 250 becomes 1000. A colour
// camera's frame speed is one higher than asked (2 becomes 3). The mirror is set once per axis,
// horizontal only giving (0, 1) and (1, 0).
INSTANTIATE_TEST_SUITE_P(
    EveryRangeEnd, MindSetters,
    ::testing::Values(
        SetterCase{"exposure 1 ms", [](MindCamera &c) { c.setExposure(1); }, {"CameraSetExposureTime(1000)"}},
        SetterCase{"exposure 10000 ms", [](MindCamera &c) { c.setExposure(10000); },
                   {"CameraSetExposureTime(10000000)"}},
        SetterCase{"gain 0 of 0..10", [](MindCamera &c) { c.setGain(0); },
                   {"CameraGetAeAnalogGainRange()", "CameraSetAnalogGain(0)"}},
        SetterCase{"gain 64 of 0..10", [](MindCamera &c) { c.setGain(64); },
                   {"CameraGetAeAnalogGainRange()", "CameraSetAnalogGain(10)"}},
        SetterCase{"gain 64 of 2..6", [](MindCamera &c) { c.setGain(64); },
                   {"CameraGetAeAnalogGainRange()", "CameraSetAnalogGain(6)"}, {{"Gain", 2, 6}}},
        SetterCase{"contrast 0 of 0..200", [](MindCamera &c) { c.setContrast(0); }, {"CameraSetContrast(0)"}},
        SetterCase{"contrast 120 of 0..200 steps by 1", [](MindCamera &c) { c.setContrast(120); },
                   {"CameraSetContrast(120)"}},
        SetterCase{"contrast 200 of 0..200", [](MindCamera &c) { c.setContrast(200); }, {"CameraSetContrast(200)"}},
        SetterCase{"contrast 200 of 50..450 steps by 2", [](MindCamera &c) { c.setContrast(200); },
                   {"CameraSetContrast(450)"}, {{"Contrast", 50, 450}}},
        SetterCase{"gamma 0 of 0..1000", [](MindCamera &c) { c.setGamma(0); }, {"CameraSetGamma(0)"},
                   {{"Gamma", 0, 10}}},
        SetterCase{"gamma 100 of 0..1000 steps by 4", [](MindCamera &c) { c.setGamma(100); },
                   {"CameraSetGamma(400)"}, {{"Gamma", 0, 10}}},
        SetterCase{"gamma 250 of 0..1000", [](MindCamera &c) { c.setGamma(250); }, {"CameraSetGamma(1000)"},
                   {{"Gamma", 0, 10}}},
        SetterCase{"sharpness 0 of 0..100", [](MindCamera &c) { c.setSharpness(0); }, {"CameraSetSharpness(0)"}},
        SetterCase{"sharpness 100 of 0..100", [](MindCamera &c) { c.setSharpness(100); },
                   {"CameraSetSharpness(100)"}},
        SetterCase{"wide dynamic range on", [](MindCamera &c) { c.setAutoWDR(true); },
                   {"CameraCommonCall(\"set_awdr_enable(true)\")"}},
        SetterCase{"wide dynamic range off", [](MindCamera &c) { c.setAutoWDR(false); },
                   {"CameraCommonCall(\"set_awdr_enable(false)\")"}},
        SetterCase{"white balance once", [](MindCamera &c) { c.whiteBalanceOnce(); }, {"CameraSetOnceWB()"}},
        SetterCase{"mirror horizontal only", [](MindCamera &c) { c.setMirror(true, false); },
                   {"CameraSetMirror(0, 1)", "CameraSetMirror(1, 0)"}},
        SetterCase{"frame speed of a colour camera is one up", [](MindCamera &c) { c.setFrameRate(2); },
                   {"CameraSetFrameSpeed(3)"}},
        SetterCase{"frame speed of a grey camera", [](MindCamera &c) { c.setFrameRate(2); },
                   {"CameraSetFrameSpeed(2)"}, {}, false},
        SetterCase{"external trigger", [](MindCamera &c) { c.setTrigger(true); }, {"CameraSetTriggerMode(2)"}},
        SetterCase{"free running", [](MindCamera &c) { c.setTrigger(false); }, {"CameraSetTriggerMode(0)"}},
        SetterCase{"automatic exposure starts",
                   [](MindCamera &c) { EXPECT_TRUE(c.autoAdjust(true).isEmpty()); },
                   {"CameraSetAeState(1)", "CameraSetAeTarget(120)", "CameraSetAeExposureRange(0, 100000)",
                    "CameraSetAntiFlick(1)"}},
        SetterCase{"what the driver leaves alone calls nothing", [](MindCamera &c) { c.setAutoExposure(true); },
                   {}}));

using MindCameraTest = EmulatedCameraTest;

// Exposure 25 ms and gain 32 are set before automatic exposure starts, and ending it reports 25000
// µs and gain 5 of 0..10. Ending it also turns the camera's ExposureAuto back to 0.
TEST_F(MindCameraTest, AutomaticExposureEndsWithTheMeasuredValues)
{
    use({cameraSetup(Vendor::MindVision, kSerial)});
    MindCamera *camera = open<MindCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera);
    camera->setExposure(25);
    camera->setGain(32);
    camera->autoAdjust(true);
    const QJsonObject result = camera->autoAdjust(false);
    EXPECT_EQ(result.value(QStringLiteral("ExposureTime")).toDouble(), 25000.0);
    EXPECT_EQ(result.value(QStringLiteral("Gain")).toInt(), 5);
    int64_t automatic = -1;
    ASSERT_EQ(TestControl::readEnum(kSerial, "ExposureAuto", &automatic), Status::Ok);
    EXPECT_EQ(automatic, 0);
}

// Ending without a start must still report both keys.
TEST_F(MindCameraTest, EndingAnAutomaticExposureThatNeverStartedGivesBothKeys)
{
    use({cameraSetup(Vendor::MindVision, kSerial)});
    MindCamera *camera = open<MindCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera);
    const QJsonObject result = camera->autoAdjust(false);
    EXPECT_TRUE(result.contains(QStringLiteral("ExposureTime")));
    EXPECT_TRUE(result.contains(QStringLiteral("Gain")));
}

// Three cameras, one of them Hikrobot: only the two MindVision ones are listed, in set-up order.
// Address repair is requested before the devices are enumerated.
TEST_F(MindCameraTest, EnumerationRepairsAddressesAndListsEverySerial)
{
    use({cameraSetup(Vendor::MindVision, "M-ONE"), cameraSetup(Vendor::MindVision, "M-TWO"), cameraSetup(Vendor::Hikrobot, "H-ONE")});
    recordFromHere();
    MindCamera prototype;
    const QList<CameraInfo> found = prototype.enumerate();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].serialText(), "M-ONE");
    EXPECT_EQ(found[1].serialText(), "M-TWO");
    EXPECT_EQ(found[1].index, 1);
    EXPECT_EQ(found[1].iid, kMindCameraIid);
    EXPECT_EQ(calls(), (std::vector<std::string>{"CameraSetSysOption(\"IpCheck\", \"repair\")",
                                                 "CameraEnumerateDevice(12)"}));
}

// A 40-character serial comes back as its first 31 characters.
TEST_F(MindCameraTest, SerialOfThirtyTwoCharactersKeepsThirtyOne)
{
    // The record's 32-character field keeps its terminator.
    const std::string longSerial(40, 'S');
    use({cameraSetup(Vendor::MindVision, longSerial)});
    MindCamera prototype;
    const QList<CameraInfo> found = prototype.enumerate();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].serialText(), QByteArray(31, 'S'));
}

// Enumerating first fills the driver's table; a serial absent from it creates a camera that fails
// to open and, having no handle, cannot grab. adopt() gives the camera to the fixture.
TEST_F(MindCameraTest, CameraNotInTheTableDoesNotOpen)
{
    use({cameraSetup(Vendor::MindVision, kSerial)});
    MindCamera prototype;
    prototype.enumerate();
    CameraInfo unknown;
    unknown.iid = kMindCameraIid;
    unknown.setSerial("NOT-HERE");
    CameraInterface *camera = prototype.create(unknown);
    adopt(camera);
    EXPECT_FALSE(camera->openCamera());
    EXPECT_FALSE(camera->startGrab()) << "no handle";
}

// Opening requests the full 64×48 sensor, colour media type 0 and an output format. The filter
// names CameraCommonCall, so both common calls appear: the online-detect interval and wide dynamic
// range switched off.
TEST_F(MindCameraTest, OpeningTakesTheFullSensorAndChoosesTheOutput)
{
    use({cameraSetup(Vendor::MindVision, kSerial)});
    recordFromHere();
    MindCamera *camera = open<MindCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera);
    EXPECT_EQ(calls({"CameraSetImageResolution", "CameraSetMediaType", "CameraSetIspOutFormat", "CameraCommonCall",
                     "CameraSetAeState"}),
              (std::vector<std::string>{"CameraSetImageResolution(255, 0, 0, 64, 48, 64, 48)",
                                        "CameraSetMediaType(0)", "CameraSetIspOutFormat(0x02180014)",
                                        "CameraCommonCall(\"set_online_detect_interval(500)\")",
                                        "CameraSetAeState(0)",
                                        "CameraCommonCall(\"set_awdr_enable(false)\")"}));
    EXPECT_TRUE(camera->hasColourSensor());
}

// Grey output from a colour sensor uses media type 1, and the camera's pixel format reads back as
// Mono8.
TEST_F(MindCameraTest, GreyOutputOfAColourSensorUsesTheGreyMediaType)
{
    use({cameraSetup(Vendor::MindVision, kSerial)});
    recordFromHere();
    ASSERT_TRUE(open<MindCamera>(kSerial.c_str(), false));
    EXPECT_EQ(calls({"CameraSetMediaType", "CameraSetIspOutFormat"}),
              (std::vector<std::string>{"CameraSetMediaType(1)", "CameraSetIspOutFormat(0x01080001)"}));
    int64_t format = 0;
    ASSERT_EQ(TestControl::readEnum(kSerial, "PixelFormat", &format), Status::Ok);
    EXPECT_EQ(format, PixelFormat::Mono8);
}

// A Bayer frame of value 61 on the colour camera must come out as a grey colour frame of 61; the
// grey camera's Mono8 frame arrives as kWidth × kHeight bytes of 62.
TEST_F(MindCameraTest, ProcessedFramesArriveInBothLayouts)
{
    use({cameraSetup(Vendor::MindVision, kSerial), cameraSetup(Vendor::MindVision, "MIND-GREY-02", false)});
    MindCamera *colour = open<MindCamera>(kSerial.c_str(), true);
    MindCamera *grey = open<MindCamera>("MIND-GREY-02", false);
    ASSERT_TRUE(colour && grey && colour->startGrab() && grey->startGrab());
    ASSERT_TRUE(push(kSerial, PixelFormat::BayerRG8, 61));
    ASSERT_TRUE(push("MIND-GREY-02", PixelFormat::Mono8, 62));
    EXPECT_TRUE(isGreyColourFrame(take(colour), 61));
    EXPECT_EQ(take(grey), QByteArray(kWidth * kHeight, char(62)));
}

// The first frame proves delivery works. Once processing fails, take() yields nothing instead of
// the earlier frame, and the drop is logged.
TEST_F(MindCameraTest, FrameTheLibraryCannotProcessIsDroppedNotDeliveredStale)
{
    use({cameraSetup(Vendor::MindVision, kSerial)});
    MindCamera *camera = open<MindCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera && camera->startGrab());
    ASSERT_TRUE(push(kSerial, PixelFormat::BayerRG8, 10));
    ASSERT_FALSE(take(camera).isEmpty());
    TestControl::failCall("CameraImageProcess");
    MessageCapture capture;
    ASSERT_TRUE(push(kSerial, PixelFormat::BayerRG8, 20));
    EXPECT_TRUE(take(camera).isEmpty());
    EXPECT_TRUE(capture.contains(QStringLiteral("dropped a frame")));
}

// A frame twice the expected width is not delivered.
TEST_F(MindCameraTest, FrameOfAnotherSizeIsDropped)
{
    use({cameraSetup(Vendor::MindVision, kSerial)});
    MindCamera *camera = open<MindCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera && camera->startGrab());
    ASSERT_TRUE(push(kSerial, PixelFormat::BayerRG8, 20, kWidth * 2, kHeight));
    EXPECT_TRUE(take(camera).isEmpty());
}

// A camera without sharpness, contrast, gamma or mirror features: the
// library applies them to each processed frame, and the factory settings
// take them back.
TEST_F(MindCameraTest, ImageSettingsTheCameraLacksAreAppliedOnTheHost)
{
    EmulatedCameraSetup setup = cameraSetup(Vendor::MindVision, kSerial, false);
    setup.imageFeatures = false;
    use({setup});
    // Grey output, and imageFeatures off, so contrast and mirroring must be done on the processed
    // frames.
    MindCamera *camera = open<MindCamera>(kSerial.c_str(), false);
    ASSERT_TRUE(camera && camera->startGrab());
    camera->setContrast(150);  // the host's 0..200 in 200 steps
    camera->setMirror(true, false);

    // Left half 64, right half 200.
    std::vector<uint8_t> pixels(kWidth * kHeight);
    // Every row is 64 in its left half and 200 in its right half.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = int(i % kWidth) < kWidth / 2 ? 64 : 200;
    const FrameView frame = FrameView::packed(pixels.data(), pixels.size(), kWidth, kHeight, PixelFormat::Mono8);
    ASSERT_TRUE(TestControl::pushFrame(kSerial, frame));
    QByteArray taken = take(camera);
    ASSERT_EQ(taken.size(), kWidth * kHeight);
    // At contrast 150, 200 spreads to 236 and 64 to 32, and the horizontal mirror swaps the
    // halves.
    EXPECT_EQ(uchar(taken[0]), 236) << "the brighter half, spread and mirrored to the left";
    EXPECT_EQ(uchar(taken[kWidth - 1]), 32);

    // Loading the factory settings must also reset the host-side contrast and mirror, as the next
    // frame shows.
    SystemParam params{};
    camera->loadDefaultsAndRead(&params, 0);
    EXPECT_EQ(params.contrast[0], 100);
    ASSERT_TRUE(TestControl::pushFrame(kSerial, frame));
    taken = take(camera);
    ASSERT_EQ(taken.size(), kWidth * kHeight);
    EXPECT_EQ(uchar(taken[0]), 64) << "neutral and unmirrored again";
    EXPECT_EQ(uchar(taken[kWidth - 1]), 200);
}

TEST_F(MindCameraTest, LinkStatusSetsAndClearsTheConnectedFlag)
{
    use({cameraSetup(Vendor::MindVision, kSerial)});
    MindCamera *camera = open<MindCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera && camera->startGrab());
    TestControl::unplug(kSerial);
    EXPECT_FALSE(camera->isConnected());
    TestControl::replug(kSerial);
    EXPECT_TRUE(camera->isConnected());
}

TEST_F(MindCameraTest, LostCameraIsFoundAgainBySerial)
{
    use({cameraSetup(Vendor::MindVision, kSerial)});
    MindCamera *camera = open<MindCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera && camera->startGrab());
    TestControl::unplug(kSerial);
    camera->stopAndClose();
    EXPECT_FALSE(camera->reconnect());
    TestControl::replug(kSerial);
    EXPECT_TRUE(camera->reconnect());
    ASSERT_TRUE(push(kSerial, PixelFormat::BayerRG8, 5));
    EXPECT_TRUE(isGreyColourFrame(take(camera), 5));
}

// Settings read back into slot 3 must be the factory values, not the 40 ms exposure and sharpness
// 90 set before. Grabbing stops and resumes around the load, and the mirror, white balance mode
// and frame speed are reset before being set again. The second frame speed of 2 is captureSpeed 1
// plus the colour camera's one-up step.
TEST_F(MindCameraTest, FactorySettingsAreReadBackOnTheSettingScales)
{
    use({cameraSetup(Vendor::MindVision, kSerial)});
    MindCamera *camera = open<MindCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera && camera->startGrab());
    camera->setExposure(40);
    camera->setSharpness(90);
    SystemParam params{};
    params.autoExposure = 0;
    params.captureSpeed = 1;
    recordFromHere();
    camera->loadDefaultsAndRead(&params, 3);
    EXPECT_EQ(calls({"CameraStop", "CameraLoadParameter", "CameraSetWbMode", "CameraSetMirror",
                     "CameraSetFrameSpeed", "CameraPlay"}),
              (std::vector<std::string>{"CameraStop()", "CameraLoadParameter(255)", "CameraSetWbMode(0)",
                                        "CameraSetMirror(0, 0)", "CameraSetMirror(1, 0)", "CameraSetFrameSpeed(0)",
                                        "CameraSetFrameSpeed(2)", "CameraPlay()"}));
    EXPECT_EQ(params.exposeTime[3], 10);
    EXPECT_EQ(params.adjustPlus[3], 0);
    EXPECT_EQ(params.sharp[3], 50);
    EXPECT_EQ(params.contrast[3], 100);
    EXPECT_EQ(params.gamma[3], 100) << "Gamma 1.0 is 100 of 0..400, step 1";
}

// Each field starts at 5 so that a written 0 is visible: a range with equal ends, or one narrower
// than its step count, reads back as 0.
TEST_F(MindCameraTest, EmptyRangesReadBackAsZero)
{
    use({cameraSetup(Vendor::MindVision, kSerial)});
    ASSERT_TRUE(TestControl::setFeatureRange(kSerial, "Gain", 4, 4));
    ASSERT_TRUE(TestControl::setFeatureRange(kSerial, "Contrast", 100, 100));
    ASSERT_TRUE(TestControl::setFeatureRange(kSerial, "Sharpness", 0, 99));  // narrower than its 100 steps
    MindCamera *camera = open<MindCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera);
    SystemParam params{};
    params.adjustPlus[0] = params.contrast[0] = params.sharp[0] = 5;
    camera->loadDefaultsAndRead(&params, 0);
    EXPECT_EQ(params.adjustPlus[0], 0);
    EXPECT_EQ(params.contrast[0], 0);
    EXPECT_EQ(params.sharp[0], 0);
}
