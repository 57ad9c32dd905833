/*
 * Drives Do3thinkCamera against the emulated camera library and checks the library calls it makes
 * and the frames it hands on. Each test first declares its emulated cameras with use and then
 * opens a driver or enumerates. recordFromHere restarts the call log, so that calls() shows only
 * what follows it. A parameterised suite compares each setter's recorded calls with an expected
 * list. The other tests cover enumeration limits and failures, the opening sequence, frame
 * skipping, colour conversion, start and stop, link loss and reconnect, host-side image settings,
 * and factory defaults.
 */
#include "cameras/cameradrivers.h"
#include "cameras/do3thinkcamera.h"
#include "emulatedcameras.h"
#include "messagecapture.h"
#include "params/systemparam.h"

#include <functional>

using namespace camcore;

namespace {

const std::string kSerial = "DVP-CAM-001";

// One setter check. name prints in failure output through operator<<, call acts on the opened
// camera and may add checks of its own, and expected is the full list of library calls after
// opening, where empty means none.
struct SetterCase {
    const char *name;
    std::function<void(Do3thinkCamera &)> call;
    std::vector<std::string> expected;
};

std::ostream &operator<<(std::ostream &out, const SetterCase &c)
{
    return out << c.name;
}

class Do3thinkSetters : public EmulatedCameraTest, public ::testing::WithParamInterface<SetterCase>
{
};

}  // namespace

// The settings go to the library unscaled, at both ends of their ranges.
TEST_P(Do3thinkSetters, SendTheValuesUnscaled)
{
    const SetterCase &c = GetParam();
    use({cameraSetup(Vendor::Do3think, kSerial)});
    Do3thinkCamera *camera = open<Do3thinkCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera);
    // Starts the log after opening, so only the setter's calls are compared.
    recordFromHere();
    c.call(*camera);
    EXPECT_EQ(calls(), c.expected);
}

// Exposure is given in milliseconds and reaches dvpSetExposure multiplied by 1000, so 1 gives 1000
// and 10000 gives 10000000. Gain, contrast, gamma and sharpness pass through as given, and both
// trigger modes also set source 1.
INSTANTIATE_TEST_SUITE_P(
    EveryRangeEnd, Do3thinkSetters,
    ::testing::Values(
        SetterCase{"exposure 1 ms", [](Do3thinkCamera &c) { c.setExposure(1); }, {"dvpSetExposure(1000)"}},
        SetterCase{"exposure 10000 ms", [](Do3thinkCamera &c) { c.setExposure(10000); },
                   {"dvpSetExposure(10000000)"}},
        SetterCase{"gain 0", [](Do3thinkCamera &c) { c.setGain(0); }, {"dvpSetAnalogGain(0)"}},
        SetterCase{"gain 10", [](Do3thinkCamera &c) { c.setGain(10); }, {"dvpSetAnalogGain(10)"}},
        SetterCase{"contrast 0", [](Do3thinkCamera &c) { c.setContrast(0); }, {"dvpSetContrast(0)"}},
        SetterCase{"contrast 200", [](Do3thinkCamera &c) { c.setContrast(200); }, {"dvpSetContrast(200)"}},
        SetterCase{"gamma 0", [](Do3thinkCamera &c) { c.setGamma(0); }, {"dvpSetGamma(0)"}},
        SetterCase{"gamma 250", [](Do3thinkCamera &c) { c.setGamma(250); }, {"dvpSetGamma(250)"}},
        SetterCase{"sharpness 0", [](Do3thinkCamera &c) { c.setSharpness(0); }, {"dvpSetSharpness(0)"}},
        SetterCase{"sharpness 100", [](Do3thinkCamera &c) { c.setSharpness(100); }, {"dvpSetSharpness(100)"}},
        SetterCase{"wide dynamic range on", [](Do3thinkCamera &c) { c.setAutoWDR(true); },
                   {"dvpSetConfigString(\"HdrEnable\", \"true\")"}},
        SetterCase{"wide dynamic range off", [](Do3thinkCamera &c) { c.setAutoWDR(false); },
                   {"dvpSetConfigString(\"HdrEnable\", \"false\")"}},
        SetterCase{"external trigger", [](Do3thinkCamera &c) { c.setTrigger(true); },
                   {"dvpSetTriggerState(true)", "dvpSetTriggerSource(1)"}},
        SetterCase{"free running", [](Do3thinkCamera &c) { c.setTrigger(false); },
                   {"dvpSetTriggerState(false)", "dvpSetTriggerSource(1)"}},
        SetterCase{"frame rate only sets the skip level",
                   [](Do3thinkCamera &c) {
                       // Only the skip level changes, which matches the empty expected list.
                       c.setFrameRate(12);
                       EXPECT_EQ(c.skipLevel(), 12);
                   },
                   {}},
        SetterCase{"what the camera lacks calls nothing",
                   [](Do3thinkCamera &c) {
                       // White balance, mirror and auto exposure make no library call, and
                       // autoAdjust returns an empty result.
                       c.whiteBalanceOnce();
                       c.setMirror(true, true);
                       c.setAutoExposure(true);
                       EXPECT_TRUE(c.autoAdjust(true).isEmpty());
                   },
                   {}}));

