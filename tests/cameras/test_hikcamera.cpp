/*
 * Drives HikCamera against an emulated camera library and checks the library calls it makes, the
 * frames it hands out and the values it reads back. Each test installs devices with use(), then
 * opens or enumerates a camera. recordFromHere() is called just before the step under test, so
 * calls() holds only that step's traffic; given a list of names, calls() keeps only those
 * functions. The parameterised suite pairs one setter call with the exact call sequence expected,
 * after optional feature ranges are set on the device. Frame tests inject raw pictures with push()
 * and read them back with take().
 */
#include "cameras/cameradrivers.h"
#include "emulatedcameras.h"
#include "cameras/hikcamera.h"
#include "messagecapture.h"
#include "params/systemparam.h"

#include <functional>

using namespace camcore;

namespace {

// Serial of the single emulated device most tests install; open<>, push() and the TestControl
// helpers find the device by it.
const std::string kSerial = "HIK-CAM-001";

// One row of the parameterised setter test: a label, the setter calls to make, and the exact
// library calls they must produce, in order.
struct SetterCase {
    const char *name;
    std::function<void(HikCamera &)> call;
    // Compared whole with calls(), so an extra, missing or reordered call fails the case; an empty
    // list means no library call at all.
    std::vector<std::string> expected;
    // Ranges a test gives the camera first: feature, minimum, maximum.
    std::vector<std::tuple<std::string, double, double>> ranges = {};
};

// Lets gtest print a case by its name in failure messages instead of as raw bytes.
std::ostream &operator<<(std::ostream &out, const SetterCase &c)
{
    return out << c.name;
}

class HikSetters : public EmulatedCameraTest, public ::testing::WithParamInterface<SetterCase>
{
};

}  // namespace

// The values each setter's formula gives at both ends of its range, as the
// library receives them.
TEST_P(HikSetters, SendTheFormulaValuesToTheLibrary)
{
    const SetterCase &c = GetParam();
    use({cameraSetup(Vendor::Hikrobot, kSerial)});
    // Ranges are installed before the camera opens, so both opening and the setter see the
    // narrowed limits.
    for (const auto &[feature, min, max] : c.ranges)
        ASSERT_TRUE(TestControl::setFeatureRange(kSerial, feature, min, max));
    // True asks for a colour slot, as the slot tests further down show.
    HikCamera *camera = open<HikCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera);
    // Recording starts after opening, so the user-set and heartbeat calls made while opening stay
    // out of calls().
    recordFromHere();
    c.call(*camera);
    EXPECT_EQ(calls(), c.expected);
}

