#include "boardsimprocess.h"
#include "control/controlport.h"
#include "control/iocodec/ioframe.h"
#include "messagecapture.h"
#include "params/systemparam.h"
#include "workdir.h"

#include <QSignalSpy>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// A wait ends as soon as its condition holds; the bound only matters on a
// loaded machine (sanitizer builds, parallel runs on two cores).
constexpr int kWaitMs = 20000;
constexpr int kHeartbeatRefreshMs = 500;
// The link's first word with every idle level 1: mould close (output 1)
// blocked, every other output idle.
constexpr quint32 kStartWord = 0x3FE;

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
        sim.stop();
        WorkDirTest::TearDown();
    }

    IoLinkSettings fastSettings(const QString &portName) const
    {
        IoLinkSettings settings;
        settings.portName = portName;
        settings.passIntervalMs = passIntervalMs;
        settings.reopenIntervalMs = 100;
        settings.watchdogPauseMs = 100;
        settings.silentBoardMs = silentBoardMs;
        // At one pass a millisecond, a reply is late after 100 passes of
        // waiting: the simulator, a process of a loaded machine, may lose
        // its turn for tens of milliseconds now and then.
        settings.lateAfterWaits = 100;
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

    // The stand-in cycle step: evaluates inputs 1..8 like the cycle, and
    // counts the safety door's openings (input 2 falling).
    void cycleStep()
    {
        const bool doorWasShut = port->lastLevel(1);
        for (int n = 0; n < 8; ++n)
            port->evalInput(n);
        if (doorWasShut && !port->lastLevel(1))
            ++doorOpenings;
    }

    bool waitFor(const std::function<bool()> &condition, int timeoutMs = kWaitMs)
    {
        return QTest::qWaitFor(condition, timeoutMs);
    }

    // The simulator and the link talking: a few passes answered.
    void startTalking(const QStringList &simArguments = {}, int passes = 5)
    {
        ASSERT_TRUE(sim.start(simArguments));
        startLink(sim.devicePath());
        ASSERT_TRUE(waitFor([&] { return sim.requests().size() > passes; }));
        // The first reply made the inputs known; what a test counts is later.
        ASSERT_TRUE(waitFor([&] { return inputChanges > 0; }));
        inputChanges = 0;
    }

    // Waits for `passes` more requests, so replies still on their way have
    // been taken.
    bool waitForMorePasses(int passes = 20)
    {
        const int seen = sim.requests().size();
        return waitFor([&] { return sim.requests().size() > seen + passes; });
    }

    quint32 boardInputs() const { return port->sharedWords().sharedInputWord(); }

    SystemParam params{};
    // One request a millisecond: the tests run fast. The product's link
    // sends one every 5 ms.
    int passIntervalMs = 1;
    int silentBoardMs = 200;
    QString linkPath;
    BoardSimProcess sim;
    QObject stepContext;
    QTimer heartbeatTimer;
    std::unique_ptr<ControlPort> port;
    std::unique_ptr<QSignalSpy> linkStates;
    int inputChanges = 0;
    int doorOpenings = 0;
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
    // The link's first word: every output idle (line level 1) but mould
    // close, which stays blocked until a check releases it.
    const QString idleFrame = hex(IoRequestFrame::setOutputs(kStartWord).encode());
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("OUTPUTS"), QStringLiteral("0x3FE was 0x000")); }));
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
    const QString alarmFrame = hex(IoRequestFrame::setOutputs(kStartWord & ~0x004u).encode());
    ASSERT_TRUE(waitFor([&] { return sim.frames().contains(alarmFrame); }));
    // The simulator lists a frame as it reads it and logs what it applied a
    // moment later, in its own thread.
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("OUTPUTS"), QStringLiteral("0x3FA was 0x3FE changed 3")); }));
    ASSERT_TRUE(quietFor100FramesAfter(alarmFrame)) << "the outputs stop once the echo agrees";
    EXPECT_EQ(sim.frames().count(idleFrame), frames.count(idleFrame)) << "the old word is never sent again";
}

struct LineFault {
    const char *command;
    const char *evidence;  // what the simulator logs once it has done it
};

