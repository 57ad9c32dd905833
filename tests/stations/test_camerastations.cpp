// The stations as the mould cycle asks them (CycleCameras), answering as
// the camera views did before them.
#include "stationfixture.h"

#include "base/texttable.h"
#include "cameras/cameradiscovery.h"
#include "stations/camerastations.h"
#include "control/savefialimagethread.h"
#include "stations/templatefiles.h"
#include "base/monotonicclock.h"

#include <QDir>
#include <QMutex>
#include <QTest>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

namespace {

constexpr qint64 kStaleMs = 3000;

class CameraStationsTest : public StationTest, public CameraStationsHost
{
protected:
    void SetUp() override
    {
        StationTest::SetUp();
    }

    void TearDown() override
    {
        set.reset();
        StationTest::TearDown();
    }

    // Two opened cameras, as start-up opens them: a grey one and a simulated
    // colour one, each with its cavity ROI (failing names output 3).
    CameraStations &open()
    {
        teachCavity(0, kFailedOutput);
        teachCavity(1);
        TestCamera::Options simulated;
        simulated.cameraType = CameraTypeSimulated;
        QList<CameraInterface *> list{openCamera("SN-SET-1"), openCamera("SN-SET-2", simulated)};
        camera(1).setColor(true);
        set = std::make_unique<CameraStations>(*gpSystemParam, LangSimplifiedChinese, this);
        set->open(list, runLayout(list.size()));
        return *set;
    }

    // CameraStationsHost
    void detected(const DetectOutcome &outcome) override
    {
        calls << QStringLiteral("outcome %1 %2 %3 row %4")
                     .arg(outcome.camera)
                     .arg(outcome.detect)
                     .arg(outcome.ok)
                     .arg(outcome.row ? outcome.row->camera : -1);
    }
    void resultsReset() override { calls << QStringLiteral("reset"); }

