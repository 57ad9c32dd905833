// The real monitor on a working folder that fills up, breaks into read-only
// or freezes under it, on a small file system of the test's own: the cycle
// goes on without waiting for the disk, the operator is told at once, and no
// counted cycle is lost once the disk takes writes again, nor over a restart.
#include "base/storagefaults.h"
#include "control/cycle/interlock.h"
#include "monitorcyclefixture.h"
#include "scratchfilesystem.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <iostream>

namespace {

using namespace monitorcycle;

constexpr int kCyclesDuringFault = 3;
// Room for the demo folder and what the monitor adds to it.
constexpr int kScratchMegabytes = 256;
constexpr int kSpareMegabytes = 8;
constexpr int kAlarmTenths = 10;
constexpr char kNotice[] = "operator notice: ";
constexpr char kCountFileNotice[] = "无法写入文件 count.txt";
constexpr char kCountFileBack[] = "文件 count.txt 已恢复写入";
// A release of mould close goes out within its bound of the good check that
// earned it, or not at all: a later one may free the mould on a part that
// came after the check. The simulator stamps the word when it has read it:
// the line and a loaded machine may add to the time the monitor held to.
constexpr int kWireSlackMs = 200;
constexpr int kVerdictBoundMs = Interlock::kReleaseBoundMs + kWireSlackMs;
// The cavity's delay in the frozen-disk cycle, and how far into it the
// working folder freezes: the check comes while the folder is frozen.
constexpr int kFrozenDelayTenths = 20;
constexpr int kFreezeIntoDelayMs = 500;
// Longest the folder stays frozen while the test waits for the release and
// the notice.
constexpr int kFrozenWaitMs = 30000 * kBuildSlowdown;
// What the test's probe in the monitor says of a box on screen
// (operatorprobe.cpp).
constexpr char kShownBox[] = "operator probe: shown Warnbox: ";

// Where the monitor's log folder is during a test.
enum class Logs {
    InPlace,  // inside the working folder, where the monitor puts it
    // On another disk, for tests that read the notices from the log while
    // the working folder takes no line (full, or read-only: the log stops
    // there for good) and the cycle runs on.
    Outside,
};
// A kill aimed this long after a Modbus master saw the count rise: inside
// the writer's retry interval, where a count shown but not yet kept was lost.
constexpr int kKillAfterRiseMinMs = 30;
constexpr int kKillAfterRiseMaxMs = 300;
constexpr int kDefaultKillRounds = 2;

class StorageFaultTest : public MonitorCycleTest
{
protected:
    StorageFaultTest(ScratchFileSystem::Kind fsKind, Logs logs)
        : kind(fsKind)
        , logsElsewhere(logs == Logs::Outside)
    {
    }

    void SetUp() override
    {
        previousDataHome = qgetenv("XDG_DATA_HOME");
        // The monitor's own data folder (where counts wait that the working
        // folder did not take) is the test's, off the scratch file system.
        qputenv("XDG_DATA_HOME", QFile::encodeName(outside.filePath(QStringLiteral("data"))));
        MonitorCycleTest::SetUp();
        if (!skipReason.isEmpty())
            GTEST_SKIP() << qPrintable(skipReason);
    }

    void TearDown() override
    {
        // A frozen file system would keep the children from ending.
        scratch.thaw();
        MonitorCycleTest::TearDown();
        scratch.release();
        qputenv("XDG_DATA_HOME", previousDataHome);
    }