// Each fault hides one change of the inputs; the link must see that change
// exactly once and go on as before. Replies leave at the line rate, so the
// link also meets replies cut across its reads.
TEST_F(IoBoardSimTest, EveryLineFaultGivesExactlyOneChangeAndTheLinkGoesOn)
{
    MessageCapture log;
    ASSERT_NO_FATAL_FAILURE(startTalking({}, 20));

    const LineFault faults[] = {
        {"fault noise", "noise sent"},
        {"fault checksum", "bad checksum"},
        {"fault split", "two pieces"},
        {"fault tail", "wrong tail"},
        {"fault length 7", "sent as 7 bytes"},
        {"fault length 12", "sent as 12 bytes"},
        {"fault late 100", "late reply has left"},
        {"fault trickle 3", "trickled reply has left"},
        {"fault flood 3000", "flood of 3000 bytes has left the line"},
    };
    quint32 word = 0;
    for (const LineFault &fault : faults) {
        word = (word + 1) & kIoWordMask;
        inputChanges = 0;
        sim.command(QByteArray(fault.command) + "\ninputs " + QByteArray::number(word));
        ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("FAULT"), QLatin1String(fault.evidence)); }))
            << fault.command;
        ASSERT_TRUE(waitFor([&] { return boardInputs() == word; })) << fault.command;
        ASSERT_TRUE(waitForMorePasses());  // later replies add nothing
        EXPECT_EQ(inputChanges, 1) << fault.command;
    }
    EXPECT_TRUE(log.contains(QStringLiteral("did not form a frame and were skipped")));
}

// Without pacing a flood lands at once, more than the link reads in a pass.
TEST_F(IoBoardSimTest, FloodLargerThanTheReceiveBufferIsSkippedAndTheNextReplyTaken)
{
    ASSERT_NO_FATAL_FAILURE(startTalking({QStringLiteral("--no-pace")}, 20));
    sim.command("fault flood 5000\ninputs 0x2AA");
    ASSERT_TRUE(waitFor([&] { return boardInputs() == 0x2AA; }));
    ASSERT_TRUE(waitForMorePasses());
    EXPECT_EQ(inputChanges, 1);
}

// Replies nobody asked for: at most one can meet a poll awaiting its reply,
// the others answer nothing and are dropped and counted. Either way the
// word arrives once, when the board answers again, and invents no edge.
TEST_F(IoBoardSimTest, UnsolicitedRepliesAreDroppedAndCountedAndInventNoEdge)
{
    MessageCapture log;
    // At the product's pace: a burst of replies at the line's rate. One may
    // pass for the answer to a request that left meanwhile, a few more on a
    // machine that starves the board between them, never all twenty.
    passIntervalMs = IoLinkSettings{}.passIntervalMs;
    ASSERT_NO_FATAL_FAILURE(startTalking());
    sim.command("silent on\ninputs 0x155\nfault unsolicited 20");
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("FAULT"), QStringLiteral("20 unsolicited")); }));
    EXPECT_TRUE(waitFor([&] { return log.contains(QStringLiteral("answered no request awaiting one")); }));
    sim.command("silent off");
    EXPECT_TRUE(waitFor([&] { return boardInputs() == 0x155; }));
    ASSERT_TRUE(waitForMorePasses());  // later replies add nothing
    EXPECT_EQ(inputChanges, 1);
}

// A late reply holds the line, as on a real board, but never the board: it
// goes on hearing requests and commands meanwhile.
TEST_F(IoBoardSimTest, LateReplyNeitherStopsTheBoardNorLosesTheChange)
{
    MessageCapture log;
    ASSERT_NO_FATAL_FAILURE(startTalking());
    sim.command("fault late 1000\ninputs 0x0F0");
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("FAULT"), QStringLiteral("held back")); }));
    sim.command("status");
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("FAULT"), QStringLiteral("late reply has left")); }));
    const int held = sim.indexOf(QStringLiteral("FAULT"), QStringLiteral("held back"));
    const int left = sim.indexOf(QStringLiteral("FAULT"), QStringLiteral("late reply has left"));
    EXPECT_GT(sim.indexOf(QStringLiteral("STATUS"), QStringLiteral("inputs 0x0F0"), held), held);
    EXPECT_LT(sim.indexOf(QStringLiteral("STATUS"), QStringLiteral("inputs 0x0F0"), held), left)
        << "a command is heard while the reply waits";
    // The link gives up a request unanswered for 250 ms and sends the next.
    EXPECT_GE(sim.countBetween(QStringLiteral("RX"), held, left), 3) << "requests are heard while the reply waits";
    EXPECT_TRUE(waitFor([&] { return boardInputs() == 0x0F0 && inputChanges > 0; }));
    ASSERT_TRUE(waitForMorePasses());  // later replies add nothing
    EXPECT_EQ(inputChanges, 1);
    EXPECT_TRUE(waitFor([&] { return log.contains(QStringLiteral("answers again")); }))
        << "the link noticed the pause and the board's return";
}

