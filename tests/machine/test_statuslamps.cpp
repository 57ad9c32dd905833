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
    // The start lamp's (3) latest write `startLamp` and the writes of the
    // start and stop lamps after it, `count` in all once there are as many.
    QStringList writesFrom(const QString &startLamp, int count) const
    {
        const auto fromLatest = [&] {
            const QStringList writes = writesOf("23");
            const int at = writes.lastIndexOf(startLamp);
            return at < 0 ? QStringList() : writes.mid(at, count);
        };
        QTest::qWaitFor([&] { return fromLatest().size() >= count; }, kWaitMs);
        return fromLatest();
    }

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
    EXPECT_EQ(writesFrom("3 1", 5), (QStringList{QStringLiteral("3 1"), QStringLiteral("2 1"), QStringLiteral("2 0"),
                                                 QStringLiteral("2 1"), QStringLiteral("2 0")}))
        << "lit at start, then blinking while detecting";

    ASSERT_EQ(stop(), QString());
    EXPECT_EQ(writesFrom("3 0", 4), (QStringList{QStringLiteral("3 0"), QStringLiteral("2 1"), QStringLiteral("2 1"),
                                                 QStringLiteral("2 1")}))
        << "stopped: the start lamp off, the stop lamp lit and left lit by the blink";

    ASSERT_EQ(pressStartStop(), CycleEngine::StartStop::Started);
    EXPECT_EQ(writesFrom("3 1", 4), (QStringList{QStringLiteral("3 1"), QStringLiteral("2 0"), QStringLiteral("2 0"),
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

// Whatever the engine is asked and whatever it decides, the lamps are
// written from its thread alone once it runs in one: the GPIO library is
// never called from two threads.
std::vector<std::pair<QThread *, int>> writers;  // thread, lamp
std::mutex writersLock;  // std's: the thread sanitizer sees it

short recordingWrite(int channel, int)
{
    const std::lock_guard<std::mutex> locked(writersLock);
    writers.emplace_back(QThread::currentThread(), channel);
    return 1;
}

TEST_F(StatusLampTest, EveryLampIsWrittenInTheCyclesThread)
{
    teachPart(0, {1});
    GpioAvailable = true;
    GpioWriteFn = &recordingWrite;
    ASSERT_NE(start(), nullptr);
    QThread *const cycleThread = cycle->thread();
    ASSERT_NE(cycleThread, QThread::currentThread());
    {
        const std::lock_guard<std::mutex> locked(writersLock);
        writers.clear();
    }
    ASSERT_EQ(stop(), QString());
    ASSERT_EQ(pressStartStop(), CycleEngine::StartStop::Started);
    showEmptyMould(0);
    board.command("in 1 1");
    const auto lampWritten = [](int lamp) {
        const std::lock_guard<std::mutex> locked(writersLock);
        return std::any_of(writers.begin(), writers.end(), [lamp](const auto &w) { return w.second == lamp; });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return lampWritten(0) && lampWritten(1); }, kWaitMs)) << "a verdict";
    const auto writes = [] {
        const std::lock_guard<std::mutex> locked(writersLock);
        return writers.size();
    };
    const size_t afterVerdict = writes();
    EXPECT_TRUE(QTest::qWaitFor([&] { return writes() > afterVerdict; }, kWaitMs)) << "a blink";

    const std::lock_guard<std::mutex> locked(writersLock);
    for (const auto &write : writers)
        EXPECT_EQ(write.first, cycleThread) << "lamp " << write.second;
}

}  // namespace
