/*
 * Tests the alarm image writer SaveFialImageThread together with the naming helpers of
 * AlarmImageFiles. The fixture makes the writer lazily from AlarmImageWriterSettings, so a test
 * may change keep counts, pauses, the save function and the published callback up to its first
 * hand or start. Pictures are handed over on the test thread and saved on the writer's thread,
 * which reports each saved file through the published callback; the fixture records those reports
 * under a mutex and polls them. A save hook blocking on semaphores holds the writer inside a file,
 * so tests can pile up its queue and then check order, overflow, pairing, pruning and shutdown.
 */
#include "control/alarmimagefiles.h"
#include "messagecapture.h"
#include "control/savefialimagethread.h"
#include "workdir.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

constexpr int kWaitMs = 10000;
constexpr int kWidth = 16;
constexpr int kHeight = 8;
// The outcome argument of picture() and hand(): 0 is NG, 1 is OK; the producer test alternates
// them with i % 2.
constexpr int kNg = 0;
constexpr int kOk = 1;

// One call of the published callback: which picture was written and to which file.
struct Published {
    int camera;
    int position;
    bool ok;
    QString path;
};

AlarmImage picture(int camera, int position, int outcome, QRgb colour)
{
    AlarmImage image;
    image.camera = camera;
    image.position = position;
    image.ok = outcome == kOk;
    image.picture = QImage(kWidth, kHeight, QImage::Format_RGB32);
    image.picture.fill(colour);
    image.handedOver = QDateTime::currentDateTime();
    return image;
}

class AlarmImageWriterTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        // Five files per folder for each outcome, the cap the pruning tests start from.
        settings.ngKeep = 5;
        settings.okKeep = 5;
        settings.root = path(QStringLiteral("alarmimage"));
        // No pause between files, so the tests wait only on the saves themselves.
        settings.filePauseMs = 0;
        // Called on the writer's thread, hence the lock.
        settings.published = [this](int camera, int position, bool ok, const QString &file) {
            const std::lock_guard<std::mutex> locker(publishedLock);
            published.append({camera, position, ok, file});
        };
    }

    void TearDown() override
    {
        // The writer goes before the base class removes the working directory it writes into.
        writer.reset();
        WorkDirTest::TearDown();
    }

    // The writer with the settings as they are when it is first needed.
    SaveFialImageThread &writerMade()
    {
        // Later calls return this same writer, so settings must be changed before the first hand
        // or start.
        if (!writer)
            writer = std::make_unique<SaveFialImageThread>(settings);
        return *writer;
    }

    void start() { writerMade().start(); }

    // A picture of one colour handed over as the verdict does it.
    void hand(int camera, int position, int outcome, QRgb colour = qRgb(200, 0, 0))
    {
        writerMade().hand(picture(camera, position, outcome, colour));
    }

    // An NG picture and the OK picture of its passing re-check.
    void handPair(int camera, int position, int firstNgRoi, QRgb ngColour, QRgb okColour)
    {
        // Both halves share recheckPair and firstNgRoi, and the NG half is handed first.
        AlarmImage ng = picture(camera, position, kNg, ngColour);
        AlarmImage ok = picture(camera, position, kOk, okColour);
        ng.recheckPair = ok.recheckPair = true;
        ng.firstNgRoi = ok.firstNgRoi = firstNgRoi;
        writerMade().hand(std::move(ng));
        writerMade().hand(std::move(ok));
    }

    QList<Published> publishedSoFar()
    {
        const std::lock_guard<std::mutex> locker(publishedLock);
        return published;
    }

    bool waitForPublished(int count)
    {
        return QTest::qWaitFor([&] { return publishedSoFar().size() >= count; }, kWaitMs);
    }

    // Example: camera 1, position 0, NG reads "10NG".
    static QString order(const QList<Published> &files)
    {
        QStringList names;
        for (const Published &file : files)
            names << QStringLiteral("%1%2%3").arg(file.camera).arg(file.position).arg(file.ok ? "OK" : "NG");
        return names.join(QLatin1Char(' '));
    }

    QString folder(int camera, int position, bool ok) const
    {
        return AlarmImageFiles::folder(settings.root, camera, position, ok);
    }

    QStringList images(int camera, int position, bool ok) const
    {
        return QDir(folder(camera, position, ok)).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    }

    // Files named old0.jpg (oldest) to old<n-1>.jpg, a minute apart.
    void placeOldImages(int camera, int position, bool ok, int count)
    {
        QDir().mkpath(folder(camera, position, ok));
        // A day back, so every placed file is older than anything the writer saves during the
        // test.
        const QDateTime first = QDateTime::currentDateTime().addDays(-1);
        for (int i = 0; i < count; ++i) {
            QFile file(QDir(folder(camera, position, ok)).filePath(QStringLiteral("old%1.jpg").arg(i)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
            ASSERT_TRUE(file.flush()) << "written before the time is set, or closing would set it again";
            // Each file a minute after the one before, so old0 is the oldest by modification time.
            ASSERT_TRUE(file.setFileTime(first.addSecs(60 * i), QFileDevice::FileModificationTime));
        }
    }

    // A save that holds the writer in each file until released.
    struct StuckDisk {
        QSemaphore entered;
        QSemaphore mayFinish;
    };
    void saveThroughStuckDisk()
    {
        // Each save signals entered and then blocks on mayFinish; the test knows the writer is
        // inside a file and decides when it may finish, and a later release(100) lets every
        // remaining save through.
        settings.save = [this](const QImage &image, const QString &file) {
            disk.entered.release();
            disk.mayFinish.acquire();
            return image.save(file);
        };
    }

    AlarmImageWriterSettings settings;
    StuckDisk disk;  // outlives the writer, which may still save at its end
    std::unique_ptr<SaveFialImageThread> writer;
    // A std::mutex, so that ThreadSanitizer follows the writer thread's
    // hand-over (it cannot see a QMutex's).
    std::mutex publishedLock;
    QList<Published> published;
};

TEST(AlarmImageFiles, NamesCarryTheFirstNgRoiAndTheTimeOfWriting)
{
    // A first NG ROI of 3 gives the prefix "3_", 0 gives none; folders count from one, so camera
    // 0, position 7 is camera1/detect8.
    const QDateTime when(QDate(2024, 5, 1), QTime(10, 20, 30));
    EXPECT_EQ(AlarmImageFiles::fileName(when, 3), QStringLiteral("3_2024-05-01_10.20.30.jpg"));
    EXPECT_EQ(AlarmImageFiles::fileName(when, 0), QStringLiteral("2024-05-01_10.20.30.jpg"));
    EXPECT_EQ(AlarmImageFiles::folder(QStringLiteral("./alarmimage"), 0, 7, false),
              QStringLiteral("./alarmimage/camera1/detect8/NG"));
}

TEST_F(AlarmImageWriterTest, APictureNeverTakesTheNameOfAnotherWrittenInTheSameSecond)
{
    const QDateTime when(QDate(2024, 5, 1), QTime(10, 20, 30));
    const QDir folder(path(QStringLiteral("names")));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    EXPECT_EQ(AlarmImageFiles::freeFileName(folder, when, 3), QStringLiteral("3_2024-05-01_10.20.30.jpg"));
    writeFile(QStringLiteral("names/3_2024-05-01_10.20.30.jpg"), "x");
    // A name already taken in that second gets "_2", then "_3"; the unprefixed name for ROI 0 is a
    // different name and still free.
    EXPECT_EQ(AlarmImageFiles::freeFileName(folder, when, 3), QStringLiteral("3_2024-05-01_10.20.30_2.jpg"));
    writeFile(QStringLiteral("names/3_2024-05-01_10.20.30_2.jpg"), "x");
    EXPECT_EQ(AlarmImageFiles::freeFileName(folder, when, 3), QStringLiteral("3_2024-05-01_10.20.30_3.jpg"));
    EXPECT_EQ(AlarmImageFiles::freeFileName(folder, when, 0), QStringLiteral("2024-05-01_10.20.30.jpg"));
}

TEST_F(AlarmImageWriterTest, KeepsFiveOfSevenFiles)
{
    // Seven old files plus the new one make eight; with ngKeep 5 the three oldest, old0 to old2,
    // are removed.
    placeOldImages(0, 0, false, 7);
    start();
    hand(0, 0, kNg);
    ASSERT_TRUE(waitForPublished(1));
    QStringList expected = {QStringLiteral("old3.jpg"), QStringLiteral("old4.jpg"), QStringLiteral("old5.jpg"),
                            QStringLiteral("old6.jpg"), QFileInfo(publishedSoFar().at(0).path).fileName()};
    expected.sort();
    EXPECT_EQ(images(0, 0, false), expected) << "the three oldest went";
}

TEST_F(AlarmImageWriterTest, AKeepCountOfOneHoldsOnlyTheNewestFile)
{
    // okKeep 1: three old files plus the new one leave only the new one.
    settings.okKeep = 1;
    placeOldImages(1, 1, true, 3);
    start();
    hand(1, 1, kOk);
    ASSERT_TRUE(waitForPublished(1));
    EXPECT_EQ(images(1, 1, true), QStringList{QFileInfo(publishedSoFar().at(0).path).fileName()});
}

TEST_F(AlarmImageWriterTest, AnNgThenOkPairLandsInNgWithOnePrefixAtLeastASecondApart)
{
    // The OK half of a pair is written at least a second after its NG half, so the two time stamps
    // differ by one second or more.
    settings.pairPauseMs = 1000;
    handPair(0, 1, 3, qRgb(220, 0, 0), qRgb(0, 220, 0));
    // Both halves already wait when the writer starts.
    start();
    ASSERT_TRUE(waitForPublished(2));
    const QList<Published> files = publishedSoFar();
    EXPECT_FALSE(files[0].ok);
    EXPECT_TRUE(files[1].ok) << "the passing re-check is published as OK";
    const QStringList names = images(0, 1, false);
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(images(0, 1, true).isEmpty()) << "the OK folder is untouched";
    const QString format = QString::fromLatin1(AlarmImageFiles::kTimeFormat);
    QDateTime stamps[2];
    for (int i = 0; i < 2; ++i) {
        const QString name = QFileInfo(files[i].path).fileName();
        ASSERT_TRUE(name.startsWith(QStringLiteral("3_"))) << name.toStdString();
        EXPECT_EQ(QFileInfo(files[i].path).absolutePath(), QDir(folder(0, 1, false)).absolutePath());
        // The stamp follows the two-character prefix and is as long as the time format.
        stamps[i] = QDateTime::fromString(name.mid(2, format.size()), format);
        ASSERT_TRUE(stamps[i].isValid()) << name.toStdString();
    }
    EXPECT_GE(stamps[0].secsTo(stamps[1]), 1);
    EXPECT_GT(qRed(QImage(files[0].path).pixel(4, 4)), 150) << "the NG image first";
    EXPECT_GT(qGreen(QImage(files[1].path).pixel(4, 4)), 150);
}

TEST_F(AlarmImageWriterTest, SingleImagesGoToTheirOwnFolderWithoutAPrefix)
{
    // Handed over before start, so both wait in the queue for the writer.
    hand(0, 1, kNg);
    hand(1, 0, kOk);
    start();
    ASSERT_TRUE(waitForPublished(2));
    const QList<Published> files = publishedSoFar();
    EXPECT_EQ(files[0].camera, 0);
    EXPECT_EQ(files[0].position, 1);
    EXPECT_FALSE(files[0].ok);
    EXPECT_EQ(images(0, 1, false).size(), 1);
    EXPECT_EQ(files[1].camera, 1);
    EXPECT_TRUE(files[1].ok);
    EXPECT_EQ(images(1, 0, true).size(), 1);
    const QRegularExpression timeOnly(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d\\.\\d\\d\\.\\d\\d\\.jpg$"));
    for (const Published &file : files)
        EXPECT_TRUE(timeOnly.match(QFileInfo(file.path).fileName()).hasMatch()) << file.path.toStdString();
}

TEST_F(AlarmImageWriterTest, PicturesAreWrittenInTheOrderTheyWereHandedOverUnderTheirOwnNames)
{
    hand(1, 1, kOk);
    hand(1, 0, kNg);
    handPair(0, 1, 4, qRgb(220, 0, 0), qRgb(0, 220, 0));
    AlarmImage named = picture(0, 0, kNg, qRgb(220, 0, 0));
    named.firstNgRoi = 7;
    writerMade().hand(std::move(named));
    start();
    ASSERT_TRUE(waitForPublished(5));
    const QList<Published> files = publishedSoFar();
    EXPECT_EQ(order(files), QStringLiteral("11OK 10NG 01NG 01OK 00NG"));
    // Single pictures with no ROI have no prefix, the pair carries "4_" and the named NG "7_".
    const QStringList prefixes = {"", "", "4_", "4_", "7_"};
    const QStringList folders = {folder(1, 1, true), folder(1, 0, false), folder(0, 1, false), folder(0, 1, false),
                                 folder(0, 0, false)};
    for (int i = 0; i < files.size(); ++i) {
        const QFileInfo file(files[i].path);
        EXPECT_EQ(file.absolutePath(), QDir(folders[i]).absolutePath()) << i;
        // chopped(4) strips ".jpg" before the time is parsed.
        const QString stamp = prefixes[i].isEmpty() ? file.fileName() : file.fileName().mid(prefixes[i].size());
        EXPECT_TRUE(file.fileName().startsWith(prefixes[i])) << file.fileName().toStdString();
        EXPECT_TRUE(QDateTime::fromString(stamp.chopped(4), QString::fromLatin1(AlarmImageFiles::kTimeFormat)).isValid())
            << file.fileName().toStdString();
    }
}

// Handed again before it was written: an NG picture is written twice, an
// OK picture once, with the newer content in the older one's place.
TEST_F(AlarmImageWriterTest, APictureHandedAgainBeforeItWasWrittenKeepsEveryNgAndTheLatestOk)
{
    // Room for both 00NG files, so pruning removes neither.
    settings.ngKeep = 10;
    saveThroughStuckDisk();
    start();
    // The writer stays inside the save of 11OK while the next five pictures arrive.
    hand(1, 1, kOk);  // holds the writer
    ASSERT_TRUE(disk.entered.tryAcquire(1, kWaitMs));
    hand(0, 0, kNg, qRgb(200, 0, 0));
    hand(0, 1, kOk, qRgb(200, 0, 0));
    hand(0, 2, kOk, qRgb(200, 0, 0));
    // Second 00NG is queued as its own picture, while the second 01OK replaces the waiting 01OK's
    // content: five files, 11OK, 00NG red, 01OK blue, 02OK red, 00NG blue.
    hand(0, 0, kNg, qRgb(0, 0, 200));
    hand(0, 1, kOk, qRgb(0, 0, 200));
    disk.mayFinish.release(100);
    ASSERT_TRUE(waitForPublished(5));
    writer->stop();
    const QList<Published> files = publishedSoFar();
    EXPECT_EQ(order(files), QStringLiteral("11OK 00NG 01OK 02OK 00NG"));
    // Expected colours of files 1 to 4, indexed from the second published file.
    const QList<QRgb> colours = {qRgb(200, 0, 0), qRgb(0, 0, 200), qRgb(200, 0, 0), qRgb(0, 0, 200)};
    for (int i = 1; i < files.size(); ++i) {
        const QColor written = QImage(files[i].path).pixelColor(4, 4);
        // Only which of red and blue dominates is compared, since JPEG alters exact values.
        EXPECT_EQ(written.red() > written.blue(), qRed(colours[i - 1]) > qBlue(colours[i - 1])) << i;
    }
    EXPECT_EQ(images(0, 0, false).size(), 2) << "two names in one second";
}

TEST_F(AlarmImageWriterTest, AFailedSaveIsLoggedAndNotPublished)
{
    // A file where the camera's folders belong: nothing can be made there.
    QDir().mkpath(path(QStringLiteral("alarmimage/camera1")));
    // A file named detect1 blocks the folder of camera 0, position 0, so that save fails; the
    // position 1 picture goes to detect2 and is the only one published.
    writeFile(QStringLiteral("alarmimage/camera1/detect1"), "in the way");
    MessageCapture capture;
    start();
    hand(0, 0, kNg);
    hand(0, 1, kNg);
    ASSERT_TRUE(waitForPublished(1)) << "the next image is written";
    EXPECT_TRUE(capture.contains(QStringLiteral("could not be written")));
    const QList<Published> files = publishedSoFar();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].position, 1);
}

