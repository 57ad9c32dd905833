/*
 * Checks HikIRCamera, which reaches an infrared device through a network library, via IrStandin,
 * which holds devices, records each library call as text and lets tests inject pictures,
 * thermometry reports, link events and failures. Discovery reads an address pattern from
 * MOULD_INFRARED_ADDRESSES, logs in, and turns each device channel into one CameraInfo. The
 * fixture opens cameras into a list it owns and teaches temperature ROIs into a CammerSingleton
 * record; setMeasureConfig turns that record into a thermometry preset whose rule entries the
 * tests read back byte by byte. Results flow back through report(), which posts an upload for a
 * rule id, and ask(), which queries a position and ROI.
 */
#include "cameras/cameradrivers.h"
#include "detection/tools/detecttool.h"
#include "cameras/infrared/hikircamera.h"
#include "irrecords.h"
#include "irstandincontrol.h"
#include "messagecapture.h"
#include "params/systemparam.h"
#include "temperaturerois.h"
#include "cameras/infrared/yv12convert.h"

#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const std::string kAddress = "127.0.3.64";
const char *const kPattern = "127.0.%1.64";
// A wait ends as soon as its condition holds; the bound only matters on a
// loaded machine (sanitizer builds, parallel runs on two cores).
constexpr int kWaitMs = 20000;
constexpr int kSlot = 0;
// Resolution code the camera turns into a 640 by 512 frame, as the frame-size test shows.
constexpr uint32_t kCode640x512 = 76;

template <typename T>
T field(const std::vector<uint8_t> &record, int offset)
{
    return IrRecord::get<T>(record.data(), offset);
}

// Entry of rule id `ruleId` of a preset record.
std::vector<uint8_t> ruleEntry(const std::vector<uint8_t> &preset, int ruleId)
{
    // Rule ids start at 1: id 11 begins ten entries of kRuleBytes after kPresetFirstRule.
    const auto start = preset.begin() + IrRecord::kPresetFirstRule + (ruleId - 1) * IrRecord::kRuleBytes;
    return std::vector<uint8_t>(start, start + IrRecord::kRuleBytes);
}

std::vector<uint8_t> flatPicture(int width, int height, uint8_t luma)
{
    // Chroma planes hold neutral 128, so only the luma bytes set below carry the picture.
    std::vector<uint8_t> yv12(yv12Bytes(width, height), 128);
    std::fill_n(yv12.begin(), width * height, luma);
    return yv12;
}

bool hasCall(const std::string &text)
{
    const std::vector<std::string> calls = IrStandin::calls();
    return std::find(calls.begin(), calls.end(), text) != calls.end();
}

