// The interlock across the monitor's own life, end to end: what the board
// hears from a monitor that starts (fresh, with the mould open, after dying
// in an NG hold) and from one that is told to end. Nothing the monitor sends
// may free mould close before a check has found the mould empty.
#include "monitorcyclefixture.h"

#include "control/ngholdrecord.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

using namespace monitorcycle;

constexpr char kSetOutputsHead[] = "5F 01";

class MonitorInterlockTest : public MonitorCycleTest
{
protected:
    // The raw words of the set-outputs frames the board received from line
    // `from` of its log on, in order.
    QList<quint16> setOutputWordsSince(int from) const
    {
        QList<quint16> words;
        const QStringList lines = sim.lines();
        for (int i = qMax(from, 0); i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            const int at = line.indexOf(QLatin1String(" RX ") + QLatin1String(kSetOutputsHead));
            if (at < 0)
                continue;
            const QStringList bytes = line.mid(at + 4).split(QLatin1Char(' '));
            if (bytes.size() >= 4)
                words << quint16((bytes.at(3).toUShort(nullptr, 16) << 8 | bytes.at(2).toUShort(nullptr, 16)) & kAllOutputs);
        }
        return words;
    }

    // The logical words of those frames, each change once: a reply already
    // under way when a word went out still shows the old echo, and the link
    // then sends the same word again.
    QList<quint16> sentSince(int from) const
    {
        QList<quint16> logical;
        for (quint16 raw : setOutputWordsSince(from)) {
            const quint16 word = quint16(raw ^ idleWord);
            if (logical.isEmpty() || logical.last() != word)
                logical << word;
        }
        return logical;
    }

    // The monitor ends as a crash or a pulled plug ends it: no last word.
    void killMonitor()
    {
        monitor.killNow();
        ASSERT_TRUE(waitFor([&] { return !monitor.running(); }));
    }

    // The operator's touches and the file that lets them run
    // (operatorprobe.cpp).
    QString operatorGoFile() const { return path(QStringLiteral("operator-go")); }
    void setUpOperatorTouches(const QString &touches)
    {
        preloadIntoMonitor(QDir(binDir()).filePath(QStringLiteral("liboperatorprobe.so")));
        monitorEnvironment.insert(QStringLiteral("MOULD_TEST_OPERATOR"), touches);
        monitorEnvironment.insert(QStringLiteral("MOULD_TEST_OPERATOR_GO"), operatorGoFile());
    }
    // The first `count` touches run, each logged by the probe.
    bool touch(int count)
    {
        writeFile(QStringLiteral("operator-go"), QByteArray::number(count));
        return waitFor([&] { return logText().count(QStringLiteral("operator probe: ")) >= count; });
    }

    // Starts the monitor again in the same folder, on the same board.
    bool restartMonitor()
    {
        return startMonitor(scene.cameraEnvironment())
               && waitForLogLine(QStringLiteral("IO board link up"), kStartTimeoutMs)
               && waitForLogLine(QStringLiteral("EMU-MIND-02"), kStartTimeoutMs);
    }
};

struct StartCase {
    const char *name;
    quint16 inputsAtStart;  // the board's inputs before the monitor starts
    Scene mould;            // what camera 1 sees
    int pulseMode;
    // What the monitor's frames show from its start on, with no input
    // changed: the words it sent in order.
    QList<quint16> sent;
};

class MonitorStart : public MonitorInterlockTest, public ::testing::WithParamInterface<StartCase>
{
};