// Worked scales: exposure arrives in milliseconds and reaches ExposureTime in microseconds (1
// gives 1000, 10000 gives 1e+07). Gain 0..64, sharpness 0..100 and gamma 0..250 map onto the
// device range, bottom to its minimum and top to its maximum: gain 64 of 2..6 gives 6, gamma 250
// of 0.5..2.5 gives 2.5, sharpness 33 of 0..100 stays 33. Without a range row the device offers
// gain 0..10, sharpness 0..100 and gamma 0..4. Frame rate levels are clamped to 0..5, so -1 acts
// as 0 (30) and 9 as 5 (3.75).
INSTANTIATE_TEST_SUITE_P(
    EveryRangeEnd, HikSetters,
    ::testing::Values(
        SetterCase{"exposure 1 ms", [](HikCamera &c) { c.setExposure(1); },
                   {"MV_CC_SetFloatValue(\"ExposureTime\", 1000)"}},
        SetterCase{"exposure 10000 ms", [](HikCamera &c) { c.setExposure(10000); },
                   {"MV_CC_SetFloatValue(\"ExposureTime\", 1e+07)"}},
        SetterCase{"gain 0 of 0..10", [](HikCamera &c) { c.setGain(0); },
                   {"MV_CC_GetGain()", "MV_CC_SetEnumValue(\"GainAuto\", 0)", "MV_CC_SetFloatValue(\"Gain\", 0)"}},
        SetterCase{"gain 64 of 0..10", [](HikCamera &c) { c.setGain(64); },
                   {"MV_CC_GetGain()", "MV_CC_SetEnumValue(\"GainAuto\", 0)", "MV_CC_SetFloatValue(\"Gain\", 10)"}},
        SetterCase{"gain 0 of 2..6", [](HikCamera &c) { c.setGain(0); },
                   {"MV_CC_GetGain()", "MV_CC_SetEnumValue(\"GainAuto\", 0)", "MV_CC_SetFloatValue(\"Gain\", 2)"},
                   {{"Gain", 2, 6}}},
        SetterCase{"gain 64 of 2..6", [](HikCamera &c) { c.setGain(64); },
                   {"MV_CC_GetGain()", "MV_CC_SetEnumValue(\"GainAuto\", 0)", "MV_CC_SetFloatValue(\"Gain\", 6)"},
                   {{"Gain", 2, 6}}},
        SetterCase{"sharpness 0 of 10..60", [](HikCamera &c) { c.setSharpness(0); },
                   {"MV_CC_GetSharpness()", "MV_CC_SetIntValue(\"Sharpness\", 10)"}, {{"Sharpness", 10, 60}}},
        SetterCase{"sharpness 100 of 10..60", [](HikCamera &c) { c.setSharpness(100); },
                   {"MV_CC_GetSharpness()", "MV_CC_SetIntValue(\"Sharpness\", 60)"}, {{"Sharpness", 10, 60}}},
        SetterCase{"sharpness 33 of 0..100", [](HikCamera &c) { c.setSharpness(33); },
                   {"MV_CC_GetSharpness()", "MV_CC_SetIntValue(\"Sharpness\", 33)"}},
        SetterCase{"gamma 0 of 0..4", [](HikCamera &c) { c.setGamma(0); },
                   {"MV_CC_GetGamma()", "MV_CC_SetFloatValue(\"Gamma\", 0)"}},
        SetterCase{"gamma 250 of 0..4", [](HikCamera &c) { c.setGamma(250); },
                   {"MV_CC_GetGamma()", "MV_CC_SetFloatValue(\"Gamma\", 4)"}},
        SetterCase{"gamma 250 of 0.5..2.5", [](HikCamera &c) { c.setGamma(250); },
                   {"MV_CC_GetGamma()", "MV_CC_SetFloatValue(\"Gamma\", 2.5)"}, {{"Gamma", 0.5, 2.5}}},
        SetterCase{"frame rate level -1 is level 0", [](HikCamera &c) { c.setFrameRate(-1); },
                   {"MV_CC_GetFloatValue(\"AcquisitionFrameRate\")",
                    "MV_CC_SetFloatValue(\"AcquisitionFrameRate\", 30)"}},
        SetterCase{"frame rate level 1", [](HikCamera &c) { c.setFrameRate(1); },
                   {"MV_CC_GetFloatValue(\"AcquisitionFrameRate\")",
                    "MV_CC_SetFloatValue(\"AcquisitionFrameRate\", 19.8)"}},
        SetterCase{"frame rate level 5", [](HikCamera &c) { c.setFrameRate(5); },
                   {"MV_CC_GetFloatValue(\"AcquisitionFrameRate\")",
                    "MV_CC_SetFloatValue(\"AcquisitionFrameRate\", 3.75)"}},
        SetterCase{"frame rate level 9 is level 5", [](HikCamera &c) { c.setFrameRate(9); },
                   {"MV_CC_GetFloatValue(\"AcquisitionFrameRate\")",
                    "MV_CC_SetFloatValue(\"AcquisitionFrameRate\", 3.75)"}},
        SetterCase{"external trigger", [](HikCamera &c) { c.setTrigger(true); },
                   {"MV_CC_SetEnumValue(\"TriggerMode\", 1)", "MV_CC_SetEnumValue(\"TriggerSource\", 0)"}},
        SetterCase{"free running", [](HikCamera &c) { c.setTrigger(false); },
                   {"MV_CC_SetEnumValue(\"TriggerMode\", 0)"}},
        SetterCase{"what the camera lacks calls nothing",
                   [](HikCamera &c) {
                       // Contrast, wide dynamic range, one-shot white balance, mirroring and auto
                       // exposure reach the library not at all, and autoAdjust answers empty.
                       c.setContrast(100);
                       c.setAutoWDR(true);
                       c.whiteBalanceOnce();
                       c.setMirror(true, true);
                       c.setAutoExposure(true);
                       EXPECT_TRUE(c.autoAdjust(true).isEmpty());
                   },
                   {}}));

using HikCameraTest = EmulatedCameraTest;