using Do3thinkCameraTest = EmulatedCameraTest;

TEST_F(Do3thinkCameraTest, EnumerationGivesEachCameraItsOwnSerial)
{
    // The MindVision camera between the two is skipped; D-TWO gets index 1, its place among the
    // Do3think cameras.
    use({cameraSetup(Vendor::Do3think, "D-ONE"), cameraSetup(Vendor::MindVision, "M-ONE"), cameraSetup(Vendor::Do3think, "D-TWO")});
    Do3thinkCamera prototype;
    const QList<CameraInfo> found = prototype.enumerate();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].serialText(), "D-ONE");
    EXPECT_EQ(found[1].serialText(), "D-TWO");
    EXPECT_EQ(found[1].index, 1);
    EXPECT_EQ(found[1].iid, kDo3thinkCameraIid);
}

TEST_F(Do3thinkCameraTest, OnlyTheFirstSixteenCamerasAreRead)
{
    std::vector<EmulatedCameraSetup> many;
    for (int i = 0; i < 17; ++i)
        many.push_back(cameraSetup(Vendor::Do3think, "D-" + std::to_string(i)));
    use(many);
    recordFromHere();
    Do3thinkCamera prototype;
    // With 17 attached, enumeration reads only 16 records, one dvpEnum call each.
    EXPECT_EQ(prototype.enumerate().size(), 16);
    EXPECT_EQ(calls({"dvpEnum"}).size(), 16u);
}

TEST_F(Do3thinkCameraTest, FailedSearchAndFailedRecordAreLogged)
{
    use({cameraSetup(Vendor::Do3think, "D-ONE"), cameraSetup(Vendor::Do3think, "D-TWO")});
    {
        MessageCapture capture;
        // A failed dvpRefresh leaves nothing listed and is logged.
        TestControl::failCall("dvpRefresh");
        Do3thinkCamera prototype;
        EXPECT_TRUE(prototype.enumerate().isEmpty());
        EXPECT_TRUE(capture.contains(QStringLiteral("Do3thinkCamera find camera fail")));
    }
    MessageCapture capture;
    // With one dvpEnum failure injected, only D-TWO is listed, at index 0 of the result, and the
    // failure is logged.
    TestControl::failCall("dvpEnum", 1);
    Do3thinkCamera prototype;
    const QList<CameraInfo> found = prototype.enumerate();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].serialText(), "D-TWO");
    EXPECT_EQ(found[0].index, 0);
    EXPECT_TRUE(capture.contains(QStringLiteral("Do3thinkCamera Enumerate fail!")));
    // The index still names the right device.
    CameraInterface *camera = prototype.create(found[0]);
    adopt(camera);
    // Opening goes through dvpOpenByName, so the entry still reaches D-TWO.
    ASSERT_TRUE(camera->openCamera());
    EXPECT_TRUE(TestControl::isOpen("D-TWO"));
}

TEST_F(Do3thinkCameraTest, SerialThatFillsItsFieldKeepsItsTerminator)
{
    const std::string longSerial(70, 'Q');
    use({cameraSetup(Vendor::Do3think, longSerial)});
    Do3thinkCamera prototype;
    const QList<CameraInfo> found = prototype.enumerate();
    ASSERT_EQ(found.size(), 1);
    // A 70-character serial comes back as 63 characters, which leaves the field's last byte for
    // the terminator.
    EXPECT_EQ(found[0].serialText(), QByteArray(63, 'Q'));
}