int countCalls(const std::string &prefix)
{
    int count = 0;
    for (const std::string &call : IrStandin::calls())
        count += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

class InfraredCamera : public ::testing::Test
{
protected:
    void SetUp() override
    {
        IrStandin::reset();
        IrStandin::setAdapters({"127.0.3.10"});
        qputenv("MOULD_INFRARED_ADDRESSES", kPattern);
        params = makeDefaultSystemParam();
        // Distance 7 reappears in the written rule entries, as the rule test checks.
        params.distance[kSlot] = 7;
        record = emptyRecord(kSlot);
    }

    void TearDown() override
    {
        // Cameras are destroyed before IrStandin is reset, so their closing calls still meet their
        // devices.
        cameras.clear();
        IrStandin::reset();
    }

    void addDevice(int channels, uint32_t resolution = kCode640x512)
    {
        // One device at kAddress; with two channels enumerate() reports a thermal and a visible
        // camera.
        IrStandin::Device device;
        device.address = kAddress;
        device.serial = "DS-IR0001";
        device.channels = channels;
        device.resolutionCode = resolution;
        IrStandin::addDevice(device);
    }

    HikIRCamera &open(const CameraInfo &info, bool colour = false)
    {
        // Cameras live on the heap, so the returned reference stays valid when the list grows.
        cameras.push_back(std::make_unique<HikIRCamera>(info));
        HikIRCamera &camera = *cameras.back();
        camera.setColor(colour);
        camera.setSystemSettings(&params);
        // EXPECT rather than ASSERT, since this helper returns a value; a failed open still lets
        // the test report further mismatches.
        EXPECT_TRUE(camera.openCamera());
        return camera;
    }

    HikIRCamera &openThermal()
    {
        addDevice(2);
        const QList<CameraInfo> found = HikIRCamera().enumerate();
        EXPECT_EQ(found.size(), 2);
        // Entry 0 of a two-channel device is the thermal channel, as the first test checks.
        return open(found.value(0));
    }

    int addRoi(int t, int tool, int shapeType, QRect bounds, int param, int lower, int upper)
    {
        return ::addRoi(*record, t, tool, shapeType, bounds, param, lower, upper);
    }

    std::vector<uint8_t> preset() const
    {
        // The preset record IrStandin holds for the thermal channel, which setMeasureConfig
        // writes.
        return IrStandin::record(kAddress, IrRecord::kGetThermometryPreset, HikIRCamera::kThermalChannel);
    }

    static QJsonObject ask(HikIRCamera &camera, int detect, int roi)
    {
        QVariant result;
        // detect is the position and funcNO the ROI index within it; an unanswered query leaves
        // result empty, giving an empty object.
        camera.queryMeasure(QVariant(QJsonObject{{"detect", detect}, {"funcNO", roi}}), &result, 0);
        return result.toJsonObject();
    }

    static void report(int ruleId, int calibType, float low, float average, float high)
    {
        IrThermometryUpload upload;
        upload.ruleId = uint8_t(ruleId);
        upload.ruleCalibType = uint8_t(calibType);
        upload.pointTemperature = average;
        upload.minTemperature = low;
        upload.averageTemperature = average;
        upload.maxTemperature = high;
        // The maximum point comes back as point_x and point_y in a region rule's answer.
        upload.maxPoint = IrPointF{0.25f, 0.75f};
        upload.minPoint = IrPointF{0.5f, 0.125f};
        ASSERT_TRUE(IrStandin::reportThermometry(kAddress, HikIRCamera::kThermalChannel, upload));
    }

    SystemParam params{};
    // Teaching record for kSlot that addRoi fills and setMeasureConfig reads.
    std::unique_ptr<CammerSingleton> record;
    std::vector<std::unique_ptr<HikIRCamera>> cameras;
};

}  // namespace

TEST_F(InfraredCamera, ATwoChannelDeviceIsTwoCameras)
{
    addDevice(2);
    const QList<CameraInfo> found = HikIRCamera().enumerate();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].name, "IRCamera");
    EXPECT_EQ(found[1].name, "RGBCamera");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(found[i].number, i);
        EXPECT_EQ(found[i].index, -1);
        EXPECT_EQ(found[i].iid, kHikIrCameraIid);
        EXPECT_EQ(found[i].serialText(), "DS-IR0001");
        EXPECT_EQ(found[i].extraText(), QByteArray::fromStdString(kAddress));
    }
    // Discovery logs in on port 8000 and enables the library log file.
    EXPECT_TRUE(hasCall("NET_DVR_Login_V40 127.0.3.64:8000"));
    EXPECT_TRUE(hasCall("NET_DVR_SetLogToFile 0 ./sdkLog1 keep"));
    EXPECT_EQ(IrStandin::openLogins(), 0) << "discovery logs out again";

    EXPECT_EQ(open(found[0]).cameraType(), CameraTypeThermal);
    EXPECT_EQ(open(found[1]).cameraType(), CameraTypeVisible);
    EXPECT_EQ(cameras[1]->channelNumber(), HikIRCamera::kVisibleChannel);
}

TEST_F(InfraredCamera, DiscoveryWithoutAnInstalledPatternLogsInNowhere)
{
    addDevice(1);
    // Without the environment pattern discovery finds nothing and logs in nowhere, even with a
    // device present.
    qunsetenv("MOULD_INFRARED_ADDRESSES");
    MessageCapture log;
    EXPECT_TRUE(HikIRCamera().enumerate().isEmpty());
    EXPECT_EQ(countCalls("NET_DVR_Login_V40"), 0);
    EXPECT_TRUE(log.contains("no address pattern installed"));
}

