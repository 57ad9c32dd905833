// The detection positions: the delay tick, the pre-cut of mould close,
// template samples while learning, the station of two-colour machines and
// the automatic template update. The tests tick the delays themselves: no
// event loop runs between their ticks, so the delay's own timer adds none
// (a tick of its own would show in the delay left).
#include "base/threadidentity.h"
#include "machinefixture.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

using DetectionPositionTest = CycleTest;

// A file that takes nothing: a named pipe no one reads, whose opening for
// writing waits as a write on a frozen disk does. This reads it once the
// watched thread waits in that opening (which it then records), or once
// released, and counts the bytes it got.
class PipeReader
{
public:
    PipeReader(const QByteArray &pipe, pid_t watchedThread)
        : reader([this, pipe, watchedThread] { run(pipe, watchedThread); })
    {
    }
    ~PipeReader()
    {
        release();
        finished = true;
        reader.join();
    }
    void release() { released = true; }
    bool watchedThreadWaited() const { return waited; }
    qint64 bytesRead() const { return bytes; }

private:
    static bool waitsForAReader(pid_t thread)
    {
        QFile wchan(QStringLiteral("/proc/self/task/%1/wchan").arg(thread));
        return wchan.open(QIODevice::ReadOnly) && wchan.readAll().startsWith("wait_for_partner");
    }
    void run(const QByteArray &pipe, pid_t watchedThread)
    {
        while (!released && !finished) {
            if (waitsForAReader(watchedThread)) {
                waited = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const int fd = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        while (fd >= 0 && !finished) {
            char chunk[65536];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0)
                bytes += n;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (fd >= 0)
            ::close(fd);
    }

    std::atomic<bool> released{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> waited{false};
    std::atomic<qint64> bytes{0};
    std::thread reader;
};

QString templateFile(int camera, int position)
{
    return QStringLiteral("cammer%1%2/template0.bmp").arg(camera + 1).arg(position + 1);
}

TEST_F(DetectionPositionTest, AOneSecondDelayCountsDownNineTicksAndDetectsAtTheTenth)
{
    gpSystemParam->trigInDelay[1] = 10;
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(press(1));
    ASSERT_TRUE(delayRunning(1));
    EXPECT_FLOAT_EQ(cycle->state().delayLeft[1], 1.0f);

    for (int tick = 1; tick <= 9; ++tick) {
        cycle->TimerUp(1);
        EXPECT_EQ(counters().total, 0) << "tick " << tick;
    }
    EXPECT_NEAR(cycle->state().delayLeft[1], 0.1f, 0.001f);
    EXPECT_TRUE(output(1));

    cycle->TimerUp(1);
    EXPECT_EQ(counters().total, 1) << "the tenth tick, 1.0 s after the trigger, detects";
    EXPECT_EQ(cycle->state().stepPhase, int(PhaseDetected));
    EXPECT_FALSE(output(1));
}

TEST_F(DetectionPositionTest, PreCutBlocksTheMouldFromTheTickThatFindsHalfASecondLeft)
{
    gpSystemParam->preCutClose = 5;
    gpSystemParam->trigInDelay[1] = 20;
    ASSERT_NE(startReleased(), nullptr);
    ASSERT_TRUE(press(1));
    EXPECT_FALSE(output(1)) << "with a pre-cut the cycle start leaves mould close alone";
    ASSERT_TRUE(delayRunning(1));

    for (int tick = 1; tick <= 15; ++tick) {
        cycle->TimerUp(1);
        EXPECT_FALSE(output(1)) << "tick " << tick;
    }
    for (int tick = 16; tick <= 19; ++tick) {
        cycle->TimerUp(1);
        EXPECT_TRUE(output(1)) << "tick " << tick << ": 0.5 s or less left";
    }
    cycle->TimerUp(1);
    EXPECT_EQ(counters().total, 1);
    EXPECT_FALSE(output(1)) << "the good cavity frees it again";
}

TEST_F(DetectionPositionTest, LearningClearsTheDueFlagOfADisabledPositionWithoutTakingASample)
{
    ASSERT_NE(start(), nullptr);  // product detection off: position 0 is disabled
    QFile::remove(path(templateFile(0, 0)));
    QFile::remove(path(templateFile(0, 1)));
    engineState().runState = RunLearning;
    station(0).sampleDue[0] = true;
    station(0).sampleDue[1] = true;

    cycle->RunAlgorithm(0, 0);
    // The samples' files are written by the stations' file writer.
    CameraStation::waitForQueuedFiles();
    EXPECT_FALSE(station(0).sampleDue[0]);
    EXPECT_FALSE(QFile::exists(path(templateFile(0, 0))));
    EXPECT_EQ(cycle->state().runState, int(RunLearning));
    EXPECT_FALSE(cycle->state().learningReview) << "the cavity sample is still due";

    cycle->RunAlgorithm(0, 1);
    CameraStation::waitForQueuedFiles();
    EXPECT_FALSE(station(0).sampleDue[1]);
    EXPECT_TRUE(QFile::exists(path(templateFile(0, 1))));
    EXPECT_TRUE(cycle->state().learningReview) << "every sample taken: verdicts wait for the operator";
}

TEST_F(DetectionPositionTest, OnATwoColourMachineTheStationDecidesWhichPositionATickDetects)
{
    gpSystemParam->machineType = MachineTwoColour;
    gpSystemParam->moldSide = 2;
    gpSystemParam->productDetect = 1;
    ASSERT_NE(start(), nullptr);
    struct {
        int station;
        int tick;
        int position;
    } const cases[] = {{1, 0, 0}, {1, 1, 1}, {0, 0, 2}, {0, 1, 3}};
    for (const auto &c : cases) {
        engineState().station = c.station;
        engineState().delayLeft[c.tick] = 0;
        cycle->TimerUp(c.tick);
        EXPECT_EQ(cycle->state().currentDetect, c.position) << "station " << c.station << ", TimerUp(" << c.tick << ")";
        EXPECT_EQ(cycle->state().resultDetect, c.position) << "station " << c.station << ", TimerUp(" << c.tick << ")";
    }
}

// The sample's file takes nothing (its disk frozen): the automatic template
// update after a good cavity check leaves the cycle's thread free, and the
// sample is written once the file takes it.
TEST_F(DetectionPositionTest, TheAutomaticTemplateUpdateDoesNotWaitForTheDisk)
{
    gpSystemParam->templateAutoUpdate = 1;
    gpSystemParam->productDetect = 1;
    teachPart(0, {0, 1});
    ASSERT_NE(start(), nullptr);
    QFile::remove(path(templateFile(0, 1)));
    const QByteArray pipe = QFile::encodeName(path(templateFile(0, 1)));
    ASSERT_EQ(mkfifo(pipe.constData(), 0644), 0);
    pass();  // takes the frame

    PipeReader reader(pipe, callingThreadId());  // the cycle runs in the test's thread
    cycle->TimerUp(1);
    EXPECT_TRUE(cycle->state().templateAutoUpdated);
    EXPECT_FALSE(reader.watchedThreadWaited()) << "the cycle's thread waited for the sample's file";
    reader.release();
    CameraStation::waitForQueuedFiles();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader.bytesRead() > 0; }, kWaitMs))
        << "the sample is written once its file takes it";
}

