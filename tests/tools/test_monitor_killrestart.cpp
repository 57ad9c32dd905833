// The monitor killed (kill -9, as a crash or a pulled plug ends it) at
// random moments of a running production and started again, round after
// round, against the simulator's running machine with parts now and then
// left in camera 1's mould. After every round: no word of the new monitor
// freed mould close before that monitor had judged the cavity good, no
// counted cycle is missing from count.txt, and every database is whole.
//
// MOULD_KILL_ROUNDS sets the number of rounds (a few by default, so the
// suite stays short; 50 and more by hand), MOULD_KILL_SEED the random seed
// (logged as a test property, so a failing run can be repeated).
#include "monitorcyclefixture.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

namespace {

using namespace monitorcycle;

constexpr int kDefaultRounds = 3;
constexpr int kShortestRunMs = 1500;
constexpr int kLongestRunMs = 8000;
constexpr int kLookEveryMs = 100;
constexpr int kPartLeftPercent = 4;  // per look: about one part every 2.5 s of running
constexpr int kPartRemovedAfterMs = 2500;
const QStringList kMachine{QStringLiteral("--cycle"), QStringLiteral("2"), QStringLiteral("--output-idle"),
                           QStringLiteral("0"), QStringLiteral("--hold-seconds"), QStringLiteral("1"),
                           QStringLiteral("--door-seconds"), QStringLiteral("1")};
const QStringList kDatabases{QStringLiteral("PARAM.db"), QStringLiteral("SN.db"), QStringLiteral("RECORD.db"),
                             QStringLiteral("ResStatistics.db")};

struct Round {
    QDateTime started;  // the test started this monitor
    QDateTime killed;
    int firstLine = 0;  // the simulator's log from the start on
    int lastLine = 0;   // and up to the kill
    QList<QDateTime> goodChecks;  // the good cavity verdicts this monitor logged
};

class MonitorKillRestartTest : public MonitorCycleTest
{
protected:
    // The running monitor's counters as a Modbus master reads them; -1
    // when it cannot be asked.
    int modbusTotal()
    {
        const std::vector<uint16_t> pair = readRegisters(ModbusRegisterMap::kCountersRegister, 2);
        return pair.size() == 2 ? int(quint32(pair[0]) << 16 | pair[1]) : -1;
    }

    // Every good cavity verdict the monitor now in the folder logged (each
    // start renames the logs of the one before, and prunes old ones).
    QList<QDateTime> goodCavityVerdicts() const
    {
        static const QRegularExpression line(
            QStringLiteral("^I(\\d{8} \\d\\d:\\d\\d:\\d\\d\\.\\d{3})\\d* .*verdict of position \\d \\(cavity\\): OK"),
            QRegularExpression::MultilineOption);
        QList<QDateTime> times;
        const QString text = logText();
        for (auto it = line.globalMatch(text); it.hasNext();)
            times << QDateTime::fromString(it.next().captured(1), QStringLiteral("yyyyMMdd hh:mm:ss.zzz"));
        return times;
    }

    // The first frame of a monitor that frees mould close: its time, or an
    // invalid one. The simulator's log reaches the test a moment late, so
    // the lines from `from` on may still hold the last frames of the monitor
    // before: only frames stamped from `since` on count.
    QDateTime firstRelease(int from, int to, const QDateTime &since) const
    {
        const QStringList lines = sim.lines();
        for (int i = from; i < qMin(to, lines.size()); ++i) {
            const int at = lines.at(i).indexOf(QLatin1String(" RX 5F 01 "));
            if (at < 0 || sim.stamp(i) < since)
                continue;
            const quint16 low = lines.at(i).mid(at + 10, 2).toUShort(nullptr, 16);
            if ((low & kMouldCloseBlocked) == 0)  // idle level 0: the raw bit is the output
                return sim.stamp(i);
        }
        return QDateTime();
    }

    // Every database file of the folder that is not whole.
    QStringList damagedDatabases() const
    {
        QStringList files = kDatabases;
        QDirIterator days(path(QStringLiteral("ResStatistics")), {QStringLiteral("*.db")}, QDir::Files);
        while (days.hasNext())
            files << QStringLiteral("ResStatistics/") + QFileInfo(days.next()).fileName();
        QStringList damaged;
        for (const QString &file : qAsConst(files)) {
            if (!wholeDatabase(file))
                damaged << file;
        }
        return damaged;
    }

    // Opened for writing, as the next start opens it: a transaction the kill
    // cut short is rolled back from its journal first, then the whole file
    // is checked.
    bool wholeDatabase(const QString &relative) const
    {
        const QString connection = QStringLiteral("integrity-") + relative;
        bool whole = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path(relative));
            if (QFile::exists(path(relative)) && db.open()) {
                QSqlQuery query(db);
                whole = query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next()
                        && query.value(0).toString() == QLatin1String("ok");
                if (!whole)
                    qWarning("%s: %s", qUtf8Printable(relative), qUtf8Printable(query.lastError().text()));
            }
        }
        QSqlDatabase::removeDatabase(connection);
        return whole;
    }
};