TEST_F(AlarmImageWriterTest, AMissingFolderIsMadeAgain)
{
    // No folder exists beforehand; the writer makes it for the first file.
    start();
    hand(0, 0, kOk);
    ASSERT_TRUE(waitForPublished(1));
    EXPECT_TRUE(QFileInfo::exists(publishedSoFar().at(0).path));
}

TEST_F(AlarmImageWriterTest, APictureWithoutPixelsOrPlaceIsNotQueued)
{
    MessageCapture capture;
    AlarmImage empty = picture(0, 0, kNg, qRgb(200, 0, 0));
    // Three rejected pictures, each logging a "not queued" warning: no pixels, camera 8, and
    // position -1.
    empty.picture = QImage();
    writerMade().hand(std::move(empty));
    writerMade().hand(picture(8, 0, kNg, qRgb(200, 0, 0)));
    writerMade().hand(picture(0, -1, kNg, qRgb(200, 0, 0)));
    EXPECT_EQ(writer->queue().size(), 0);
    EXPECT_EQ(capture.ofType(QtWarningMsg).filter(QStringLiteral("not queued")).size(), 3);
}

// The interface thread hands pictures over while the writer is stuck in a
// file and while it publishes one: neither waits for the other.
TEST_F(AlarmImageWriterTest, TheProducerNeverWaitsWhileTheWriterIsStuckOnTheDisk)
{
    saveThroughStuckDisk();
    QSemaphore inPublish;
    QSemaphore mayPublish;
    // Wraps the fixture's callback so the writer can also be held while publishing.
    const auto publish = settings.published;
    settings.published = [&](int camera, int position, bool ok, const QString &file) {
        inPublish.release();
        mayPublish.acquire();
        publish(camera, position, ok, file);
    };
    start();
    hand(0, 0, kNg);
    ASSERT_TRUE(disk.entered.tryAcquire(1, kWaitMs));

    // Hands pictures over from another thread and reports whether it finished within kWaitMs; a
    // hand blocked on the writer makes it false.
    const auto handFromProducer = [this](int count) {
        std::atomic<bool> done{false};
        std::thread producer([&] {
            for (int i = 0; i < count; ++i)
                writer->hand(picture(1, i % 8, i % 2, qRgb(0, 200, 0)));
            done = true;
        });
        const bool returned = QTest::qWaitFor([&] { return done.load(); }, kWaitMs);
        producer.join();
        return returned;
    };
    EXPECT_TRUE(handFromProducer(8)) << "handed over while a file is written";
    disk.mayFinish.release(100);
    ASSERT_TRUE(inPublish.tryAcquire(1, kWaitMs));
    EXPECT_TRUE(handFromProducer(8)) << "handed over while a file is published";
    mayPublish.release(100);
    EXPECT_TRUE(waitForPublished(9));
    writer->stop();  // before the semaphores go
}

