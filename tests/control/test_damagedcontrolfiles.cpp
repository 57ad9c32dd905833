// A damaged count file or operation log is kept aside under its time, the
// operator is told, and the program goes on with a new one: nothing that was
// in it is overwritten, and no alarm line is lost to it.
#include "damagedfiles.h"
#include "control/operationlog.h"
#include "base/operatornotices.h"
#include "control/ngholdrecord.h"
#include "control/productioncounters.h"
#include "workdir.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <limits>

namespace {

using DamagedControlFileTest = WorkDirTest;

// Returns the remarks column of every RECORD row, or an empty list when the file does not open. It
// works on its own named connection.
QStringList remarks(const QString &file)
{
    QStringList rows;
    {
        // The inner scope destroys db and the query before removeDatabase, since Qt expects no
        // live handle on a connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("remarks"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(QStringLiteral("select remarks from RECORD"), db);
            while (query.next())
                rows << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("remarks"));
    return rows;
}

TEST_F(DamagedControlFileTest, ADamagedCountFileIsKeptAsideAndToldBeforeCountingStartsAgain)
{
    struct Case {
        const char *name;
        QByteArray content;
    };
    const Case cases[] = {
        {"garbage", "counts: twelve\n"},
        {"empty", ""},
        {"cut", "12 3 0 0 0 0 0 0 0"},
        {"a negative total", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 -5 0 "},
        {"four numbers", "4 3 2 1"},
        {"camera counts out of their range and unreadable",
         "100000001 -1 100000000 7 x 5 0 0 0 0 0 0 0 0 0 0 -1 99"},
    };
    // Copies left by an earlier case are removed first, so exactly one damaged copy proves this
    // case made it.
    for (const Case &c : cases) {
        for (const QString &copy : damagedCopiesOf(path(kCountFile)))
            QFile::remove(copy);
        writeFile(kCountFile, c.content);
        // Notices already queued are drained, so the single notice counted below comes from this
        // load.
        OperatorNotices::instance().take();

        // Every case must be rejected: the counters come back equal to a default
        // ProductionCounters and the file is moved aside.
        const ProductionCounters counters = takeCountFile();

        EXPECT_EQ(counters.toText(), ProductionCounters{}.toText()) << c.name;
        EXPECT_FALSE(QFile::exists(path(kCountFile))) << c.name << ": never written over";
        const QStringList copies = damagedCopiesOf(path(kCountFile));
        ASSERT_EQ(copies.size(), 1) << c.name;
        QFile kept(copies.first());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The kept copy is byte for byte what was written, the empty case included, so nothing of
        // the damaged file is lost.
        EXPECT_EQ(kept.readAll(), c.content) << c.name;
        const QStringList notices = OperatorNotices::instance().take();
        ASSERT_EQ(notices.size(), 1) << c.name;
        EXPECT_TRUE(notices.first().contains(QLatin1String(kCountFile))) << c.name;
    }
}

TEST_F(DamagedControlFileTest, ASoundCountFileIsTakenAsItIs)
{
    // Eighteen numbers, each followed by a space. The loaded counters written back as text give
    // the same bytes, and no copy or notice follows.
    const QByteArray text("12 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 12 3 ");
    writeFile(kCountFile, text);
    OperatorNotices::instance().take();
    EXPECT_EQ(takeCountFile().toText(), text);
    EXPECT_TRUE(damagedCopiesOf(path(kCountFile)).isEmpty());
    EXPECT_TRUE(OperatorNotices::instance().pending().isEmpty());
}

// 2147483647 cycles and five more once read as a negative count.
TEST(ProductionCounters, ACountAtItsLargestStaysThereInsteadOfWrapping)
{
    // Starting one below the largest int32, the first countUp reaches it and the four more leave
    // it there.
    int32_t count = std::numeric_limits<int32_t>::max() - 1;
    for (int i = 0; i < 5; ++i)
        countUp(count);
    EXPECT_EQ(count, std::numeric_limits<int32_t>::max());
}

class DamagedOperationLogTest : public WorkDirTest, public ::testing::WithParamInterface<FileDamage>
{
};

// Every line, alarms included, was "not stored" into a damaged file.
TEST_P(DamagedOperationLogTest, TheFileIsKeptAsideAndLoggingGoesOnInANewOne)
{
    // A line is appended first so the file is a real operation log before it is enlarged and
    // damaged in the way the parameter names.
    const QString file = path(QString::fromLatin1(OperationLog::kDatabaseFile));
    {
        OperationLog log;
        ASSERT_TRUE(log.append(QStringLiteral("08.00.00"), QStringLiteral("auto"), QStringLiteral("before")));
        log.close();
    }
    ASSERT_TRUE(growSqliteFile(file));
    ASSERT_TRUE(damageSqliteFile(file, GetParam()));
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    // The damaged bytes are read before OperationLog opens the file, to compare with the copy it
    // keeps aside.
    const QByteArray damagedBytes = damaged.readAll();
    damaged.close();
    OperatorNotices::instance().take();

    OperationLog log;
    // The first append after the damage must still succeed: the file is set aside and a new
    // database takes the line.
    EXPECT_TRUE(log.append(QStringLiteral("09.00.00"), QStringLiteral("auto"), QStringLiteral("1号相机 报警")));
    log.close();

    // The new file holds only its opening entry and the alarm line; the "before" line survives
    // only in the damaged copy.
    EXPECT_EQ(remarks(file), (QStringList{QStringLiteral("自动条目,生成新的数据库"), QStringLiteral("1号相机 报警")}));
    const QStringList copies = damagedCopiesOf(file);
    ASSERT_EQ(copies.size(), 1);
    QFile kept(copies.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damagedBytes) << "kept as it was";
    const QStringList notices = OperatorNotices::instance().take();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains(QLatin1String(OperationLog::kDatabaseFile)));
}

// Each damage kind runs as its own test, named by damageName.
INSTANTIATE_TEST_SUITE_P(Damage, DamagedOperationLogTest,
                         ::testing::Values(FileDamage::Cut, FileDamage::NotADatabase, FileDamage::Middle),
                         [](const ::testing::TestParamInfo<FileDamage> &info) { return std::string(damageName(info.param)); });

TEST_F(DamagedControlFileTest, AnOperationLogWhoseTableHasOtherColumnsIsKeptAsideToo)
{
    const QString file = path(QString::fromLatin1(OperationLog::kDatabaseFile));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        // A RECORD table with one unrelated column: the file opens as a database yet must still
        // count as damaged.
        QSqlQuery(QStringLiteral("CREATE TABLE RECORD(something TEXT)"), db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    OperationLog log;
    EXPECT_TRUE(log.append(QStringLiteral("09.00.00"), QStringLiteral("auto"), QStringLiteral("line")));
    log.close();
    // Row 0 is the new database's opening entry, so the appended line is the second row.
    EXPECT_EQ(remarks(file).value(1), QStringLiteral("line"));
    EXPECT_EQ(damagedCopiesOf(file).size(), 1);
}

// An empty file took no line (no table) and was not told: every line of the
// run, alarms included, was dropped with a log line each.
TEST_F(DamagedControlFileTest, AnEmptyOperationLogIsBegunAnewToldOnceAndLosesNoLine)
{
    const QString file = path(QString::fromLatin1(OperationLog::kDatabaseFile));
    writeFile(OperationLog::kDatabaseFile, QByteArray());
    OperatorNotices::instance().take();

    OperationLog log;
    EXPECT_TRUE(log.append(QStringLiteral("09.00.00"), QStringLiteral("auto"), QStringLiteral("1号相机 报警")));
    EXPECT_TRUE(log.append(QStringLiteral("09.00.01"), QStringLiteral("auto"), QStringLiteral("2号相机 报警")));
    // Closing between appends must not lose the third line; the log opens the new file again for
    // it.
    log.close();
    EXPECT_TRUE(log.append(QStringLiteral("09.00.02"), QStringLiteral("auto"), QStringLiteral("3号相机 报警")));
    log.close();

    EXPECT_EQ(remarks(file), (QStringList{QStringLiteral("自动条目,生成新的数据库"), QStringLiteral("1号相机 报警"),
                                          QStringLiteral("2号相机 报警"), QStringLiteral("3号相机 报警")}));
    // Unlike an empty count file, which is kept aside, a zero-byte log leaves no copy.
    EXPECT_TRUE(damagedCopiesOf(file).isEmpty()) << "0 bytes hold nothing to keep";
    const QStringList notices = OperatorNotices::instance().take();
    ASSERT_EQ(notices.size(), 1) << "told once";
    EXPECT_TRUE(notices.first().contains(QLatin1String(OperationLog::kDatabaseFile)));
}

}  // namespace

// A hold file whose numbers are no whole numbers of their range is damaged,
// however far out they are: the cavity of every camera stays held.
TEST_F(DamagedControlFileTest, AHoldFileWithNumbersOutOfRangeHoldsEveryCavity)
{
    // Every other field is valid, so only the position makes the file damaged: each value is
    // fractional, huge, out of range or quoted.
    const QString rest = QStringLiteral(",\"kind\":1,\"station\":0,\"ngCameras\":5}");
    for (const QString &position : {QStringLiteral("1e300"), QStringLiteral("-1e300"), QStringLiteral("2.5"),
                                    QStringLiteral("8"), QStringLiteral("-1"), QStringLiteral("\"3\"")}) {
        {
            QFile file(path(QString::fromLatin1(NgHoldRecord::kFile)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write((QStringLiteral("{\"position\":") + position + rest).toUtf8());
        }
        // On Damaged, load leaves position 1 and ngCameras 0xFF, a bit for every camera, so every
        // cavity stays held.
        NgHoldRecord record;
        EXPECT_EQ(NgHoldRecord::load(&record, path(QString::fromLatin1(NgHoldRecord::kFile))),
                  NgHoldRecord::State::Damaged)
            << qPrintable(position);
        EXPECT_EQ(record.position, 1) << qPrintable(position);
        EXPECT_EQ(record.ngCameras, 0xFFu) << qPrintable(position);
    }
}