    void prepareFolder() override
    {
        if (!outside.isValid()) {
            skipReason = QStringLiteral("no temporary folder outside the scratch file system");
            return;
        }
        if (!scratch.mount(kind, root(), kScratchMegabytes, &skipReason))
            return;
        // The test's relative paths (the parameter store) lead into it too.
        ASSERT_TRUE(QDir::setCurrent(root()));
        prepareDemoFolder();
        if (logsElsewhere) {
            // What the monitor logs (its notices among it) stays readable
            // whatever happens to the working folder.
            const QString logs = path(QString::fromLatin1(kLogFolder));
            QDir(logs).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(QFileInfo(logs).absolutePath()));
            ASSERT_TRUE(QDir().mkpath(outside.filePath(QStringLiteral("LOG"))));
            ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("LOG")), logs));
        }
        if (kind == ScratchFileSystem::Kind::Tmpfs) {
            ASSERT_TRUE(scratch.shrinkToUsed(kSpareMegabytes));
        }
    }

    // The settings of the cycle tests, with an alarm that lasts long enough
    // to be seen on the wire.
    void writeStorageParams()
    {
        writeCycleParams([](SystemParam &p) { p.alarmDuration = kAlarmTenths; });
    }

    // The monitor started again on the same folder (and board): its
    // counters as it loaded them are in the registers once it serves.
    bool restartMonitor()
    {
        modbus.reset();
        return stopMonitor() && startMonitor(scene.cameraEnvironment())
               && waitForLogLine(QStringLiteral("IO board link up"), kStartTimeoutMs);
    }

    // Notices naming `text`, each once (a warning is in two of the log's
    // files).
    int noticesWith(const QString &text) const
    {
        const QStringList lines = logText().split(QLatin1Char('\n')).filter(QLatin1String(kNotice)).filter(text);
        return QSet<QString>(lines.begin(), lines.end()).size();
    }

    // Good cycles while the disk fails: each one's release frame is on the
    // wire; the alarm sounded for the fault.
    void runCyclesDuringFault(int fromLine)
    {
        for (int i = 0; i < kCyclesDuringFault; ++i)
            ASSERT_GE(runGoodCycle(), 0) << "cycle " << i << " during the fault released no mould";
        EXPECT_GE(waitForOutputOn(kAlarm, fromLine), 0) << "the alarm sounds for the fault";
    }

    // The first cycle of a monitor just started: mould close is blocked
    // from its start, so the good check's release is the first change.
    int runFirstCycle()
    {
        const int edge = setInput(kMouldOpenInput, true);
        const int released = edge < 0 ? -1 : waitForOutputOff(kMouldCloseBlocked, edge);
        return released < 0 || dropInput(kMouldOpenInput) < 0 ? -1 : released;
    }

    ScratchFileSystem scratch;
    QTemporaryDir outside;
    QString skipReason;

private:
    const ScratchFileSystem::Kind kind;
    const bool logsElsewhere;
    QByteArray previousDataHome;
};

class FullDiskTest : public StorageFaultTest
{
protected:
    FullDiskTest() : StorageFaultTest(ScratchFileSystem::Kind::Tmpfs, Logs::Outside) {}
};

class BrokenDiskTest : public StorageFaultTest
{
protected:
    BrokenDiskTest() : StorageFaultTest(ScratchFileSystem::Kind::Ext4Loop, Logs::Outside) {}
};

// A frozen folder with the log files in it, as a panel has them: what the
// operator sees comes from the screen (the probe in the monitor), and the
// log is read once the folder is thawed.
class FrozenDiskTest : public StorageFaultTest
{
protected:
    FrozenDiskTest() : StorageFaultTest(ScratchFileSystem::Kind::Ext4Loop, Logs::InPlace)
    {
        preloadIntoMonitor(QDir(binDir()).filePath(QStringLiteral("liboperatorprobe.so")));
        monitorEnvironment.insert(QStringLiteral("MOULD_TEST_SHOWN_BOXES"), QStringLiteral("1"));
    }

    struct Freeze {
        QDateTime frozen;     // the folder froze (fsfreeze returned)
        QDateTime check;      // the good check the release followed, as logged
        QDateTime release;    // mould close released on the board
        qint64 noticeMs = -1; // the storage notice on screen, after the freeze
        bool releasedWhileFrozen = false;
        int droppedLogLines = 0;
    };