    static constexpr int kFailedOutput = 3;
    std::unique_ptr<CameraStations> set;
    QStringList calls;
};

TEST_F(CameraStationsTest, SlotsFramesAndWhyACameraCannotBeInspected)
{
    CameraStations &cams = open();
    EXPECT_EQ(cams.count(), 2);
    EXPECT_TRUE(cams.exists(0));
    EXPECT_TRUE(cams.exists(1));
    EXPECT_FALSE(cams.exists(2));
    EXPECT_FALSE(cams.exists(-1));
    EXPECT_EQ(cams.whyUninspected(2, kStaleMs), CameraWatch::Uninspected::NoEngine);

    ASSERT_TRUE(camera(0).pushFrame(kEmptyMould));
    cams.takeFrames();
    cams.waitForFrames();
    EXPECT_EQ(cams.station(0)->newFrames(), 1);
    EXPECT_EQ(cams.whyUninspected(0, kStaleMs), CameraWatch::Uninspected::None);
    EXPECT_EQ(cams.uninspectable(), 0);

    cams.station(0)->connected = false;
    EXPECT_EQ(cams.whyUninspected(0, kStaleMs), CameraWatch::Uninspected::Lost);
    EXPECT_EQ(cams.uninspectable(), 0b01);
    cams.station(0)->connected = true;

    camera(1).clearCalls();
    camera(0).clearCalls();
    cams.whiteBalance();  // posted to each camera's link thread
    cams.triggerSimulated();
    cams.station(0)->settleLink();
    cams.station(1)->settleLink();
    EXPECT_EQ(camera(0).callCount("whiteBalanceOnce"), 0) << "a grey camera";
    EXPECT_EQ(camera(0).callCount("softTrigger"), 0) << "a real camera";
    EXPECT_EQ(camera(1).callCount("whiteBalanceOnce"), 1);
    EXPECT_EQ(camera(1).callCount("softTrigger"), 1);
}

// A frame that is slow to copy holds neither the wait that is given up
// (an input changed) nor the next pass: that camera skips the pass, and what
// reads the frame gets the one that was coming.
TEST_F(CameraStationsTest, AFrameStillComingIsLeftToWhoeverReadsItAndTheNextPassSkipsThatCamera)
{
    CameraStations &cams = open();
    std::promise<void> letGo;
    const std::shared_future<void> gate = letGo.get_future().share();
    std::atomic<int> copies{0};
    camera(0).setCopyHook([&copies, gate] {
        ++copies;
        gate.wait();
    });
    ASSERT_TRUE(camera(0).pushFrame(kEmptyMould));
    cams.takeFrames();
    int asked = 0;
    cams.waitForFrames([&asked] { return ++asked >= 1; });
    EXPECT_EQ(asked, 1) << "given up while the frame was coming";

    cams.takeFrames();
    letGo.set_value();
    EXPECT_EQ(cams.whyUninspected(0, kStaleMs), CameraWatch::Uninspected::None) << "the camera's state waits for it";
    EXPECT_EQ(cams.station(0)->newFrames(), 1);
    EXPECT_EQ(copies, 1) << "the camera whose frame was still coming skipped the pass";
    camera(0).setCopyHook(nullptr);
}

TEST_F(CameraStationsTest, ChecksVerdictsAndTheirRoiOutputs)
{
    CameraStations &cams = open();
    ASSERT_TRUE(camera(0).pushFrame(kPartLeft));
    cams.takeFrames();
    ASSERT_TRUE(cams.inspect(0, kCavity));
    EXPECT_EQ(calls, QStringList{"outcome 0 1 0 row 0"}) << "the outcome and its row handed on";
    EXPECT_FALSE(cams.verdict(0).ok);
    EXPECT_FALSE(cams.verdict(0).visualOk);
    EXPECT_TRUE(cams.verdict(0).temperatureOk);
    EXPECT_EQ(cams.failedRoiOutputs(0, kCavity), QVector<int>{kFailedOutput});

    cams.judgeUninspected(1, kCavity);
    EXPECT_EQ(calls.last(), "outcome 1 1 0 row 1");
    EXPECT_FALSE(cams.verdict(1).ok);
    cams.pass(1, kCavity);
    EXPECT_TRUE(cams.verdict(1).ok);
    EXPECT_TRUE(cams.station(1)->snapshot().resultOk);

    cams.resetResults(runLayout(2).positionCount);
    EXPECT_EQ(calls.last(), "reset");
    EXPECT_TRUE(cams.verdict(0).ok);
    EXPECT_TRUE(cams.failedRoiOutputs(0, kCavity).isEmpty());
    cams.markNg(0);
    EXPECT_FALSE(cams.verdict(0).ok);
    EXPECT_FALSE(cams.station(0)->snapshot().resultOk) << "shown NG again";
}

// A check judges only a frame whose exposure began after its trigger. The
// frame taken before is never judged: a camera that delivers nothing newer
// within its wait is lost for the check (and NG for the cycle) until its
// next frame; a frame that comes while the check waits is the one judged.
TEST_F(CameraStationsTest, ACheckJudgesOnlyAFrameBegunAfterItsTrigger)
{
    CameraStations &cams = open();
    ASSERT_TRUE(camera(0).pushFrame(kEmptyMould));
    cams.takeFrames();
    cams.waitForFrames();

    cams.checkFramesFrom(monotonicUs());
    EXPECT_FALSE(cams.inspect(0, kCavity)) << "the empty mould from before the trigger is not judged";
    EXPECT_TRUE(calls.isEmpty()) << "no outcome handed on";
    EXPECT_EQ(cams.whyUninspected(0, kStaleMs), CameraWatch::Uninspected::NoFreshFrame);
    EXPECT_EQ(cams.uninspectable(), 0b01) << "the camera counts as lost";

    // The camera delivers again while the next check waits: the part left
    // in the mould, taken after the trigger.
    std::atomic<bool> delivered{false};
    camera(0).setCopyHook([this, &delivered] {
        if (!delivered.exchange(true))
            camera(0).pushFrame(kPartLeft);
    });
    cams.checkFramesFrom(monotonicUs());
    ASSERT_TRUE(cams.inspect(0, kCavity));
    EXPECT_EQ(calls, QStringList{"outcome 0 1 0 row 0"}) << "the frame after the trigger judged: NG";
    EXPECT_EQ(cams.whyUninspected(0, kStaleMs), CameraWatch::Uninspected::None);
    EXPECT_EQ(cams.uninspectable(), 0) << "back once it delivers";

    // A template sample, too, waits for its frame: without one it stays due.
    cams.startSampling(0, 1u << kCavity);
    cams.checkFramesFrom(monotonicUs());
    cams.takeSample(0, kCavity);
    EXPECT_TRUE(cams.sampleDue(0, kCavity));
}

TEST_F(CameraStationsTest, PositionMarksSamplesAndTheKeptRawFrame)
{
    CameraStations &cams = open();
    cams.setPositionMark(0, kCavity);
    cams.setPositionMark(0, 0);
    cams.setPositionMark(5, 0);  // no such camera: nothing
    EXPECT_TRUE(cams.positionMark(0, kCavity));
    cams.clearPositionMark(0, kCavity);
    EXPECT_FALSE(cams.positionMark(0, kCavity));
    EXPECT_TRUE(cams.positionMark(0, 0));
    cams.clearPositionMarks(0);
    EXPECT_FALSE(cams.positionMark(0, 0));

    cams.station(0)->IgnoreMaskForEdit(kCavity).setTo(255);
    cams.station(0)->SaveIgnoreMask(kCavity);
    cams.startSampling(0, 1u << kCavity);
    EXPECT_FALSE(cams.sampleDue(0, 0));
    EXPECT_TRUE(cams.sampleDue(0, kCavity));
    EXPECT_FALSE(cams.sampleDue(7, kCavity));
    EXPECT_EQ(cv::countNonZero(cams.station(0)->ignoreMask[kCavity]), 0) << "the old ignore mask goes";
    // The cycle's files are written by the stations' file writer.
    CameraStation::waitForQueuedFiles();
    EXPECT_EQ(cv::countNonZero(readMaskFile(ignoreMaskPath(0, kCavity), cams.station(0)->frameFormat())), 0);

    ASSERT_TRUE(camera(0).pushFrame(kPartLeft));
    cams.takeFrames();
    cams.markNg(0);
    cams.takeSample(0, kCavity);
    EXPECT_FALSE(cams.sampleDue(0, kCavity));
    EXPECT_TRUE(cams.verdict(0).ok) << "a learning pass is OK";
    CameraStation::waitForQueuedFiles();
    const cv::Mat sample = readFrameFile(templatePath(0, kCavity, 0), cams.station(0)->frameFormat());
    ASSERT_FALSE(sample.empty());
    EXPECT_EQ(sample.at<uchar>(0, 0), kPartLeft);

    // The raw frame is kept only while the setting is on.
    const QString folder = QStringLiteral("./originalimage/cammer1%1").arg(kCavity + 1);
    ASSERT_TRUE(QDir().mkpath(folder));
    cams.saveRawFrame(0, kCavity);
    CameraStation::waitForQueuedFiles();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    cams.setSaveRawFrames(true);
    cams.saveRawFrame(0, kCavity);
    CameraStation::waitForQueuedFiles();
    const QStringList kept = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept.first().startsWith(QStringLiteral("template"))) << kept.first().toStdString();
}