// Whatever the board held before (its relays released at power-up: every
// output off, mould close free), the monitor's first word blocks mould
// close, and only a check frees it: an open mould is checked at once.
TEST_P(MonitorStart, TheFirstWordBlocksMouldCloseAndOnlyACheckFreesIt)
{
    const StartCase &c = GetParam();
    writeCycleParams([&](SystemParam &p) {
        p.trigInDelay[kCavityPosition] = 5;
        p.okNgPulse = c.pulseMode;
        p.closePulse = c.pulseMode != 0 ? 5 : 0;
    });
    const QStringList simArguments{QStringLiteral("--inputs"), QString::number(c.inputsAtStart)};
    ASSERT_TRUE(startFreshMonitor(c.mould, simArguments));

    // Long enough for a check at once and its delay; nothing else moves.
    ASSERT_TRUE(waitFor([&] { return sentSince(0).size() >= c.sent.size(); }));
    ASSERT_TRUE(boardTimePassed(sim.lines().size() - 1, 2000));
    EXPECT_EQ(sentSince(0), c.sent) << c.name;
    for (quint16 w : sentSince(0)) {
        if (c.pulseMode == 0 && w == 0)
            break;
        EXPECT_TRUE(c.pulseMode != 0 || (w & kMouldCloseBlocked) != 0) << c.name << ": freed before a check";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Interlock, MonitorStart,
    ::testing::Values(
        StartCase{"mouldShut", 0x000, Scene::EmptyMould, 0, {kMouldCloseBlocked}},
        StartCase{"mouldOpenAndEmpty", 0x001, Scene::EmptyMould, 0, {kMouldCloseBlocked, 0}},
        StartCase{"mouldOpenWithAPartLeft", 0x001, Scene::PartLeft, 0, {kMouldCloseBlocked, kMouldCloseBlocked | kAlarm}},
        // Pulse mode only pulses output 1 on an NG: its idle word goes out.
        StartCase{"pulseModeMouldShut", 0x000, Scene::EmptyMould, 1, {}}),
    [](const ::testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

// A monitor that dies in an NG hold (kill -9, a power cut) with the part
// still in the mould: the next start holds the machine again, with the
// alarm and register 1, and the NG it counted is on disk. The door's good
// re-check releases it as before.
TEST_F(MonitorInterlockTest, AHoldTheMonitorDiedInIsInForceAgainAtTheNextStart)
{
    writeCycleParams([](SystemParam &p) { p.trigInDelay[kCavityPosition] = 5; });
    ASSERT_TRUE(startCycleMonitor(Scene::PartLeft));

    const int edge = setInput(kMouldOpenInput, true);
    const int held = waitForOutputOn(kAlarm, edge);
    ASSERT_GE(held, 0) << "the part left holds the machine";
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    ASSERT_TRUE(waitForFile(QString::fromLatin1(NgHoldRecord::kFile)));
    ASSERT_TRUE(waitForCountFile(1, 1));

    ASSERT_NO_FATAL_FAILURE(killMonitor());
    EXPECT_EQ(countFile().ng, 1) << "the NG cycle outlived the monitor";
    const int restart = sim.lines().size();
    ASSERT_TRUE(restartMonitor());
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {2});
    ASSERT_TRUE(boardTimePassed(sim.lines().size() - 1, 1000));
    for (quint16 w : sentSince(restart))
        EXPECT_EQ(w & (kMouldCloseBlocked | kAlarm), kMouldCloseBlocked | kAlarm) << "word " << w << " after the restart";
    expectCounters(1, 1, {{1, 1}, {1, 0}});

    // The door opens while the part is still there: held on.
    const int firstDoor = setInput(kDoorInput, true);
    ASSERT_TRUE(boardTimePassed(firstDoor, 1500));
    EXPECT_TRUE(outputsSince(firstDoor).isEmpty()) << "the re-check found the part again";
    setInput(kDoorInput, false);

    ASSERT_TRUE(showScene(1, Scene::EmptyMould));
    ASSERT_TRUE(boardTimePassed(sim.lines().size() - 1, kSceneSettleMs));
    const int door = setInput(kDoorInput, true);
    ASSERT_GE(waitForOutputOff(kMouldCloseBlocked | kAlarm, door), 0) << "the good re-check releases the hold";
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {0});
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(path(QString::fromLatin1(NgHoldRecord::kFile))); }));
    expectCounters(1, 1, {{1, 1}, {1, 0}});
}

// Asked to end (SIGTERM, as a service manager or a shutdown asks), the
// monitor blocks mould close on the board before it goes, with the alarm as
// it stands, and says so.
TEST_F(MonitorInterlockTest, AMonitorToldToEndLeavesTheBoardWithMouldCloseBlocked)
{
    writeCycleParams([](SystemParam &p) { p.trigInDelay[kCavityPosition] = 1; });
    ASSERT_TRUE(startCycleMonitor());
    const int before = sim.lines().size();
    ASSERT_TRUE(stopMonitor());
    EXPECT_EQ(sentSince(before), QList<quint16>{kMouldCloseBlocked});
    const int last = sim.indexOf(kOutputsTag, kAnyText, before);
    ASSERT_GE(last, 0);
    EXPECT_EQ(logicalWord(last), kMouldCloseBlocked);
    EXPECT_TRUE(logText().contains(QStringLiteral("leaving: the IO board confirmed output word")));
}

// How the monitor is told to end.
enum class Ending {
    Signal,       // SIGTERM, as a service manager or a shutdown asks
    MenuExit,     // the operator: system settings, then the exit button
    GroupSwitch,  // a Modbus master switches the parameter group: a restart in place
    FailedRestart,  // the same, but the program's file is gone: the new image cannot start
};

