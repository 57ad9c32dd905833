/*
 * Runs CameraFotric against ThermalSim, a fake thermal camera reached over HTTP, and checks what
 * the driver reports as well as the requests the fake records. The fixture starts the fake with a
 * two-point table from raw values to degrees and builds a SystemParam whose slot 0 holds the
 * distance word. It then opens the driver on demand, and its helpers wait for frames or filter the
 * recorded object writes. Tests cover frame size and colouring, measurement objects built from a
 * record's temperature ROIs, region and point queries, instrument setters, calibration, link loss
 * and an absent camera. The last fixture runs DetectEngine with a host that forwards temperature
 * queries to the driver, so its verdicts rest on the fake's frame.
 */
#include "cameras/thermal/camerafotric.h"
#include "cameras/cameradrivers.h"
#include "../detection/enginerig.h"
#include "cameras/thermal/falsecolour.h"
#include "detection/image/imageconvert.h"
#include "cameras/measurequery.h"
#include "messagecapture.h"
#include "params/systemparam.h"
#include "temperaturerois.h"
#include "thermalsim.h"

#include <QJsonDocument>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The fake is started at this size through kSimArguments; tests compare frameSize against it and
// index pixels as y * kWidth + x.
constexpr int kWidth = 8;
constexpr int kHeight = 6;
// A wait ends as soon as its condition holds; the bound only matters on a
// loaded machine (sanitizer builds, parallel runs on two cores).
constexpr int kWaitMs = 20000;
// Slot used for params and for every record built with emptyRecord; SetUp writes the distance word
// at this index.
constexpr int kSlot = 0;
// Distance word in hundredths of a metre: the tests expect 150 to read back as distance 1.5 on the
// instrument and on each object.
constexpr int kDistanceWord = 150;
// One raw step is a tenth of a degree: raw 1250 reads 25 degrees.
const QStringList kSimArguments{"--width", "8", "--height", "6", "--points", "1000:0,2000:100", "--fps", "30"};

// Builds the query the driver takes. detect is the position and funcNO the ROI index within it, so
// query(1, 3) asks for position 1's ROI at index 3, which the driver labels R3.
QVariant query(int detect, int roi)
{
    return QVariant(QJsonObject{{"detect", detect}, {"funcNO", roi}});
}

// Each test gets a freshly started fake and a default SystemParam; the driver exists only once a
// test calls open, so a test can set the fake's frame first.
class ThermalRestCamera : public ::testing::Test
{
protected:
    void SetUp() override
    {
        params = makeDefaultSystemParam();
        // Slot 0 gets the distance word before the driver sees params, since open hands the driver
        // a pointer to this object.
        params.gamma[kSlot] = kDistanceWord;
        // The fake must be running before any test opens the driver; ASSERT ends SetUp and the
        // test if it fails to start.
        ASSERT_TRUE(sim.start(kSimArguments));
        sim.exportPorts();
    }

    void TearDown() override
    {
        // Destroys the driver while the fake's member object still exists.
        camera.reset();
    }

    // Creates and opens the driver on the fake's host with colour or grey output. params is
    // declared before camera, so the pointer given to setSystemSettings outlives the driver.
    // EXPECT rather than ASSERT lets the reference be returned even when opening fails.
    CameraFotric &open(bool colour)
    {
        CameraInfo info;
        info.iid = kFotricCameraIid;
        info.setSerial(sim.host);
        camera = std::make_unique<CameraFotric>(info);
        camera->setColor(colour);
        camera->setSystemSettings(&params);
        EXPECT_TRUE(camera->openCamera());
        return *camera;
    }

    // Polls copyFrame into a zeroed buffer of frameBytes until it reports a frame or kWaitMs
    // passes; on timeout it records a failure and returns the zeroed buffer.
    QByteArray waitForFrame()
    {
        QByteArray frame(int(camera->frameBytes()), '\0');
        const bool arrived = QTest::qWaitFor([&] { return camera->copyFrame(frame.data()); }, kWaitMs);
        EXPECT_TRUE(arrived) << "no frame from the fake camera";
        return frame;
    }

