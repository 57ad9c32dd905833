#include "controlport.h"
#include "ioframe.h"
#include "messagecapture.h"
#include "systemparam.h"
#include "workdir.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kWaitMs = 5000;
constexpr int kHeartbeatRefreshMs = 500;

// The board simulator as a child process; its log lines are collected as
// they arrive.
class BoardSim
{
public:
    ~BoardSim() { kill(); }

    bool start(const QStringList &arguments)
    {
        lines.clear();
        partial.clear();
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { collect(); });
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QDir(binDir()).filePath(QStringLiteral("ioboard-sim")), arguments);
        if (!process.waitForStarted(kStartTimeoutMs))
            return false;
        return QTest::qWaitFor([this] { return !devicePath().isEmpty(); }, kStartTimeoutMs);
    }

    void kill()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(kStartTimeoutMs);
        QObject::disconnect(&process, nullptr, nullptr, nullptr);
    }

    void command(const QByteArray &text) { process.write(text + '\n'); }

    QString devicePath() const { return field(QStringLiteral("DEVICE")); }

    // Every line with this tag, without time stamp and tag.
    QStringList tagged(const QString &tag) const
    {
        QStringList found;
        for (const QString &line : lines) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() > 3 && parts.at(2) == tag)
                found << parts.mid(3).join(QLatin1Char(' '));
        }
        return found;
    }

    // Received frames as hex text ("5F 02 00 00 61 F5"), in order.
    QStringList frames() const
    {
        QStringList hex;
        for (const QString &rx : tagged(QStringLiteral("RX")))
            hex << rx.left(3 * kIoRequestBytes - 1);
        return hex;
    }

    // Received frames other than set-outputs: one per pass of the link.
    QStringList requests() const
    {
        QStringList passes;
        for (const QString &frame : frames()) {
            if (!frame.startsWith(QLatin1String("5F 01")))
                passes << frame;
        }
        return passes;
    }

    bool logged(const QString &tag, const QString &text) const
    {
        for (const QString &line : tagged(tag)) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    QString field(const QString &tag) const
    {
        const QStringList found = tagged(tag);
        return found.isEmpty() ? QString() : found.first();
    }

    void collect()
    {
        partial += process.readAllStandardOutput();
        int end = 0;
        while ((end = partial.indexOf('\n')) >= 0) {
            lines << QString::fromUtf8(partial.left(end));
            partial.remove(0, end + 1);
        }
    }

    QProcess process;
    QByteArray partial;
    QStringList lines;
};

QString hex(const std::array<uint8_t, kIoRequestBytes> &bytes)
{
    QStringList parts;
    for (uint8_t b : bytes)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

// The link against the simulator, with the waits shortened so that the
// tests take milliseconds instead of seconds.
class IoBoardSimTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        params = makeDefaultSystemParam();
        SafetyDoorOpened = false;
        linkPath = path(QStringLiteral("ioboard"));
        // Stands in for the cycle step, which refreshes it on every pass.
        QObject::connect(&heartbeatTimer, &QTimer::timeout, [this] {
            if (port)
                port->refreshHeartbeat();
        });
        heartbeatTimer.start(kHeartbeatRefreshMs);
    }

    void TearDown() override
    {
        heartbeatTimer.stop();
        port.reset();
        sim.kill();
        SafetyDoorOpened = false;
        WorkDirTest::TearDown();
    }

    IoLinkSettings fastSettings(const QString &portName) const
    {
        IoLinkSettings settings;
        settings.portName = portName;
        settings.passIntervalMs = 1;
        settings.reopenIntervalMs = 100;
        settings.watchdogPauseMs = 100;
        settings.silentBoardMs = 200;
        return settings;
    }

    // Starts the link; `step` (when given) runs as the cycle step on every
    // input change, connected before the thread starts.
    void startLink(const QString &portName, std::function<void()> step = {},
                   Qt::ConnectionType stepConnection = Qt::AutoConnection)
    {
        port = std::make_unique<ControlPort>(fastSettings(portName), &params);
        linkStates = std::make_unique<QSignalSpy>(port.get(), &ControlPort::sigLinkState);
        if (step)
            port->startIoThread(&stepContext, step, stepConnection);
        else
            port->startIoThread();
        // Counted in this thread, as the cycle step would see them.
        QObject::connect(port->ioThread(), &IOThread::sigIOChange, &stepContext, [this] { ++inputChanges; });
    }

    // The stand-in cycle step: evaluates inputs 1..8 like the main window.
    void cycleStep()
    {
        for (int n = 0; n < 8; ++n)
            port->evalInput(n);
    }

    bool waitFor(const std::function<bool()> &condition, int timeoutMs = kWaitMs)
    {
        return QTest::qWaitFor(condition, timeoutMs);
    }

    quint32 boardInputs() const { return port->sharedWords().sharedInputWord(); }

    SystemParam params{};
    QString linkPath;
    BoardSim sim;
    QObject stepContext;
    QTimer heartbeatTimer;
    std::unique_ptr<ControlPort> port;
    std::unique_ptr<QSignalSpy> linkStates;
    int inputChanges = 0;
};

