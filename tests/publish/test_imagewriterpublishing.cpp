// The real alarm-image writer publishing its pictures through the manager
// while the interface thread runs cycles: sessions begin and end, entries
// and statistics change, results and operator answers go out. Meant for the
// ThreadSanitizer build as much as for the plain one.
#include "publish/communicatemanager.h"
#include "base/globals.h"
#include "publish/iot2bean.h"
#include "linkfixture.h"
#include "publishtestutil.h"
#include "control/savefialimagethread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

constexpr int kCameras = 2;
constexpr int kPositions = 2;
constexpr int kWidth = 16;
constexpr int kHeight = 8;
constexpr int kMinCycles = 300;
constexpr int kLoadMs = 1500;
constexpr int kPictureCamera = 1;
constexpr int kPicturePosition = 1;

class ImageWriterPublishing : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        manager = std::make_unique<CommunicateManager>();
        manager->init({QStringLiteral("pelmora/config.json"), programVersion()});
    }

    void TearDown() override
    {
        writer.reset();
        manager.reset();
        LinkTest::TearDown();
    }

    Iot2BeanNS::Iot2Bean *iot() const
    {
        return qobject_cast<Iot2BeanNS::Iot2Bean *>(manager->findBean(QStringLiteral("Iot2Bean")));
    }

    // The writer as the main window makes it: every written file goes to
    // the manager from the writer's thread.
    void startWriter()
    {
        AlarmImageWriterSettings settings;
        settings.ngKeep = 3;
        settings.okKeep = 3;
        settings.root = path(QStringLiteral("alarmimage"));
        settings.filePauseMs = 0;
        settings.pairPauseMs = 0;
        CommunicateManager *publisher = manager.get();
        settings.published = [publisher, this](int camera, int position, bool ok, const QString &file) {
            publisher->detectPicture(camera, position, ok, file);
            ++written;
        };
        writer = std::make_unique<SaveFialImageThread>(std::move(settings));
        writer->start();
    }

    // A picture handed over as the verdict does it.
    void hand(int camera, int position, bool ok)
    {
        AlarmImage image;
        image.camera = camera;
        image.position = position;
        image.ok = ok;
        image.picture = QImage(kWidth, kHeight, QImage::Format_RGB32);
        image.picture.fill(ok ? qRgb(0, 200, 0) : qRgb(200, 0, 0));
        image.handedOver = QDateTime::currentDateTime();
        writer->hand(std::move(image));
    }

    std::unique_ptr<CommunicateManager> manager;
    std::unique_ptr<SaveFialImageThread> writer;
    std::atomic<int> written{0};
};

TEST_F(ImageWriterPublishing, picturesLeaveTheWriterThreadWhileCyclesBeginAndEnd)
{
    ASSERT_TRUE(iot() && iot()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return iot()->iotWorkStatus() == 1; }));
    startWriter();

    QElapsedTimer running;
    running.start();
    int cycle = 0;
    for (; cycle < kMinCycles || running.elapsed() < kLoadMs; ++cycle) {
        manager->beginSession(cycleSession(QStringLiteral("cycle %1").arg(cycle), kCameras));
        for (int c = 0; c < kCameras; ++c) {
            for (int p = 0; p < kPositions; ++p) {
                const bool ok = (cycle + c + p) % 3 != 0;
                manager->updateEntry(sessionEntryKey(c, p), detectionEntry(c, p, ok, {ok}));
                hand(c, p, ok);
            }
        }
        manager->setStats(BeanStats{1, cycle, cycle / 3});
        manager->publishResult();
        manager->alarmOperate(-1, cycle % kPositions, 2, QStringLiteral("Unlogged"));
        if (cycle % 2)
            manager->endSession();
        QCoreApplication::processEvents();
    }
    EXPECT_GT(written.load(), 0) << "the writer published while the cycles ran";

    // Once the load is over, an NG picture of the current cycle reaches the
    // agent with the path the writer gave it.
    const QString businessId = QStringLiteral("last cycle");
    manager->beginSession(cycleSession(businessId, kCameras));
    manager->updateEntry(sessionEntryKey(kPictureCamera, kPicturePosition),
                         detectionEntry(kPictureCamera, kPicturePosition, false, {false}));
    hand(kPictureCamera, kPicturePosition, false);
    const QString ngFolder = QDir(path(QStringLiteral("alarmimage/camera%1/detect%2/NG")
                                           .arg(kPictureCamera + 1)
                                           .arg(kPicturePosition + 1)))
                                 .absolutePath();
    ASSERT_TRUE(waitFor([&] {
        for (const QJsonObject &envelope : agent->envelopes()) {
            const QString message = messageOf(envelope);
            if (topicOf(envelope) == QLatin1String("/device/record_detect_picture") && message.contains(businessId)
                && message.contains(ngFolder))
                return true;
        }
        return false;
    })) << "the last NG picture was published from the writer's thread";
}

}  // namespace