struct AutoUpdateCase {
    const char *name;
    int tick;
    bool partLeft;
    int recheckLeft;
    bool saved;
};

class TemplateAutoUpdate : public CycleTest, public ::testing::WithParamInterface<AutoUpdateCase>
{
};

TEST_P(TemplateAutoUpdate, SavesTheCavitySampleOnlyAfterAnAllOkCavityVerdictWithoutRecheck)
{
    const AutoUpdateCase &c = GetParam();
    gpSystemParam->templateAutoUpdate = 1;
    gpSystemParam->productDetect = 1;
    teachPart(0, {0, 1});
    ASSERT_NE(start(), nullptr);
    QFile::remove(path(templateFile(0, 1)));
    if (c.partLeft)
        showPartLeft(0);
    pass();  // takes the frame
    engineState().recheckLeft[1] = c.recheckLeft;

    cycle->TimerUp(c.tick);
    CameraStation::waitForQueuedFiles();
    EXPECT_EQ(QFile::exists(path(templateFile(0, 1))), c.saved);
    EXPECT_EQ(cycle->state().templateAutoUpdated, c.saved);

    if (c.recheckLeft > 0) {
        ASSERT_EQ(cycle->state().recheckPending, 1);
        showEmptyMould(0);
        pass();  // the re-check, good this time
        ASSERT_EQ(cycle->state().recheckPending, 0);
        EXPECT_FALSE(output(1));
        CameraStation::waitForQueuedFiles();
        EXPECT_FALSE(QFile::exists(path(templateFile(0, 1)))) << "a verdict that needed a re-check updates nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, TemplateAutoUpdate,
    ::testing::Values(AutoUpdateCase{"goodCavity", 1, false, 0, true}, AutoUpdateCase{"ngCavity", 1, true, 0, false},
                      AutoUpdateCase{"ngCavityGoodOnRecheck", 1, true, 1, false},
                      AutoUpdateCase{"goodProduct", 0, false, 0, false}),
    [](const ::testing::TestParamInfo<AutoUpdateCase> &info) { return std::string(info.param.name); });

}  // namespace