TEST_F(IoBoardSimTest, PollFrameIsExactAndEach210RequestsHoldOneOfEachReadValue)
{
    ASSERT_TRUE(sim.start({}));
    startLink(sim.devicePath());
    constexpr int kTwoRounds = 420;
    ASSERT_TRUE(waitFor([this] { return sim.requests().size() >= kTwoRounds; }, 20000));

    const QStringList requests = sim.requests().mid(0, kTwoRounds);
    EXPECT_EQ(requests.first(), QStringLiteral("5F 02 00 00 61 F5"));
    QMap<int, QString> notPolls;
    for (int i = 0; i < requests.size(); ++i) {
        if (requests.at(i) != QLatin1String("5F 02 00 00 61 F5"))
            notPolls[i + 1] = requests.at(i);
    }
    const QString first = QStringLiteral("5F 03 00 00 62 F5");
    const QString second = QStringLiteral("5F 04 00 00 63 F5");
    const QMap<int, QString> expected{{200, first}, {210, second}, {410, first}, {420, second}};
    EXPECT_EQ(notPolls, expected);
}

// The link sends one request every pass and re-sends the outputs after each
// poll reply whose echo disagrees. Under load a second poll may leave before
// the first reply is read, and a reply already under way may still show the
// old echo, so the test checks the order of events, not frame positions:
// only polls before the first output frame, and quiet once the echo agrees.
TEST_F(IoBoardSimTest, OutputsAreWrittenAfterAMismatchingEchoAndNotOnceItMatches)
{
    const QString pollFrame = QStringLiteral("5F 02 00 00 61 F5");
    const auto quietFor100FramesAfter = [&](const QString &frame) {
        return waitFor([&] {
            const QStringList frames = sim.frames();
            const int last = frames.lastIndexOf(frame);
            return last >= 0 && frames.size() >= last + 100;
        });
    };

    ASSERT_TRUE(sim.start({}));  // the board powers up with every relay released
    startLink(sim.devicePath());
    const QString idleFrame = QStringLiteral("5F 01 FF FF 5E F5");
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("OUTPUTS"), QStringLiteral("0x3FF was 0x000")); }));
    ASSERT_TRUE(quietFor100FramesAfter(idleFrame)) << "the outputs stop once the echo agrees";

    const QStringList frames = sim.frames();
    EXPECT_EQ(frames.first(), pollFrame) << "a poll comes first, never a guess";
    const int firstWrite = frames.indexOf(idleFrame);
    ASSERT_GT(firstWrite, 0);
    for (int i = 0; i < firstWrite; ++i)
        EXPECT_EQ(frames.at(i), pollFrame) << "frame " << i << " before the first echo was answered";

    // A changed output: written once the echo shows the old word, then quiet.
    port->setOutputBit(2, true);
    port->publishOutputs();
    const QString alarmFrame = hex(IoRequestFrame::setOutputs(0x3FB).encode());
    ASSERT_TRUE(waitFor([&] { return sim.frames().contains(alarmFrame); }));
    ASSERT_TRUE(sim.logged(QStringLiteral("OUTPUTS"), QStringLiteral("0x3FB was 0x3FF changed 3")));
    ASSERT_TRUE(quietFor100FramesAfter(alarmFrame)) << "the outputs stop once the echo agrees";
    EXPECT_EQ(sim.frames().count(idleFrame), frames.count(idleFrame)) << "the old word is never sent again";
}

struct LineFault {
    const char *command;
    const char *evidence;  // what the simulator logs when it did it
};