TEST_F(MonitorKillRestartTest, KilledAtRandomMomentsItNeverReleasesBeforeACheckNorLosesACountedCycle)
{
    const int rounds = qEnvironmentVariableIsSet("MOULD_KILL_ROUNDS") ? qEnvironmentVariableIntValue("MOULD_KILL_ROUNDS")
                                                                       : kDefaultRounds;
    const quint32 seed = qEnvironmentVariableIsSet("MOULD_KILL_SEED")
                             ? quint32(qEnvironmentVariableIntValue("MOULD_KILL_SEED"))
                             : QRandomGenerator::global()->generate();
    RecordProperty("seed", int(seed));
    RecordProperty("rounds", rounds);
    QRandomGenerator random(seed);

    writeCycleParams([](SystemParam &p) { p.trigInDelay[kCavityPosition] = 3; });
    ASSERT_TRUE(scene.prepareFrames() && showScene(1, Scene::EmptyMould));
    ASSERT_TRUE(startSim({}, kMachine));

    QList<Round> done;
    int holdsSeen = 0;
    for (int r = 0; r < rounds; ++r) {
        Round round;
        round.firstLine = sim.lines().size();
        round.started = QDateTime::currentDateTime();
        modbus.reset();
        ASSERT_TRUE(startMonitor(scene.cameraEnvironment())) << "round " << r;
        ASSERT_TRUE(waitForLogLine(QStringLiteral("IO board link up"), kStartTimeoutMs)) << "round " << r;

        // Production runs for a random time; now and then a part stays in
        // the mould and the operator takes it out a while later.
        const int runMs = random.bounded(kShortestRunMs, kLongestRunMs);
        int countedOnModbus = 0;
        QElapsedTimer running;
        running.start();
        QElapsedTimer partLeft;
        while (running.elapsed() < runMs) {
            QTest::qWait(kLookEveryMs);
            countedOnModbus = qMax(countedOnModbus, modbusTotal());
            if (partLeft.isValid() && partLeft.elapsed() > kPartRemovedAfterMs) {
                ASSERT_TRUE(showScene(1, Scene::EmptyMould));
                partLeft.invalidate();
            } else if (!partLeft.isValid() && random.bounded(100) < kPartLeftPercent) {
                ASSERT_TRUE(showScene(1, Scene::PartLeft));
                partLeft.start();
            }
        }
        holdsSeen += logText().count(QStringLiteral("verdict of position 2 (cavity): NG"));
        monitor.killNow();
        ASSERT_TRUE(waitFor([&] { return !monitor.running(); }));
        round.killed = QDateTime::currentDateTime();
        round.lastLine = sim.lines().size();
        round.goodChecks = goodCavityVerdicts();
        done << round;

        EXPECT_GE(readCountFile(path(QString::fromLatin1(kCountFile))).total, countedOnModbus)
            << "round " << r << ": a cycle the plant had seen counted is missing from count.txt";
        EXPECT_EQ(damagedDatabases(), QStringList()) << "round " << r;
        if (HasFailure())
            break;
    }

    // Every release a new monitor sent came after its own good check.
    int releasesChecked = 0;
    for (int r = 0; r < done.size(); ++r) {
        const QDateTime release = firstRelease(done[r].firstLine, done[r].lastLine, done[r].started);
        if (!release.isValid())
            continue;
        ++releasesChecked;
        const QList<QDateTime> &verdicts = done[r].goodChecks;
        const bool checkedFirst = std::any_of(verdicts.cbegin(), verdicts.cend(), [&](const QDateTime &v) {
            return v >= done[r].started && v <= release;
        });
        EXPECT_TRUE(checkedFirst) << "round " << r << ": mould close freed at "
                                  << release.toString(Qt::ISODateWithMs).toStdString()
                                  << " before any good cavity check of the monitor started at "
                                  << done[r].started.toString(Qt::ISODateWithMs).toStdString();
    }
    RecordProperty("releasesChecked", releasesChecked);
    RecordProperty("ngVerdicts", holdsSeen);
    std::cout << "kill/restart rounds " << done.size() << ", seed " << seed << ", first releases checked "
              << releasesChecked << ", NG verdicts " << holdsSeen << ", final count.txt total "
              << readCountFile(path(QString::fromLatin1(kCountFile))).total << '\n';

    // The last start loads what the last kill left.
    modbus.reset();
    ASSERT_TRUE(startMonitor(scene.cameraEnvironment()));
    ASSERT_TRUE(waitForLogLine(QStringLiteral("IO board link up"), kStartTimeoutMs));
    const int stored = readCountFile(path(QString::fromLatin1(kCountFile))).total;
    EXPECT_TRUE(waitFor([&] { return modbusTotal() >= stored; })) << "the counters go on from count.txt";
}

}  // namespace