    // A cycle whose cavity check comes while the working folder is frozen:
    // frozen kFreezeIntoDelayMs into the delay, thawed once the release and
    // the storage notice were seen (or after kFrozenWaitMs), or after
    // `holdMs` of the board's time when that is longer.
    void freezeInsideTheDelay(int holdMs, Freeze *outcome)
    {
        writeCycleParams([](SystemParam &p) {
            p.alarmDuration = kAlarmTenths;
            p.trigInDelay[kCavityPosition] = kFrozenDelayTenths;
        });
        ASSERT_TRUE(startCycleMonitor());
        const int edge = setInput(kMouldOpenInput, true);
        const int blocked = waitForOutputOn(kMouldCloseBlocked, edge);
        ASSERT_GE(blocked, 0) << "mould close blocked at the mould's opening";
        ASSERT_TRUE(boardTimePassed(edge, kFreezeIntoDelayMs));
        ASSERT_TRUE(scratch.freeze()) << "fsfreeze on the test's own loop mount";
        outcome->frozen = QDateTime::currentDateTime();
        QElapsedTimer sinceFrozen;
        sinceFrozen.start();
        const int frozenLine = sim.lines().size() - 1;

        QString said;  // the monitor's error stream, where the probe writes
        const auto shown = [&] { return said.split(QLatin1Char('\n')).filter(QLatin1String("operator probe:")); };
        const QString notice = storageFaultReason(StorageFault::NotAnswering);
        const QDateTime holdUntil = sim.stamp(frozenLine).addMSecs(holdMs);
        int released = -1;
        waitFor(
            [&] {
                said += QString::fromUtf8(monitor.readAll());
                if (outcome->noticeMs < 0 && !shown().filter(QLatin1String(kShownBox)).filter(notice).isEmpty())
                    outcome->noticeMs = sinceFrozen.elapsed();
                if (released < 0)
                    released = waitForOutputs([](quint16 w) { return (w & kMouldCloseBlocked) == 0; }, blocked, 0);
                return released >= 0 && outcome->noticeMs >= 0 && sim.stamp(sim.lines().size() - 1) >= holdUntil;
            },
            kFrozenWaitMs + holdMs);
        outcome->releasedWhileFrozen = released >= 0;
        ASSERT_TRUE(scratch.thaw());
        EXPECT_GE(outcome->noticeMs, 0) << "the storage notice was not on screen while the folder was frozen; the "
                                           "probe saw:\n"
                                        << shown().join(QLatin1Char('\n')).toStdString();

        if (released < 0)
            released = waitForOutputOff(kMouldCloseBlocked, blocked);
        ASSERT_GE(released, 0) << "the good check released the mould";
        outcome->release = sim.stamp(released);
        // The good check that release followed: the last one logged before it.
        static const QRegularExpression verdictLine(
            QStringLiteral(
                "^I(\\d{8} \\d\\d:\\d\\d:\\d\\d\\.\\d{3})\\d* .*verdict of position \\d \\(cavity\\): OK"),
            QRegularExpression::MultilineOption);
        EXPECT_TRUE(waitFor([&] {
            for (auto it = verdictLine.globalMatch(logText()); it.hasNext();) {
                const QDateTime at =
                    QDateTime::fromString(it.next().captured(1), QStringLiteral("yyyyMMdd hh:mm:ss.zzz"));
                if (at <= outcome->release)
                    outcome->check = at;
            }
            return outcome->check > outcome->frozen;
        })) << "the check came after the folder froze (it froze "
            << outcome->frozen.toString(Qt::ISODateWithMs).toStdString() << ")";
        static const QRegularExpression dropped(QStringLiteral("log: (\\d+) lines? dropped"));
        for (auto it = dropped.globalMatch(logText()); it.hasNext();)
            outcome->droppedLogLines += it.next().captured(1).toInt();
    }
};

class ReadOnlyStartTest : public StorageFaultTest
{
protected:
    ReadOnlyStartTest() : StorageFaultTest(ScratchFileSystem::Kind::Tmpfs, Logs::InPlace) {}
};