TEST_F(IoBoardSimTest, NoiseBadChecksumAndSplitFramesGiveExactlyOneChange)
{
    MessageCapture log;
    ASSERT_TRUE(sim.start({}));
    startLink(sim.devicePath());
    ASSERT_TRUE(waitFor([&] { return sim.requests().size() > 20; }));

    const LineFault faults[] = {
        {"fault noise", "noise sent"},
        {"fault checksum", "bad checksum"},
        {"fault split", "two pieces"},
    };
    quint32 word = 0;
    for (const LineFault &fault : faults) {
        word = (word << 1) | 1;
        inputChanges = 0;
        sim.command(QByteArray(fault.command) + "\ninputs " + QByteArray::number(word));
        ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("FAULT"), QLatin1String(fault.evidence)); }))
            << fault.command;
        ASSERT_TRUE(waitFor([&] { return boardInputs() == word; })) << fault.command;
        const int seen = sim.requests().size();
        ASSERT_TRUE(waitFor([&] { return sim.requests().size() > seen + 20; }));  // later replies add nothing
        EXPECT_EQ(inputChanges, 1) << fault.command;
    }
    EXPECT_TRUE(log.contains(QStringLiteral("did not form a frame and were skipped")));
}

TEST_F(IoBoardSimTest, ChangeSignalFindsTheNewWordAlreadyStored)
{
    ASSERT_TRUE(sim.start({}));
    std::atomic<quint32> seenAtSignal{0xFFFF};
    // Runs in the IO thread as it signals.
    startLink(
        sim.devicePath(), [&] { seenAtSignal = port->sharedWords().sharedInputWord(); }, Qt::DirectConnection);
    sim.command("inputs 0x201");
    ASSERT_TRUE(waitFor([&] { return inputChanges == 1; }));
    EXPECT_EQ(seenAtSignal, 0x201u);
}

TEST_F(IoBoardSimTest, StaleHeartbeatStopsAllTrafficUntilRefreshed)
{
    MessageCapture log;
    ASSERT_TRUE(sim.start({}));
    startLink(sim.devicePath());
    ASSERT_TRUE(waitFor([&] { return sim.requests().size() > 10; }));

    heartbeatTimer.stop();
    port->ioThread()->heartbeat.store(IOThread::heartbeatNow() - 11);
    const QString warning = QString::fromLatin1(IOThread::kWatchdogWarning);
    ASSERT_TRUE(waitFor([&] { return log.contains(warning); }));
    QTest::qWait(20);  // a pass that was under way has finished
    const int framesWhenStalled = sim.frames().size();
    QTest::qWait(350);
    EXPECT_EQ(sim.frames().size(), framesWhenStalled) << "nothing is sent while stalled";
    const int warnings = log.all().count(warning);
    EXPECT_GE(warnings, 2) << "one warning per watchdog pause";
    EXPECT_LE(warnings, 5);

    port->refreshHeartbeat();
    EXPECT_TRUE(waitFor([&] { return sim.frames().size() > framesWhenStalled + 10; }));
    EXPECT_EQ(warning, QStringLiteral("controlport_thread - main_thread > 10s will timeout exit"));
}

TEST_F(IoBoardSimTest, SafetyDoorFallingSwitchesTheAlarmOffAtOnce)
{
    params.machineType = MachineStandard;
    ASSERT_TRUE(sim.start({QStringLiteral("--inputs"), QStringLiteral("0x002")}));  // door shut
    startLink(sim.devicePath(), [this] { cycleStep(); });
    ASSERT_TRUE(waitFor([&] { return port->lastLevel(1); }));
    port->setOutputBit(2, true);
    port->publishOutputs();
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("OUTPUTS"), QStringLiteral("changed 3")); }));

    sim.command("inputs 0x000");
    ASSERT_TRUE(waitFor([&] { return inputChanges >= 2; }));
    ASSERT_TRUE(waitFor([&] { return SafetyDoorOpened; }));
    EXPECT_TRUE(port->readIoBit(1, 2)) << "output 3 is back at its idle level (1)";
    EXPECT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("OUTPUTS"), QStringLiteral("0x3FF was 0x3FB")); }));
}