TEST_F(InfraredCamera, TakesItsFrameSizeFromTheResolutionCode)
{
    const struct {
        uint32_t code;
        int width;
        int height;
    } cases[] = {{76, 640, 512}, {19, 1280, 720}, {5, 1920, 1080}};
    for (const auto &c : cases) {
        // Each case starts over with one device of that resolution code; the camera is closed
        // again at the loop end.
        IrStandin::reset();
        IrStandin::setAdapters({"127.0.3.10"});
        addDevice(1, c.code);
        HikIRCamera &camera = open(HikIRCamera().enumerate().value(0));
        int width = 0, height = 0;
        camera.frameSize(&width, &height);
        EXPECT_EQ(width, c.width) << "code " << c.code;
        EXPECT_EQ(height, c.height) << "code " << c.code;
        cameras.clear();
    }
}

TEST_F(InfraredCamera, ConvertsEachDecodedPictureIntoAFrame)
{
    HikIRCamera &camera = openThermal();
    ASSERT_TRUE(camera.startGrab());
    // A second startGrab() succeeds without starting a second stream, as the count shows.
    EXPECT_TRUE(camera.startGrab()) << "a second start is harmless";
    EXPECT_EQ(countCalls("NET_DVR_RealPlay_V40"), 1);

    std::vector<uint8_t> yv12 = flatPicture(640, 512, 90);
    // One bright pixel makes the picture non-uniform, so a wrong conversion or offset shows in the
    // comparison.
    yv12[0] = 250;
    ASSERT_TRUE(IrStandin::pushPicture(kAddress, HikIRCamera::kThermalChannel, yv12, 640, 512));
    QByteArray frame(int(camera.frameBytes()), '\0');
    // Decoding runs on its own thread, so the frame is polled until copyFrame() succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera.copyFrame(frame.data()); }, kWaitMs));
    std::vector<uint8_t> expected(640 * 512);
    ASSERT_TRUE(yv12ToGray(yv12.data(), expected.data(), 640, 512));
    EXPECT_EQ(std::memcmp(frame.constData(), expected.data(), expected.size()), 0);

    camera.stopGrab();
    // Stopping frees the play ports at once, while the decoding thread ends later and is waited
    // for.
    EXPECT_EQ(IrStandin::playPortsInUse(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !camera.isDecodingThreadRunning(); }, kWaitMs));
    camera.closeCamera();
    EXPECT_EQ(IrStandin::openLogins(), 0);
}

TEST_F(InfraredCamera, DropsAPictureOfAnotherSize)
{
    HikIRCamera &camera = openThermal();
    ASSERT_TRUE(camera.startGrab());
    MessageCapture log;
    ASSERT_TRUE(IrStandin::pushPicture(kAddress, HikIRCamera::kThermalChannel, flatPicture(320, 256, 90), 320, 256));
    EXPECT_TRUE(log.contains("a 320x256 picture (type 3) dropped"));
    ASSERT_TRUE(IrStandin::pushPicture(kAddress, HikIRCamera::kThermalChannel, flatPicture(640, 512, 90), 640, 512));
    QByteArray frame(int(camera.frameBytes()), '\0');
    EXPECT_TRUE(QTest::qWaitFor([&] { return camera.copyFrame(frame.data()); }, kWaitMs));
    int frames = 0;
    camera.frameDelta(&frames);
    // Only the matching picture counts as a frame; the dropped one adds nothing.
    EXPECT_EQ(frames, 1);
}

TEST_F(InfraredCamera, FollowsTheLinkEventsOfItsOwnLogin)
{
    HikIRCamera &camera = openThermal();
    EXPECT_TRUE(camera.isConnected());
    // Event 0x8005 on this login marks the link lost and reconnect() fails until event 0x8015
    // arrives.
    ASSERT_TRUE(IrStandin::raiseException(kAddress, 0x8005));
    EXPECT_FALSE(camera.isConnected());
    EXPECT_FALSE(camera.reconnect());
    ASSERT_TRUE(IrStandin::raiseException(kAddress, 0x8015));
    EXPECT_TRUE(camera.reconnect());
}