// A full working folder: the cycles go on, the operator is told at once, and
// what count.txt and the result file could not take is written once there is
// room again - without another cycle - and a restart goes on from there.
TEST_F(FullDiskTest, CyclesOnAFullDiskAreToldAndEveryCountIsWrittenOnceThereIsRoom)
{
    writeStorageParams();
    ASSERT_TRUE(startCycleMonitor());
    const int from = sim.lines().size();
    ASSERT_TRUE(scratch.fill());
    runCyclesDuringFault(from);

    EXPECT_TRUE(waitForLogLine(QString::fromUtf8(kCountFileNotice)));
    EXPECT_EQ(noticesWith(QString::fromUtf8(kCountFileNotice)), 1) << "told once";
    EXPECT_GE(noticesWith(storageFaultReason(StorageFault::DiskFull)), 1);
    EXPECT_GE(noticesWith(QStringLiteral("ResStatistics.db")), 1) << "the result rows wait too";
    // The plant sees the counted cycles; the file could not take them.
    expectCounters(kCyclesDuringFault, 0, {});
    EXPECT_EQ(countFile().total, 0);

    scratch.unfill();
    EXPECT_TRUE(waitForCountFile(kCyclesDuringFault, 0)) << "count.txt caught up";
    EXPECT_TRUE(waitFor([&] { return resultRows().size() == kCyclesDuringFault * kCameras; }))
        << "every result row of the period written, got " << resultRows().size();
    EXPECT_TRUE(waitForLogLine(QString::fromUtf8(kCountFileBack)));

    ASSERT_TRUE(restartMonitor());
    expectCounters(kCyclesDuringFault, 0, {});
    EXPECT_EQ(countFile().total, kCyclesDuringFault);
}

// The working folder breaks into read-only (a file-system error) while
// cycles run: told; the counts carry over a restart on the broken folder and
// over the repair, and count.txt never goes back.
TEST_F(BrokenDiskTest, CountsSurviveAReadOnlyFolderARestartOnItAndItsRepair)
{
    writeStorageParams();
    ASSERT_TRUE(startCycleMonitor());
    const int from = sim.lines().size();
    ASSERT_TRUE(scratch.breakIntoReadOnly());
    runCyclesDuringFault(from);

    EXPECT_TRUE(waitForLogLine(QString::fromUtf8(kCountFileNotice)));
    EXPECT_GE(noticesWith(storageFaultReason(StorageFault::ReadOnly)), 1);
    expectCounters(kCyclesDuringFault, 0, {});
    EXPECT_EQ(countFile().total, 0);

    // A restart on the broken folder goes on from the counts it could not
    // store, and counts more.
    ASSERT_TRUE(restartMonitor());
    expectCounters(kCyclesDuringFault, 0, {});
    ASSERT_GE(runFirstCycle(), 0);
    expectCounters(kCyclesDuringFault + 1, 0, {});

    // Repaired: unmounted, checked and mounted again, with nothing in it.
    ASSERT_TRUE(stopMonitor());
    sim.stop();
    modbus.reset();
    ASSERT_TRUE(QDir::setCurrent(outside.path()));
    ASSERT_TRUE(scratch.repair());
    ASSERT_TRUE(QDir::setCurrent(root()));
    // count.txt as the fault left it; a repair may also drop it, when the
    // journal had not yet committed its first write.
    EXPECT_LE(countFile().total, 0) << "the folder as the fault left it";

    ASSERT_TRUE(startSim() && startMonitor(scene.cameraEnvironment())
                && waitForLogLine(QStringLiteral("IO board link up"), kStartTimeoutMs));
    expectCounters(kCyclesDuringFault + 1, 0, {});
    EXPECT_TRUE(waitForCountFile(kCyclesDuringFault + 1, 0)) << "no counted cycle lost";
}