    // Keeps only the PUTs under /isp/instrument/objects/ from the fake's request log, in the order
    // received, so tests can see which objects a configuration wrote.
    QJsonArray objectWrites() const
    {
        QJsonArray writes;
        for (const QJsonValue &request : sim.requests()) {
            const QJsonObject r = request.toObject();
            if (r.value("method") == "PUT" && r.value("path").toString().startsWith("/isp/instrument/objects/"))
                writes.append(r);
        }
        return writes;
    }

    SystemParam params{};
    ThermalSim sim;
    std::unique_ptr<CameraFotric> camera;
};

}  // namespace

TEST_F(ThermalRestCamera, OpensWithTheCamerasFrameSizeAndAutomaticCalibration)
{
    open(false);
    int width = 0, height = 0;
    camera->frameSize(&width, &height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_EQ(camera->serial(), "127.0.0.1");
    EXPECT_EQ(camera->cameraType(), CameraTypeThermal);
    // Opening leaves the fake in automatic calibration mode.
    EXPECT_EQ(sim.state().value("cali-mode").toString(), "auto");
}

TEST_F(ThermalRestCamera, ColoursAKnownRawFrameWithTheIronPalette)
{
    // With the table 1000 = 0 and 2000 = 100 degrees, 1510 reads 51 degrees and 2020 lies above
    // the last point.
    QJsonArray values;
    for (int i = 0; i < kWidth * kHeight; ++i)
        values.append(i == 1 ? 2020 : i == 2 ? 1510 : 1000);
    ASSERT_TRUE(sim.setFrame(QJsonObject{{"values", values}}));
    open(true);
    ASSERT_TRUE(camera->startGrab());
    const QByteArray frame = waitForFrame();

    const IronPalette &palette = ironPalette();
    // The expected entries put the frame's lowest raw value at entry 0 and its highest at 255.
    // Pixel 2's 1510 is (510 / 1020) x 255 = 127.5 across the span 1000 to 2020, and it lands on
    // entry 127.
    const struct {
        int pixel;
        int entry;
    } cases[] = {{0, 0}, {1, 255}, {2, 127}, {47, 0}};
    for (const auto &c : cases) {
        const PaletteColour &colour = palette[size_t(c.entry)];
        // Colour frames hold four bytes per pixel in blue, green, red, unused order, while palette
        // entries are red, green, blue, hence the swapped indices.
        const auto *bgrx = reinterpret_cast<const uint8_t *>(frame.constData()) + c.pixel * 4;
        EXPECT_EQ(bgrx[0], colour[2]) << "pixel " << c.pixel;
        EXPECT_EQ(bgrx[1], colour[1]) << "pixel " << c.pixel;
        EXPECT_EQ(bgrx[2], colour[0]) << "pixel " << c.pixel;
        EXPECT_EQ(bgrx[3], 0) << "pixel " << c.pixel;
    }
    EXPECT_NEAR(camera->pixelTemperature(2, 0), 51.0, 1e-3);
    EXPECT_NEAR(camera->pixelTemperature(1, 0), 100.0, 1e-3) << "above the last point the table is flat";
    // An x equal to the width lies outside the frame and gives NaN rather than a temperature.
    EXPECT_TRUE(std::isnan(camera->pixelTemperature(kWidth, 0)));
}

TEST_F(ThermalRestCamera, GreyFramesAreTheLuminanceOfTheColours)
{
    // A uniform frame has no spread, and the test expects every pixel to come from the palette's
    // coldest entry.
    ASSERT_TRUE(sim.setFrame(QJsonObject{{"fill", 1400}}));
    open(false);
    ASSERT_TRUE(camera->startGrab());
    const QByteArray frame = waitForFrame();
    // Grey frames hold one byte per pixel.
    ASSERT_EQ(frame.size(), kWidth * kHeight);

    const PaletteColour &coldest = ironPalette()[0];
    // Builds that colour as one BGRX pixel and runs it through rgb32ToGray, so the expected grey
    // byte is derived rather than hard-coded.
    const uint8_t pixel[4] = {coldest[2], coldest[1], coldest[0], 0};
    uint8_t grey = 0;
    rgb32ToGray(&grey, pixel, 1, 1);
    for (char value : frame)
        EXPECT_EQ(uint8_t(value), grey);
}

TEST_F(ThermalRestCamera, DropsFramesOfAnotherSizeThanTheCameraStated)
{
    // A 4 x 4 frame disagrees with the 8 x 6 the camera stated at open; the driver logs it and
    // drops it, so copyFrame stays false.
    ASSERT_TRUE(sim.setFrame(QJsonObject{{"w", 4}, {"h", 4}, {"fill", 1500}}));
    open(false);
    MessageCapture log;
    ASSERT_TRUE(camera->startGrab());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("a 4x4 frame dropped"); }, kWaitMs));
    QByteArray frame(int(camera->frameBytes()), '\0');
    EXPECT_FALSE(camera->copyFrame(frame.data()));

    // A frame of the stated size arriving again shows that dropping did not stop the stream.
    ASSERT_TRUE(sim.setFrame(QJsonObject{{"w", kWidth}, {"h", kHeight}, {"fill", 1500}}));
    waitForFrame();
}