TEST_F(HikCameraTest, EnumerationKeepsHikrobotModelsWithTheirSerials)
{
    // Builds a Hikrobot setup with a given model name, so only the model decides which devices
    // enumerate() keeps.
    auto withModel = [](const std::string &serial, const std::string &model) {
        EmulatedCameraSetup s = cameraSetup(Vendor::Hikrobot, serial);
        s.modelName = model;
        return s;
    };
    // Of these four devices the camera keeps the second and fourth; index counts the kept devices
    // from 0, not their place among all four.
    use({withModel("CAM-A-0001", "MV-CA016-10GC"), withModel("CAM-B-0002", "MV-CA016-GEV"),
         withModel("CAM-C-0003", "hik-lowercase"), withModel("CAM-D-0004", "Hik-CE200")});
    HikCamera prototype;
    const QList<CameraInfo> found = prototype.enumerate();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].serialText(), "CAM-B-0002");
    EXPECT_EQ(found[0].index, 0);
    EXPECT_EQ(found[1].serialText(), "CAM-D-0004");
    EXPECT_EQ(found[1].index, 1);
    EXPECT_EQ(found[1].iid, kHikCameraIid);
    EXPECT_EQ(found[1].number, -1);
}

TEST_F(HikCameraTest, SerialThatFillsItsFieldStopsAtTheField)
{
    // Sixteen characters leave no terminator in the record's serial field;
    // the name field behind it must not run into the serial.
    EmulatedCameraSetup s = cameraSetup(Vendor::Hikrobot, "ABCDEFGHIJKLMNOP");
    // A user name sits behind the serial field, so reading past the 16 serial bytes would append
    // LEFT to the serial text.
    s.userName = "LEFT";
    use({s});
    HikCamera prototype;
    const QList<CameraInfo> found = prototype.enumerate();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].serialText(), "ABCDEFGHIJKLMNOP");
}

TEST_F(HikCameraTest, ShortSerialNeverMatchesAndTheFirstFreeDeviceIsOpened)
{
    // Serials of 11 and 8 characters; the 8-character one is too short to select its device.
    use({cameraSetup(Vendor::Hikrobot, "LONGSERIAL1"), cameraSetup(Vendor::Hikrobot, "SHORT8CH")});
    HikCamera prototype;
    const QList<CameraInfo> found = prototype.enumerate();
    ASSERT_EQ(found.size(), 2);

    // found[1] is SHORT8CH, so this open falls back to the first free device, LONGSERIAL1.
    CameraInterface *first = prototype.create(found[1]);
    adopt(first);
    ASSERT_TRUE(first->openCamera());
    EXPECT_EQ(first->serial(), QStringLiteral("LONGSERIAL1")) << "8 characters do not pick a device";

    // The same short-serial info again: LONGSERIAL1 is now taken, so the fallback lands on
    // SHORT8CH.
    CameraInterface *second = prototype.create(found[1]);
    adopt(second);
    ASSERT_TRUE(second->openCamera());
    EXPECT_EQ(second->serial(), QStringLiteral("SHORT8CH")) << "the first device is taken";

    // found[0] names LONGSERIAL1 by a serial long enough to match, and with that device open the
    // open fails.
    CameraInterface *third = prototype.create(found[0]);
    adopt(third);
    EXPECT_FALSE(third->openCamera()) << "nine characters match, and that device is open";
}

TEST_F(HikCameraTest, OpenFailureIsLoggedAsEightHexDigitsAndLeavesNoHandle)
{
    use({cameraSetup(Vendor::Hikrobot, kSerial)});
    // Makes the emulated MV_CC_OpenDevice return an error; its status shows in the log as
    // 800000ff.
    TestControl::failCall("MV_CC_OpenDevice");
    MessageCapture capture;
    recordFromHere();
    EXPECT_FALSE(open<HikCamera>(kSerial.c_str(), false));
    EXPECT_TRUE(capture.contains(QStringLiteral("camera open error : 800000ff")));
    // Only the handle calls are kept: the handle made from the serial is destroyed once the open
    // fails.
    EXPECT_EQ(calls({"MV_CC_CreateHandle", "MV_CC_OpenDevice", "MV_CC_DestroyHandle"}),
              (std::vector<std::string>{"MV_CC_CreateHandle(\"" + kSerial + "\")", "MV_CC_OpenDevice(1, 0)",
                                        "MV_CC_DestroyHandle()"}));
    EXPECT_FALSE(TestControl::isOpen(kSerial));
}

