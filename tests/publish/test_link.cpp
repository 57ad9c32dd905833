/*
 * Runs an Iot2Bean against the LinkTest agent process and checks what arrives over the link. Each
 * text is a compact envelope around an indented payload, and every connection opens with the
 * /device/set announcement. Messages are byte-exact and in publish order, pings carry the stats
 * about once a second, and pong reports set the work status. Further cases cover an agent that is
 * killed, switched off, inherited, missing, silent or hit by a burst while dialling, plus reactor
 * replacement. Frames are expected only after start(); the fixture supplies makeBean, agent and
 * the waitFor helpers.
 */
#include "publish/agentprocess.h"
#include "linkfixture.h"
#include "messagecapture.h"
#include "publish/publishreactor.h"
#include "publishtestutil.h"
#include "systemcommand.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace {

// The compact envelope with its keys in this order, as the agent reads it.
const QRegularExpression kEnvelope(QString::fromLatin1(
    R"re(^\{"business_id":"(Trevol_#[0-9a-f]{8}_#\d{8}_\d{6})","create_time":(\d{13}),"message":"(.*)","topic":"([^"]+)"\}$)re"),
    QRegularExpression::DotMatchesEverythingOption);

// Holds the four envelope fields as parseWire reads them. A default Wire has an empty topic, which
// marks text that did not match the envelope.
struct Wire {
    QString businessId;
    qint64 createTime = 0;
    QString message;
    QString topic;
};

Wire parseWire(const QString &text)
{
    const QRegularExpressionMatch m = kEnvelope.match(text);
    if (!m.hasMatch())
        return Wire();
    Wire wire;
    // Captures 1, 2 and 4 cannot hold JSON escapes (hex, digits, no quotes), so they are taken
    // straight from the match. Capture 3 may hold escapes, so it is decoded separately.
    wire.businessId = m.captured(1);
    wire.createTime = m.captured(2).toLongLong();
    wire.topic = m.captured(4);
    // The payload text as the envelope's JSON string holds it.
    wire.message = QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("message")).toString();
    return wire;
}

// Builds the indented /device/set payload expected for the fixture's device, with keys sorted. The
// encrypted id is computed with encryptDeviceId and kDeviceIdKey, so the comparison never
// hard-codes cipher text.
QString deviceSetText()
{
    return QStringLiteral("{\n"
                          "    \"camera_count\": 2,\n"
                          "    \"device_id\": \"BAD0B8E5B7D2BD49\",\n"
                          "    \"device_name\": \"Press 7\",\n"
                          "    \"encrypt_device_id\": \"%1\"\n"
                          "}\n")
        .arg(Iot2BeanNS::Iot2Bean::encryptDeviceId(QStringLiteral("BAD0B8E5B7D2BD49"),
                                                   QLatin1String(Iot2BeanNS::Iot2Bean::kDeviceIdKey)));
}

// Goes through QVariant to read a 64-bit integer from a payload's JSON. A missing key gives an
// undefined value, which reads as 0.
qint64 payloadInteger(const QString &message, const char *key)
{
    return QJsonDocument::fromJson(message.toUtf8()).object().value(QLatin1String(key)).toVariant().toLongLong();
}

TEST_F(LinkTest, theFirstFrameOfAConnectionAnnouncesTheDeviceWithADecryptableId)
{
    // Taken in milliseconds, because create_time is bounded between this moment and the check
    // after the frame arrives.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    makeBean().start();
    ASSERT_TRUE(waitForTexts(1));
    const QList<QJsonObject> frames = agent->frames(agent->connections().value(0));
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.first().value(QStringLiteral("opcode")).toInt(), PublishAgentFolder::kTextOpcode);

    const QString text = frames.first().value(QStringLiteral("payload")).toString();
    const Wire wire = parseWire(text);
    ASSERT_EQ(wire.topic, QStringLiteral("/device/set")) << qPrintable(text);
    EXPECT_EQ(wire.message, deviceSetText());
    EXPECT_GE(wire.createTime, before);
    EXPECT_LE(wire.createTime, QDateTime::currentMSecsSinceEpoch());
    const QString encrypted = QJsonDocument::fromJson(wire.message.toUtf8()).object().value(QStringLiteral("encrypt_device_id")).toString();
    // The round trip checks that the announced id is recoverable, in addition to the exact text
    // compared above.
    EXPECT_EQ(decryptDeviceId(encrypted), QLatin1String(kIdentity));
    EXPECT_EQ(agent->records().first().value(QStringLiteral("path")).toString(), QStringLiteral("/"));
}