TEST_F(InfraredCamera, ALinkEventReachesOnlyTheCameraOfItsLogin)
{
    IrStandin::setAdapters({"127.0.3.10", "127.0.4.10"});
    addDevice(1);
    IrStandin::Device other;
    other.address = "127.0.4.64";
    other.serial = "DS-IR0002";
    IrStandin::addDevice(other);
    const QList<CameraInfo> found = HikIRCamera().enumerate();
    ASSERT_EQ(found.size(), 2);
    HikIRCamera &first = open(found[0]);
    HikIRCamera &second = open(found[1]);

    ASSERT_TRUE(IrStandin::raiseException(kAddress, 0x8005));
    EXPECT_FALSE(first.isConnected());
    EXPECT_TRUE(second.isConnected()) << "the library has one callback; events go by login";
}

TEST_F(InfraredCamera, APlayPortTheLibraryRefusedIsFreedAgain)
{
    HikIRCamera &camera = openThermal();
    ASSERT_TRUE(camera.startGrab());
    // The next PlayM4_Play fails with a parameter error, so the stream is refused when the first
    // picture arrives.
    IrStandin::failNext("PlayM4_Play", IrRecord::kErrorParameter);
    MessageCapture log;
    IrStandin::pushPicture(kAddress, HikIRCamera::kThermalChannel, flatPicture(640, 512, 90), 640, 512);
    EXPECT_TRUE(log.contains("play library refused the stream"));
    EXPECT_EQ(IrStandin::playPortsInUse(), 0);
}

TEST_F(InfraredCamera, WritesRulesForTheTaughtTemperatureRois)
{
    HikIRCamera &camera = openThermal();
    // Position 1 ROI 0: a 640 x 512 rectangle quarter as a region.
    addRoi(1, ToolTemperature, RoiShapeRect, QRect(0, 0, 320, 256), halves(-3, 95), halves(2, 20), halves(-10, 60));
    // Position 0 ROI 0: a point at the rectangle's centre; ROI 1: a circle, no rule.
    addRoi(0, ToolTemperature, RoiShapeRect, QRect(64, 128, 128, 256), halves(1, 80), halves(1, 20), halves(25, 60));
    // A circle at position 0 gets no rule: entry 2 stays disabled below.
    addRoi(0, ToolTemperature, RoiShapeCircle, QRect(0, 0, 40, 40), 90, 0, 0);
    // Position p, ROI r becomes rule p*10+r+1: here rules 11 and 1.
    camera.setMeasureConfig(QVariant::fromValue(record.get()), 0);

    const std::vector<uint8_t> bytes = preset();
    ASSERT_EQ(bytes.size(), IrRecord::kThermometryPresetBytes);
    EXPECT_TRUE(hasCall("NET_DVR_SetSTDConfig 3625 ch2 8168"));

    const std::vector<uint8_t> region = ruleEntry(bytes, 11);
    EXPECT_EQ(region[IrRecord::kRuleEnabled], 1);
    EXPECT_EQ(region[IrRecord::kRuleId], 11);
    EXPECT_EQ(field<uint16_t>(region, IrRecord::kRuleDistance), 7);
    // Emissivity 0.95 comes from the 95 half of param.
    EXPECT_FLOAT_EQ(field<float>(region, IrRecord::kRuleEmissivity), 0.95f);
    EXPECT_EQ(region[IrRecord::kRuleDistanceUnit], 2);
    EXPECT_EQ(region[IrRecord::kRuleReflectiveOn], 1);
    EXPECT_FLOAT_EQ(field<float>(region, IrRecord::kRuleReflective), -10.0f) << "read signed";
    EXPECT_STREQ(reinterpret_cast<const char *>(region.data() + IrRecord::kRuleName), "ID:11");
    EXPECT_EQ(region[IrRecord::kRuleEmissivityMode], 255);
    EXPECT_EQ(region[IrRecord::kRuleCalibType], 1);
    EXPECT_EQ(field<uint32_t>(region, IrRecord::kRuleRegionCount), 4u);
    // Corners use the rectangle's last pixel, not its edge: right 319 and bottom 255 divided by
    // 640 and 512.
    const float corners[4][2] = {{0, 0}, {319.0f / 640, 0}, {319.0f / 640, 255.0f / 512}, {0, 255.0f / 512}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(field<float>(region, IrRecord::kRuleRegionPoints + k * 8), corners[k][0]) << k;
        EXPECT_FLOAT_EQ(field<float>(region, IrRecord::kRuleRegionPoints + k * 8 + 4), corners[k][1]) << k;
    }

    const std::vector<uint8_t> point = ruleEntry(bytes, 1);
    EXPECT_EQ(point[IrRecord::kRuleEnabled], 1);
    EXPECT_EQ(point[IrRecord::kRuleId], 1);
    EXPECT_EQ(point[IrRecord::kRuleCalibType], 0);
    // The centre uses QRect's inclusive right and bottom: (64 + 191) / 2 / 640 and (128 + 383) / 2
    // / 512.
    EXPECT_FLOAT_EQ(field<float>(point, IrRecord::kRulePointX), (64 + 191) / 2.0f / 640);
    EXPECT_FLOAT_EQ(field<float>(point, IrRecord::kRulePointY), (128 + 383) / 2.0f / 512);
    // A point rule takes its reflective temperature, 25, from the first half of upper.
    EXPECT_FLOAT_EQ(field<float>(point, IrRecord::kRuleReflective), 25.0f);

    // Every other entry of the first 21 is reset: disabled, its id, defaults.
    for (int id : {2, 3, 10, 12, 21}) {
        const std::vector<uint8_t> rest = ruleEntry(bytes, id);
        EXPECT_EQ(rest[IrRecord::kRuleEnabled], 0) << id;
        EXPECT_EQ(rest[IrRecord::kRuleId], id) << id;
        EXPECT_FLOAT_EQ(field<float>(rest, IrRecord::kRuleEmissivity), 0.9f) << id;
        EXPECT_FLOAT_EQ(field<float>(rest, IrRecord::kRuleReflective), 20.0f) << id;
        EXPECT_FLOAT_EQ(field<float>(rest, IrRecord::kRulePointX), 0.5f) << id;
        EXPECT_EQ(field<uint32_t>(rest, IrRecord::kRuleRegionCount), 10u) << id;
        EXPECT_EQ(rest[IrRecord::kRuleEmissivityMode], 255) << id;
    }
    EXPECT_EQ(ruleEntry(bytes, 22), std::vector<uint8_t>(IrRecord::kRuleBytes, 0)) << "past the reset, untouched";
}