TEST_F(ThermalRestCamera, SendsOneMeasurementObjectPerRectangleTemperatureRoi)
{
    open(false);
    auto record = emptyRecord(kSlot);
    const int param = halves(-2, 75);  // offset -2, emissivity 0.75
    const int upper = halves(-5, 35);  // reflected -5 degrees
    // At position 0 only the rectangle temperature ROI at index 1 becomes an object, the point P1;
    // the white-spot ROI at index 0 writes nothing.
    addRoi(*record, 0, ToolWhiteSpotArea, RoiShapeRect, QRect(0, 0, 4, 4), 0, 0, 0);
    addRoi(*record, 0, ToolTemperature, RoiShapeRect, QRect(4, 6, 5, 3), param, 20, upper);
    // At position 1 the circle at index 0 and the white-spot area at index 2 write nothing, so the
    // rectangles at indexes 1 and 3 become regions R1 and R3.
    addRoi(*record, 1, ToolTemperature, RoiShapeCircle, QRect(1, 1, 4, 4), param, 20, upper);
    addRoi(*record, 1, ToolTemperature, RoiShapeRect, QRect(1, 1, 2, 2), param, 20, upper);
    addRoi(*record, 1, ToolWhiteSpotArea, RoiShapeRect, QRect(0, 0, 4, 4), 0, 0, 0);
    addRoi(*record, 1, ToolTemperature, RoiShapeRect, QRect(10, 20, 6, 4), param, halves(2, 20), upper);
    // Nothing is expected from position 2.
    addRoi(*record, 2, ToolTemperature, RoiShapeRect, QRect(1, 1, 2, 2), param, 20, upper);
    // Clears the requests made while opening, so only setMeasureConfig's writes are counted.
    sim.clearRequests();

    camera->setMeasureConfig(QVariant::fromValue(record.get()), 0);

    const QJsonArray writes = objectWrites();
    ASSERT_EQ(writes.size(), 3);
    EXPECT_EQ(writes[0].toObject().value("path").toString(), "/isp/instrument/objects/points/P1");
    // The point (6, 7) is the centre of QRect(4, 6, 5, 3).
    EXPECT_EQ(writes[0].toObject().value("body").toString(),
              "{\"alarm-t\":100,\"api-visible\":true,\"distance\":1.5,\"emissivity\":0.75,\"label\":\"P1\","
              "\"mb-slot\":0,\"offset\":-2,\"osd-visible\":true,\"pos\":{\"x\":6,\"y\":7},\"reflect-t\":-5}\n");
    EXPECT_EQ(writes[1].toObject().value("path").toString(), "/isp/instrument/objects/regions/R1");
    EXPECT_EQ(writes[2].toObject().value("path").toString(), "/isp/instrument/objects/regions/R3");
    // The polygon runs through the corners of QRect(10, 20, 6, 4) with inclusive ends, last column
    // 15 and last row 23.
    EXPECT_EQ(writes[2].toObject().value("body").toString(),
              "{\"alarm-t\":100,\"api-visible\":true,\"avg\":true,\"distance\":1.5,\"emissivity\":0.75,"
              "\"label\":\"R3\",\"layer\":0,\"max\":true,\"mb-slot\":0,\"min\":true,\"offset\":-2,"
              "\"osd-visible\":true,\"polygon\":[{\"x\":10.0,\"y\":20.0},{\"x\":10.0,\"y\":23.0},"
              "{\"x\":15.0,\"y\":23.0},{\"x\":15.0,\"y\":20.0}],\"reflect-t\":-5}\n");
}

