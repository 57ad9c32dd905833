// The panel's status lamps as the machine drives them, with the cycle in its
// own thread as in the program: every lamp on at start, the start and stop
// lamps after the engine started or stopped detection, the OK and NG lamps
// after a verdict, the stop lamp blinking while detection runs. Oracle: the
// GPIO library stand-in's record of the writes it got ("gpio-trace.log").
#include "machinefixture.h"

#include "control/cycle/cycleengine.h"

#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

class StatusLampTest : public CycleTest
{
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        cycleInOwnThread = true;
    }

    // The writes of the lamps `lamps` (a character class, "01"), in order.
    QStringList writesOf(const char *lamps) const
    {
        return lampWrites().filter(QRegularExpression(QStringLiteral("^[%1] ").arg(QLatin1String(lamps))));
    }
    // Waits until the writes of `lamps` are `expected`, and says so.
    bool lampsWere(const char *lamps, const QStringList &expected) const
    {
        return QTest::qWaitFor([&] { return writesOf(lamps) == expected; }, kWaitMs);
    }
    // The start lamp's (3) write `startLamp` that came after the `seen`
    // ones before it, and the writes of the start and stop lamps after it,
    // `count` in all once there are as many (the lamps are written in a
    // thread of their own: a write follows the command that made it).
    QStringList writesFrom(const QString &startLamp, int seen, int count) const
    {
        const auto fromNewest = [&]() -> QStringList {
            const QStringList writes = writesOf("23");
            if (writes.count(startLamp) <= seen)
                return QStringList();
            return writes.mid(writes.lastIndexOf(startLamp), count);
        };
        QTest::qWaitFor([&] { return fromNewest().size() >= count; }, kWaitMs);
        return fromNewest();
    }
    int writesSoFar(const QString &write) const { return writesOf("23").count(write); }

    QString stop()
    {
        QString refusal;
        machine->inCycle([&] { refusal = cycle->stopDetection(); });
        return refusal;
    }
    CycleEngine::StartStop pressStartStop()
    {
        CycleEngine::StartStop action = CycleEngine::StartStop::Refused;
        machine->inCycle([&] { action = cycle->pressStartStop().action; });
        return action;
    }
};

TEST_F(StatusLampTest, EveryLampIsLitAtStartFromThreeDownToZero)
{
    loadLampLibrary();
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lampWrites().size() >= 4; }, kWaitMs));
    EXPECT_EQ(lampWrites().mid(0, 4), (QStringList{QStringLiteral("3 1"), QStringLiteral("2 1"),
                                                   QStringLiteral("1 1"), QStringLiteral("0 1")}));
}

// The stop lamp (2) blinks once a second while detection runs, starting
// dark, and stays lit while it is stopped; the start lamp (3) is lit only
// while detection runs. The blink follows the engine's run state.
TEST_F(StatusLampTest, TheStartAndStopLampsFollowTheEngineAndTheStopLampBlinksWhileDetecting)
{
    loadLampLibrary();
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(writesFrom("3 1", 0, 5), (QStringList{QStringLiteral("3 1"), QStringLiteral("2 1"), QStringLiteral("2 0"),
                                                 QStringLiteral("2 1"), QStringLiteral("2 0")}))
        << "lit at start, then blinking while detecting";

    const int stopsBefore = writesSoFar(QStringLiteral("3 0"));
    ASSERT_EQ(stop(), QString());
    EXPECT_EQ(writesFrom("3 0", stopsBefore, 4), (QStringList{QStringLiteral("3 0"), QStringLiteral("2 1"), QStringLiteral("2 1"),
                                                 QStringLiteral("2 1")}))
        << "stopped: the start lamp off, the stop lamp lit and left lit by the blink";

    const int startsBefore = writesSoFar(QStringLiteral("3 1"));
    ASSERT_EQ(pressStartStop(), CycleEngine::StartStop::Started);
    EXPECT_EQ(writesFrom("3 1", startsBefore, 4), (QStringList{QStringLiteral("3 1"), QStringLiteral("2 0"), QStringLiteral("2 0"),
                                                 QStringLiteral("2 1")}))
        << "started: the start lamp lit, the stop lamp dark, then blinking again";
}