TEST_F(Do3thinkCameraTest, OpeningSwitchesTheImageSettingsOnAndReadsTheRegion)
{
    use({cameraSetup(Vendor::Do3think, kSerial)});
    recordFromHere();
    Do3thinkCamera *camera = open<Do3thinkCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera);
    // Opening switches gamma, contrast and sharpness on, sets the output format, HDR off, auto
    // exposure and the link timeout, and registers both callbacks last.
    EXPECT_EQ(calls({"dvpOpenByName", "dvpSetGammaState", "dvpSetContrastState", "dvpSetSharpnessState",
                     "dvpSetTargetFormat", "dvpSetConfigString", "dvpSetAeOperation", "dvpSetLinkTimeout",
                     "dvpRegisterEventCallback", "dvpRegisterStreamCallback"}),
              (std::vector<std::string>{"dvpOpenByName(\"EMU200-GC DVP-CAM-001\", 1)", "dvpSetGammaState(true)",
                                        "dvpSetContrastState(true)", "dvpSetSharpnessState(true)",
                                        "dvpSetTargetFormat(10)", "dvpSetConfigString(\"HdrEnable\", \"false\")",
                                        "dvpSetAeOperation(0)", "dvpSetLinkTimeout(500)",
                                        "dvpRegisterEventCallback(7)", "dvpRegisterStreamCallback(2)"}));
    int width = 0;
    int height = 0;
    camera->frameSize(&width, &height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_TRUE(camera->hasColourSensor());
}

TEST_F(Do3thinkCameraTest, SkipLevelTakesOneFrameOfEveryLevelPlusOne)
{
    use({cameraSetup(Vendor::Do3think, kSerial, false)});
    Do3thinkCamera *camera = open<Do3thinkCamera>(kSerial.c_str(), false);
    ASSERT_TRUE(camera && camera->startGrab());
    // Skip level 2 keeps one frame in three: of the values 1 to 9, only 3, 6 and 9 are taken.
    camera->setFrameRate(2);
    QList<int> taken;
    for (int value = 1; value <= 9; ++value) {
        ASSERT_TRUE(push(kSerial, PixelFormat::Mono8, uint8_t(value)));
        const QByteArray frame = take(camera);
        if (!frame.isEmpty())
            taken.append(uchar(frame[0]));
    }
    EXPECT_EQ(taken, (QList<int>{3, 6, 9}));

    camera->setFrameRate(0);
    ASSERT_TRUE(push(kSerial, PixelFormat::Mono8, 10));
    EXPECT_FALSE(take(camera).isEmpty()) << "level 0 takes every frame";
}

TEST_F(Do3thinkCameraTest, ColourFramesAreConvertedAndFramesOfAnotherSizeDropped)
{
    use({cameraSetup(Vendor::Do3think, kSerial)});
    Do3thinkCamera *camera = open<Do3thinkCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera && camera->startGrab());
    ASSERT_TRUE(push(kSerial, PixelFormat::BayerRG8, 150));
    // A uniform Bayer frame of 150 comes out as a colour frame with every channel at 150.
    EXPECT_TRUE(isGreyColourFrame(take(camera), 150));
    // A frame of half the height is dropped, so take finds nothing.
    ASSERT_TRUE(push(kSerial, PixelFormat::BayerRG8, 151, kWidth, kHeight / 2));
    EXPECT_TRUE(take(camera).isEmpty());
}

TEST_F(Do3thinkCameraTest, StartingStartsOnlyAStoppedStreamAndStoppingOnlyAStartedOne)
{
    use({cameraSetup(Vendor::Do3think, kSerial)});
    Do3thinkCamera *camera = open<Do3thinkCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera);
    recordFromHere();
    EXPECT_TRUE(camera->startGrab());
    EXPECT_TRUE(camera->startGrab());
    camera->stopGrab();
    camera->stopGrab();
    // The second start and the second stop make no library call: only one dvpStart and one dvpStop
    // are recorded.
    EXPECT_EQ(calls({"dvpStart", "dvpStop"}), (std::vector<std::string>{"dvpStart()", "dvpStop()"}));
    camera->closeCamera();
    EXPECT_FALSE(camera->startGrab()) << "no valid handle";
}