TEST_F(ThermalRestCamera, MeasurementObjectsHaveTheDistanceTheInstrumentHas)
{
    open(false);
    // setGamma(150) sets the instrument's distance, and every object written afterwards must carry
    // the same value.
    camera->setGamma(kDistanceWord);
    auto record = emptyRecord(kSlot);
    addRoi(*record, 0, ToolTemperature, RoiShapeRect, QRect(1, 1, 3, 3), halves(0, 95), 20, halves(20, 35));
    addRoi(*record, 1, ToolTemperature, RoiShapeRect, QRect(1, 1, 3, 3), halves(0, 95), 20, halves(20, 35));
    sim.clearRequests();
    camera->setMeasureConfig(QVariant::fromValue(record.get()), 0);

    QByteArray reply;
    // Reads the instrument settings back from the fake rather than from the driver.
    ASSERT_EQ(sim.request("GET", "/isp/instrument/jconfig", QByteArray(), &reply), 200);
    const double instrument = QJsonDocument::fromJson(reply).object().value("distance").toDouble();
    EXPECT_DOUBLE_EQ(instrument, 1.5);
    const QJsonArray writes = objectWrites();
    ASSERT_EQ(writes.size(), 2);
    for (const QJsonValue &write : writes) {
        const QJsonObject body = QJsonDocument::fromJson(write.toObject().value("body").toString().toUtf8()).object();
        EXPECT_DOUBLE_EQ(body.value("distance").toDouble(), instrument)
            << write.toObject().value("path").toString().toStdString();
    }
}

TEST_F(ThermalRestCamera, AnswersARegionQueryWithItsStatistic)
{
    // 20 degrees everywhere, one pixel at 80 and one at 10 inside the region.
    QJsonArray values;
    for (int i = 0; i < kWidth * kHeight; ++i)
        values.append(i == 2 * kWidth + 3 ? 1800 : i == 1 * kWidth + 4 ? 1100 : 1200);
    ASSERT_TRUE(sim.setFrame(QJsonObject{{"values", values}}));
    open(false);

    const struct {
        int statistic;
        double celsius;
    } cases[] = {{2, 80.0}, {1, (80.0 + 10.0 + 10 * 20.0) / 12}, {0, 10.0}, {7, 10.0}};
    for (const auto &c : cases) {
        auto record = emptyRecord(kSlot);
        // Three white-spot ROIs fill indexes 0 to 2, which puts the temperature ROI at index 3,
        // the index named by the query and by the expected path R3.
        for (int j = 0; j < 3; ++j)
            addRoi(*record, 1, ToolWhiteSpotArea, RoiShapeRect, QRect(0, 0, 2, 2), 0, 0, 0);
        // The statistic under test goes in as the first half of the middle argument.
        addRoi(*record, 1, ToolTemperature, RoiShapeRect, QRect(2, 1, 4, 3), 100, halves(c.statistic, 0), 50);
        camera->setMeasureConfig(QVariant::fromValue(record.get()), 0);
        // Cleared after configuring, so the single request expected below is the query itself.
        sim.clearRequests();

        QVariant result;
        camera->queryMeasure(query(1, 3), &result, 0);
        const QJsonObject answer = result.toJsonObject();
        ASSERT_TRUE(answer.contains("value")) << "statistic " << c.statistic;
        EXPECT_NEAR(answer.value("value").toDouble(), c.celsius, 1e-3) << "statistic " << c.statistic;
        EXPECT_EQ(answer.size(), 1);
        ASSERT_EQ(sim.requests().size(), 1);
        EXPECT_EQ(sim.requests()[0].toObject().value("path").toString(),
                  "/isp/instrument/objects/regions/R3?value");
    }
}