TEST_F(LinkTest, messagesLeaveByteExactInTheOrderPublishedEachWithAFreshEventId)
{
    Iot2BeanNS::Iot2Bean &iot = makeBean();
    iot.start();
    ASSERT_TRUE(waitForTexts(1));
    // Taken in seconds, not milliseconds, because operate_time and the alarm's start and finish
    // times are compared against it.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    iot.recordOperate(QStringLiteral("高级用户"), QStringLiteral("第一行 \"A\""), QStringLiteral("operator"));
    iot.recordOperate(QStringLiteral("Advanced"), QStringLiteral("line 2"), QStringLiteral("operator"));
    iot.beginSession(cycleSession(QStringLiteral("Trevol_#0badf00d_#20260101_120000"), 2));
    iot.updateEntry(sessionEntryKey(0, 1), detectionEntry(0, 1, false, {false}));
    iot.updateEntry(sessionEntryKey(1, 1), detectionEntry(1, 1, true, {true}));
    iot.publishResult();
    iot.alarmOperate(-1, 1, 0, QStringLiteral("Advanced"));
    iot.detectPicture(0, 1, false, QStringLiteral("/work/NG/cam0.jpg"));
    // Six texts are expected: the announcement plus the five publishing calls. The session and
    // entry calls add no text of their own, which is why wires[2] is already the result.
    ASSERT_TRUE(waitForTexts(6));
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    const QStringList texts = agent->texts();
    QList<Wire> wires;
    // mid(1) skips the announcement. An envelope that fails the pattern stops the test and prints
    // its text.
    for (const QString &text : texts.mid(1)) {
        wires.append(parseWire(text));
        ASSERT_FALSE(wires.last().topic.isEmpty()) << qPrintable(text);
    }
    QStringList ids;
    for (const Wire &w : wires)
        ids << w.businessId;
    // The count stays unchanged after removing duplicates only if every business_id is distinct.
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), wires.size());

    const qint64 t0 = payloadInteger(wires[0].message, "operate_time");
    EXPECT_GE(t0, before);
    EXPECT_LE(t0, after);
    EXPECT_EQ(wires[0].topic, QStringLiteral("/device/record_operate"));
    // The expected text reuses the observed operate_time, the one value not known in advance. The
    // Chinese text and the escaped quotes must survive unchanged.
    EXPECT_EQ(wires[0].message, QStringLiteral("{\n"
                                               "    \"message\": \"第一行 \\\"A\\\"\",\n"
                                               "    \"operate_time\": %1,\n"
                                               "    \"operator\": \"高级用户\",\n"
                                               "    \"type\": \"operator\"\n"
                                               "}\n")
                                    .arg(t0));
    EXPECT_TRUE(wires[1].message.contains(QStringLiteral("\"message\": \"line 2\"")));

    EXPECT_EQ(wires[2].topic, QStringLiteral("/device/record_result_simple"));
    // No field here depends on the clock: the whole payload follows from the session and its two
    // entries. All four detect slots appear even though the session has two cameras.
    EXPECT_EQ(wires[2].message, QStringLiteral("{\n"
                                               "    \"business_id\": \"Trevol_#0badf00d_#20260101_120000\",\n"
                                               "    \"camera_count\": 2,\n"
                                               "    \"detect_0\": \"00000000\",\n"
                                               "    \"detect_1\": \"00000001\",\n"
                                               "    \"detect_2\": \"00000000\",\n"
                                               "    \"detect_3\": \"00000000\",\n"
                                               "    \"detect_time\": 1767268800,\n"
                                               "    \"model\": 0,\n"
                                               "    \"period_result\": false\n"
                                               "}\n"));

    EXPECT_EQ(wires[3].topic, QStringLiteral("/device/record_alarm_operate"));
    const qint64 start = payloadInteger(wires[3].message, "start_time");
    const qint64 finish = payloadInteger(wires[3].message, "finish_time");
    EXPECT_GE(start, before);
    EXPECT_LE(finish, after);
    // The business_id comes from the open session, since alarmOperate is not given one;
    // detect_index and break_method follow its second and third arguments.
    EXPECT_EQ(wires[3].message, QStringLiteral("{\n"
                                               "    \"break_method\": 0,\n"
                                               "    \"business_id\": \"Trevol_#0badf00d_#20260101_120000\",\n"
                                               "    \"cameras\": \"00000001\",\n"
                                               "    \"detect_index\": 1,\n"
                                               "    \"finish_time\": %1,\n"
                                               "    \"operator\": \"Advanced\",\n"
                                               "    \"start_time\": %2\n"
                                               "}\n")
                                    .arg(finish)
                                    .arg(start));

    EXPECT_EQ(wires[4].topic, QStringLiteral("/device/record_detect_picture"));
    // createTime is read back from the payload itself, so only the other fields are checked
    // exactly.
    EXPECT_EQ(wires[4].message, QStringLiteral("{\n"
                                               "    \"businessId\": \"Trevol_#0badf00d_#20260101_120000\",\n"
                                               "    \"cameraIndex\": 0,\n"
                                               "    \"createTime\": %1,\n"
                                               "    \"detectIndex\": 1,\n"
                                               "    \"detectResult\": false,\n"
                                               "    \"picture_path\": \"/work/NG/cam0.jpg\"\n"
                                               "}\n")
                                    .arg(payloadInteger(wires[4].message, "createTime")));
}