// The lower bound only: a loaded machine may make the line slower, never
// faster than 115200 baud.
TEST_F(IoBoardSimTest, RepliesNeverLeaveFasterThanTheLineRate)
{
    constexpr int kBytes = 2304;  // 200 ms of characters at 86.8 us
    ASSERT_TRUE(sim.start({}));
    sim.command(QByteArray("fault flood ") + QByteArray::number(kBytes));
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("FAULT"), QStringLiteral("on the next reply")); }));
    // The flood waits for a reply; the link's first poll brings it.
    startLink(sim.devicePath());
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("FAULT"), QStringLiteral("has left the line")); }));
    const int queued = sim.indexOf(QStringLiteral("FAULT"), QStringLiteral("noise bytes before the reply"));
    const int left = sim.indexOf(QStringLiteral("FAULT"), QStringLiteral("has left the line"));
    ASSERT_GE(queued, 0);
    const qint64 lineMs = kBytes * 868LL / 10000;
    EXPECT_GE(sim.stamp(queued).msecsTo(sim.stamp(left)), lineMs - 2);
}

// While the echo is stuck the link re-sends the outputs after every poll
// reply, one frame per pass, and stops once the echo follows again.
TEST_F(IoBoardSimTest, StuckEchoMakesTheLinkResendOncePerPassUntilItFollows)
{
    ASSERT_TRUE(sim.start({}));
    startLink(sim.devicePath());
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("OUTPUTS"), QStringLiteral("0x3FE was 0x000")); }));
    sim.command("stuck-echo on");
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("ECHO"), QStringLiteral("stuck at 0x3FE")); }));

    port->setOutputBit(2, true);
    port->publishOutputs();
    const QString alarmFrame = hex(IoRequestFrame::setOutputs(kStartWord & ~0x004u).encode());
    ASSERT_TRUE(waitFor([&] { return sim.frames().count(alarmFrame) >= 30; }));
    EXPECT_TRUE(sim.logged(QStringLiteral("OUTPUTS"), QStringLiteral("0x3FA was 0x3FE"))) << "the relays did switch";
    const QStringList frames = sim.frames();
    for (int i = 1; i < frames.size(); ++i)
        EXPECT_FALSE(frames.at(i) == alarmFrame && frames.at(i - 1) == alarmFrame) << "two output frames in one pass";

    sim.command("stuck-echo off");
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("ECHO"), QStringLiteral("follows")); }));
    ASSERT_TRUE(waitFor([&] {
        const QStringList now = sim.frames();
        return now.size() >= now.lastIndexOf(alarmFrame) + 100;
    })) << "the outputs stop once the echo agrees";
}

TEST_F(IoBoardSimTest, ChangeSignalFindsTheNewWordAlreadyStored)
{
    ASSERT_TRUE(sim.start({}));
    std::atomic<quint32> seenAtSignal{0xFFFF};
    // Runs in the IO thread as it signals.
    startLink(
        sim.devicePath(), [&] { seenAtSignal = port->sharedWords().sharedInputWord(); }, Qt::DirectConnection);
    // The first reply makes the inputs known and signals too; the word is
    // changed only after it, so the change is a signal of its own.
    ASSERT_TRUE(waitFor([&] { return inputChanges > 0; }));
    ASSERT_EQ(seenAtSignal, 0u) << "the board starts with no input on";
    inputChanges = 0;
    sim.command("inputs 0x201");
    ASSERT_TRUE(waitFor([&] { return inputChanges == 1; }));
    EXPECT_EQ(seenAtSignal, 0x201u);
}

// A board whose replies keep coming long after their polls: its inputs are
// too old to act on, so the link is not open (the cycle holds the machine)
// until it answers in time again. The late replies invent no edge.
TEST_F(IoBoardSimTest, ABoardWhoseRepliesLagIsALinkFaultUntilItAnswersInTimeAgain)
{
    MessageCapture log;
    // Each reply late enough to count even when a loaded machine stretches
    // the link's 100 waiting passes, none as long as the silence the link
    // reports.
    silentBoardMs = 2000;
    ASSERT_NO_FATAL_FAILURE(startTalking({}, 20));
    ASSERT_TRUE(port->isLinkOpen());
    QByteArray lag;
    for (int i = 0; i < 8; ++i)
        lag += "fault late 600\n";
    sim.command(lag);
    ASSERT_TRUE(waitFor([&] { return !port->isLinkOpen(); })) << "the lagging board is a link fault";
    EXPECT_EQ(port->linkFault(), ControlPort::LinkFault::RepliesLate);
    EXPECT_TRUE(log.contains(QStringLiteral("answers late")));
    ASSERT_TRUE(waitFor([&] { return port->isLinkOpen(); })) << "it answers in time again";
    EXPECT_TRUE(log.contains(QStringLiteral("answers in time again")));
    EXPECT_EQ(inputChanges, 0) << "no edge came of it";
}

