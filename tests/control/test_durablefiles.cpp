#include "base/atomicfile.h"
#include "base/operatornotices.h"
#include "base/storagefaults.h"
#include "control/durablefiles.h"
#include "workdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int kWaitMs = 20000;
// Quick retries; a write counts as not answering only when a test freezes it.
const DurableFiles::Timing kQuick{50ms, 10s};
const DurableFiles::Timing kQuickToTell{50ms, 200ms};
// A retry the tests never live to see: what reaches a spare does so at once.
const DurableFiles::Timing kNoRetry{10min, 10s};
const DurableFiles::Timing kNoRetryQuickToTell{10min, 200ms};

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A disk the test controls: it records every write it takes, refuses them
// while full, and holds a write until let go while frozen.
class TestDisk
{
public:
    DurableFiles::WriteFunction function()
    {
        return [this](const QString &path, const std::optional<QByteArray> &contents, QString *error) {
            std::unique_lock<std::mutex> locker(lock);
            ++begun;
            threads.insert(std::this_thread::get_id());
            changed.notify_all();
            changed.wait(locker, [&] { return !frozen; });
            if (full) {
                *error = QStringLiteral("No space left on device");
                return false;
            }
            taken.append(QFileInfo(path).fileName() + QLatin1Char('=') + QString::fromLatin1(contents.value_or("<removed>")));
            return true;
        };
    }
    void setFull(bool on)
    {
        const std::lock_guard<std::mutex> locker(lock);
        full = on;
    }
    void setFrozen(bool on)
    {
        {
            const std::lock_guard<std::mutex> locker(lock);
            frozen = on;
        }
        changed.notify_all();
    }
    // Waits until the writer has begun `n` writes in all.
    bool waitBegun(int n)
    {
        std::unique_lock<std::mutex> locker(lock);
        return changed.wait_for(locker, std::chrono::milliseconds(kWaitMs), [&] { return begun >= n; });
    }
    QStringList takenWrites()
    {
        const std::lock_guard<std::mutex> locker(lock);
        return taken;
    }
    // The threads that wrote (or tried to).
    std::set<std::thread::id> writers()
    {
        const std::lock_guard<std::mutex> locker(lock);
        return threads;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool full = false;
    bool frozen = false;
    int begun = 0;
    QStringList taken;
    std::set<std::thread::id> threads;
};

// The spare copies as written on the real disk, with the state each write
// carried and the thread that wrote it.
class SpareDisk
{
public:
    DurableFiles::WriteFunction function()
    {
        return [this](const QString &path, const std::optional<QByteArray> &contents, QString *error) {
            {
                const std::lock_guard<std::mutex> locker(lock);
                threads.insert(std::this_thread::get_id());
                if (contents) {
                    const QJsonObject spare = QJsonDocument::fromJson(*contents).object();
                    states.append(QByteArray::fromBase64(spare.value(QStringLiteral("state")).toString().toLatin1()));
                }
            }
            if (!contents)
                return QFile::remove(path) || !QFile::exists(path);
            return QDir().mkpath(QFileInfo(path).absolutePath()) && writeFileAtomically(path, *contents, error);
        };
    }
    QList<QByteArray> writtenStates()
    {
        const std::lock_guard<std::mutex> locker(lock);
        return states;
    }
    std::set<std::thread::id> writers()
    {
        const std::lock_guard<std::mutex> locker(lock);
        return threads;
    }

private:
    std::mutex lock;
    QList<QByteArray> states;
    std::set<std::thread::id> threads;
};

// What the writers told durable, in order.
class DurableLog
{
public:
    void listen(DurableFiles &files)
    {
        files.setDurable([this](const DurableFiles::Durable &kept) {
            const std::lock_guard<std::mutex> locker(lock);
            told.append(kept);
        });
    }
    QList<DurableFiles::Durable> all()
    {
        const std::lock_guard<std::mutex> locker(lock);
        return told;
    }
    // Waits until a state of `path` with `ticket` or a newer one is told.
    bool waitFor(const QString &path, quint64 ticket)
    {
        return QTest::qWaitFor(
            [&] {
                for (const DurableFiles::Durable &kept : all()) {
                    if (kept.path == path && kept.ticket >= ticket)
                        return true;
                }
                return false;
            },
            kWaitMs);
    }

private:
    std::mutex lock;
    QList<DurableFiles::Durable> told;
};

bool noticeContains(const QString &text)
{
    for (const QString &notice : OperatorNotices::instance().pending()) {
        if (notice.contains(text))
            return true;
    }
    return false;
}

class DurableFilesTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        OperatorNotices::instance().take();
    }
};