// A frozen working folder (writes wait until it is thawed), the log files
// in it: the cycle's interlock frames go out as ever, the operator is told
// that the disk does not answer, and count.txt catches up once it is thawed.
TEST_F(FrozenDiskTest, AFrozenDiskDelaysNoInterlockFrameAndIsTold)
{
    writeStorageParams();
    ASSERT_TRUE(startCycleMonitor());
    const int from = sim.lines().size();
    ASSERT_TRUE(scratch.freeze()) << "fsfreeze on the test's own loop mount";
    runCyclesDuringFault(from);
    expectCounters(kCyclesDuringFault, 0, {});
    EXPECT_EQ(countFile().total, 0) << "nothing reaches a frozen disk";

    ASSERT_TRUE(scratch.thaw());
    EXPECT_TRUE(waitFor([&] { return noticesWith(QString::fromUtf8(kCountFileNotice)
                                                  + QStringLiteral("：") + storageFaultReason(StorageFault::NotAnswering))
                                      == 1; }));
    EXPECT_TRUE(waitForCountFile(kCyclesDuringFault, 0)) << "count.txt caught up";
    EXPECT_TRUE(waitForLogLine(QString::fromUtf8(kCountFileBack)));
}

// The folder freezes inside a position's delay: the good check's release
// goes out within the verdict's bound, not at the thaw, and the operator
// sees the disk's fault on screen while the folder is still frozen.
TEST_F(FrozenDiskTest, AFreezeInsideADelayHoldsNoReleaseAndIsShownWhileFrozen)
{
    Freeze freeze;
    freezeInsideTheDelay(0, &freeze);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(freeze.releasedWhileFrozen) << "the release waited for the thaw";
    EXPECT_LE(freeze.check.msecsTo(freeze.release), kVerdictBoundMs)
        << "released " << freeze.check.msecsTo(freeze.release) << " ms after its check";
}

// By hand, for the figures: the same with the folder frozen for 20 s.
TEST_F(FrozenDiskTest, DISABLED_MeasuresATwentySecondFreeze)
{
    constexpr int kHoldMs = 20000;
    Freeze freeze;
    freezeInsideTheDelay(kHoldMs, &freeze);
    if (HasFatalFailure())
        return;
    std::cout << "release " << freeze.check.msecsTo(freeze.release) << " ms after its check; notice on screen "
              << freeze.noticeMs << " ms after the freeze; " << freeze.droppedLogLines << " log lines dropped\n";
}

// A monitor started on a read-only working folder can keep no log file: it
// says so, on screen and on its error stream, and runs.
TEST_F(ReadOnlyStartTest, AStartOnAReadOnlyFolderTellsThatLoggingIsOff)
{
    ASSERT_TRUE(scene.prepareFrames() && showScene(1, Scene::EmptyMould));
    // The board's link is made in the folder while it still takes it.
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(scratch.remountReadOnly());
    ASSERT_TRUE(startMonitor(scene.cameraEnvironment()));
    QString said;
    EXPECT_TRUE(waitFor(
        [&] {
            said += QString::fromUtf8(monitor.readAll());
            return said.contains(QStringLiteral("operator notice: 日志文件夹")) && said.contains(QStringLiteral("IO board link up"));
        },
        kStartTimeoutMs))
        << said.right(3000).toStdString();
    EXPECT_TRUE(said.contains(storageFaultReason(StorageFault::ReadOnly))) << said.right(3000).toStdString();
}

// A power cut (kill -9) moments after a Modbus master saw the count rise,
// while the working folder refuses writes: the next start goes on from at
// least the count the master saw. The first cycle on the failing disk makes
// the writer fail; the one after it is the cycle at risk.
// MOULD_FAULT_KILL_ROUNDS sets the kills per row, MOULD_KILL_SEED the seed.
struct FaultKillRow {
    const char *name;
    ScratchFileSystem::Kind kind;
    bool readOnly;  // broken into read-only (stays so); else filled and freed
};

void PrintTo(const FaultKillRow &row, std::ostream *out)
{
    *out << row.name;
}

class KillOnFaultyDiskTest : public StorageFaultTest, public ::testing::WithParamInterface<FaultKillRow>
{
protected:
    KillOnFaultyDiskTest() : StorageFaultTest(GetParam().kind, Logs::Outside) {}

    bool beginFault() { return GetParam().readOnly ? scratch.breakIntoReadOnly() : scratch.fill(); }
    void endFault()
    {
        if (!GetParam().readOnly)
            scratch.unfill();
    }