struct EndingCase {
    const char *name;
    Ending ending;
};

class MonitorEnding : public MonitorInterlockTest, public ::testing::WithParamInterface<EndingCase>
{
protected:
    static constexpr char kGroupFolder[] = "paraGroup/g1";
    static constexpr uint16_t kGroupIndex = 1;  // "default", "g1"

    void setUpOperator()
    {
        setUpOperatorTouches(QStringLiteral("MoJuWizard::SlotSystemPara;AdvanceParamWidget::SlotExit"));
    }

    // The monitor (and the simulator) run from links to the built programs
    // in the working folder, which the test can take away.
    QString programLink() const { return path(QStringLiteral("program/mould-monitor")); }
    bool startFromLink()
    {
        if (!QDir().mkpath(path(QStringLiteral("program"))))
            return false;
        for (const QString &program : {QStringLiteral("mould-monitor"), QStringLiteral("ioboard-sim")}) {
            const QString built = QDir(binDir()).filePath(program);
            const QString linked = path(QStringLiteral("program/") + program);
            if (::link(QFile::encodeName(built).constData(), QFile::encodeName(linked).constData()) != 0) {
                ADD_FAILURE() << "no link to " << built.toStdString() << ": " << std::strerror(errno);
                return false;
            }
        }
        const QByteArray binaries = qgetenv("MOULD_BIN_DIR");
        qputenv("MOULD_BIN_DIR", QFile::encodeName(path(QStringLiteral("program"))));
        const bool started = startCycleMonitor();
        qputenv("MOULD_BIN_DIR", binaries);
        return started;
    }

    void switchGroupOverModbus()
    {
        LibModbusClient client(modbusPort);
        EXPECT_TRUE(waitFor([&] { return client.connect(); }));
        EXPECT_TRUE(client.write(ModbusRegisterMap::kSwitchGroupRegister, {kGroupIndex}));
    }

    // Asks the running monitor to end, and waits until the instance that
    // was asked has gone: the process (a signal, the menu) or, restarted in
    // place, its image, once the new one talks to the board. The log of the
    // instance that ended.
    QString endMonitor(Ending ending)
    {
        switch (ending) {
        case Ending::Signal:
            EXPECT_TRUE(stopMonitor());
            EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(monitor.exitCode(), 0);
            return logText();
        case Ending::MenuExit:
            writeFile(QStringLiteral("operator-go"), "go");
            EXPECT_TRUE(waitFor([&] { return !monitor.running(); })) << "the menu's exit ends the monitor";
            EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(monitor.exitCode(), 0);
            return logText();
        case Ending::FailedRestart:
            EXPECT_TRUE(QFile::remove(programLink()));
            switchGroupOverModbus();
            EXPECT_TRUE(waitFor([&] { return !monitor.running(); })) << "a monitor that cannot restart ends";
            EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(monitor.exitCode(), 0);
            return logText();
        case Ending::GroupSwitch: {
            const qint64 pid = monitor.processId();
            switchGroupOverModbus();
            EXPECT_TRUE(waitFor([&] { return earlierLogText().contains(QStringLiteral("restarting")); }))
                << "the monitor restarts on the group";
            EXPECT_TRUE(waitForLogLine(QStringLiteral("IO board link up"), kStartTimeoutMs))
                << "the new instance talks to the board";
            EXPECT_EQ(monitor.processId(), pid) << "restarted in place";
            return earlierLogText();
        }
        }
        return QString();
    }
};