TEST_F(ThermalRestCamera, AnswersAPointQueryAtTheRoiCentre)
{
    QJsonArray values;
    for (int i = 0; i < kWidth * kHeight; ++i)
        values.append(i == 2 * kWidth + 3 ? 1650 : 1200);
    ASSERT_TRUE(sim.setFrame(QJsonObject{{"values", values}}));
    open(false);
    auto record = emptyRecord(kSlot);
    addRoi(*record, 0, ToolTemperature, RoiShapeRect, QRect(2, 1, 4, 3), 100, 0, 50);  // centre (3, 2)
    camera->setMeasureConfig(QVariant::fromValue(record.get()), 0);

    QVariant result;
    camera->queryMeasure(query(0, 0), &result, 0);
    // Raw 1650 reads 65 degrees. The value confirms that the point sits at (2 + (4 - 1) / 2, 1 +
    // (3 - 1) / 2) = (3, 2), rounded down.
    EXPECT_NEAR(result.toJsonObject().value("value").toDouble(), 65.0, 1e-3);
}

TEST_F(ThermalRestCamera, PositionsPastTheSecondHaveNoMeasurement)
{
    open(false);
    auto record = emptyRecord(kSlot);
    addRoi(*record, 1, ToolTemperature, RoiShapeRect, QRect(2, 1, 4, 3), 100, 0, 50);
    camera->setMeasureConfig(QVariant::fromValue(record.get()), 0);
    sim.clearRequests();
    MessageCapture log;

    // Positions 2, 7 and -1 lie beyond the two that hold objects, and position 1 has no ROI 50.
    // Each query must give an invalid result without asking the fake anything.
    for (const auto &[detect, roi] : {std::pair{2, 0}, std::pair{7, 0}, std::pair{-1, 0}, std::pair{1, 50}}) {
        QVariant result;
        camera->queryMeasure(query(detect, roi), &result, 0);
        EXPECT_FALSE(result.isValid()) << "position " << detect << " ROI " << roi;
    }
    EXPECT_TRUE(sim.requests().isEmpty()) << "position 1's objects must not answer for other positions";
    EXPECT_TRUE(log.contains("has no measurement object"));
}

TEST_F(ThermalRestCamera, AnUnknownObjectIsNoTemperatureNotZeroDegrees)
{
    open(false);
    QVariant result;
    // With no measurement configuration at all, the query leaves the result invalid rather than
    // zero.
    camera->queryMeasure(query(1, 4), &result, 0);
    EXPECT_FALSE(result.isValid());
}

TEST_F(ThermalRestCamera, AReplyWithoutATemperatureIsNoTemperatureNotZeroDegrees)
{
    open(false);
    auto record = emptyRecord(kSlot);
    // Outside the 8 x 6 frame: the camera answers the region with no values.
    addRoi(*record, 1, ToolTemperature, RoiShapeRect, QRect(100, 100, 4, 4), 100, halves(2, 0), 50);
    camera->setMeasureConfig(QVariant::fromValue(record.get()), 0);
    MessageCapture log;
    QVariant result;
    camera->queryMeasure(query(1, 0), &result, 0);
    // A reply without a temperature leaves the result invalid and logs a line.
    EXPECT_FALSE(result.isValid());
    EXPECT_TRUE(log.contains("the reply carries no temperature"));
}