// Changes handed over while a write is under way follow it oldest first,
// across files; of a file only its newest state is written.
TEST_F(DurableFilesTest, ChangesReachTheDiskInTheOrderTheyWereHandedOver)
{
    TestDisk disk;
    DurableFiles files(kQuick, disk.function());
    disk.setFrozen(true);
    files.put(path(QStringLiteral("a")), "1");
    ASSERT_TRUE(disk.waitBegun(1));
    files.put(path(QStringLiteral("b")), "1");
    files.put(path(QStringLiteral("a")), "2");
    files.remove(path(QStringLiteral("c")));
    const quint64 last = files.put(path(QStringLiteral("a")), "3");
    disk.setFrozen(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.written() >= last; }, kWaitMs));
    EXPECT_EQ(disk.takenWrites(), (QStringList{"a=1", "b=1", "c=<removed>", "a=3"}));
    EXPECT_EQ(files.pending(), 0);
    EXPECT_FALSE(files.failing());
}

// A real file under many quick changes: every state the file goes through
// is newer than the one before, and the last one stays.
TEST_F(DurableFilesTest, AFileNeverGoesBackToAnOlderState)
{
    std::mutex lock;
    QList<int> states;
    DurableFiles files(kQuick, [&](const QString &file, const std::optional<QByteArray> &contents, QString *error) {
        {
            const std::lock_guard<std::mutex> locker(lock);
            states.append(contents->toInt());
        }
        QSaveFile save(file);
        const bool ok = save.open(QIODevice::WriteOnly) && save.write(*contents) == contents->size() && save.commit();
        if (!ok)
            *error = save.errorString();
        return ok;
    });
    const QString counts = path(QStringLiteral("count.txt"));
    quint64 last = 0;
    for (int n = 1; n <= 300; ++n)
        last = files.put(counts, QByteArray::number(n));
    ASSERT_TRUE(files.waitWritten(last, std::chrono::milliseconds(kWaitMs)));
    EXPECT_EQ(contentsOf(counts), QByteArray("300"));
    const std::lock_guard<std::mutex> locker(lock);
    ASSERT_FALSE(states.isEmpty());
    for (int i = 1; i < states.size(); ++i)
        EXPECT_GT(states.at(i), states.at(i - 1)) << "write " << i << " went back";
    EXPECT_EQ(states.last(), 300);
}

