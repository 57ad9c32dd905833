#include "alarmimagefiles.h"
#include "globals.h"
#include "messagecapture.h"
#include "resultimages.h"
#include "savefialimagethread.h"
#include "workdir.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>

#include <memory>
#include <mutex>

namespace {

constexpr int kWaitMs = 10000;
constexpr int kWidth = 16;
constexpr int kHeight = 8;

struct Published {
    int camera;
    int position;
    bool ok;
    QString path;
};

class AlarmImageWriterTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        createSharedLocks();
        releaseResultImages();
        settings.cameraCount = 2;
        settings.positionCount = 2;
        settings.ngKeep = 5;
        settings.okKeep = 5;
        settings.root = path(QStringLiteral("alarmimage"));
        settings.filePauseMs = 0;
        settings.cameraPauseMs = 1;
        settings.published = [this](int camera, int position, bool ok, const QString &file) {
            const std::lock_guard<std::mutex> locker(publishedLock);
            published.append({camera, position, ok, file});
        };
        for (int c = 0; c < settings.cameraCount; ++c)
            allocateResultImages(c, kWidth, kHeight);
    }

    void TearDown() override
    {
        writer.reset();
        releaseResultImages();
        WorkDirTest::TearDown();
    }

    void start()
    {
        writer = std::make_unique<SaveFialImageThread>(settings);
        writer->start();
    }

    // An image of one colour, stored and raised as the verdict does it.
    void hand(int camera, int position, int outcome, QRgb colour = qRgb(200, 0, 0))
    {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(storeResultImage(camera, position, outcome, image.constBits(), int(image.sizeInBytes())));
        raiseResultImage(camera, position, outcome);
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
        const QDateTime first = QDateTime::currentDateTime().addDays(-1);
        for (int i = 0; i < count; ++i) {
            QFile file(QDir(folder(camera, position, ok)).filePath(QStringLiteral("old%1.jpg").arg(i)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
            ASSERT_TRUE(file.flush()) << "written before the time is set, or closing would set it again";
            ASSERT_TRUE(file.setFileTime(first.addSecs(60 * i), QFileDevice::FileModificationTime));
        }
    }

    AlarmImageWriterSettings settings;
    std::unique_ptr<SaveFialImageThread> writer;
    // A std::mutex, so that ThreadSanitizer follows the writer thread's
    // hand-over (it cannot see a QMutex's).
    std::mutex publishedLock;
    QList<Published> published;
};

TEST(AlarmImageFiles, NamesCarryTheFirstNgRoiAndTheTimeOfWriting)
{
    const QDateTime when(QDate(2024, 5, 1), QTime(10, 20, 30));
    EXPECT_EQ(AlarmImageFiles::fileName(when, 3), QStringLiteral("3_2024-05-01_10.20.30.jpg"));
    EXPECT_EQ(AlarmImageFiles::fileName(when, 0), QStringLiteral("2024-05-01_10.20.30.jpg"));
    EXPECT_EQ(AlarmImageFiles::folder(QStringLiteral("./alarmimage"), 0, 7, false),
              QStringLiteral("./alarmimage/camera1/detect8/NG"));
}

TEST_F(AlarmImageWriterTest, KeepsFiveOfSevenFiles)
{
    placeOldImages(0, 0, false, 7);
    start();
    hand(0, 0, kResultImageNg);
    ASSERT_TRUE(waitForPublished(1));
    QStringList expected = {QStringLiteral("old3.jpg"), QStringLiteral("old4.jpg"), QStringLiteral("old5.jpg"),
                            QStringLiteral("old6.jpg"), QFileInfo(publishedSoFar().at(0).path).fileName()};
    expected.sort();
    EXPECT_EQ(images(0, 0, false), expected) << "the three oldest went";
}

TEST_F(AlarmImageWriterTest, AKeepCountOfOneHoldsOnlyTheNewestFile)
{
    settings.okKeep = 1;
    placeOldImages(1, 1, true, 3);
    start();
    hand(1, 1, kResultImageOk);
    ASSERT_TRUE(waitForPublished(1));
    EXPECT_EQ(images(1, 1, true), QStringList{QFileInfo(publishedSoFar().at(0).path).fileName()});
}

TEST_F(AlarmImageWriterTest, AnNgThenOkPairLandsInNgWithOnePrefixAtLeastASecondApart)
{
    settings.pairPauseMs = 1000;
    noteFirstNgRoi(0, 1, 3);
    noteFirstNgRoi(0, 1, 5);  // only the first NG ROI counts
    hand(0, 1, kResultImageNg, qRgb(220, 0, 0));
    hand(0, 1, kResultImageOk, qRgb(0, 220, 0));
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
        stamps[i] = QDateTime::fromString(name.mid(2, format.size()), format);
        ASSERT_TRUE(stamps[i].isValid()) << name.toStdString();
    }
    EXPECT_GE(stamps[0].secsTo(stamps[1]), 1);
    EXPECT_GT(qRed(QImage(files[0].path).pixel(4, 4)), 150) << "the NG image first";
    EXPECT_GT(qGreen(QImage(files[1].path).pixel(4, 4)), 150);
    const std::lock_guard<std::mutex> locker(*ImageSaveMutex);
    EXPECT_EQ(FirstNgRoiNumber[0][1], 0) << "the next NG image starts without a prefix";
}