// A new output word does not wait for the board's replies: it leaves at
// once, even while a late reply holds the line back.
TEST_F(IoBoardSimTest, AChangedOutputWordLeavesAtOnceWhileAReplyIsLate)
{
    ASSERT_NO_FATAL_FAILURE(startTalking({}, 20));
    sim.command("fault late 1000");
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("FAULT"), QStringLiteral("held back")); }));
    port->setOutputBit(2, true);
    port->publishOutputs();
    const QString alarmFrame = hex(IoRequestFrame::setOutputs(kStartWord & ~0x004u).encode());
    ASSERT_TRUE(waitFor([&] { return sim.frames().contains(alarmFrame); }));
    const int sent = sim.indexOf(QStringLiteral("RX"), alarmFrame);
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("FAULT"), QStringLiteral("late reply has left")); }));
    EXPECT_LT(sent, sim.indexOf(QStringLiteral("FAULT"), QStringLiteral("late reply has left")))
        << "the word reached the board before the late reply came back";
}

// A board that does not follow the word it is sent (its echo stays at the
// old one): the word goes out again after every such echo, and the
// persistent difference is a link fault, told and logged, until the echo
// follows again.
TEST_F(IoBoardSimTest, AnEchoThatKeepsDifferingIsAnsweredAgainAndBecomesALinkFault)
{
    MessageCapture log;
    ASSERT_TRUE(sim.start({}));
    startLink(sim.devicePath());
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("OUTPUTS"), QStringLiteral("0x3FE was 0x000")); }));
    ASSERT_TRUE(waitFor([&] { return port->isLinkOpen(); }));
    sim.command("stuck-echo on");
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("ECHO"), QStringLiteral("stuck at 0x3FE")); }));

    port->setOutputBit(2, true);
    port->publishOutputs();
    // A loaded machine may starve the simulator into a silence first; the
    // echo's fault follows all the same.
    ASSERT_TRUE(waitFor([&] { return port->linkFault() == ControlPort::LinkFault::OutputsNotApplied; }))
        << "link fault " << int(port->linkFault());
    EXPECT_FALSE(port->isLinkOpen());
    EXPECT_TRUE(log.contains(QStringLiteral("does not apply the output word")));
    const QString alarmFrame = hex(IoRequestFrame::setOutputs(kStartWord & ~0x004u).encode());
    EXPECT_GE(sim.frames().count(alarmFrame), IoLinkSettings{}.echoMissesToFault) << "sent again after each echo";

    sim.command("stuck-echo off");
    ASSERT_TRUE(waitFor([&] { return port->isLinkOpen(); }));
    EXPECT_TRUE(log.contains(QStringLiteral("follows the output word again")));
}

TEST_F(IoBoardSimTest, StaleHeartbeatStopsAllTrafficUntilRefreshed)
{
    MessageCapture log;
    ASSERT_NO_FATAL_FAILURE(startTalking({}, 10));

    heartbeatTimer.stop();
    QElapsedTimer sinceStale;
    sinceStale.start();
    port->ioThread()->heartbeat.store(IOThread::heartbeatNow() - 11);
    const QString warning = QString::fromLatin1(IOThread::kWatchdogWarning);
    // The warning comes from the IO thread after its last pass's frames
    // have left, so the count taken here is final.
    ASSERT_TRUE(waitFor([&] { return log.contains(warning); }));
    const quint64 sentWhenStalled = port->ioThread()->framesSent();
    ASSERT_TRUE(waitFor([&] { return log.all().count(warning) >= 3; })) << "one warning per watchdog pause";
    const int warnings = log.all().count(warning);
    const qint64 stalledMs = sinceStale.elapsed();
    EXPECT_EQ(port->ioThread()->framesSent(), sentWhenStalled) << "nothing is sent while stalled";
    // Never more often than once per pause; a loaded machine only makes
    // the pauses longer.
    EXPECT_LE(warnings, 1 + stalledMs / fastSettings({}).watchdogPauseMs);

    const int framesWhenStalled = sim.frames().size();
    port->refreshHeartbeat();
    EXPECT_TRUE(waitFor([&] { return sim.frames().size() > framesWhenStalled + 10; }));
    EXPECT_EQ(warning, QStringLiteral("controlport_thread - main_thread > 10s will timeout exit"));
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
    EXPECT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("OUTPUTS"), QStringLiteral("0x3FE")); }))
        << "the new board gets the outputs";
}