    // The overall total as a Modbus master reads it; -1 when it cannot be asked.
    int modbusTotal()
    {
        const std::vector<uint16_t> pair = readRegisters(ModbusRegisterMap::kCountersRegister, 2);
        return pair.size() == 2 ? int(quint32(pair[0]) << 16 | pair[1]) : -1;
    }

    // Waits until the master sees a total above `than`; the total, or -1.
    int waitForRise(int than)
    {
        int seen = -1;
        return waitFor([&] { return (seen = modbusTotal()) > than; }) ? seen : -1;
    }
};

TEST_P(KillOnFaultyDiskTest, AKillRightAfterModbusShowedACountLosesNothingAtTheRestart)
{
    const int rounds = qEnvironmentVariableIsSet("MOULD_FAULT_KILL_ROUNDS")
                           ? qEnvironmentVariableIntValue("MOULD_FAULT_KILL_ROUNDS")
                           : kDefaultKillRounds;
    const quint32 seed = qEnvironmentVariableIsSet("MOULD_KILL_SEED")
                             ? quint32(qEnvironmentVariableIntValue("MOULD_KILL_SEED"))
                             : QRandomGenerator::global()->generate();
    RecordProperty("seed", int(seed));
    QRandomGenerator random(seed);

    writeStorageParams();
    ASSERT_TRUE(startCycleMonitor());
    int lost = 0;
    int shown = baseCounters.total;  // what the running monitor's master sees
    for (int r = 0; r < rounds; ++r) {
        if (r == 0 || !GetParam().readOnly)
            ASSERT_TRUE(beginFault()) << "round " << r;
        // A monitor just started releases from the block it started with;
        // later cycles from the one their edge set.
        ASSERT_GE(r == 0 ? runGoodCycle() : runFirstCycle(), 0) << "round " << r;
        const int before = waitForRise(shown);
        ASSERT_EQ(before, shown + 1) << "round " << r;

        const int edge = setInput(kMouldOpenInput, true);
        ASSERT_GE(edge, 0);
        ASSERT_GE(waitForOutputOn(kMouldCloseBlocked, edge), 0);
        ASSERT_GE(dropInput(kMouldOpenInput), 0);
        const int seen = waitForRise(before);
        ASSERT_GT(seen, before) << "round " << r << ": the master never saw the cycle counted";
        const int aimMs = random.bounded(kKillAfterRiseMinMs, kKillAfterRiseMaxMs + 1);
        QElapsedTimer sinceRise;
        sinceRise.start();
        waitFor([&] { return sinceRise.elapsed() >= aimMs; });
        monitor.killNow();
        ASSERT_TRUE(waitFor([&] { return !monitor.running(); }));

        endFault();
        modbus.reset();
        ASSERT_TRUE(startMonitor(scene.cameraEnvironment())) << "round " << r;
        // No master is answered before the loaded counters are in the registers.
        const int restored = waitForRise(-1);
        ASSERT_GE(restored, 0) << "round " << r;
        ASSERT_TRUE(waitForLogLine(QStringLiteral("IO board link up"), kStartTimeoutMs));
        EXPECT_GE(restored, seen) << "round " << r << ": killed " << aimMs << " ms after the master saw " << seen;
        lost += qMax(0, seen - restored);
        shown = restored;
    }
    RecordProperty("lostCycles", lost);
    std::cout << GetParam().name << ": " << rounds << " aimed kills, seed " << seed << ", cycles lost " << lost
              << '\n';
}

INSTANTIATE_TEST_SUITE_P(, KillOnFaultyDiskTest,
                         ::testing::Values(FaultKillRow{"fullDisk", ScratchFileSystem::Kind::Tmpfs, false},
                                           FaultKillRow{"readOnlyDisk", ScratchFileSystem::Kind::Ext4Loop, true}),
                         [](const ::testing::TestParamInfo<FaultKillRow> &row) { return std::string(row.param.name); });

}  // namespace