// A full disk refuses the writes: told once, every change kept in memory,
// and all of it written, in order, once the disk takes it again - without
// another change to start it.
TEST_F(DurableFilesTest, WhatTheDiskRefusesIsKeptInMemoryAndWrittenInOrderWhenItTakesItAgain)
{
    TestDisk disk;
    disk.setFull(true);
    DurableFiles files(kQuick, disk.function());
    files.put(path(QStringLiteral("count.txt")), "5");
    files.put(path(QStringLiteral("nghold.json")), "{held}");
    const quint64 last = files.put(path(QStringLiteral("count.txt")), "6");
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.failing(); }, kWaitMs));
    ASSERT_TRUE(disk.waitBegun(6)) << "tried again while full";
    EXPECT_TRUE(disk.takenWrites().isEmpty());
    EXPECT_EQ(files.pending(), 2);
    EXPECT_LT(files.written(), last);
    const QStringList told = OperatorNotices::instance().pending();
    // The oldest change is tried first: whichever file that is, it is told
    // once, not at every try.
    ASSERT_FALSE(told.isEmpty());
    EXPECT_LE(told.filter(QStringLiteral("count.txt")).size(), 1) << told.join('\n').toStdString();
    EXPECT_LE(told.filter(QStringLiteral("nghold.json")).size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(told.first().contains(storageFaultReason(StorageFault::DiskFull))
                || told.first().contains(storageFaultReason(StorageFault::WriteFailed)));

    disk.setFull(false);
    // No new change: the writer tries again by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.written() >= last; }, kWaitMs));
    EXPECT_EQ(disk.takenWrites(), (QStringList{"nghold.json={held}", "count.txt=6"}));
    EXPECT_FALSE(files.failing());
    EXPECT_TRUE(QTest::qWaitFor([] { return !StorageFaults::instance().failing().contains(QStringLiteral("count.txt")); },
                                kWaitMs));
    EXPECT_EQ(OperatorNotices::instance().pending().size(), 2 * told.size()) << "the end of each fault is told";
}

// A write that does not come back (a frozen disk) is told while the writer
// still waits for it; whoever hands over changes never waits.
TEST_F(DurableFilesTest, AWriteThatDoesNotComeBackIsToldWhileItWaits)
{
    TestDisk disk;
    DurableFiles files(kQuickToTell, disk.function());
    disk.setFrozen(true);
    const quint64 first = files.put(path(QStringLiteral("frozen.txt")), "1");
    ASSERT_TRUE(disk.waitBegun(1));
    const quint64 second = files.put(path(QStringLiteral("frozen.txt")), "2");
    EXPECT_GT(second, first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.failing(); }, kWaitMs));
    EXPECT_TRUE(noticeContains(storageFaultReason(StorageFault::NotAnswering)))
        << OperatorNotices::instance().pending().join('\n').toStdString();
    EXPECT_FALSE(files.waitWritten(second, 1ms));

    disk.setFrozen(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.written() >= second; }, kWaitMs));
    EXPECT_EQ(disk.takenWrites(), (QStringList{"frozen.txt=1", "frozen.txt=2"}));
    EXPECT_FALSE(files.failing());
}

// The end on a disk that never answers does not hang: what is left is
// reported lost and the writer is left to the process's end.
TEST_F(DurableFilesTest, TheEndOnAFrozenDiskDoesNotWaitForIt)
{
    auto disk = std::make_shared<TestDisk>();
    disk->setFrozen(true);
    {
        DurableFiles files(kQuick, [disk](const QString &p, const std::optional<QByteArray> &c, QString *e) {
            return disk->function()(p, c, e);
        });
        files.put(path(QStringLiteral("stuck.txt")), "1");
        ASSERT_TRUE(disk->waitBegun(1));
        EXPECT_FALSE(files.finish(50ms));
    }
    disk->setFrozen(false);  // the left writer ends
}