// A monitor whose board was killed keeps the line's lock on that terminal
// while it runs; a parallel test given the freed number would meet it.
TEST_F(IoBoardSimTest, AKilledSimulatorsTerminalIsGivenToNoOtherWhileTheTestRuns)
{
    ASSERT_TRUE(sim.start({}));
    const QString killed = sim.devicePath();
    sim.kill();
    BoardSimProcess next;
    ASSERT_TRUE(next.start({}));
    EXPECT_NE(next.devicePath(), killed);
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
    ASSERT_NO_FATAL_FAILURE(startTalking());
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
    // The timeline as the board played it: the link may start after both
    // steps on a loaded machine, so what it saw first is not the test.
    const int first = sim.indexOf(QStringLiteral("INPUTS"), QStringLiteral("0x001 was 0x000 changed 1 (script)"));
    const int second = sim.indexOf(QStringLiteral("INPUTS"), QStringLiteral("0x003 was 0x001 changed 2 (script)"));
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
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
    EXPECT_TRUE(waitFor([&] { return doorOpenings > 0; })) << "the opened door reached the link";
    EXPECT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("MODEL"), QStringLiteral("closes the safety door")); }));

    port->setOutputBit(0, false);
    port->publishOutputs();
    EXPECT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("MODEL"), QStringLiteral("mould closing")); }));
    EXPECT_TRUE(waitFor([&] { return (boardInputs() & 0x001) == 0; }));
}

// Relays nobody has written since power-up are released, which on a
// machine wired with idle level 1 means every interlock and the alarm on:
// the machine waits at the ejector and the operator answers the alarm.
TEST_F(IoBoardSimTest, RelaysNeverWrittenHoldTheMachineAndSoundTheAlarm)
{
    ASSERT_TRUE(sim.start({QStringLiteral("--cycle"), QStringLiteral("0.2"), QStringLiteral("--hold-seconds"),
                           QStringLiteral("0.1"), QStringLiteral("--door-seconds"), QStringLiteral("0.1")}));
    EXPECT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("MODEL"), QStringLiteral("ejector blocked")); }));
    EXPECT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("MODEL"), QStringLiteral("opens the safety door")); }));
    EXPECT_FALSE(sim.logged(QStringLiteral("MODEL"), QStringLiteral("ejector forward")));

    startLink(sim.devicePath());  // writes the idle word: every output off
    EXPECT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("MODEL"), QStringLiteral("ejector forward")); }));
}

TEST_F(IoBoardSimTest, MachineStandsStillWhileTheSafetyDoorIsOpen)
{
    constexpr int kLongerThanACycleMs = 400;
    ASSERT_TRUE(sim.start({QStringLiteral("--cycle"), QStringLiteral("0.2")}));
    startLink(sim.devicePath());
    // A monitor whose checks pass: every output idle, mould close allowed.
    port->buildOutputWord();
    port->publishOutputs();
    ASSERT_TRUE(waitFor([&] { return sim.count(QStringLiteral("MODEL"), QStringLiteral("mould closing")) >= 2; }));

    sim.command("in 2 0");
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("MODEL"), QStringLiteral("stands still")); }));
    QTest::qWait(kLongerThanACycleMs);
    sim.command("in 2 1");
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("MODEL"), QStringLiteral("moves again")); }));
    const int opened = sim.indexOf(QStringLiteral("MODEL"), QStringLiteral("stands still"));
    const int shut = sim.indexOf(QStringLiteral("MODEL"), QStringLiteral("moves again"));
    EXPECT_EQ(sim.countBetween(QStringLiteral("MODEL"), opened, shut), 0) << "no phase changed with the door open";
    EXPECT_TRUE(waitFor([&] { return sim.indexOf(QStringLiteral("MODEL"), QStringLiteral("mould"), shut) > shut; }))
        << "the cycle goes on where it stood";
}

TEST_F(IoBoardSimTest, FaultCommandsRefuseWhatTheyCannotDo)
{
    ASSERT_TRUE(sim.start({}));
    const QByteArray wrong[] = {"fault length 8", "fault length 17", "fault late", "fault late 0", "fault flood x",
                                "fault checksum 3", "fault bogus", "stuck-echo maybe"};
    for (const QByteArray &command : wrong)
        sim.command(command);
    sim.command("status");
    ASSERT_TRUE(waitFor([&] { return sim.logged(QStringLiteral("STATUS"), QStringLiteral("inputs")); }));
    EXPECT_EQ(sim.tagged(QStringLiteral("ERROR")).size(), static_cast<int>(std::size(wrong)));
    EXPECT_TRUE(sim.tagged(QStringLiteral("FAULT")).isEmpty()) << "nothing was armed";
}

}  // namespace