// However it is told to end, the monitor ends in order: the machine held
// and the IO thread stopped before anything else goes, then the cycle
// thread and the rest with the window, each step logged with the threads it
// ended, no camera's thread left behind; mould close stays blocked on the
// wire from the hold on (the new instance of a restart blocks it too, with
// its first word).
TEST_P(MonitorEnding, StopsItsThreadsInOrderWithMouldCloseBlocked)
{
    const EndingCase &c = GetParam();
    writeCycleParams([](SystemParam &p) { p.trigInDelay[kCavityPosition] = 1; });
    if (c.ending == Ending::MenuExit)
        setUpOperator();
    if (c.ending == Ending::GroupSwitch || c.ending == Ending::FailedRestart) {
        ASSERT_TRUE(QDir().mkpath(path(QString::fromLatin1(kGroupFolder))));
        ASSERT_TRUE(QFile::copy(path("PARAM.db"), path(QStringLiteral("%1/PARAM.db").arg(kGroupFolder))));
    }
    if (c.ending == Ending::FailedRestart) {
        ASSERT_TRUE(startFromLink());
    } else {
        ASSERT_TRUE(startCycleMonitor());
    }
    const int before = sim.lines().size();
    const QStringList lines = endMonitor(c.ending).split(QLatin1Char('\n'));

    const QList<quint16> sent = sentSince(before);
    ASSERT_FALSE(sent.isEmpty()) << c.name << ": mould close blocked at the end";
    const int blocked = int(std::find_if(sent.cbegin(), sent.cend(), [](quint16 w) { return (w & kMouldCloseBlocked) != 0; })
                            - sent.cbegin());
    for (int i = blocked; i < sent.size(); ++i) {
        EXPECT_NE(sent.at(i) & kMouldCloseBlocked, 0) << c.name << ": word " << i << " after the hold frees mould close";
    }
    if (c.ending == Ending::Signal) {
        EXPECT_EQ(sent, QList<quint16>{kMouldCloseBlocked});
    }

    auto lineOf = [&](const QString &text) {
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).contains(text))
                return i;
        }
        return -1;
    };
    const int confirmed = lineOf(QStringLiteral("leaving: the IO board confirmed output word"));
    const int held = lineOf(QStringLiteral("shutdown: machine held, IO thread stopped; threads ended: "));
    const int window = lineOf(QStringLiteral("shutdown: main window and machine; threads ended: "));
    const int rows = lineOf(QStringLiteral("shutdown: result rows writer and search thread; threads ended: "));
    ASSERT_GE(confirmed, 0) << c.name;
    ASSERT_GT(held, confirmed) << c.name << ": the board confirmed the hold before the IO thread stopped";
    ASSERT_GT(window, held) << c.name;
    ASSERT_GT(rows, window) << c.name;
    EXPECT_TRUE(lines.at(held).contains(QStringLiteral("IOThread"))) << lines.at(held).toStdString();
    EXPECT_FALSE(lines.at(window).contains(QStringLiteral("IOThread"))) << lines.at(window).toStdString();
    EXPECT_TRUE(lines.at(window).contains(QStringLiteral("cycle"))) << "the cycle thread ends with the machine: "
                                                                     << lines.at(window).toStdString();
    // The log writer ends last, and what the steps logged reached the file.
    EXPECT_GT(lineOf(QStringLiteral("shutdown: log writer; threads ended: log writer")), rows) << c.name;
    // The cameras' stream and frame threads end with their cameras.
    const int left = lineOf(QStringLiteral("shutdown: threads still running: "));
    if (left >= 0) {
        const QString names = lines.at(left).section(QStringLiteral("threads still running: "), 1);
        for (const char *camera : {"arv_", "frame decoding", "log writer"})
            EXPECT_FALSE(names.contains(QLatin1String(camera))) << c.name << ": still running at the end: "
                                                                << names.toStdString();
    } else {
        EXPECT_GT(lineOf(QStringLiteral("shutdown: every thread stopped")), rows) << c.name;
    }
    if (c.ending == Ending::GroupSwitch) {
        EXPECT_GT(lineOf(QStringLiteral("in place")), rows) << "the restart follows the ordered stop";
    }
    if (c.ending == Ending::FailedRestart) {
        EXPECT_GT(lineOf(QStringLiteral("restart of")), rows) << "the restart was tried after the ordered stop";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Interlock, MonitorEnding,
    ::testing::Values(EndingCase{"signal", Ending::Signal}, EndingCase{"menuExit", Ending::MenuExit},
                      EndingCase{"groupSwitch", Ending::GroupSwitch},
                      EndingCase{"failedRestart", Ending::FailedRestart}),
    [](const ::testing::TestParamInfo<EndingCase> &info) { return std::string(info.param.name); });

// The board goes silent while the cavity delay runs and comes back: what
// the monitor saw meanwhile is not sure, so the interrupted check ends in an
// NG hold with the alarm and its reason, released by the door's re-check.
TEST_F(MonitorInterlockTest, ACycleTheLinkInterruptedEndsInAHoldWithTheAlarmAndItsReason)
{
    constexpr int kCavityDelay = 30;  // tenths
    writeCycleParams([](SystemParam &p) { p.trigInDelay[kCavityPosition] = kCavityDelay; });
    ASSERT_TRUE(startCycleMonitor());

    const int edge = setInput(kMouldOpenInput, true);
    ASSERT_GE(waitForOutputOn(kMouldCloseBlocked, edge), 0);
    sim.command("silent on");
    ASSERT_TRUE(waitForLogLine(QStringLiteral("IO board link lost (the board does not answer)")));
    sim.command("silent off");
    const int held = waitForOutputOn(kMouldCloseBlocked | kAlarm, edge);
    ASSERT_GE(held, 0) << "the hold's alarm reaches the board once it answers again";
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {2});
    EXPECT_TRUE(waitForRecord(QStringLiteral("IO板通讯中断，本次检测无效")));
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    ASSERT_TRUE(boardTimePassed(held, kCavityDelay * 100 + 1000));
    EXPECT_EQ(logicalWord(sim.indexOf(kOutputsTag, kAnyText, held)), kMouldCloseBlocked | kAlarm)
        << "held past the time the check would have taken";

    const int door = setInput(kDoorInput, true);
    ASSERT_GE(waitForOutputOff(kMouldCloseBlocked | kAlarm, door), 0) << "the door's good re-check releases it";
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {0});
}