// While the file cannot be written its newest state goes to the spare, with
// what the file holds; a start takes it from there while the file is as the
// spare found it or gone, and drops a spare the file has moved past.
TEST_F(DurableFilesTest, TheSpareHoldsWhatTheFileMissedUntilTheFileIsWrittenAgain)
{
    const QString counts = path(QStringLiteral("count.txt"));
    const QString spare = path(QStringLiteral("elsewhere/spare.json"));
    writeFile(QStringLiteral("count.txt"), "4 ");
    {
        TestDisk disk;
        disk.setFull(true);
        DurableFiles files(kQuick, disk.function());
        files.setSpare(counts, spare);
        files.put(counts, "9 ");
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(spare); }, kWaitMs));
        EXPECT_FALSE(files.finish(50ms));
    }
    EXPECT_EQ(contentsOf(counts), QByteArray("4 "));
    EXPECT_EQ(DurableFiles::takeSpare(counts, spare), std::optional<QByteArray>("9 "));
    // The file gone meanwhile (a repair dropped it) holds nothing newer.
    const QString keptAside = counts + QStringLiteral(".gone");
    ASSERT_TRUE(QFile::rename(counts, keptAside));
    EXPECT_EQ(DurableFiles::takeSpare(counts, spare), std::optional<QByteArray>("9 "));
    ASSERT_TRUE(QFile::rename(keptAside, counts));

    {
        // The next run writes the file: the spare goes.
        DurableFiles files(kQuick);
        files.setSpare(counts, spare);
        ASSERT_TRUE(files.waitWritten(files.put(counts, "10 "), std::chrono::milliseconds(kWaitMs)));
    }
    EXPECT_FALSE(QFile::exists(spare));

    // A spare left from before the file was written again does not fit it.
    writeFile(QStringLiteral("count.txt"), "4 ");
    {
        TestDisk disk;
        disk.setFull(true);
        DurableFiles files(kQuick, disk.function());
        files.setSpare(counts, spare);
        files.put(counts, "9 ");
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(spare); }, kWaitMs));
        files.finish(50ms);
    }
    writeFile(QStringLiteral("count.txt"), "12 ");
    EXPECT_EQ(DurableFiles::takeSpare(counts, spare), std::nullopt);
    EXPECT_FALSE(QFile::exists(spare)) << "a spare that does not fit is removed";
}

// While the file refuses writes, each new state goes to the spare at once -
// not at the writer's next try - and is told durable there; a file without
// a spare keeps nothing meanwhile.
TEST_F(DurableFilesTest, TheSpareTakesEachNewStateAtOnceWhileTheFileRefusesWrites)
{
    const QString counts = path(QStringLiteral("count.txt"));
    const QString hold = path(QStringLiteral("nghold.json"));
    const QString spare = path(QStringLiteral("elsewhere/spare.json"));
    writeFile(QStringLiteral("count.txt"), "4 ");
    TestDisk disk;
    disk.setFull(true);
    SpareDisk spares;
    DurableFiles files(kNoRetry, disk.function(), spares.function());
    DurableLog told;
    told.listen(files);
    files.setSpare(counts, spare);

    const quint64 first = files.put(counts, "5 ");
    ASSERT_TRUE(told.waitFor(counts, first));
    ASSERT_TRUE(files.failing());
    const quint64 second = files.put(counts, "6 ");
    ASSERT_TRUE(told.waitFor(counts, second)) << "the new state waited for the writer's next try";
    EXPECT_EQ(files.durable(counts), second);
    EXPECT_EQ(spares.writtenStates().last(), QByteArray("6 "));
    for (const DurableFiles::Durable &kept : told.all())
        EXPECT_TRUE(kept.inSpare);
    EXPECT_EQ(DurableFiles::takeSpare(counts, spare), std::optional<QByteArray>("6 "));

    files.put(hold, "{held}");
    EXPECT_EQ(files.durable(hold), 0u);
    EXPECT_FALSE(files.settle(50ms)) << "the hold is nowhere";
    files.finish(50ms);
}

// The file's writer and the spare's writer are one thread each, whoever hands
// over states and ends the store: the spare goes through the states in order,
// never back, and ends with the newest.
TEST_F(DurableFilesTest, EachFileHasOneWriterAndTheSpareNeverGoesBack)
{
    const QString counts = path(QStringLiteral("count.txt"));
    const QString spare = path(QStringLiteral("elsewhere/spare.json"));
    TestDisk disk;
    disk.setFull(true);
    SpareDisk spares;
    {
        DurableFiles files(kQuick, disk.function(), spares.function());
        files.setSpare(counts, spare);
        for (int n = 1; n <= 200; ++n)
            files.put(counts, QByteArray::number(n));
        EXPECT_TRUE(files.settle(std::chrono::milliseconds(kWaitMs))) << "the spare holds the newest state";
        EXPECT_FALSE(files.finish(std::chrono::milliseconds(kWaitMs))) << "the file does not";
    }
    const QList<QByteArray> states = spares.writtenStates();
    ASSERT_FALSE(states.isEmpty());
    for (int i = 1; i < states.size(); ++i)
        EXPECT_GT(states.at(i).toInt(), states.at(i - 1).toInt()) << "spare write " << i << " went back";
    EXPECT_EQ(states.last(), QByteArray("200"));
    EXPECT_EQ(DurableFiles::takeSpare(counts, spare), std::optional<QByteArray>("200"));

    const std::set<std::thread::id> fileWriters = disk.writers();
    const std::set<std::thread::id> spareWriters = spares.writers();
    EXPECT_EQ(fileWriters.size(), 1u);
    ASSERT_EQ(spareWriters.size(), 1u) << "the spare was written by more than one thread";
    EXPECT_NE(*spareWriters.begin(), std::this_thread::get_id());
    EXPECT_EQ(fileWriters.count(*spareWriters.begin()), 0u);
}