TEST_F(LinkTest, aPingAboutEverySecondCarriesTheRunStateAndTheCounts)
{
    Iot2BeanNS::Iot2Bean &iot = makeBean();
    // The expected ping payload maps BeanStats{2, 40, 3} to status 2, total 40 and ng 3, in that
    // field order.
    iot.setStats(BeanStats{2, 40, 3});
    iot.start();
    // Re-scans the frames of all connections on each call, so the wait sees new pings as they
    // arrive.
    auto pings = [this] {
        QList<QJsonObject> found;
        for (const QJsonObject &frame : agent->frames()) {
            if (frame.value(QStringLiteral("opcode")).toInt() == PublishAgentFolder::kPingOpcode)
                found.append(frame);
        }
        return found;
    };
    ASSERT_TRUE(waitFor([&] { return pings().size() >= 3; }));
    const QList<QJsonObject> found = pings();
    for (int i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].value(QStringLiteral("payload")).toString(), QStringLiteral(R"({"ng":3,"status":2,"total":40})"));
        if (i > 0) {
            // The 500 to 2500 ms window lets a one-second timer run early or late on a loaded
            // machine without failing.
            const qint64 gap = found[i].value(QStringLiteral("ms")).toVariant().toLongLong()
                               - found[i - 1].value(QStringLiteral("ms")).toVariant().toLongLong();
            EXPECT_GT(gap, 500);
            EXPECT_LT(gap, 2500);
        }
    }
}

struct ReportCase {
    const char *behaviour;
    int status;
    bool bound;
};

TEST_F(LinkTest, theAgentsReportSetsTheWorkStatusWhileItIsFresh)
{
    // Each case gives the agent's pong body and the work status and binding it should yield.
    // Status 0 gives 0 and unbound; belong -1 unbinds but keeps status 1. A timeOffsetSeconds of
    // -25 turns the status to -1, while -5 leaves it at 1.
    const ReportCase cases[] = {
        {R"({"pong": "report", "status": 1, "belong": 7})", 1, true},
        {R"({"pong": "report", "status": 0, "belong": 7})", 0, false},
        {R"({"pong": "report", "status": 1, "belong": -1})", 1, false},
        {R"({"pong": "report", "status": 1, "belong": 7, "timeOffsetSeconds": -25})", -1, true},
        {R"({"pong": "report", "status": 1, "belong": 7, "timeOffsetSeconds": -5})", 1, true},
    };
    Iot2BeanNS::Iot2Bean &iot = makeBean();
    EXPECT_EQ(iot.iotWorkStatus(), -3);  // not started
    iot.start();
    for (const ReportCase &c : cases) {
        agent->setBehaviour(c.behaviour);
        // Two answers after the change, so the report read is the new one.
        const int pongsBefore = agent->frames().size();
        ASSERT_TRUE(waitFor([&] { return agent->frames().size() >= pongsBefore + 2 && iot.iotWorkStatus() == c.status; }))
            << c.behaviour << " gave " << iot.iotWorkStatus();
        EXPECT_EQ(iot.isBound(), c.bound) << c.behaviour;
    }
}