TEST_F(IoBoardSimTest, KilledSimulatorIsReportedAndTheLinkResumesWhenItReturns)
{
    MessageCapture log;
    ASSERT_TRUE(sim.start({QStringLiteral("--link"), linkPath, QStringLiteral("--inputs"), QStringLiteral("0x001")}));
    startLink(linkPath);
    ASSERT_TRUE(waitFor([&] { return port->isLinkOpen() && boardInputs() == 0x001; }));

    sim.kill();
    ASSERT_TRUE(waitFor([&] { return !port->isLinkOpen(); }));
    EXPECT_TRUE(log.contains(QStringLiteral("lost")));
    EXPECT_EQ(linkStates->last().at(0).toBool(), false);
    EXPECT_EQ(boardInputs(), 0x001u) << "a lost board invents no input edges";

    ASSERT_TRUE(sim.start({QStringLiteral("--link"), linkPath, QStringLiteral("--inputs"), QStringLiteral("0x003")}));
    EXPECT_TRUE(waitFor([&] { return port->isLinkOpen(); }));
    EXPECT_TRUE(waitFor([&] { return boardInputs() == 0x003; }));
    EXPECT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("OUTPUTS"), QStringLiteral("0x3FF")); }))
        << "the new board gets the outputs";
}

TEST_F(IoBoardSimTest, MissingPortIsLoggedAndTriedAgain)
{
    MessageCapture log;
    startLink(linkPath);  // nothing there yet
    ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("cannot be opened")); }));
    EXPECT_FALSE(port->isLinkOpen());

    ASSERT_TRUE(sim.start({QStringLiteral("--link"), linkPath}));
    EXPECT_TRUE(waitFor([&] { return port->isLinkOpen(); }));
    EXPECT_TRUE(waitFor([&] { return sim.requests().size() > 5; }));
}

TEST_F(IoBoardSimTest, SilentBoardIsReportedAndItsReturnNoted)
{
    MessageCapture log;
    ASSERT_TRUE(sim.start({}));
    startLink(sim.devicePath());
    ASSERT_TRUE(waitFor([&] { return sim.requests().size() > 5; }));
    sim.command("silent on");
    ASSERT_TRUE(waitFor([&] { return log.contains(QStringLiteral("does not answer")); }));
    const int asked = sim.requests().size();
    EXPECT_TRUE(waitFor([&] { return sim.requests().size() > asked + 5; })) << "the link keeps asking";
    sim.command("silent off");
    EXPECT_TRUE(waitFor([&] { return log.contains(QStringLiteral("answers again")); }));
}

TEST_F(IoBoardSimTest, ScriptPlaysItsTimelineAndReportsBadLines)
{
    writeFile(QStringLiteral("inputs.txt"), "# a short timeline\n0 inputs 0x001\n150 in 2 1\n200 bogus\n");
    QList<quint32> seen;
    ASSERT_TRUE(sim.start({QStringLiteral("--script"), path(QStringLiteral("inputs.txt"))}));
    startLink(sim.devicePath(), [&] { seen << port->sharedWords().sharedInputWord(); });
    ASSERT_TRUE(waitFor([&] { return seen.contains(0x003); }));
    EXPECT_EQ(seen.first(), 0x001u);
    EXPECT_TRUE(sim.logged(QStringLiteral("ERROR"), QStringLiteral("unknown command 'bogus'")));
}

TEST_F(IoBoardSimTest, MachineModelObeysTheInterlocks)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--cycle"), QStringLiteral("0.5"), QStringLiteral("--hold-seconds"),
                           QStringLiteral("0.2"), QStringLiteral("--door-seconds"), QStringLiteral("0.2")}));
    startLink(sim.devicePath(), [this] { cycleStep(); });
    port->setOutputBit(0, true);  // mould close blocked
    port->publishOutputs();

    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("MODEL"), QStringLiteral("mould close blocked")); }));
    EXPECT_FALSE(sim.logged(QStringLiteral("MODEL"), QStringLiteral("mould closing")));
    EXPECT_EQ(boardInputs() & 0x001, 0x001u) << "the mould stays open";

    port->setOutputBit(2, true);  // alarm: the machine is held
    port->publishOutputs();
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("MODEL"), QStringLiteral("opens the safety door")); }));
    EXPECT_TRUE(waitFor([&] { return SafetyDoorOpened; })) << "the opened door reached the link";
    EXPECT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("MODEL"), QStringLiteral("closes the safety door")); }));

    port->setOutputBit(0, false);
    port->publishOutputs();
    EXPECT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("MODEL"), QStringLiteral("mould closing")); }));
    EXPECT_TRUE(waitFor([&] { return (boardInputs() & 0x001) == 0; }));
}

}  // namespace