TEST_F(ThermalRestCamera, SettersChangeOneInstrumentSettingAndKeepTheRest)
{
    open(false);
    // Each setter changes one instrument field: exposure 95 becomes emissivity 0.95, gain -3
    // becomes reflect-t -3, sharpness 25 becomes ambient-t 25 and gamma 150 becomes distance 1.5.
    // rh and alarm-t must stay as the fake had them.
    camera->setExposure(95);
    camera->setGain(-3);
    camera->setSharpness(25);
    camera->setGamma(150);
    QByteArray reply;
    ASSERT_EQ(sim.request("GET", "/isp/instrument/jconfig", QByteArray(), &reply), 200);
    const QJsonObject settings = QJsonDocument::fromJson(reply).object();
    EXPECT_DOUBLE_EQ(settings.value("emissivity").toDouble(), 0.95);
    EXPECT_DOUBLE_EQ(settings.value("reflect-t").toDouble(), -3);
    EXPECT_DOUBLE_EQ(settings.value("ambient-t").toDouble(), 25);
    EXPECT_DOUBLE_EQ(settings.value("distance").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(settings.value("rh").toDouble(), 0.5) << "the rest of the object goes back as it was";
    EXPECT_DOUBLE_EQ(settings.value("alarm-t").toDouble(), 100);
}

TEST_F(ThermalRestCamera, CalibratesWhenAdjustmentStarts)
{
    open(false);
    // Starting adjustment returns an empty result and calibrates once; stopping adds no
    // calibration, so the count is 1.
    EXPECT_TRUE(camera->autoAdjust(true).isEmpty());
    camera->autoAdjust(false);
    EXPECT_EQ(sim.state().value("calibrations").toInt(), 1);
}

TEST_F(ThermalRestCamera, CountsTheLinkLostAfterThreeChecksWithoutFramesAndBackWithTheNext)
{
    open(false);
    ASSERT_TRUE(camera->startGrab());
    waitForFrame();
    camera->stopGrab();  // no callback runs after this
    // The driver counts checks made without a new frame. The first two still report a connection,
    // the third reports the link lost, and reconnect fails while no frames come.
    EXPECT_TRUE(camera->isConnected());
    EXPECT_TRUE(camera->isConnected());
    EXPECT_FALSE(camera->isConnected());
    EXPECT_FALSE(camera->reconnect());

    ASSERT_TRUE(camera->startGrab());
    // reconnect succeeds once a frame arrives after startGrab, and the link then counts as up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return camera->reconnect(); }, kWaitMs));
    EXPECT_TRUE(camera->isConnected());
}

TEST_F(ThermalRestCamera, AnAbsentCameraDoesNotOpen)
{
    // Binds an unused local port, points the driver at it through the environment and closes the
    // listener, so nothing answers on that port.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    qputenv("MOULD_THERMAL_REST_HTTP_PORT", QByteArray::number(probe.serverPort()));
    probe.close();
    CameraInfo info;
    info.setSerial("127.0.0.1");
    CameraFotric absent(info);
    EXPECT_FALSE(absent.openCamera());
    QVariant result;
    absent.queryMeasure(query(1, 0), &result, 0);
    EXPECT_FALSE(result.isValid());
}

// The temperature tool over the camera: the engine's verdict against the
// ROI's bounds, with the camera measuring the fake camera's frame.
class TemperatureToolOverThermalCamera : public ThermalRestCamera
{
protected:
    // Forwards queries to the camera's queryMeasure, records everything
    // else.
    class CameraHost : public RecordingHost
    {
    public:
        // Logs the query in calls, sends it through the driver as a MeasureQuery and hands the
        // result to measureReplyOf for the engine.
        std::optional<QJsonObject> queryTemperature(int detect, int roi) override
        {
            calls << QStringLiteral("query %1 %2").arg(detect).arg(roi);
            QVariant result;
            camera->queryMeasure(MeasureQuery{detect, roi}.toVariant(), &result, 0);
            return measureReplyOf(result);
        }
        // Non-owning; detect sets it to the fixture's driver before the engine runs.
        CameraInterface *camera = nullptr;
    };

    // ok needs both the engine's overall result and the verdict of ROI 0 at the rig's position;
    // records holds what the host recorded during the run.
    struct Verdict {
        bool ok = false;
        int value = 0;
        QStringList records;
    };

    Verdict detect(EngineRig &rig)
    {
        CameraHost host;
        host.camera = camera.get();
        DetectEngine engine(rig.record.get(), rig.view.get(), &rig.settings, &host);
        // The image is a flat grey; the temperatures under test come from the fake's frame through
        // the host.
        const cv::Mat frame(kHeight, kWidth, CV_8UC1, cv::Scalar(100));
        frame.copyTo(rig.view->rawFrame);
        // Aligns and locates at the position before runDetect; deliver then applies the outcome to
        // the view and the host.
        engine.alignAngle(EngineRig::kPosition);
        engine.locateTarget(EngineRig::kPosition);
        deliver(engine.runDetect(EngineRig::kPosition), *rig.view, host);
        return Verdict{rig.view->resultOk && rig.view->roiOk[EngineRig::kPosition][0],
                       rig.view->roiValue[EngineRig::kPosition][0], host.records};
    }
};

TEST_F(TemperatureToolOverThermalCamera, IsOkInsideItsBoundsAndNgOutside)
{
    open(false);
    EngineRig rig(cv::Size(kWidth, kHeight));
    // Maximum of the region, 25 to 35 degrees.
    rig.addRoi(EngineRig::kPosition, ToolTemperature, cv::Rect(2, 1, 4, 3), 100, halves(2, 25), 35);
    camera->setMeasureConfig(QVariant::fromValue(rig.record.get()), 0);

    const struct {
        int raw;
        int celsius;
        bool ok;
    } cases[] = {{1240, 24, false}, {1250, 25, true}, {1300, 30, true}, {1350, 35, true}, {1360, 36, false}};
    for (const auto &c : cases) {
        ASSERT_TRUE(sim.setFrame(QJsonObject{{"fill", c.raw}}));
        const Verdict verdict = detect(rig);
        EXPECT_EQ(verdict.ok, c.ok) << c.celsius << " degrees";
        EXPECT_EQ(verdict.value, c.celsius);
        // A reading inside or outside the bounds is a plain verdict and leaves no record.
        EXPECT_TRUE(verdict.records.isEmpty()) << verdict.records.join("; ").toStdString();
    }
}

TEST_F(TemperatureToolOverThermalCamera, ACameraThatStopsAnsweringIsNgWithARecordNotZeroDegrees)
{
    open(false);
    EngineRig rig(cv::Size(kWidth, kHeight));
    // Bounds that 0 degrees would pass.
    rig.addRoi(EngineRig::kPosition, ToolTemperature, cv::Rect(2, 1, 4, 3), 100, halves(2, -10), 35);
    camera->setMeasureConfig(QVariant::fromValue(rig.record.get()), 0);
    ASSERT_TRUE(sim.setFrame(QJsonObject{{"fill", 1300}}));
    // A working reading passes first, so the later NG can only come from the lost camera.
    ASSERT_TRUE(detect(rig).ok);

    sim.stop();
    // With the fake stopped, the query fails, and the tool must report NG and a read error rather
    // than pass 0 degrees within these bounds.
    const Verdict verdict = detect(rig);
    EXPECT_FALSE(verdict.ok);
    EXPECT_FALSE(rig.view->temperatureOk);
    EXPECT_EQ(verdict.records, QStringList{"TEMP READ ERROR = 0, 1, 0"});
}