// Lamp 1 (OK) and lamp 0 (NG): an OK verdict shows OK, the end of its
// display lights both again, an NG hold shows NG.
TEST_F(StatusLampTest, TheOkAndNgLampsFollowTheVerdicts)
{
    loadLampLibrary();
    teachPart(0, {1});
    ASSERT_NE(start(), nullptr);
    QStringList expected{QStringLiteral("1 1"), QStringLiteral("0 1")};
    ASSERT_TRUE(lampsWere("01", expected)) << "lit at start";

    showEmptyMould(0);
    board.command("in 1 1");
    expected << QStringLiteral("1 1") << QStringLiteral("0 0");
    ASSERT_TRUE(lampsWere("01", expected)) << "OK shown: " << qPrintable(writesOf("01").join(QLatin1Char(',')));
    expected << QStringLiteral("1 1") << QStringLiteral("0 1");
    ASSERT_TRUE(lampsWere("01", expected)) << "the display ended: " << qPrintable(writesOf("01").join(QLatin1Char(',')));

    board.command("in 1 0");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            bool open = true;
            machine->inCycle([&] { open = gpControlPort->lastLevel(0); });
            return !open;
        },
        kWaitMs));
    showPartLeft(0);
    board.command("in 1 1");
    expected << QStringLiteral("1 0") << QStringLiteral("0 1");
    EXPECT_TRUE(lampsWere("01", expected)) << "NG held: " << qPrintable(writesOf("01").join(QLatin1Char(',')));
}

// Whatever the engine is asked and whatever it decides, one thread writes
// the lamps, from the start on, and it is not the cycle's: the GPIO library
// is never called from two threads, and the cycle never waits for it.
std::vector<std::pair<QThread *, int>> writers;  // thread, lamp
std::mutex writersLock;  // std's: the thread sanitizer sees it

short recordingWrite(int channel, int)
{
    const std::lock_guard<std::mutex> locked(writersLock);
    writers.emplace_back(QThread::currentThread(), channel);
    return 1;
}

TEST_F(StatusLampTest, EveryLampIsWrittenByOneThreadThatIsNotTheCycles)
{
    teachPart(0, {1});
    {
        const std::lock_guard<std::mutex> locked(writersLock);
        writers.clear();
    }
    GpioAvailable = true;
    GpioWriteFn = &recordingWrite;
    ASSERT_NE(start(), nullptr);
    QThread *const cycleThread = cycle->thread();
    ASSERT_NE(cycleThread, QThread::currentThread());
    ASSERT_EQ(stop(), QString());
    ASSERT_EQ(pressStartStop(), CycleEngine::StartStop::Started);
    showEmptyMould(0);
    board.command("in 1 1");
    const auto lampWritten = [](int lamp) {
        const std::lock_guard<std::mutex> locked(writersLock);
        return std::count_if(writers.begin(), writers.end(), [lamp](const auto &w) { return w.second == lamp; });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return lampWritten(0) >= 2 && lampWritten(1) >= 2; }, kWaitMs))
        << "lit at start, then a verdict";
    const auto writes = [] {
        const std::lock_guard<std::mutex> locked(writersLock);
        return writers.size();
    };
    const size_t afterVerdict = writes();
    EXPECT_TRUE(QTest::qWaitFor([&] { return writes() > afterVerdict; }, kWaitMs)) << "a blink";

    const std::lock_guard<std::mutex> locked(writersLock);
    ASSERT_FALSE(writers.empty());
    QThread *const writer = writers.front().first;
    EXPECT_NE(writer, cycleThread);
    EXPECT_NE(writer, QThread::currentThread());
    for (const auto &write : writers)
        EXPECT_EQ(write.first, writer) << "lamp " << write.second;
}

}  // namespace
