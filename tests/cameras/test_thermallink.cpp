/*
 * Tests the thermal REST link against a ThermalSim process. RestConnection sends JSON GET and PUT
 * requests and returns an HTTP status or a RESTC_ code. ThermalSession builds on it to read the
 * frame size, build a TemperatureLut from the camera's point list corrected with its instrument
 * settings, and send measure objects and settings. Fixture tests start the simulator with two
 * points and an 8 x 6 frame; the simulator records requests and exposes its state.
 * ThermalLinkFailures needs no simulator and checks refused and unusable addresses.
 */
#include "restc.h"
#include "cameras/thermal/restconnection.h"
#include "cameras/thermal/thermalsession.h"
#include "thermalsim.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// Two requests that waited for a connection would take at least two
// request time-outs; failing at once stays far below one, even on a loaded
// machine.
constexpr qint64 kAtOnceMs = RESTC_DEFAULT_TIMEOUT_MS;

// Points rising by 10 raw and 0.125 degrees from raw 1000 at 20 °C; the last of 400 is raw 4990 at
// 69.875 °C.
QJsonArray risingPoints(int count)
{
    QJsonArray points;
    for (int i = 0; i < count; ++i)
        points.append(QJsonObject{{"r", 1000 + 10 * i}, {"t", 20.0 + 0.125 * i}});
    return points;
}

class ThermalLink : public ::testing::Test
{
protected:
    // Points 100:20 and 200:30 give the table that the later tests check.
    void SetUp() override { ASSERT_TRUE(sim.start({"--points", "100:20,200:30", "--width", "8", "--height", "6"})); }

    ThermalSim sim;
};

}  // namespace

TEST_F(ThermalLink, AsksTheCameraForItsFrameSize)
{
    ThermalSession session(sim.endpoint());
    EXPECT_EQ(session.width(), 8);
    EXPECT_EQ(session.height(), 6);
    EXPECT_TRUE(session.checkBootId());
}

TEST_F(ThermalLink, BuildsTheTemperatureTableFromThePointList)
{
    ThermalSession session(sim.endpoint());
    ASSERT_TRUE(session.buildTemperatureLut());
    const TemperatureLut &lut = session.temperatureLut();
    EXPECT_EQ(lut.first, 100);
    EXPECT_EQ(lut.last, 200);
    // The camera's settings are a black body at no distance: the trip through
    // kelvin and the correction gives the points back.
    EXPECT_NEAR(lut.celsius[150], 25.0, 1e-3);
    // Below the first point and above the last, the table holds flat at 20 and 30.
    EXPECT_NEAR(lut.celsius[0], 20.0, 1e-3);
    EXPECT_NEAR(lut.celsius[99], 20.0, 1e-3);
    EXPECT_NEAR(lut.celsius[201], 30.0, 1e-3);
    EXPECT_NEAR(lut.celsius[65535], 30.0, 1e-3);
}

TEST_F(ThermalLink, CorrectsTheTableWithTheCamerasSettings)
{
    // Emissivity 0.8, with reflected and ambient temperatures at 20 °C, is put before the session
    // starts, so buildTemperatureLut reads it.
    ASSERT_TRUE(sim.put("/isp/instrument/jconfig", QJsonObject{{"emissivity", 0.8},
                                                                {"reflect-t", 20.0},
                                                                {"ambient-t", 20.0},
                                                                {"distance", 0.0},
                                                                {"rh", 0.5}}));
    ThermalSession session(sim.endpoint());
    ASSERT_TRUE(session.buildTemperatureLut());
    EXPECT_GT(session.temperatureLut().celsius[200], 30.5) << "a warm grey body is warmer than it looks";
}

TEST_F(ThermalLink, AnEmptyPointListLeavesTheTableInvalid)
{
    // With an empty list the build fails and the table stays invalid.
    ASSERT_TRUE(sim.setLut(QJsonArray()));
    ThermalSession session(sim.endpoint());
    EXPECT_FALSE(session.buildTemperatureLut());
    EXPECT_FALSE(session.temperatureLut().valid);
}

TEST_F(ThermalLink, RepliesLongerThanTheBufferAreReadWhole)
{
    const QJsonArray points = risingPoints(400);
    // The compact JSON of 400 points is longer than four read buffers, so one buffer cannot hold
    // the reply.
    ASSERT_GT(QJsonDocument(points).toJson(QJsonDocument::Compact).size(), 4 * RestConnection::kBufferBytes);
    ASSERT_TRUE(sim.setLut(points));

    RestConnection connection(sim.host, sim.httpPort);
    Json::Value list;
    // 200 is the HTTP status, and the parsed array keeps all 400 points.
    EXPECT_EQ(connection.get("/sensor/luts/2?list", &list), 200);
    ASSERT_TRUE(list.isArray());
    EXPECT_EQ(list.size(), 400u);

    ThermalSession session(sim.endpoint());
    ASSERT_TRUE(session.buildTemperatureLut());
    // The table ends at the last point, raw 1000 + 10 * 399 = 4990.
    EXPECT_EQ(session.temperatureLut().last, 1000 + 10 * 399);
}