TEST_F(HikCameraTest, OpeningLoadsTheDefaultUserSetAndReadsTheSize)
{
    // Third argument false installs a monochrome device, which hasColourSensor() confirms below.
    use({cameraSetup(Vendor::Hikrobot, kSerial, false)});
    recordFromHere();
    HikCamera *camera = open<HikCamera>(kSerial.c_str(), false);
    ASSERT_TRUE(camera);
    // Opening loads user set 0, then turns on sharpness and gamma and sets the heartbeat timeout,
    // in this order.
    EXPECT_EQ(calls({"MV_CC_SetEnumValue", "MV_CC_SetCommandValue", "MV_CC_SetBoolValue", "MV_CC_SetIntValue"}),
              (std::vector<std::string>{"MV_CC_SetEnumValue(\"UserSetSelector\", 0)",
                                        "MV_CC_SetCommandValue(\"UserSetLoad\")",
                                        "MV_CC_SetBoolValue(\"SharpnessEnable\", true)",
                                        "MV_CC_SetBoolValue(\"GammaEnable\", true)",
                                        "MV_CC_SetIntValue(\"GevHeartbeatTimeout\", 1000)"}));
    int width = 0;
    int height = 0;
    camera->frameSize(&width, &height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_FALSE(camera->hasColourSensor()) << "model name ends in M";
}

TEST_F(HikCameraTest, ColourFrameArrivesAsBlueGreenRedZero)
{
    use({cameraSetup(Vendor::Hikrobot, kSerial)});
    HikCamera *camera = open<HikCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera && camera->startGrab());
    // A uniform Bayer frame of value 90 should come out as a colour frame of uniform grey 90.
    ASSERT_TRUE(push(kSerial, PixelFormat::BayerRG8, 90));
    EXPECT_TRUE(isGreyColourFrame(take(camera), 90));
    EXPECT_TRUE(take(camera).isEmpty()) << "each frame is taken once";
}

TEST_F(HikCameraTest, LongGreyFrameIsCutToTheFrameSize)
{
    use({cameraSetup(Vendor::Hikrobot, kSerial, false)});
    HikCamera *camera = open<HikCamera>(kSerial.c_str(), false);
    ASSERT_TRUE(camera && camera->startGrab());
    // The payload carries 100 bytes more than one frame; only the first kWidth*kHeight bytes are
    // delivered.
    ASSERT_TRUE(push(kSerial, PixelFormat::Mono8, 33, kWidth, kHeight, kWidth * kHeight + 100));
    EXPECT_EQ(take(camera), QByteArray(kWidth * kHeight, char(33)));
}

TEST_F(HikCameraTest, FrameOfAnotherSizeIsDroppedNotDeliveredStale)
{
    use({cameraSetup(Vendor::Hikrobot, kSerial, false)});
    HikCamera *camera = open<HikCamera>(kSerial.c_str(), false);
    ASSERT_TRUE(camera && camera->startGrab());
    // A first frame is delivered and taken, so a later empty take shows this older frame is not
    // handed out again.
    ASSERT_TRUE(push(kSerial, PixelFormat::Mono8, 10));
    ASSERT_FALSE(take(camera).isEmpty());
    MessageCapture capture;
    ASSERT_TRUE(push(kSerial, PixelFormat::Mono8, 20, kWidth / 2, kHeight / 2));
    ASSERT_TRUE(push(kSerial, PixelFormat::Mono8, 20, kWidth / 2, kHeight / 2));
    EXPECT_TRUE(take(camera).isEmpty());
    // The two drops yield a single warning, so repeated mismatches do not flood the log.
    EXPECT_EQ(capture.ofType(QtWarningMsg).size(), 1);
}

TEST_F(HikCameraTest, MonochromeSensorInAColourSlotShowsGrey)
{
    use({cameraSetup(Vendor::Hikrobot, kSerial, false)});
    // A colour slot on a monochrome device gets the grey value spread over a colour frame.
    HikCamera *camera = open<HikCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera && camera->startGrab());
    ASSERT_TRUE(push(kSerial, PixelFormat::Mono8, 120));
    EXPECT_TRUE(isGreyColourFrame(take(camera), 120));
}