TEST_F(AlarmImageWriterTest, AtExitTheWaitingNgPicturesAreWrittenBeforeTheWriterEnds)
{
    settings.pairPauseMs = 1000;
    settings.filePauseMs = 60000;  // exit must not sit out the pause between files
    saveThroughStuckDisk();
    start();
    // The writer is held inside the save of 00OK.
    hand(0, 0, kOk);  // holds the writer
    ASSERT_TRUE(disk.entered.tryAcquire(1, kWaitMs));
    hand(0, 1, kNg);
    hand(1, 0, kOk);
    // The pair adds 11NG and its re-check 11OK.
    handPair(1, 1, 2, qRgb(220, 0, 0), qRgb(0, 220, 0));
    hand(1, 2, kOk);

    MessageCapture capture;
    std::atomic<bool> stopped{false};
    // stop runs on its own thread because it returns only once the writer has ended, which needs
    // the held save released.
    std::thread exiting([&] {
        writer->stop();
        stopped = true;
    });
    // Waiting for the close means 10OK and 12OK are dropped before the writer resumes; 00OK then
    // finishes, 01NG and the pair follow, and the pair's OK half survives because a re-check OK
    // counts as NG.
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer->queue().isClosed(); }, kWaitMs));
    disk.mayFinish.release(100);
    const bool ended = QTest::qWaitFor([&] { return stopped.load(); }, kWaitMs);
    exiting.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(order(publishedSoFar()), QStringLiteral("00OK 01NG 11NG 11OK"))
        << "the picture in hand is finished, the NG folder's pictures follow, the waiting OK ones are dropped";
    EXPECT_EQ(images(1, 1, false).size(), 2) << "the pair keeps two names";
    EXPECT_TRUE(images(1, 0, true).isEmpty());
    EXPECT_TRUE(capture.contains(QStringLiteral("2 OK pictures not written")));
}