TEST_F(LinkTest, anEchoedOrEmptyPongKeepsTheLinkAliveButIsNoReport)
{
    // Each behaviour gets its own bean, reset at the end of the loop, so the second run cannot see
    // a report left from the first.
    for (const char *behaviour : {R"({"pong": "echo"})", R"({"pong": "empty"})"}) {
        agent->setBehaviour(behaviour);
        Iot2BeanNS::Iot2Bean &iot = makeBean();
        iot.setStats(BeanStats{1, 10, 1});  // echoed, "status" 1 would read as working
        iot.start();
        ASSERT_TRUE(waitForTexts(1));
        const int framesBefore = agent->frames().size();
        // Pings go on only while pongs keep the link alive.
        ASSERT_TRUE(waitFor([&] { return agent->frames().size() >= framesBefore + 5; })) << behaviour;
        EXPECT_TRUE(iot.currentReactor()->isAlive()) << behaviour;
        // -1 is the status that stays when pongs arrive but none is a report, as distinct from -3
        // before start.
        EXPECT_EQ(iot.iotWorkStatus(), -1) << behaviour;
        EXPECT_EQ(iot.workInfo().workingStatus, -1) << behaviour;
        // No sync time is recorded either, so the work info also shows that no report was read.
        EXPECT_TRUE(iot.workInfo().lastSyncTime.isEmpty()) << behaviour;
        bean.reset();
    }
}

// The wait is longer than the bound, so a slow recovery fails the EXPECT with its measured time
// rather than timing out the ASSERT.
constexpr int kAgentBackBoundMs = 30000;
constexpr int kAgentBackWaitMs = 40000;

TEST_F(LinkTest, aKilledAgentIsStartedAgainAndTheLinkComesBackAnnouncingTheDevice)
{
    makeBean().start();
    ASSERT_TRUE(waitForTexts(1));
    const qint64 first = agent->runningPid();
    ASSERT_NE(first, 0);
    // The agent is ended from outside, and the bean must notice the drop and bring a new process
    // up.
    agent->kill();
    QElapsedTimer back;
    back.start();
    // "Back" means a second connection whose first text has already arrived.
    ASSERT_TRUE(waitFor([&] { return agent->connections().size() >= 2 && agent->texts(agent->connections().last()).size() >= 1; },
                        kAgentBackWaitMs));
    // Eleven reconnection ticks of a second, then the agent is started:
    // about 12 s. The bound leaves room for a loaded machine's late timers.
    EXPECT_LT(back.elapsed(), kAgentBackBoundMs);
    RecordProperty("agentBackMs", static_cast<int>(back.elapsed()));
    // A different pid shows a new process, not a reconnection to the old one.
    EXPECT_NE(agent->runningPid(), first);
    const QList<QJsonObject> frames = agent->frames(agent->connections().last());
    EXPECT_EQ(parseWire(frames.first().value(QStringLiteral("payload")).toString()).topic, QStringLiteral("/device/set"));
}

// Ending the agent is no change to the host: it happens whether host
// commands run or are only recorded, and nothing is recorded for it.
TEST_F(LinkTest, disablingTheBeanClosesNormallyAndEndsTheAgentItStarted)
{
    Iot2BeanNS::Iot2Bean &iot = makeBean();
    iot.start();
    ASSERT_TRUE(waitForTexts(1));
    const qint64 pid = agent->runningPid();
    ASSERT_NE(pid, 0);
    iot.setEnabled(false);
    iot.saveConfig();
    // Only the first close frame is looked at: if it carries any code other than 1000, the wait
    // fails rather than searching further.
    ASSERT_TRUE(waitFor([&] {
        for (const QJsonObject &frame : agent->frames()) {
            if (frame.value(QStringLiteral("opcode")).toInt() == PublishAgentFolder::kCloseOpcode)
                return frame.value(QStringLiteral("closeCode")).toInt() == 1000;
        }
        return false;
    }));
    ASSERT_TRUE(waitFor([&] { return agent->runningPid() == 0; }));
    EXPECT_FALSE(readFile(QStringLiteral("host-commands.log")).contains(QStringLiteral("kill")));
    EXPECT_EQ(iot.iotWorkStatus(), -3);

    // A picture the image writer finishes just then is dropped and does not
    // bring the stopped link back.
    MessageCapture log;
    iot.recordOperate(QStringLiteral("Advanced"), QStringLiteral("late"), QStringLiteral("operator"));
    // A start would have been logged while the first drop was handled,
    // before the second one.
    iot.recordOperate(QStringLiteral("Advanced"), QStringLiteral("later"), QStringLiteral("operator"));
    // Both late messages must be dropped at _prepareSend, giving two log lines.
    ASSERT_TRUE(waitFor([&] { return log.all().filter(QStringLiteral("_prepareSend: not connect")).size() == 2; }));
    EXPECT_FALSE(log.contains(QStringLiteral("Connecting to WebSocket server")));
    EXPECT_EQ(agent->runningPid(), 0);
}

