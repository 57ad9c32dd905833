/*
 * Runs the operation log on a small tmpfs mounted over the test's working folder, so the disk can
 * be filled or made read-only while the log is open. Each test appends a row and then breaks the
 * disk. It checks that refused rows are counted as waiting and that the operator is told through
 * OperatorNotices. Then it restores the disk, calls retry and reads the file back. The expected
 * file holds the automatic first row, the row written before the fault, then the waiting rows in
 * append order. Where mounting is refused, the test is skipped.
 */
#include "base/operatornotices.h"
#include "base/storagefaults.h"
#include "control/operationlog.h"
#include "scratchfilesystem.h"
#include "workdir.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

constexpr int kScratchMegabytes = 8;

QStringList remarks(const QString &file)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("faultreader"));
        db.setDatabaseName(file);
        // Opened read-only, a missing file fails to open instead of being created, so the check
        // never makes the file it looks for.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(QStringLiteral("select remarks from RECORD"), db);
            while (query.next())
                rows << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("faultreader"));
    return rows;
}

// The operation log in a working folder on a small file system of the
// test's own.
class OperationLogFaultTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        QString why;
        // A refused mount skips the test with the reason given rather than failing it.
        if (!scratch.mount(ScratchFileSystem::Kind::Tmpfs, root(), kScratchMegabytes, &why))
            GTEST_SKIP() << qPrintable(why);
        // The current folder becomes the mount, so file names relative to it land on the scratch
        // file system.
        ASSERT_TRUE(QDir::setCurrent(root()));
        // Takes away notices left from before, so pending() later holds only what this test
        // caused.
        OperatorNotices::instance().take();
    }
    void TearDown() override
    {
        WorkDirTest::TearDown();
        scratch.release();
    }

    ScratchFileSystem scratch;
};

// The rows of a full disk's period (the camera alarms of it, say) are told,
// kept, and go into the file in their order once there is room.
TEST_F(OperationLogFaultTest, RowsAFullDiskRefusesWaitInMemoryAndGoInInOrder)
{
    {
        OperationLog log;
        ASSERT_TRUE(log.append(QStringLiteral("08.00.00"), QStringLiteral("auto"), QStringLiteral("before")));
        ASSERT_TRUE(scratch.fill());
        for (const char *text : {"1号相机 报警", "2号相机 报警", "1号相机 报警"})
            EXPECT_FALSE(log.append(QStringLiteral("08.00.01"), QStringLiteral("auto"), QString::fromUtf8(text)));
        // Each refused row is kept: three failed appends leave three waiting.
        EXPECT_EQ(log.waiting(), 3);
        const QStringList told = OperatorNotices::instance().pending();
        // Three refusals of the same file for the same reason give a single notice, not three.
        ASSERT_EQ(told.size(), 1) << "told once: " << told.join('\n').toStdString();
        EXPECT_TRUE(told.first().contains(QLatin1String(OperationLog::kDatabaseFile)));
        EXPECT_TRUE(told.first().contains(storageFaultReason(StorageFault::DiskFull))) << told.first().toStdString();

        scratch.unfill();
        // Once there is room, retry writes every waiting row and returns true.
        EXPECT_TRUE(log.retry());
        EXPECT_EQ(log.waiting(), 0);
    }
    EXPECT_EQ(remarks(path(QLatin1String(OperationLog::kDatabaseFile))),
              (QStringList{QStringLiteral("自动条目,生成新的数据库"), QStringLiteral("before"), QStringLiteral("1号相机 报警"),
                           QStringLiteral("2号相机 报警"), QStringLiteral("1号相机 报警")}));
    // After the successful retry the file is no longer listed among the failing ones.
    EXPECT_FALSE(StorageFaults::instance().failing().contains(QLatin1String(OperationLog::kDatabaseFile)));
}

// A folder turned read-only: the rows wait, and a connection opened on the
// read-only disk does not keep them out once it takes writes again.
TEST_F(OperationLogFaultTest, RowsAReadOnlyDiskRefusesGoInOnceItIsWritableAgain)
{
    {
        OperationLog log;
        ASSERT_TRUE(log.append(QStringLiteral("08.00.00"), QStringLiteral("auto"), QStringLiteral("before")));
        // Closing here means the next append has to open a new connection while the disk is
        // read-only; retry must still get the row in after the remount.
        log.close();
        ASSERT_TRUE(scratch.remountReadOnly());
        EXPECT_FALSE(log.append(QStringLiteral("08.00.01"), QStringLiteral("auto"), QStringLiteral("while read-only")));
        EXPECT_EQ(log.waiting(), 1);
        // The notice carries the read-only reason, not the disk-full one.
        EXPECT_TRUE(OperatorNotices::instance().pending().join('\n').contains(storageFaultReason(StorageFault::ReadOnly)))
            << OperatorNotices::instance().pending().join('\n').toStdString();

        ASSERT_TRUE(scratch.remountWritable());
        EXPECT_TRUE(log.retry());
    }
    EXPECT_EQ(remarks(path(QLatin1String(OperationLog::kDatabaseFile))),
              (QStringList{QStringLiteral("自动条目,生成新的数据库"), QStringLiteral("before"), QStringLiteral("while read-only")}));
}

}  // namespace