// The writers tell which state is durable: the one that reached the file
// (a state the writer passed over is never told), and a spare's state.
TEST_F(DurableFilesTest, TheDurableNoticeNamesTheStateThatIsKept)
{
    const QString counts = path(QStringLiteral("count.txt"));
    TestDisk disk;
    DurableFiles files(kQuick, disk.function());
    DurableLog told;
    told.listen(files);
    disk.setFrozen(true);
    const quint64 first = files.put(counts, "1");
    ASSERT_TRUE(disk.waitBegun(1));
    const quint64 passedOver = files.put(counts, "2");
    const quint64 last = files.put(counts, "3");
    EXPECT_EQ(files.durable(counts), 0u);
    disk.setFrozen(false);
    ASSERT_TRUE(told.waitFor(counts, last));
    QList<quint64> tickets;
    for (const DurableFiles::Durable &kept : told.all()) {
        EXPECT_EQ(kept.path, counts);
        EXPECT_FALSE(kept.inSpare);
        tickets << kept.ticket;
    }
    EXPECT_EQ(tickets, (QList<quint64>{first, last})) << "state " << passedOver << " never reached the file";
    EXPECT_EQ(files.durable(counts), last);
}

// A write that does not come back may still land before a power cut: the
// spare taken meanwhile names it among what the file may hold, so a start
// takes the spare over the state the writer was stuck in, and the file over
// the spare once it holds a newer state.
TEST_F(DurableFilesTest, ASpareWrittenWhileAWriteHangsFitsTheStateThatWriteMayHaveLeft)
{
    const QString counts = path(QStringLiteral("count.txt"));
    const QString spare = path(QStringLiteral("elsewhere/spare.json"));
    writeFile(QStringLiteral("count.txt"), "1 ");
    auto disk = std::make_shared<TestDisk>();
    disk->setFrozen(true);
    {
        SpareDisk spares;
        DurableFiles files(kNoRetryQuickToTell,
                           [disk](const QString &p, const std::optional<QByteArray> &c, QString *e) {
                               return disk->function()(p, c, e);
                           },
                           spares.function());
        DurableLog told;
        told.listen(files);
        files.setSpare(counts, spare);
        files.put(counts, "2 ");
        ASSERT_TRUE(disk->waitBegun(1));
        const quint64 last = files.put(counts, "3 ");
        ASSERT_TRUE(told.waitFor(counts, last)) << "kept in the spare while the write hangs";
        EXPECT_TRUE(files.settle(50ms));
        EXPECT_FALSE(files.finish(50ms));
    }

    // The hung write landed before the cut.
    writeFile(QStringLiteral("count.txt"), "2 ");
    EXPECT_EQ(DurableFiles::takeSpare(counts, spare), std::optional<QByteArray>("3 "));
    writeFile(QStringLiteral("count.txt"), "1 ");
    EXPECT_EQ(DurableFiles::takeSpare(counts, spare), std::optional<QByteArray>("3 "));
    writeFile(QStringLiteral("count.txt"), "4 ");
    EXPECT_EQ(DurableFiles::takeSpare(counts, spare), std::nullopt);
    disk->setFrozen(false);  // the left writer ends
}

}  // namespace