// An agent still running from an earlier monitor (before a restart) is
// the agent of this working folder: the bean uses it, and switching the
// bean off ends it like one it started itself.
TEST_F(LinkTest, anAgentInheritedFromAnEarlierMonitorIsEndedWhenTheBeanIsSwitchedOff)
{
    qint64 inherited = 0;
    // Runs the agent in its folder, outside any bean, and yields its pid.
    ASSERT_TRUE(QProcess::startDetached(agent->executable(), {}, agent->folder(), &inherited));
    ASSERT_TRUE(waitFor([&] { return agent->runningPid() == inherited; }));
    Iot2BeanNS::Iot2Bean &iot = makeBean();
    MessageCapture log;
    iot.start();
    ASSERT_TRUE(waitForTexts(1));
    EXPECT_TRUE(log.contains(QStringLiteral("is already running")));
    // The unchanged pid shows that the bean used the running agent rather than starting one.
    ASSERT_EQ(agent->runningPid(), inherited);

    iot.setEnabled(false);
    iot.saveConfig();
    ASSERT_TRUE(waitFor([&] { return agent->runningPid() == 0; }));
    EXPECT_FALSE(readFile(QStringLiteral("host-commands.log")).contains(QStringLiteral("kill")));
}

// Messages that find the link still coming up are dropped, but they leave
// the dial under way alone: had each of them dialled anew, a burst would
// keep the link down for as long as it lasts.
TEST_F(LinkTest, aBurstWhileTheLinkComesUpLeavesTheDialUnderWayAlone)
{
    constexpr int kBurst = 300;
    // A handful of dials (the replacement's own, a heartbeat's), not one a message.
    constexpr int kMostDials = 10;
    Iot2BeanNS::Iot2Bean &iot = makeBean();
    iot.start();
    // Waiting for status 1 means the second start() below replaces a live reactor, not one still
    // dialling.
    ASSERT_TRUE(waitFor([&] { return iot.iotWorkStatus() == 1; })) << "the agent listens";

    MessageCapture log;
    iot.start();  // a new reactor dials the running agent
    for (int i = 0; i < kBurst; ++i)
        iot.recordOperate(QStringLiteral("Advanced"), QStringLiteral("burst %1").arg(i), QStringLiteral("operator"));
    // Waits until every burst message has passed prepareSend before checking the link.
    ASSERT_TRUE(waitFor([&] { return log.all().filter(QStringLiteral("prepareSend")).size() >= kBurst; }));
    ASSERT_TRUE(waitFor([&] { return iot.iotWorkStatus() == 1; }));
    // A message sent once the link is back must reach the agent, showing that the dial completed.
    iot.recordOperate(QStringLiteral("Advanced"), QStringLiteral("after the burst"), QStringLiteral("operator"));
    ASSERT_TRUE(waitFor([&] { return agent->texts().join(QString()).contains(QStringLiteral("after the burst")); }));
    // The log was opened just before the replacement, so only dials during and after the burst are
    // counted.
    EXPECT_LE(log.all().filter(QStringLiteral("Connecting to WebSocket server")).size(), kMostDials);
}

TEST_F(LinkTest, aConnectedButSilentAgentIsDroppedAndDialledAgain)
{
    // With no pongs, the open connection must be judged dead and a new one dialled.
    agent->setBehaviour(R"({"pong": "none"})");
    makeBean().start();
    ASSERT_TRUE(waitFor([&] { return agent->connections().size() >= 2 && agent->texts(agent->connections().at(1)).size() >= 1; }));
    // Both the first and the second connection must open with the device announcement.
    for (int connection : agent->connections().mid(0, 2))
        EXPECT_EQ(parseWire(agent->texts(connection).value(0)).topic, QStringLiteral("/device/set"));
}