TEST_F(ThermalLink, BodiesGoOutAsCompactJsonInKeyOrder)
{
    Json::Value body;
    body["reflect-t"] = -5;
    body["emissivity"] = 0.75;
    body["label"] = "P1";
    // Keys come out sorted whatever order they were set in, with no spaces and a closing newline.
    EXPECT_EQ(RestConnection::bodyText(body), "{\"emissivity\":0.75,\"label\":\"P1\",\"reflect-t\":-5}\n");

    ThermalSession session(sim.endpoint());
    sim.clearRequests();
    // A point object goes to the points path named by its label, with the body exactly as bodyText
    // gives it.
    EXPECT_EQ(session.putMeasureObject(body, ThermalSession::PointObject), 200);
    const QJsonArray requests = sim.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].toObject().value("path").toString(), "/isp/instrument/objects/points/P1");
    EXPECT_EQ(requests[0].toObject().value("body").toString(), QString::fromStdString(RestConnection::bodyText(body)));
}

TEST_F(ThermalLink, AnObjectWithoutALabelIsNotSent)
{
    ThermalSession session(sim.endpoint());
    sim.clearRequests();
    Json::Value unlabelled;
    unlabelled["emissivity"] = 1.0;
    Json::Value numbered = unlabelled;
    numbered["label"] = 3;
    // A missing label and a numeric one both return kNoLabel before any request is made, so the
    // simulator records none.
    EXPECT_EQ(session.putMeasureObject(unlabelled, ThermalSession::RegionObject), ThermalSession::kNoLabel);
    EXPECT_EQ(session.putMeasureObject(numbered, ThermalSession::RegionObject), ThermalSession::kNoLabel);
    EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(ThermalLink, SettingsAndCalibrationReachTheCamera)
{
    ThermalSession session(sim.endpoint());
    // setCaliMode(true) shows as manual mode in the simulator state, and one calibrate raises the
    // count to 1.
    EXPECT_EQ(session.setCaliMode(true), 200);
    EXPECT_EQ(session.calibrate(), 200);
    const QJsonObject state = sim.state();
    EXPECT_EQ(state.value("cali-mode").toString(), "manual");
    EXPECT_EQ(state.value("calibrations").toInt(), 1);
}

TEST_F(ThermalLink, ACameraThatTakesRequestsButNeverAnswersTimesOut)
{
    // Muted, the simulator takes the request but never replies; a 200 ms time-out ends the wait
    // with RESTC_ERR_TIMEOUT and a null reply.
    ASSERT_TRUE(sim.put("/sim/mute", true));
    RestConnection connection(sim.host, sim.httpPort);
    connection.setTimeout(200);
    Json::Value reply;
    EXPECT_EQ(connection.get("/admin/boot-id", &reply), RESTC_ERR_TIMEOUT);
    EXPECT_TRUE(reply.isNull());
}

TEST(ThermalLinkFailures, ARequestWithoutAConnectionFailsAtOnceAndIsNot200)
{
    // A malformed address, a host name and an empty address all leave the connection unconnected.
    for (const QByteArray &address : {QByteArray("not-an-address"), QByteArray("camera.example"), QByteArray()}) {
        QElapsedTimer clock;
        clock.start();
        RestConnection connection(address, 10080);
        EXPECT_FALSE(connection.isConnected()) << address.constData();
        Json::Value reply;
        // Requests on such a connection return RESTC_NOT_SENT without waiting, so the elapsed time
        // stays below one default time-out.
        EXPECT_EQ(connection.get("/admin/boot-id", &reply), RESTC_NOT_SENT) << address.constData();
        EXPECT_EQ(connection.put("/isp/instrument/jconfig", Json::Value(Json::objectValue), &reply), RESTC_NOT_SENT);
        EXPECT_LT(clock.elapsed(), kAtOnceMs) << address.constData();

        // A session on the same address fails every call and reports width 0.
        ThermalSession session(ThermalEndpoint{address, 10080, 10081});
        EXPECT_FALSE(session.checkBootId());
        EXPECT_NE(session.getInstrumentConfig(&reply), 200);
        EXPECT_NE(session.setCaliMode(false), 200);
        EXPECT_EQ(session.width(), 0);
    }
}

TEST(ThermalLinkFailures, ARefusedConnectionIsNot200)
{
    // A port that was free a moment ago: nothing listens on it now.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    RestConnection connection("127.0.0.1", port);
    // isConnected does not mean a peer answered: it is true here although nothing listens, and the
    // refusal shows only as RESTC_ERR_CONNECT on the request.
    ASSERT_TRUE(connection.isConnected());
    EXPECT_EQ(connection.get("/sensor/dimension", nullptr), RESTC_ERR_CONNECT);
}

TEST(ThermalSimTool, ServesLoopbackAddressesOnly)
{
    QProcess sim;
    // The wildcard address is refused: the tool exits with code 2 and says it serves loopback
    // addresses only.
    sim.start(QDir(binDir()).filePath(QStringLiteral("thermal-sim")), {"--address", "0.0.0.0"});
    ASSERT_TRUE(sim.waitForFinished(ThermalSim::kStartMs));
    EXPECT_EQ(sim.exitCode(), 2);
    EXPECT_TRUE(sim.readAllStandardError().contains("loopback addresses only"));
}
