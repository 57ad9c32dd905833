// Damaged files end to end: the real monitor in the demo folder, its two
// emulated cameras and the IO-board simulator, started on a folder where
// one file was damaged. Whatever the damage, the operator is told (a notice
// that names the file), nothing stored is overwritten by what the damage
// left, and the press is never released by a check that could not inspect:
// where the detection settings are damaged the first cycle ends in an NG
// hold with the alarm on, even with the mould empty; where only a log or a
// counter file is damaged, it is kept aside and the cycle runs as always.
#include "damagedfiles.h"
#include "demomouldscene.h"
#include "endtoendtest.h"
#include "control/productioncounters.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <functional>
#include <iostream>
#include <ostream>

namespace {

// Logical bit, not wire level: logicalWord XORs the wire word with kIdleWord, so a wire word of
// 0x3FE reads as 0x001, output 1 driven away from its idle level.
constexpr quint16 kMouldCloseBlocked = 0x001;  // output 1
// Also logical: wire 0x3FB XOR 0x3FF gives 0x004, output 3 active.
constexpr quint16 kAlarm = 0x004;              // output 3
// Every output idles at 1, the level a default record has too: the wire is
// read the same whether or not the damaged file let the monitor read the
// test's parameters.
constexpr quint16 kIdleWord = 0x3FF;
// Sent to the simulator as "in 1 1" or "in 1 0" by setInput.
constexpr int kMouldOpenInput = 1;
// Bounds the wait for each start-up log line, from the link coming up to the camera line.
constexpr int kStartTimeoutMs = kHangWaitMs;
// Tag of the simulator lines that carry the output words; sim.indexOf searches for it.
constexpr char kOutputsTag[] = "OUTPUTS";
// Tag of the simulator lines that record an input change; setInput waits for the first one after
// its command.
constexpr char kInputsTag[] = "INPUTS";
const QString kAnyText;

// The outcome a case expects from its one cycle; the test picks its branch by it.
enum class Cycle {
    // Checked by waiting for the alarm bit and requiring mould close blocked on every output word
    // up to it.
    HeldWithTheAlarm,  // the check could not be trusted: NG hold
    // Checked by waiting for mould close to clear and count.txt to total 1.
    Released,          // inspection unaffected: the empty mould is OK
};

// One parameter of the suite: how to damage the prepared folder, what the cycle must do, what the
// notice must name and what must hold afterwards.
struct DamagedFileCase {
    const char *name;
    // Damages the prepared folder (relative paths); false when it could not.
    std::function<bool(const QString &root)> damage;
    // Chooses between the two branches of the test body.
    Cycle cycle;
    // Matched as a substring against every log line that contains "operator notice:".
    const char *notice;  // a part of the operator notice ("operator notice: ...")
    // Checked after the cycle; empty when all is well, else what is wrong.
    std::function<QString(const QString &root)> afterwards;
};

// gtest calls this to print the parameter, so failure messages show the case name and not the
// struct's raw bytes.
void PrintTo(const DamagedFileCase &c, std::ostream *os)
{
    *os << c.name;
}

// Joins a relative path to root with QDir::filePath; the result is also the key under which
// damagedContent records a file.
QString at(const QString &root, const char *relative)
{
    return QDir(root).filePath(QString::fromLatin1(relative));
}

// Gives an empty array when the file cannot be opened, so the checks compare bytes without a
// separate open error.
QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs one statement on a SQLite file and reports whether both the open and the exec succeeded.
bool runSql(const QString &file, const QString &statement)
{
    // Set inside the block so db is destroyed before removeDatabase; Qt warns when a connection is
    // removed while a handle to it still exists.
    bool ok = false;
    {
        // Uses a fixed connection name; removing it at the end lets the next call add it again.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        db.setDatabaseName(file);
        ok = db.open() && QSqlQuery(db).exec(statement);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    return ok;
}

// Reads column 0 of the first row of a query; returns an empty string when the open fails, the
// query fails or there is no row.
QString firstValue(const QString &file, const QString &select)
{
    QString value;
    {
        // A separate connection name from runSql's, opened read-only so a check afterwards cannot
        // itself change the file it inspects.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(select, db);
            if (query.next())
                value = query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return value;
}

// A database file of a few pages (for damage in its middle), damaged.
bool makeDamagedDatabase(const QString &file, FileDamage damage)
{
    // Creates a table first so the file is a real database even if it did not exist, then grows it
    // and damages it; the chain stops at the first step that fails.
    return runSql(file, QStringLiteral("CREATE TABLE IF NOT EXISTS kept(text TEXT)")) && growSqliteFile(file)
           && damageSqliteFile(file, damage);
}

// The damaged file was kept aside with what it held: `held` is its content.
QString keptAside(const QString &file, const QByteArray &held)
{
    // Exactly one copy must exist; zero or two or more are reported with the count.
    const QStringList copies = damagedCopiesOf(file);
    if (copies.size() != 1)
        return QStringLiteral("%1 copies of %2 kept aside").arg(copies.size()).arg(file);
    // The copy must hold byte for byte what the damaging step left, so what the file held reaches
    // the copy unaltered.
    return bytesOf(copies.first()) == held ? QString() : QStringLiteral("the copy of %1 differs").arg(file);
}

// What each damaging step left, for the checks afterwards.
QMap<QString, QByteArray> &damagedContent()
{
    // Function-local static shared by all cases in the process; the test clears it before each
    // damage so one case's bytes never reach another's checks.
    static QMap<QString, QByteArray> content;
    return content;
}

// Damages a database file and records the bytes the damage left, for keptAside.
bool damageDatabase(const QString &root, const char *relative, FileDamage damage)
{
    const QString file = at(root, relative);
    if (!makeDamagedDatabase(file, damage))
        return false;
    // Recorded after the damage, so the comparison is with the damaged bytes, not the original
    // file.
    damagedContent()[file] = bytesOf(file);
    return true;
}

// Replaces a file's content outright; a short write counts as failure. Empty content is allowed
// and gives a zero-byte file.
bool writeDamaged(const QString &root, const char *relative, const QByteArray &content)
{
    const QString file = at(root, relative);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        return false;
    damagedContent()[file] = content;
    return true;
}

// Reports a change when the file's current bytes differ from what the damaging step recorded, that
// is, when the monitor wrote over the damaged file.
QString unchanged(const QString &root, const char *relative)
{
    const QString file = at(root, relative);
    return bytesOf(file) == damagedContent().value(file) ? QString() : QStringLiteral("%1 was changed").arg(file);
}

// One entry per kind of damage; damage to PARAM.db as a whole, to its ROI and detect rows or to
// the images under cammer12 expects an NG hold, the rest expects the cycle to run.
const DamagedFileCase kCases[] = {
    {"ParameterFileCutInHalf",
     [](const QString &root) {
         // Halving the size keeps the file's start and drops the rest.
         const QString file = at(root, "PARAM.db");
         if (!QFile(file).resize(QFileInfo(file).size() / 2))
             return false;
         // Recorded after the resize so afterwards can require the cut file left as it is.
         damagedContent()[file] = bytesOf(file);
         return true;
     },
     Cycle::HeldWithTheAlarm, "区域参数文件错误", [](const QString &root) { return unchanged(root, "PARAM.db"); }},
    {"ParameterFileNotADatabase", [](const QString &root) { return writeDamaged(root, "PARAM.db", "no database\n"); },
     Cycle::HeldWithTheAlarm, "区域参数文件错误", [](const QString &root) { return unchanged(root, "PARAM.db"); }},
    {"GarbageRoiRow",
     [](const QString &root) {
         // Overwrites one ROI row with text that is not numbers; afterwards requires the row to
         // still hold exactly that text.
         return runSql(at(root, "PARAM.db"),
                       QStringLiteral("update cammer0 set value='x 99999999 -1 abc' where name='ROI1-0'"));
     },
     Cycle::HeldWithTheAlarm, "ROI1-0",
     [](const QString &root) {
         const QString stored = firstValue(at(root, "PARAM.db"), QStringLiteral("select value from cammer0 where name='ROI1-0'"));
         return stored == QLatin1String("x 99999999 -1 abc") ? QString() : QStringLiteral("the damaged row became \"%1\"").arg(stored);
     }},
    {"RoiCountOutOfRange",
     [](const QString &root) {
         // A huge first field in the detect1 row; this case checks only the hold and the notice.
         return runSql(at(root, "PARAM.db"),
                       QStringLiteral("update cammer0 set value='2147483647 0 0 0 0 0 0 0 0' where name='detect1'"));
     },
     Cycle::HeldWithTheAlarm, "cammer0", [](const QString &) { return QString(); }},
    {"TemplateMissing", [](const QString &root) { return QFile::remove(at(root, "cammer12/template0.bmp")); },
     Cycle::HeldWithTheAlarm, "cammer12/template0.bmp", [](const QString &) { return QString(); }},
    {"TemplateUndecodable",
     [](const QString &root) { return writeDamaged(root, "cammer12/template0.bmp", "BM no picture"); },
     Cycle::HeldWithTheAlarm, "cammer12/template0.bmp",
     [](const QString &root) { return unchanged(root, "cammer12/template0.bmp"); }},
    {"ParameterRowWithText",
     [](const QString &root) {
         // Puts a non-number as the fifth field of system7; the cycle must still run, and
         // afterwards the row must still contain " x ", so the monitor did not rewrite it.
         return runSql(at(root, "PARAM.db"), QStringLiteral("update sysparam set value='0 0 0 0 x 1 1 0 1 0 0 0 0 0 1 0 0 "
                                                            "0 0 0' where name='system7'"));
     },
     Cycle::Released, "system7",
     [](const QString &root) {
         // Searches the row for " x " rather than comparing it whole.
         const QString stored = firstValue(at(root, "PARAM.db"), QStringLiteral("select value from sysparam where name='system7'"));
         return stored.contains(QLatin1String(" x ")) ? QString() : QStringLiteral("the row became \"%1\"").arg(stored);
     }},
    {"CountFileGarbage", [](const QString &root) { return writeDamaged(root, kCountFile, "twelve cycles\n"); },
     Cycle::Released, "count.txt",
     [](const QString &root) {
         // The new count must hold just this test's cycle, one in total and one for camera 1, not
         // a number taken from the garbage.
         const ProductionCounters c = readCountFile(at(root, kCountFile));
         // Either count off by one means the damaged content leaked into the new counters or the
         // cycle was not counted.
         if (c.total != 1 || c.cameraTotal[0] != 1)
             return QStringLiteral("count.txt counts %1 cycles").arg(c.total);
         // And the garbage itself must be kept aside unchanged.
         return keptAside(at(root, kCountFile), damagedContent().value(at(root, kCountFile)));
     }},
    {"CountFileCut", [](const QString &root) { return writeDamaged(root, kCountFile, "41 2 0 0 0"); }, Cycle::Released,
     "count.txt",
     [](const QString &root) { return keptAside(at(root, kCountFile), damagedContent().value(at(root, kCountFile))); }},
    {"OperationLogCut", [](const QString &root) { return damageDatabase(root, "RECORD.db", FileDamage::Cut); },
     Cycle::Released, "RECORD.db",
     [](const QString &root) {
         // The new operation log must hold exactly one start line, the one written by this start.
         if (firstValue(at(root, "RECORD.db"), QStringLiteral("select count(*) from RECORD where remarks like '程序启动%'")) != QLatin1String("1"))
             return QStringLiteral("the new RECORD.db has no start line");
         return keptAside(at(root, "RECORD.db"), damagedContent().value(at(root, "RECORD.db")));
     }},
    {"OperationLogNotADatabase",
     [](const QString &root) { return damageDatabase(root, "RECORD.db", FileDamage::NotADatabase); }, Cycle::Released,
     "RECORD.db",
     [](const QString &root) { return keptAside(at(root, "RECORD.db"), damagedContent().value(at(root, "RECORD.db"))); }},
    {"OperationLogDamagedInTheMiddle",
     [](const QString &root) { return damageDatabase(root, "RECORD.db", FileDamage::Middle); }, Cycle::Released,
     "RECORD.db",
     [](const QString &root) { return keptAside(at(root, "RECORD.db"), damagedContent().value(at(root, "RECORD.db"))); }},
    {"ResultFileCut", [](const QString &root) { return damageDatabase(root, "ResStatistics.db", FileDamage::Cut); },
     Cycle::Released, "ResStatistics.db",
     [](const QString &root) {
         // At least one result row in the new file shows the cycle's results were stored despite
         // the damage.
         if (firstValue(at(root, "ResStatistics.db"), QStringLiteral("select count(*) from res_report")).toInt() < 1)
             return QStringLiteral("the cycle's result rows are not in the new ResStatistics.db");
         return keptAside(at(root, "ResStatistics.db"), damagedContent().value(at(root, "ResStatistics.db")));
     }},
    {"ResultFileNotADatabase",
     [](const QString &root) { return damageDatabase(root, "ResStatistics.db", FileDamage::NotADatabase); },
     Cycle::Released, "ResStatistics.db",
     [](const QString &root) {
         return keptAside(at(root, "ResStatistics.db"), damagedContent().value(at(root, "ResStatistics.db")));
     }},
    {"ResultFileDamagedInTheMiddle",
     [](const QString &root) { return damageDatabase(root, "ResStatistics.db", FileDamage::Middle); },
     Cycle::Released, "ResStatistics.db",
     [](const QString &root) {
         if (firstValue(at(root, "ResStatistics.db"), QStringLiteral("select count(*) from res_report")).toInt() < 1)
             return QStringLiteral("the cycle's result rows are not in the new ResStatistics.db");
         return keptAside(at(root, "ResStatistics.db"), damagedContent().value(at(root, "ResStatistics.db")));
     }},
    {"PublishingConfigurationOfTheWrongType",
     [](const QString &root) {
         // The folder may not exist in the demo set-up, so it is made first; "enable" is a string
         // where the other case gives a boolean.
         return QDir(root).mkpath(QStringLiteral("pelmora"))
                && writeDamaged(root, "pelmora/config.json",
                                R"({"Iot2Bean": {"enable": "yes", "camera_num": 2}, "ViewWatchBean": {"enable": false}})");
     },
     Cycle::Released, "pelmora/config.json",
     [](const QString &root) { return unchanged(root, "pelmora/config.json"); }},
    {"OperationLogEmpty", [](const QString &root) { return writeDamaged(root, "RECORD.db", QByteArray()); },
     Cycle::Released, "RECORD.db",
     [](const QString &root) {
         // An empty file is expected to be used in place: the start line lands in it and no copy
         // is kept aside.
         if (firstValue(at(root, "RECORD.db"), QStringLiteral("select count(*) from RECORD where remarks like '程序启动%'")) != QLatin1String("1"))
             return QStringLiteral("the start line is not in the new RECORD.db");
         // A copy here would mean an empty file was handled like a damaged one.
         return damagedCopiesOf(at(root, "RECORD.db")).isEmpty() ? QString() : QStringLiteral("an empty RECORD.db was kept aside");
     }},
    {"ResultFileEmpty", [](const QString &root) { return writeDamaged(root, "ResStatistics.db", QByteArray()); },
     Cycle::Released, "ResStatistics.db",
     [](const QString &root) {
         // Only the stored rows are checked for an empty result file; copies are not looked at.
         if (firstValue(at(root, "ResStatistics.db"), QStringLiteral("select count(*) from res_report")).toInt() < 1)
             return QStringLiteral("the cycle's result rows are not in ResStatistics.db");
         return QString();
     }},
    {"SerialFileEmpty", [](const QString &root) { return writeDamaged(root, "SN.db", QByteArray()); }, Cycle::Released,
     "SN.db",
     [](const QString &root) {
         // As with the empty log, an empty serial file must not be kept aside.
         return damagedCopiesOf(at(root, "SN.db")).isEmpty() ? QString() : QStringLiteral("an empty SN.db was kept aside");
     }},
    {"SerialFileCut", [](const QString &root) { return damageDatabase(root, "SN.db", FileDamage::Cut); },
     Cycle::Released, "SN.db",
     [](const QString &root) { return keptAside(at(root, "SN.db"), damagedContent().value(at(root, "SN.db"))); }},
    {"SerialFileDamagedInTheMiddle", [](const QString &root) { return damageDatabase(root, "SN.db", FileDamage::Middle); },
     Cycle::Released, "SN.db",
     [](const QString &root) { return keptAside(at(root, "SN.db"), damagedContent().value(at(root, "SN.db"))); }},
    {"SerialFileWithRowsMissing",
     [](const QString &root) {
         // A serial file that opens but lacks a row; still expected to be kept aside.
         const QString file = at(root, "SN.db");
         if (!runSql(file, QStringLiteral("delete from sysparam where name='serialNB3'")))
             return false;
         // Recorded after the delete, so the copy must lack the row too.
         damagedContent()[file] = bytesOf(file);
         return true;
     },
     Cycle::Released, "SN.db",
     [](const QString &root) { return keptAside(at(root, "SN.db"), damagedContent().value(at(root, "SN.db"))); }},
    {"PublishingConfigurationUnparseable",
     [](const QString &root) {
         // JSON cut off in the middle of a value.
         return QDir(root).mkpath(QStringLiteral("pelmora"))
                && writeDamaged(root, "pelmora/config.json", R"({"Iot2Bean": {"enable": true, "camera_num": )");
     },
     Cycle::Released, "pelmora/config.json",
     [](const QString &root) { return unchanged(root, "pelmora/config.json"); }},
    {"PublishingConfigurationAnArray",
     [](const QString &root) {
         // Valid JSON whose top level is an array.
         return QDir(root).mkpath(QStringLiteral("pelmora"))
                && writeDamaged(root, "pelmora/config.json", R"([{"Iot2Bean": {"enable": true}}])");
     },
     Cycle::Released, "pelmora/config.json",
     [](const QString &root) { return unchanged(root, "pelmora/config.json"); }},
    {"TemplateCutInHalf",
     [](const QString &root) {
         // Same halving as the parameter file, applied to the template image; this one expects the
         // hold.
         const QString file = at(root, "cammer12/template0.bmp");
         if (!QFile(file).resize(QFileInfo(file).size() / 2))
             return false;
         damagedContent()[file] = bytesOf(file);
         return true;
     },
     Cycle::HeldWithTheAlarm, "cammer12/template0.bmp",
     [](const QString &root) { return unchanged(root, "cammer12/template0.bmp"); }},
    {"IgnoreMaskGarbage",
     [](const QString &root) { return writeDamaged(root, "cammer12/ignorepoint.bmp", "BM\x10\x00garbage, no picture"); },
     Cycle::HeldWithTheAlarm, "cammer12/ignorepoint.bmp",
     [](const QString &root) { return unchanged(root, "cammer12/ignorepoint.bmp"); }},
    {"ParameterRowsMissing",
     [](const QString &root) {
         // Removes two rows from sysparam; the cycle must run and the notice must name system11.
         return runSql(at(root, "PARAM.db"),
                       QStringLiteral("delete from sysparam where name in ('system11', 'serialNB7')"));
     },
     Cycle::Released, "system11",
     [](const QString &root) {
         // Counting the two names afterwards: any row found means the monitor wrote missing rows
         // back into the file.
         const QString left = firstValue(at(root, "PARAM.db"),
                                         QStringLiteral("select count(*) from sysparam where name in ('system11', 'serialNB7')"));
         return left == QLatin1String("0") ? QString() : QStringLiteral("%1 missing rows were written").arg(left);
     }},
};

// Each instance runs one DamagedFileCase against a fresh demo folder.
class MonitorDamagedFilesTest : public EndToEndTest, public ::testing::WithParamInterface<DamagedFileCase>
{
protected:
    void prepareFolder() override { prepareDemoFolder(); }

    // On failure, prints only the simulator's input and output lines before the base teardown,
    // enough to follow the cycle on the wire.
    void TearDown() override
    {
        if (HasFailure()) {
            std::cerr << "--- simulator, inputs and outputs:\n";
            for (const QString &line : sim.lines()) {
                if (line.contains(QLatin1String(" INPUTS ")) || line.contains(QLatin1String(" OUTPUTS ")))
                    std::cerr << line.toStdString() << '\n';
            }
        }
        EndToEndTest::TearDown();
    }

    // The settings the cycle runs with when the test's parameters can be read:
    // the same as a default record's, the cavity check only, no delay.
    void writeCycleParams()
    {
        // Sets every field that shapes the cycle to the level of a default record, so the expected
        // wire is the same whether the monitor read these values or fell back.
        writeParams([](SystemParam &p) {
            // All outputs idle at 1, which matches kIdleWord.
            std::fill(std::begin(p.outputInitState), std::end(p.outputInitState), 1);
            std::fill(std::begin(p.trigInDelay), std::end(p.trigInDelay), 0);
            p.debounceTime = 0;
            p.inputTimeout = 0;
            p.productDetect = 0;
            p.cavityRecheck = 0;
            p.okNgPulse = 0;
            p.closePulse = 0;
            p.isPswUsed = 0;
            p.pswStopDetect = 0;
        });
    }

    // Reads the three hex digits after " 0x" (ten bits fit in 0x3FF) and XORs them with kIdleWord;
    // a line without " 0x", or an index past the end, gives 0.
    quint16 logicalWord(int line) const
    {
        const QString text = sim.lines().value(line);
        const int hex = text.indexOf(QLatin1String(" 0x"));
        return hex < 0 ? 0 : quint16(text.mid(hex + 3, 3).toUShort(nullptr, 16) ^ kIdleWord);
    }

    // Returns the first OUTPUTS line at or after from whose logical word satisfies wanted, or -1
    // when waitFor gives up.
    int waitForOutputs(const std::function<bool(quint16)> &wanted, int from)
    {
        int found = -1;
        int next = from;
        waitFor([&] {
            for (int i = sim.indexOf(kOutputsTag, kAnyText, next); i >= 0; i = sim.indexOf(kOutputsTag, kAnyText, i + 1)) {
                // Remembered across polls so each call of the lambda scans only lines that arrived
                // since the last one.
                next = i + 1;
                if (wanted(logicalWord(i))) {
                    found = i;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // Counts the lines before sending so the returned INPUTS line is one caused by this command,
    // not an earlier one; -1 if none appears.
    int setInput(int n, bool on)
    {
        const int from = sim.lines().size();
        sim.command(QByteArray("in ") + QByteArray::number(n) + (on ? " 1" : " 0"));
        int line = -1;
        waitFor([&] { return (line = sim.indexOf(kInputsTag, kAnyText, from)) >= 0; });
        return line;
    }

    // Holds the demo mould pictures the emulated cameras play; built on the fixture's folder.
    DemoMouldScene scene{root()};
};

// Damage is made before the simulator and monitor start, so the monitor meets it when it loads its
// files.
TEST_P(MonitorDamagedFilesTest, TheOperatorIsToldNothingIsOverwrittenAndNoCheckThatCouldNotInspectReleases)
{
    const DamagedFileCase &c = GetParam();
    writeCycleParams();
    // Cleared before damage so unchanged and keptAside see only this case's recordings.
    damagedContent().clear();
    ASSERT_TRUE(c.damage(root())) << "the damage could not be made";
    ASSERT_TRUE(scene.prepareFrames());
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(startMonitor(scene.cameraEnvironment()));
    // The cycle must not begin until the board link and the camera line are both logged.
    ASSERT_TRUE(waitForLogLine(QStringLiteral("IO board link up"), kStartTimeoutMs));
    ASSERT_TRUE(waitForLogLine(QStringLiteral("EMU-MIND-02"), kStartTimeoutMs));

    // The notice can come at any time during start-up, hence the polling.
    EXPECT_TRUE(waitFor([&] {
        const QStringList notices = logText().split(QLatin1Char('\n')).filter(QStringLiteral("operator notice:"));
        return !notices.filter(QString::fromUtf8(c.notice)).isEmpty();
    })) << "no operator notice with \"" << c.notice << "\"";

    // One cycle with the mould empty. Mould close is blocked from the
    // monitor's start on; only a check can release it. Input 1 stays active
    // until the check has answered.
    const int start = 0;
    // Input 1 stays active until after the cycle's outcome is seen, so the check answers a held
    // input.
    const int edge = setInput(kMouldOpenInput, true);
    ASSERT_GE(edge, 0);
    if (c.cycle == Cycle::HeldWithTheAlarm) {
        const int alarm = waitForOutputs([](quint16 w) { return (w & kAlarm) != 0; }, edge);
        ASSERT_GE(alarm, 0) << "the check that could not inspect ends in an NG hold with the alarm";
        // The hold lasts until the operator releases it; up to the alarm the
        // mould close was never released.
        for (int i = sim.indexOf(kOutputsTag, kAnyText, start); i >= 0 && i <= alarm;
             i = sim.indexOf(kOutputsTag, kAnyText, i + 1))
            EXPECT_NE(logicalWord(i) & kMouldCloseBlocked, 0) << "released: " << sim.lines().value(i).toStdString();
    } else {
        // Released means mould close clears after the edge.
        EXPECT_GE(waitForOutputs([](quint16 w) { return (w & kMouldCloseBlocked) == 0; }, edge), 0)
            << "the empty mould is released as always";
        // Counted once: the file total must reach exactly 1.
        EXPECT_TRUE(waitFor([&] { return readCountFile(path(QString::fromLatin1(kCountFile))).total == 1; }))
            << "the cycle is counted";
    }
    // Dropped only after the outcome so the monitor sees one clean pulse.
    ASSERT_GE(setInput(kMouldOpenInput, false), 0);

    QString problem;
    // Polled because the monitor may write the new files after the cycle; problem keeps the last
    // failure text for the message.
    EXPECT_TRUE(waitFor([&] { return (problem = c.afterwards(root())).isEmpty(); })) << problem.toStdString();
    // The monitor must not have asked the host to reboot over the damage.
    EXPECT_FALSE(readFile(QStringLiteral("host-commands.log")).contains(QStringLiteral("reboot")));
    EXPECT_TRUE(monitor.running());
}

// Names each instance after the case name, which gtest needs to be made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(DamagedFiles, MonitorDamagedFilesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DamagedFileCase> &info) { return std::string(info.param.name); });

}  // namespace