TEST_F(Do3thinkCameraTest, LinkEventClearsTheFlagAndReconnectReopensByName)
{
    use({cameraSetup(Vendor::Do3think, kSerial)});
    Do3thinkCamera *camera = open<Do3thinkCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera && camera->startGrab());
    // Unplugging fires the link event, which clears the connected flag.
    TestControl::unplug(kSerial);
    EXPECT_FALSE(camera->isConnected());
    camera->stopAndClose();
    // Reconnecting fails while the device is absent.
    EXPECT_FALSE(camera->reconnect());
    TestControl::replug(kSerial);
    recordFromHere();
    EXPECT_TRUE(camera->reconnect());
    EXPECT_TRUE(camera->isConnected());
    // Reconnecting reopens by name without a new dvpRefresh search, and frames flow again.
    EXPECT_TRUE(calls({"dvpRefresh"}).empty()) << "no new search";
    ASSERT_TRUE(push(kSerial, PixelFormat::BayerRG8, 7));
    EXPECT_TRUE(isGreyColourFrame(take(camera), 7));
}

TEST_F(Do3thinkCameraTest, ImageSettingsTheCameraLacksAreAppliedOnTheHost)
{
    EmulatedCameraSetup setup = cameraSetup(Vendor::Do3think, kSerial, false);
    // The camera lacks the image features, so the driver applies them to frames itself.
    setup.imageFeatures = false;
    use({setup});
    Do3thinkCamera *camera = open<Do3thinkCamera>(kSerial.c_str(), false);
    ASSERT_TRUE(camera && camera->startGrab());
    camera->setGamma(200);
    ASSERT_TRUE(push(kSerial, PixelFormat::Mono8, 64));
    // The expected 128 fits gamma 200 used as an exponent of 1/2: 255 x (64 / 255)^0.5 = 127.8,
    // rounded to 128.
    EXPECT_EQ(take(camera), QByteArray(kWidth * kHeight, char(128))) << "gamma 2 brightens the mid-tones";

    SystemParam params{};
    // Loading defaults resets the host-side gamma to 100 and the sharpness to 0, after which
    // frames pass unchanged.
    camera->loadDefaultsAndRead(&params, 0);
    EXPECT_EQ(params.gamma[0], 100);
    EXPECT_EQ(params.sharp[0], 0);
    ASSERT_TRUE(push(kSerial, PixelFormat::Mono8, 64));
    EXPECT_EQ(take(camera), QByteArray(kWidth * kHeight, char(64)));
}

TEST_F(Do3thinkCameraTest, FactorySettingsAreReadBackUnscaled)
{
    use({cameraSetup(Vendor::Do3think, kSerial)});
    Do3thinkCamera *camera = open<Do3thinkCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera && camera->startGrab());
    // These values must be replaced by the factory ones that loadDefaultsAndRead reads back.
    camera->setExposure(30);
    camera->setGain(7);
    camera->setGamma(300);
    SystemParam params{};
    params.autoWDR = 1;
    recordFromHere();
    camera->loadDefaultsAndRead(&params, 7);
    // Streaming stops, defaults load, then the format, auto exposure and full region are set
    // again, HDR follows params.autoWDR, and streaming restarts.
    EXPECT_EQ(calls({"dvpStop", "dvpLoadDefault", "dvpSetTargetFormat", "dvpSetAeOperation", "dvpSetRoi",
                     "dvpSetConfigString", "dvpStart"}),
              (std::vector<std::string>{"dvpStop()", "dvpLoadDefault()", "dvpSetTargetFormat(10)",
                                        "dvpSetAeOperation(0)", "dvpSetRoi(0, 0, 64, 48)",
                                        "dvpSetConfigString(\"HdrEnable\", \"true\")", "dvpStart()"}));
    // The factory values land in slot 7 of params, the slot passed in.
    EXPECT_EQ(params.exposeTime[7], 10);
    EXPECT_EQ(params.adjustPlus[7], 0);
    EXPECT_EQ(params.sharp[7], 50);
    EXPECT_EQ(params.contrast[7], 100);
    EXPECT_EQ(params.gamma[7], 100);
}