TEST_F(AlarmImageWriterTest, BehindByMoreThanItsLimitItDropsOkPicturesAndKeepsTheNgOnes)
{
    // A limit of three: 00OK, 01NG, 02OK fill it; 03NG drops 00OK, 04NG drops 02OK, and 05OK,
    // finding only NG waiting, is dropped itself, three drops in all.
    settings.maxPending = 3;
    settings.ngKeep = 10;
    saveThroughStuckDisk();
    start();
    // Camera 7, position 7 is accepted, unlike camera 8 earlier.
    hand(7, 7, kOk);  // holds the writer
    ASSERT_TRUE(disk.entered.tryAcquire(1, kWaitMs));
    MessageCapture capture;
    hand(0, 0, kOk);
    hand(0, 1, kNg);
    hand(0, 2, kOk);
    hand(0, 3, kNg);  // the oldest OK goes
    hand(0, 4, kNg);  // and the next
    hand(0, 5, kOk);  // only NG pictures wait: the new OK goes
    EXPECT_EQ(writer->queue().dropped(), 3);
    EXPECT_EQ(capture.ofType(QtWarningMsg).filter(QStringLiteral("is dropped")).size(), 3);
    disk.mayFinish.release(100);
    ASSERT_TRUE(waitForPublished(4));
    writer->stop();
    EXPECT_EQ(order(publishedSoFar()), QStringLiteral("77OK 01NG 03NG 04NG"));
}

}  // namespace
