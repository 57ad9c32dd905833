/*
 * Checks the operation log's SQLite file and its date handling, and the text form of the
 * production counters. Each OperationLog test runs in a WorkDirTest folder and writes through
 * OperationLog. It then reads RECORD.db, or an archive, back through a separate connection named
 * "reader", as "time|user|text" strings. The date tests write time.txt, call loadDate, then
 * checkDate, and look at which file ends up holding which rows. The counter tests check that
 * eighteen space-terminated numbers round-trip through toText, fromText and count.txt.
 */
#include "control/operationlog.h"
#include "control/productioncounters.h"
#include "workdir.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

const QDate kFirstOfMay(2024, 5, 1);
const QDate kSecondOfMay(2024, 5, 2);
// Every new log file begins with this row, so each expected row list starts with it.
const QString kAutoRow = QStringLiteral("00.00.00|auto|自动条目,生成新的数据库");

// Rows of table RECORD of a database file as "time|user|text".
QStringList recordRows(const QString &file)
{
    QStringList rows;
    {
        // The inner block lets the QSqlDatabase handle go out of scope before removeDatabase,
        // which Qt otherwise reports as a connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(file);
        // A file that cannot be opened gives an empty list, and the comparison then fails, not
        // this helper.
        if (db.open()) {
            QSqlQuery query(QStringLiteral("select recordtime, recordpassword, remarks from RECORD"), db);
            while (query.next())
                rows << QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString()}.join('|');
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return rows;
}

using OperationLogTest = WorkDirTest;

TEST_F(OperationLogTest, NewFileHoldsExactlyTheAutomaticRow)
{
    ASSERT_TRUE(OperationLog::createDatabase());
    EXPECT_EQ(recordRows(path("RECORD.db")), QStringList{kAutoRow});
}

TEST_F(OperationLogTest, EntriesAreStoredAsWrittenQuotesIncluded)
{
    OperationLog log;
    // The text holds quotes and a statement separator; the expected row keeps it unchanged, so the
    // entry is stored as data and not run as SQL text.
    ASSERT_TRUE(log.append("08.15.00", "未登录", "it's a 'quoted' text; drop table RECORD"));
    EXPECT_EQ(recordRows(path("RECORD.db")),
              (QStringList{kAutoRow, QStringLiteral("08.15.00|未登录|it's a 'quoted' text; drop table RECORD")}))
        << "a missing file is created with its first row before the entry";
}

TEST_F(OperationLogTest, NewDayArchivesTheFileUnderTheDayItWasStarted)
{
    writeFile("time.txt", "2024-05-01");
    OperationLog log;
    // time.txt says 1 May while the day given is 2 May, so the open file still belongs to 1 May
    // until checkDate runs.
    log.loadDate(kSecondOfMay);
    ASSERT_EQ(log.recordDate(), QStringLiteral("2024-05-01"));
    ASSERT_TRUE(log.append("23.59.00", "auto", "last of the day"));
    QDir().mkpath(path("RECORD"));

    // The first check on the new day moves RECORD.db to RECORD/2024-05-01.db, starts a fresh file
    // with the automatic row and writes the new day into time.txt; a second check that day returns
    // false.
    EXPECT_TRUE(log.checkDate(kSecondOfMay));
    EXPECT_EQ(recordRows(path("RECORD/2024-05-01.db")),
              (QStringList{kAutoRow, QStringLiteral("23.59.00|auto|last of the day")}));
    EXPECT_EQ(recordRows(path("RECORD.db")), QStringList{kAutoRow});
    EXPECT_EQ(readFile("time.txt"), QStringLiteral("2024-05-02"));
    EXPECT_FALSE(log.checkDate(kSecondOfMay)) << "once a day";
}

TEST_F(OperationLogTest, ExistingArchiveKeepsTheEntriesInTheOpenFile)
{
    writeFile("time.txt", "2024-05-01");
    // An empty file already holds the archive name, so the open file keeps its rows and simply
    // gains another automatic row.
    writeFile("RECORD/2024-05-01.db", "");
    OperationLog log;
    log.loadDate(kSecondOfMay);
    ASSERT_TRUE(log.append("10.00.00", "auto", "kept"));
    log.checkDate(kSecondOfMay);
    EXPECT_EQ(recordRows(path("RECORD.db")), (QStringList{kAutoRow, QStringLiteral("10.00.00|auto|kept"), kAutoRow}));
    EXPECT_EQ(readFile("RECORD/2024-05-01.db"), QString()) << "the older archive is not overwritten";
}

TEST_F(OperationLogTest, DateFileWithoutADateGivesTodayAndIsRewritten)
{
    // A path-like string, an empty file and an impossible month all fail to parse, so loading
    // falls back to the given day and writes it back.
    for (const QByteArray &content : {QByteArray("../../etc/x"), QByteArray(""), QByteArray("2024-13-45")}) {
        writeFile("time.txt", content);
        OperationLog log;
        log.loadDate(kFirstOfMay);
        EXPECT_EQ(log.recordDate(), QStringLiteral("2024-05-01")) << content.constData();
        EXPECT_EQ(readFile("time.txt"), QStringLiteral("2024-05-01"));
    }
    // A missing time.txt is handled the same way and created.
    QFile::remove(path("time.txt"));
    OperationLog log;
    log.loadDate(kFirstOfMay);
    EXPECT_EQ(readFile("time.txt"), QStringLiteral("2024-05-01"));
}

TEST(ProductionCounters, TextHoldsEighteenNumbersEachFollowedByASpace)
{
    ProductionCounters counters = {};
    counters.cameraTotal[0] = 12;
    counters.cameraNg[0] = 3;
    counters.total = 12;
    counters.ng = 3;
    const QByteArray text = counters.toText();
    // Camera 0's total 12 and NG 3 come first, fourteen zeros fill the other camera numbers, then
    // total 12 and NG 3: eighteen numbers and eighteen spaces make 38 bytes.
    EXPECT_EQ(text, QByteArray("12 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 12 3 "));
    EXPECT_EQ(text.size(), 38);
    EXPECT_EQ(ProductionCounters{}.toText(), QByteArray("0 ").repeated(18));
}

TEST(ProductionCounters, TheThirtyEightCharacterExampleRoundTrips)
{
    const QByteArray text("12 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 12 3 ");
    ASSERT_EQ(text.size(), 38);
    const ProductionCounters c = ProductionCounters::fromText(text);
    EXPECT_EQ(c.cameraTotal[0], 12);
    EXPECT_EQ(c.cameraNg[0], 3);
    EXPECT_EQ(c.ng, 3);
    EXPECT_EQ(c.toText(), text);
}

using CountFileTest = WorkDirTest;

TEST_F(CountFileTest, MissingFileGivesZerosAndAWrittenFileReadsBack)
{
    // Without count.txt the read gives all zeros rather than an error.
    EXPECT_EQ(readCountFile().toText(), ProductionCounters{}.toText());
    ProductionCounters counters = {};
    counters.cameraTotal[7] = 41;
    counters.ng = 2;
    ASSERT_TRUE(writeCountFile(counters));
    // count.txt holds exactly the toText bytes, nothing more.
    EXPECT_EQ(readFile("count.txt").toUtf8(), counters.toText());
    EXPECT_EQ(readCountFile().toText(), counters.toText());
}

}  // namespace