TEST_F(HikCameraTest, ColourSensorInAGreySlotShowsItsGreyImage)
{
    use({cameraSetup(Vendor::Hikrobot, kSerial)});
    HikCamera *camera = open<HikCamera>(kSerial.c_str(), false);
    ASSERT_TRUE(camera && camera->startGrab());
    ASSERT_TRUE(push(kSerial, PixelFormat::BayerRG8, 70));
    // A grey slot on a colour device delivers one byte per pixel of the same value.
    EXPECT_EQ(take(camera), QByteArray(kWidth * kHeight, char(70)));
}

TEST_F(HikCameraTest, LostCameraIsLoggedAndFoundAgainBySerial)
{
    // A second camera is present, so a reconnect that ignored the serial would have another device
    // to take.
    use({cameraSetup(Vendor::Hikrobot, kSerial), cameraSetup(Vendor::Hikrobot, "HIK-OTHER-02")});
    HikCamera *camera = open<HikCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera && camera->startGrab());
    EXPECT_TRUE(camera->isConnected());

    MessageCapture capture;
    TestControl::unplug(kSerial);
    EXPECT_FALSE(camera->isConnected());
    EXPECT_TRUE(capture.contains(QStringLiteral("camera HIK-CAM-001 disconnect")));

    camera->stopAndClose();
    EXPECT_FALSE(camera->reconnect()) << "another camera's serial is not taken";
    EXPECT_FALSE(camera->isConnected());
    TestControl::replug(kSerial);
    EXPECT_TRUE(camera->reconnect());
    EXPECT_TRUE(camera->isConnected());
    ASSERT_TRUE(push(kSerial, PixelFormat::BayerRG8, 44));
    EXPECT_TRUE(isGreyColourFrame(take(camera), 44));
}

TEST_F(HikCameraTest, FactorySettingsAreReadBackOnTheSettingScales)
{
    use({cameraSetup(Vendor::Hikrobot, kSerial)});
    HikCamera *camera = open<HikCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera && camera->startGrab());
    // Exposure and gain are moved first, so the values read later must come from the reloaded
    // defaults.
    camera->setExposure(40);
    camera->setGain(64);
    SystemParam params{};
    params.contrast[2] = 77;
    recordFromHere();
    // Reloads user set 0, writes the pixel format, then fills slot 2 of params from the device.
    camera->loadDefaultsAndRead(&params, 2);
    EXPECT_EQ(calls({"MV_CC_SetEnumValue"}),
              (std::vector<std::string>{"MV_CC_SetEnumValue(\"UserSetSelector\", 0)",
                                        "MV_CC_SetEnumValue(\"PixelFormat\", 17301513)"}));
    EXPECT_EQ(params.exposeTime[2], 10) << "10000 us";
    EXPECT_EQ(params.adjustPlus[2], 0);
    EXPECT_EQ(params.sharp[2], 50);
    // Worked: 1.0 / 4 * 250 = 62.5, stored as 62.
    EXPECT_EQ(params.gamma[2], 62) << "1.0 of 0..4 in 250 steps";
    EXPECT_EQ(params.contrast[2], 77) << "left as it was";
    int64_t format = 0;
    ASSERT_EQ(TestControl::readEnum(kSerial, "PixelFormat", &format), Status::Ok);
    EXPECT_EQ(format, PixelFormat::BayerRG8);
}

TEST_F(HikCameraTest, EmptyRangesReadBackAsZero)
{
    use({cameraSetup(Vendor::Hikrobot, kSerial)});
    // Ranges of zero width: 0..0, 50..50 and 1..1.
    ASSERT_TRUE(TestControl::setFeatureRange(kSerial, "Gain", 0, 0));
    ASSERT_TRUE(TestControl::setFeatureRange(kSerial, "Sharpness", 50, 50));
    ASSERT_TRUE(TestControl::setFeatureRange(kSerial, "Gamma", 1, 1));
    HikCamera *camera = open<HikCamera>(kSerial.c_str(), true);
    ASSERT_TRUE(camera);
    SystemParam params{};
    // Sentinel 5 in each field, so a 0 afterwards shows the read-back wrote it.
    params.adjustPlus[0] = params.sharp[0] = params.gamma[0] = 5;
    camera->loadDefaultsAndRead(&params, 0);
    EXPECT_EQ(params.adjustPlus[0], 0);
    EXPECT_EQ(params.sharp[0], 0);
    EXPECT_EQ(params.gamma[0], 0);
}