TEST_F(AlarmImageWriterTest, SingleImagesGoToTheirOwnFolderWithoutAPrefix)
{
    hand(1, 0, kResultImageOk);
    hand(0, 1, kResultImageNg);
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

TEST_F(AlarmImageWriterTest, PendingImagesAreWrittenCameraByCameraPositionByPositionNgFirst)
{
    hand(1, 1, kResultImageOk);
    hand(1, 0, kResultImageNg);
    hand(0, 1, kResultImageNg);
    hand(0, 0, kResultImageOk);
    start();
    ASSERT_TRUE(waitForPublished(4));
    QStringList order;
    for (const Published &file : publishedSoFar())
        order << QStringLiteral("%1%2%3").arg(file.camera).arg(file.position).arg(file.ok ? "OK" : "NG");
    EXPECT_EQ(order, (QStringList{"00OK", "01NG", "10NG", "11OK"}));
}

TEST_F(AlarmImageWriterTest, AFailedSaveIsLoggedAndNotPublished)
{
    // A file where the camera's folders belong: nothing can be made there.
    QDir().mkpath(path(QStringLiteral("alarmimage/camera1")));
    writeFile(QStringLiteral("alarmimage/camera1/detect1"), "in the way");
    MessageCapture capture;
    start();
    hand(0, 0, kResultImageNg);
    hand(0, 1, kResultImageNg);
    ASSERT_TRUE(waitForPublished(1)) << "the next image is written";
    EXPECT_TRUE(capture.contains(QStringLiteral("could not be written")));
    const QList<Published> files = publishedSoFar();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].position, 1);
}

TEST_F(AlarmImageWriterTest, AMissingFolderIsMadeAgain)
{
    start();
    hand(0, 0, kResultImageOk);
    ASSERT_TRUE(waitForPublished(1));
    EXPECT_TRUE(QFileInfo::exists(publishedSoFar().at(0).path));
}

TEST_F(AlarmImageWriterTest, TheLockIsFreeWhileAFileIsWritten)
{
    QSemaphore inSave;
    QSemaphore mayFinish;
    bool lockFreeInSave = false;
    bool lockFreeInPublish = false;
    settings.save = [&](const QImage &image, const QString &file) {
        lockFreeInSave = ImageSaveMutex->try_lock();
        if (lockFreeInSave)
            ImageSaveMutex->unlock();
        inSave.release();
        mayFinish.acquire();
        return image.save(file);
    };
    const auto publish = settings.published;
    settings.published = [&](int camera, int position, bool ok, const QString &file) {
        lockFreeInPublish = ImageSaveMutex->try_lock();
        if (lockFreeInPublish)
            ImageSaveMutex->unlock();
        publish(camera, position, ok, file);
    };
    start();
    hand(0, 0, kResultImageNg);
    ASSERT_TRUE(inSave.tryAcquire(1, kWaitMs));
    // The interface thread stores and raises the next image meanwhile.
    EXPECT_TRUE(ImageSaveMutex->try_lock());
    ImageSaveMutex->unlock();
    hand(0, 0, kResultImageOk);
    mayFinish.release(2);
    ASSERT_TRUE(waitForPublished(2));
    EXPECT_TRUE(lockFreeInSave);
    EXPECT_TRUE(lockFreeInPublish);
}

}  // namespace