TEST_F(LinkTest, withoutAnAgentAMessageIsDroppedAndAStartIsTried)
{
    // With the executable removed, start() cannot run the agent, so the link is down when the
    // message is sent.
    QFile::remove(agent->executable());
    MessageCapture log;
    Iot2BeanNS::Iot2Bean &iot = makeBean();
    iot.start();
    iot.recordOperate(QStringLiteral("Advanced"), QStringLiteral("dropped"), QStringLiteral("operator"));
    ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("_prepareSend: not connect")); }));
    EXPECT_TRUE(log.contains(QStringLiteral("Executable not found at")));
    // The status stays at -3, because no agent could be started.
    EXPECT_EQ(iot.iotWorkStatus(), -3);
    // Put in place now, the agent never receives the dropped message.
    ASSERT_TRUE(agent->install());
    iot.start();
    ASSERT_TRUE(waitForTexts(1));
    iot.recordOperate(QStringLiteral("Advanced"), QStringLiteral("sent"), QStringLiteral("operator"));
    ASSERT_TRUE(waitForTexts(2));
    const QString all = agent->texts().join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(QStringLiteral("dropped")));
    EXPECT_TRUE(all.contains(QStringLiteral("sent")));
}

TEST_F(LinkTest, nothingIsPublishedBeforeTheBeanWasStarted)
{
    Iot2BeanNS::Iot2Bean &iot = makeBean();
    iot.beginSession(cycleSession());
    iot.updateEntry(sessionEntryKey(0, 0), detectionEntry(0, 0, false, {false}));
    iot.recordOperate(QStringLiteral("Advanced"), QStringLiteral("early"), QStringLiteral("operator"));
    iot.publishResult();
    // A live count of 0 shows that none of these calls created a reactor.
    EXPECT_EQ(Iot2BeanNS::PublishReactor::liveCount(), 0);
    EXPECT_TRUE(iot.session());  // the session is kept all the same
}

// The IO thread stops the board when the interface thread stalls, so a
// replacement must not wait for the old reactor, busy here ending the agent.
TEST_F(LinkTest, replacingAReactorNeverWaitsForTheOldOne)
{
    Iot2BeanNS::Iot2Bean &iot = makeBean();
    iot.start();
    ASSERT_TRUE(waitForTexts(1));
    std::atomic<bool> killing{false};
    std::atomic<bool> release{false};
    // The hook holds the old reactor inside its kill until release is set or five seconds pass,
    // then really kills the process. After stop(), that leaves a reactor still busy.
    AgentProcess::setEnderForTesting([&](qint64 id) {
        killing = true;
        QElapsedTimer held;
        held.start();
        while (!release && held.elapsed() < 5000)
            QThread::msleep(10);
        return ::kill(pid_t(id), SIGKILL) == 0;
    });
    iot.stop();
    // start() is timed only once the old reactor is inside the hook.
    ASSERT_TRUE(waitFor([&] { return killing.load(); }));
    QElapsedTimer call;
    call.start();
    iot.start();
    const qint64 spent = call.elapsed();
    // Release comes after the timing, so the measured start() ran while the old reactor was still
    // blocked.
    release = true;
    EXPECT_LT(spent, 1000);  // the old reactor is held for up to 5 s
    // The new reactor starts the agent again once the old one has ended it.
    const int connectionsBefore = agent->connections().size();
    ASSERT_TRUE(waitFor([&] { return agent->connections().size() > connectionsBefore && iot.iotWorkStatus() != -3; }));
}

TEST_F(LinkTest, startingAReactorTwiceLeavesOneLink)
{
    Iot2BeanNS::Iot2Bean &iot = makeBean();
    iot.start();
    ASSERT_TRUE(waitForTexts(1));
    // A second start() on the same reactor opens a second connection; the records must then show
    // the first one closed.
    iot.currentReactor()->start();
    ASSERT_TRUE(waitFor([&] { return agent->connections().size() >= 2 && agent->texts(agent->connections().at(1)).size() >= 1; }));
    int open = 0;
    ASSERT_TRUE(waitFor([&] {
        open = 0;
        for (const QJsonObject &line : agent->records()) {
            const QString event = line.value(QStringLiteral("event")).toString();
            // Each open adds one and each closed subtracts one, so a total of 1 means exactly one
            // link is left open.
            open += event == QLatin1String("open") ? 1 : event == QLatin1String("closed") ? -1 : 0;
        }
        return open == 1;
    })) << open;
}

}  // namespace