// A board whose replies lag (each 300 ms after its poll, one after the
// other): the monitor says so, blocks mould close while it lasts, and holds
// the machine with the alarm when the board is back in time, until a
// re-check.
TEST_F(MonitorInterlockTest, ABoardWhoseRepliesLagHoldsTheMachineAndSaysSo)
{
    writeCycleParams([](SystemParam &p) { p.trigInDelay[kCavityPosition] = 1; });
    ASSERT_TRUE(startCycleMonitor());
    const int before = sim.lines().size();
    QByteArray lag;
    for (int i = 0; i < 20; ++i)
        lag += "fault late 300\n";
    sim.command(lag);
    EXPECT_TRUE(waitForLogLine(QStringLiteral("answers late")));
    EXPECT_TRUE(waitForRecord(QStringLiteral("IO板响应迟缓")));
    const int held = waitForOutputOn(kMouldCloseBlocked | kAlarm, before);
    ASSERT_GE(held, 0) << "held with the alarm once the board answers in time again";
    EXPECT_TRUE(waitForLogLine(QStringLiteral("answers in time again")));
    const int door = setInput(kDoorInput, true);
    ASSERT_GE(waitForOutputOff(kMouldCloseBlocked | kAlarm, door), 0);
}

// The operator stops detection (the settings keep mould close blocked while
// stopped), the board dies (its simulator killed), the operator starts
// detection while it is gone, and the board comes back on the same line:
// the first word it gets blocks mould close, and every word after it does,
// until a check after the return finds the mould empty.
TEST_F(MonitorInterlockTest, AStartDuringALostLinkReleasesNothingUntilACheckAfterItsReturn)
{
    writeCycleParams([](SystemParam &p) {
        p.trigInDelay[kCavityPosition] = 1;
        p.noCloseWhenStopped = 1;
    });
    setUpOperatorTouches(QStringLiteral("MoJuWizard::SlotStartStop;MoJuWizard::SlotStartStop"));
    ASSERT_TRUE(startCycleMonitor());

    const int beforeStop = sim.lines().size();
    ASSERT_TRUE(touch(1));
    EXPECT_TRUE(waitForRecord(QStringLiteral("手动设置停止检测"))) << "the operator stopped detection";
    ASSERT_GE(waitForOutputOn(kMouldCloseBlocked, beforeStop), 0) << "stopped, mould close blocked";

    sim.kill();
    ASSERT_TRUE(waitForLogLine(QStringLiteral("IO board link lost")));
    ASSERT_TRUE(touch(2));
    EXPECT_TRUE(waitForRecord(QStringLiteral("手动设置开始检测"))) << "the operator started detection during the loss";
    EXPECT_TRUE(waitForLogLine(QStringLiteral("mould close stays blocked until a check after the IO link's return")))
        << "the reason is told";

    // The new board's relays are released at power-up (every output off):
    // the monitor must send it a word that blocks.
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(waitForLogLine(QStringLiteral("IO board link restored")));
    // The link's first poll finds the board's power-up word and sends the
    // wanted one after its reply; then a second of the board's time.
    ASSERT_TRUE(waitFor([&] { return !sentSince(0).isEmpty(); }))
        << "the board back at power-up, mould close free, was sent no word";
    ASSERT_TRUE(boardTimePassed(sim.lines().size() - 1, 1000));
    const QList<quint16> afterReturn = sentSince(0);
    EXPECT_NE(afterReturn.first() & kMouldCloseBlocked, 0) << "the first word after the return blocks mould close";
    for (quint16 w : afterReturn)
        EXPECT_NE(w & kMouldCloseBlocked, 0) << "word " << w << " before any check after the return";

    const int edge = setInput(kMouldOpenInput, true);
    ASSERT_GE(edge, 0);
    EXPECT_GE(releaseByGoodCheck(edge), 0) << "a good check after the return releases";
}

}  // namespace