TEST_F(CameraStationsTest, AVerdictsPicturesArePaintedMarkedAndHandedToTheWriterOffTheInterfaceThread)
{
    CameraStations &cams = open();
    struct Written {
        QString path;
        QImage picture;
    };
    QMutex lock;
    QList<Written> written;
    AlarmImageWriterSettings settings;
    settings.ngKeep = 3;
    settings.okKeep = 3;
    settings.root = QDir::current().absoluteFilePath(QStringLiteral("alarmimage"));
    settings.filePauseMs = 0;
    settings.pairPauseMs = 0;
    settings.save = [&](const QImage &picture, const QString &path) {
        const QMutexLocker locked(&lock);
        written.append({path, picture});
        return true;
    };
    SaveFialImageThread writer(settings);
    writer.start();
    cams.setImageWriter(&writer);

    ASSERT_TRUE(camera(0).pushFrame(kPartLeft));
    bool inspected = false;
    bool marked = false;
    bool okMarked = true;
    bool stagedAfterHandOver = true;
    // The cycle's thread: no widget, no event loop of the interface.
    std::thread cycle([&] {
        cams.takeFrames();
        inspected = cams.inspect(0, kCavity);
        cams.saveResultImage(0, kCavity, false, true);
        marked = cams.updateResultImage(0, kCavity, false, QStringLiteral("released"));
        okMarked = cams.updateResultImage(0, kCavity, true, QStringLiteral("released"));
        cams.handOverResultImages(0, kCavity, true, false);
        const CameraStation::DataLock data = cams.station(0)->lockData();
        stagedAfterHandOver = !cams.station(0)->resultImages.find(kCavity, false)->picture.isNull();
    });
    cycle.join();
    EXPECT_TRUE(inspected);
    EXPECT_TRUE(marked);
    EXPECT_FALSE(okMarked) << "no OK picture waits to be marked";
    EXPECT_FALSE(stagedAfterHandOver) << "the writer has it now";

    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QMutexLocker locked(&lock);
        return !written.isEmpty();
    }));
    writer.stop();
    cams.setImageWriter(nullptr);
    const QMutexLocker locked(&lock);
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written.first().path.contains(QStringLiteral("camera1/detect2/NG"))) << written.first().path.toStdString();
    const QImage &picture = written.first().picture;
    ASSERT_EQ(picture.size(), QSize(cams.station(0)->frameWidth, cams.station(0)->frameHeight));
    EXPECT_EQ(picture.pixelColor(picture.width() - 1, picture.height() - 1), QColor(kPartLeft, kPartLeft, kPartLeft))
        << "the frame the check ran on";
    bool red = false;
    for (int x = kRoi.left(); x <= kRoi.right() + 1 && !red; ++x)
        red = picture.pixelColor(x, kRoi.bottom()) == QColor(Qt::red) || picture.pixelColor(x, kRoi.bottom() + 1) == QColor(Qt::red);
    EXPECT_TRUE(red) << "the NG ROI outlined in red";
}

// The checks keep their threads busy: on a panel that gives the program two
// cores (taskset, cores kept for it), eight threads would only wait for them
// and stretch each other's checks. Made in a thread narrowed to the first
// cores of the process's own, whose pool threads inherit it; the test's
// other threads keep theirs.
TEST_F(CameraStationsTest, TheCheckPoolHasAThreadForEachCoreTheProgramMayRunOn)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> mine;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed))
            mine.push_back(cpu);
    }
    for (const int cores : {1, 2}) {
        if (cores > int(mine.size()))
            continue;
        int threads = 0;
        std::thread narrowed([&] {
            cpu_set_t first;
            CPU_ZERO(&first);
            for (int i = 0; i < cores; ++i)
                CPU_SET(mine[size_t(i)], &first);
            if (pthread_setaffinity_np(pthread_self(), sizeof first, &first) != 0)
                return;
            threads = CameraStations(*gpSystemParam, LangSimplifiedChinese, this).checkThreads();
        });
        narrowed.join();
        EXPECT_EQ(threads, cores) << "check threads for " << cores << " of the machine's " << mine.size() << " cores";
    }
}

}  // namespace