TEST_F(InfraredCamera, RuleIdsArePositionTimesTenPlusRoiPlusOne)
{
    HikIRCamera &camera = openThermal();
    // White-spot ROIs take indexes 0 to 2, so the temperature ROI added next is index 3 at
    // position 1.
    for (int j = 0; j < 3; ++j)
        addRoi(1, ToolWhiteSpotArea, RoiShapeRect, QRect(0, 0, 8, 8), 0, 0, 0);
    // ROI 3 at position 1 (rule 14) and ROI 2 at position 0 (rule 3).
    addRoi(1, ToolTemperature, RoiShapeRect, QRect(0, 0, 64, 64), halves(4, 90), halves(2, 5), 60);
    // At position 0 indexes 0 and 1 go to white spots, making the polygon index 2, rule 3.
    for (int j = 0; j < 2; ++j)
        addRoi(0, ToolWhiteSpotArea, RoiShapeRect, QRect(0, 0, 8, 8), 0, 0, 0);
    addRoi(0, ToolTemperature, RoiShapePolygon, QRect(0, 0, 64, 64), 90, halves(1, 5), 60);
    camera.setMeasureConfig(QVariant::fromValue(record.get()), 0);

    const std::vector<uint8_t> bytes = preset();
    EXPECT_EQ(ruleEntry(bytes, 14)[IrRecord::kRuleEnabled], 1);
    EXPECT_EQ(ruleEntry(bytes, 3)[IrRecord::kRuleEnabled], 1);

    // Rule 14 reports a maximum of 50, which with the offset 4 from halves(4, 90) answers 54.
    report(14, 1, 30.0f, 40.0f, 50.0f);
    report(3, 0, 0, 36.5f, 0);
    const QJsonObject region = ask(camera, 1, 3);
    EXPECT_DOUBLE_EQ(region.value("value").toDouble(), 54.0) << "maximum plus the offset";
    EXPECT_DOUBLE_EQ(region.value("point_x").toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(region.value("point_y").toDouble(), 0.75);
    const QJsonObject point = ask(camera, 0, 2);
    EXPECT_DOUBLE_EQ(point.value("value").toDouble(), 36.5) << "statistic 1: the average";
    EXPECT_FALSE(point.contains("point_x"));
}

TEST_F(InfraredCamera, RoisOutsideTheRuleTableAreNotMeasured)
{
    HikIRCamera &camera = openThermal();
    // Ten white spots push the temperature ROI to index 10, which gets no rule.
    for (int j = 0; j < 10; ++j)
        addRoi(1, ToolWhiteSpotArea, RoiShapeRect, QRect(0, 0, 8, 8), 0, 0, 0);
    addRoi(1, ToolTemperature, RoiShapeRect, QRect(0, 0, 64, 64), 90, halves(2, 5), 60);  // ROI 10
    // Position 2 is refused as well; both ROIs would map to id 21 under the id formula, yet rules
    // 1 to 21 all stay disabled.
    addRoi(2, ToolTemperature, RoiShapeRect, QRect(0, 0, 64, 64), 90, halves(2, 5), 60);
    MessageCapture log;
    camera.setMeasureConfig(QVariant::fromValue(record.get()), 0);
    EXPECT_TRUE(log.contains("temperature ROI 10 of position 1 is not measured"));
    const std::vector<uint8_t> bytes = preset();
    for (int id = 1; id <= 21; ++id)
        EXPECT_EQ(ruleEntry(bytes, id)[IrRecord::kRuleEnabled], 0) << "rule " << id;

    // Every id up to 50 reports, so each empty answer below comes from the ROI having no rule, not
    // from a missing report.
    for (int id = 1; id <= 50; ++id)
        report(id, 1, 1.0f, 2.0f, 3.0f);
    for (const auto &[detect, roi] : {std::pair{1, 10}, std::pair{2, 0}, std::pair{5, 0}, std::pair{8, 3},
                                      std::pair{-1, 0}, std::pair{0, -1}}) {
        EXPECT_TRUE(ask(camera, detect, roi).isEmpty()) << "position " << detect << " ROI " << roi;
    }
}

TEST_F(InfraredCamera, ARuleThatNeverReportedOrALostLinkGivesNoTemperature)
{
    HikIRCamera &camera = openThermal();
    addRoi(1, ToolTemperature, RoiShapeRect, QRect(0, 0, 64, 64), halves(5, 90), halves(2, 5), 60);
    camera.setMeasureConfig(QVariant::fromValue(record.get()), 0);
    EXPECT_TRUE(ask(camera, 1, 0).isEmpty()) << "not the offset plus 0";

    report(11, 1, 10.0f, 20.0f, 30.0f);
    // Maximum 30 plus offset 5 gives 35.
    EXPECT_DOUBLE_EQ(ask(camera, 1, 0).value("value").toDouble(), 35.0);
    ASSERT_TRUE(IrStandin::raiseException(kAddress, 0x8005));
    // After a link loss the stored result is no longer answered.
    EXPECT_TRUE(ask(camera, 1, 0).isEmpty());
    ASSERT_TRUE(IrStandin::raiseException(kAddress, 0x8015));

    camera.setMeasureConfig(QVariant::fromValue(record.get()), 0);
    EXPECT_TRUE(ask(camera, 1, 0).isEmpty()) << "rewritten rules start without results";
}

TEST_F(InfraredCamera, ContrastSetsTheTemperatureRangeAndTheOtherSettersKeepTheRecord)
{
    HikIRCamera &camera = openThermal();
    const auto basic = [] {
        return IrStandin::record(kAddress, IrRecord::kGetThermometryBasic, HikIRCamera::kThermalChannel);
    };
    const std::vector<uint8_t> before = basic();
    EXPECT_EQ(before[4], 1) << "configured at opening";
    EXPECT_EQ(before[84], 255);
    camera.setExposure(40);
    camera.setGain(41);
    camera.setSharpness(42);
    camera.setGamma(43);
    // Exposure, gain, sharpness and gamma leave this record byte for byte unchanged.
    EXPECT_EQ(basic(), before);
    camera.setContrast(5);
    // Contrast sets byte 7: 5 gives 2, 1 gives 1 and -4 gives 0.
    EXPECT_EQ(basic()[7], 2);
    camera.setContrast(1);
    EXPECT_EQ(basic()[7], 1);
    camera.setContrast(-4);
    EXPECT_EQ(basic()[7], 0);
}

TEST_F(InfraredCamera, TheVisibleChannelOnlyReadsItsImageParameters)
{
    addDevice(2);
    HikIRCamera &camera = open(HikIRCamera().enumerate().value(1));
    IrStandin::clearCalls();
    camera.setExposure(1);
    camera.setGain(2);
    camera.setSharpness(3);
    camera.setContrast(4);
    camera.setGamma(5);
    // Each of the five setters reads the image parameters of channel 1 once and writes nothing.
    EXPECT_EQ(countCalls("NET_DVR_GetDVRConfig 3368 ch1"), 5);
    EXPECT_EQ(countCalls("NET_DVR_SetSTDConfig"), 0);
    EXPECT_EQ(countCalls("NET_DVR_SetDVRConfig"), 0);
}

TEST_F(InfraredCamera, ConfigurationWritesUseTheSmallerOfTheStatedSizeAndOurs)
{
    addDevice(2);
    std::vector<uint8_t> mode(IrRecord::kChannelModeBytes, 0);
    const uint32_t claimed = 100000;
    // The mode record states a size of 100000 bytes in its first word, more than
    // kChannelModeBytes.
    std::memcpy(mode.data(), &claimed, sizeof claimed);
    IrStandin::setRecord(kAddress, IrRecord::kGetChannelMode, HikIRCamera::kThermalChannel, mode);
    std::vector<uint8_t> picture(IrRecord::kPictureConfigBytes, 0xAB);
    const uint32_t smaller = 200;
    // The picture record states 200, less than its full kPictureConfigBytes.
    std::memcpy(picture.data(), &smaller, sizeof smaller);
    IrStandin::setRecord(kAddress, IrRecord::kGetPictureConfig, HikIRCamera::kThermalChannel, picture);

    open(HikIRCamera().enumerate().value(0));
    // Each write uses the smaller of the stated size and the camera's own: 76 for the mode record,
    // 200 for the picture record.
    EXPECT_TRUE(hasCall("NET_DVR_SetDVRConfig 3306 ch2 76"));
    EXPECT_TRUE(hasCall("NET_DVR_SetDVRConfig 1003 ch2 200"));
    EXPECT_TRUE(hasCall("NET_DVR_SetDVRConfig 3369 ch2 492"));
    const std::vector<uint8_t> written =
        IrStandin::record(kAddress, IrRecord::kGetChannelMode, HikIRCamera::kThermalChannel);
    EXPECT_EQ(field<uint16_t>(written, 4), 2);
}

TEST_F(InfraredCamera, AnUnreadableRecordIsNotWrittenBack)
{
    addDevice(2);
    const QList<CameraInfo> found = HikIRCamera().enumerate();
    // The first standard-config read made while opening fails with a network error.
    IrStandin::failNext("NET_DVR_GetSTDConfig", IrRecord::kErrorNetwork);
    MessageCapture log;
    open(found.value(0));
    EXPECT_TRUE(log.contains("测温基本参数配置 get failed, error code: 7"));
    EXPECT_EQ(countCalls("NET_DVR_SetSTDConfig 3622"), 0);
}

TEST_F(InfraredCamera, ALoginFailureOpensNothing)
{
    addDevice(1);
    const QList<CameraInfo> found = HikIRCamera().enumerate();
    // Taking the device offline after discovery makes the login inside openCamera() fail.
    IrStandin::setOnline(kAddress, false);
    HikIRCamera camera(found.value(0));
    MessageCapture log;
    EXPECT_FALSE(camera.openCamera());
    EXPECT_TRUE(log.contains("Login DVR failed ... LastError[7]"));
}
