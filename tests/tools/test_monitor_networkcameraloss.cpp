// A network camera lost around a cycle, end to end: the real monitor with
// one GigE Vision camera (Aravis's fake network camera on 127.0.0.1) against
// the IO-board simulator. The camera dies inside the cavity's delay, or just
// before the mould opens: its last frames show the mould from before the
// check's moment, and the check must not pass on them. What the tests read
// back is what the machine sees: the output words on the simulator's wire.
#include "monitorcyclefixture.h"
#include "../cameras/fakegvcamera.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace monitorcycle;

constexpr char kSerial[] = "GV-CYCLE-LOSS";
constexpr int kCamera = 0;
// The cavity's delay after the mould opens, in tenths: the camera dies
// inside it, or just before the edge that starts it.
constexpr int kCavityDelay = 10;
// The camera is lost for the check within a few of its frame periods of
// the check's moment; on a loaded machine the verdict may come much later,
// but mould close must stay blocked all along.
constexpr int kVerdictWaitMs = 30000 * kBuildSlowdown;
// What the monitor logs when the probe of the camera's control channel,
// not Aravis's heartbeat, noticed the loss.
constexpr char kProbeLossLine[] = "link lost: its control channel answered none";
// Kills the measurement takes the median of.
constexpr int kMeasuredKills = 10;
// The monitor's promise: a camera lost at any moment has its position NG
// with its result row, its operation-log row, the alarm and the lost-camera
// notice within this time of the loss being known (README, Reliability).
constexpr int kLossAnsweredMs = 1000;
// What a loaded test machine adds to it: the monitor's threads wait for a
// core, and the test sees each answer only when it looks.
constexpr int kLoadedMachineSlackMs = 1000;
constexpr int kLossAnsweredBoundMs = (kLossAnsweredMs + kLoadedMachineSlackMs) * kBuildSlowdown;
// The camera dies this long before the mould opens: its loss is known
// (about 0.6 s after the kill) before the edge, so no cycle starts to ask it.
constexpr int kKillBeforeOpenMs = 800;
// How long the dead camera's reconnection is tried while the interface
// thread is watched.
constexpr int kDeadCameraMs = 30000;
// The interface thread's longest stall. The monitor's promise is 100 ms,
// which bench_check measures on a quiet machine; a loaded test machine holds
// a bound that no reconnection attempt (seconds of a silent network) fits
// under.
constexpr int kStallBoundMs = 1000 * kBuildSlowdown;
// The probe records every gap of the interface thread of at least this.
constexpr int kStallRecordedMs = 20;
const QString kLostCameraNotice = QStringLiteral("notice shown: 警告：相机丢失，请检查连线！");
const QString kLostCameraAlarmRecord = QStringLiteral("1号相机 报警");

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class NetworkCameraLossTest : public MonitorCycleTest
{
protected:
    // A plain folder: the camera's positions have no ROIs, so a check of a
    // camera that delivers passes.
    void prepareFolder() override { prepareWorkFolder(); }

    void SetUp() override
    {
        MonitorCycleTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        if (!FakeGvCamera::isInstalled())
            GTEST_SKIP() << "arv-fake-gv-camera-0.8 (aravis-tools) is not installed";
        gvCamera = std::make_unique<FakeGvCamera>(QString::fromLatin1(kSerial));
        if (!gvCamera->claimLoopback())
            GTEST_SKIP() << "another program's GigE Vision camera holds " << FakeGvCamera::kAddress
                         << " for minutes; the camera's loss is not tested over the network beside it";
        ASSERT_TRUE(gvCamera->start("MindVision", "Fake-GEV-Camera")) << "the fake network camera answers";
    }

    void TearDown() override
    {
        MonitorCycleTest::TearDown();
        gvCamera.reset();
    }

    // The monitor with the network camera as its only camera, the cavity
    // checked kCavityDelay after the mould opens, no re-check; its first
    // cycle checked good, so mould close is free.
    bool startWithNetworkCamera()
    {
        writeCycleParams([](SystemParam &p) {
            p.detectEnable[kProductPosition] = 0;
            p.detectEnable[kCavityPosition] = 1;
            p.trigInDelay[kCavityPosition] = kCavityDelay;
        });
        return startSim() && startMonitorOnCamera();
    }

    // The monitor (again) on the running simulator and camera, its first
    // cycle checked good.
    bool startMonitorOnCamera()
    {
        QProcessEnvironment environment;
        environment.insert(monitorEnvironment);
        environment.insert(QStringLiteral("MOULD_GENICAM_ADDRESSES"), QString::fromLatin1(FakeGvCamera::kAddress));
        return startMonitor(environment)
               && waitForLogLine(QStringLiteral("IO board link up"), kStartTimeoutMs)
               && waitForLogLine(QStringLiteral("\"mindcamera_IID\" found 1 devices"), kStartTimeoutMs)
               && releaseByGoodCheck();
    }

    // One cycle's cavity checked good; mould close is then free.
    bool releaseByGoodCheck()
    {
        const int edge = setInput(kMouldOpenInput, true);
        return edge >= 0 && MonitorCycleTest::releaseByGoodCheck(edge) >= 0 && dropInput(kMouldOpenInput) >= 0;
    }

    // After the edge at line `edge`: the cavity is NG for the camera, the
    // machine held with the alarm, and no word on the wire ever released
    // mould close. The log says why: the check found no frame begun after
    // its trigger, or the camera was known lost before the check (its
    // control channel fell silent within the delay).
    void expectHeldWithoutRelease(int edge)
    {
        const int alarm = waitForOutputs([](quint16 w) { return (w & kAlarm) != 0; }, edge, kVerdictWaitMs);
        ASSERT_GE(alarm, 0) << "the cavity check of the lost camera ends in an NG hold with the alarm";
        // The master sees the cavity held and the camera NG.
        expectRegisters(ModbusRegisterMap::kNgHoldRegister, {2});
        expectRegisters(ModbusRegisterMap::kCameraVerdictRegister + 3 * kCamera, {2});
        const QList<quint16> words = outputsSince(edge);
        ASSERT_FALSE(words.isEmpty());
        for (quint16 word : words)
            EXPECT_NE(word & kMouldCloseBlocked, 0) << "a word released mould close: 0x" << std::hex << word;
        EXPECT_TRUE(waitFor([this] {
            const QString log = logText();
            return log.contains(QStringLiteral("camera 1 delivered no frame begun after the check's trigger"))
                   || log.contains(QStringLiteral("camera 1 is not connected: NG at position 2"));
        }));
    }

    // The interface thread's stalls are recorded from the monitor's start
    // on (the benchmarks' probe, loaded into it).
    void probeInterfaceThread()
    {
        const QString probe = QDir(binDir()).filePath(QStringLiteral("../bench/libuistallprobe.so"));
        ASSERT_TRUE(QFile::exists(probe)) << "the stall probe was built: " << probe.toStdString();
        preloadIntoMonitor(probe);
        monitorEnvironment.insert(QStringLiteral("MOULD_BENCH_STALL_FILE"), stallFile());
        monitorEnvironment.insert(QStringLiteral("MOULD_BENCH_STALL_MIN_MS"), QString::number(kStallRecordedMs));
    }
    QString stallFile() const { return path(QStringLiteral("interface-stalls.txt")); }

    // The longest stall of the interface thread that overlaps [fromNs, toNs]
    // on the monotonic clock, in milliseconds.
    qint64 longestStallMs(qint64 fromNs, qint64 toNs) const
    {
        QFile file(stallFile());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        qint64 longest = 0;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() != 3)
                continue;
            const qint64 before = fields[1].toLongLong();
            const qint64 after = fields[2].toLongLong();
            if (after >= fromNs && before <= toNs)
                longest = std::max(longest, (after - before) / 1000000);
        }
        return longest;
    }

    // The board's time now: its newest line (it logs a request every few
    // milliseconds).
    QDateTime boardNow() const { return sim.stamp(sim.lines().size() - 1); }

    int ngRows(int camera, int position) const
    {
        int n = 0;
        for (const ResultRow &row : allResultRows())
            n += row.camera == camera && row.position == position && row.result == kNgRow ? 1 : 0;
        return n;
    }

    std::unique_ptr<FakeGvCamera> gvCamera;
};

}  // namespace

// The camera dies while the cavity's delay runs: its newest frame is from
// before the delay ended, and the check judges the camera lost.
TEST_F(NetworkCameraLossTest, ACameraLostInsideThePositionsDelayIsNgAndMouldCloseStaysBlocked)
{
    ASSERT_TRUE(startWithNetworkCamera());

    const int edge = setInput(kMouldOpenInput, true);
    ASSERT_GE(edge, 0);
    ASSERT_GE(waitForOutputOn(kMouldCloseBlocked, edge), 0) << "the cycle start blocks mould close";
    gvCamera->kill();
    const int killed = sim.lines().size() - 1;
    if (msBetween(edge, killed) >= kCavityDelay * 100) {
        GTEST_SKIP() << "this machine is too slow to kill the camera inside the cavity's delay: it died "
                     << msBetween(edge, killed) << " ms after the mould opened, the delay is " << kCavityDelay * 100
                     << " ms";
    }

    expectHeldWithoutRelease(edge);
}

// The camera dies just before the mould opens: its frames show the mould
// still closed.
TEST_F(NetworkCameraLossTest, ACameraLostJustBeforeTheMouldOpensIsNgAndMouldCloseStaysBlocked)
{
    ASSERT_TRUE(startWithNetworkCamera());

    gvCamera->kill();
    const int edge = setInput(kMouldOpenInput, true);
    ASSERT_GE(edge, 0);

    expectHeldWithoutRelease(edge);
}

// The camera dies shortly before the mould opens: its loss is known before
// the edge, so no cycle starts and nothing owed would ever ask the camera.
// The loss is answered at once all the same: the cavity NG for the camera
// with its result row, the alarm, the NG hold and its operation-log row,
// and the lost-camera notice on the screen. While the dead camera's
// reconnection is tried for half a minute (each attempt seconds of a silent
// network), the screen never freezes: the interface thread never stalls.
TEST_F(NetworkCameraLossTest, ACameraLostBeforeTheMouldOpensIsAnsweredAtOnceAndNeverFreezesTheScreen)
{
    probeInterfaceThread();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(startWithNetworkCamera());
    const int rowsBefore = ngRows(kCamera, kCavityPosition);

    const int killed = sim.lines().size() - 1;
    const qint64 killedNs = steadyNs();
    const QDateTime killedAt = boardNow();
    gvCamera->kill();
    ASSERT_TRUE(boardTimePassed(killed, kKillBeforeOpenMs));
    const int edge = setInput(kMouldOpenInput, true);
    ASSERT_GE(edge, 0);

    // The loss is known when the monitor first blocks mould close after the
    // kill; each answer is timed on the board's clock when the test sees it.
    const int blocked = waitForOutputOn(kMouldCloseBlocked, killed);
    ASSERT_GE(blocked, 0) << "the lost camera blocks mould close";
    const QDateTime known = sim.stamp(blocked);
    const int alarm = waitForOutputs([](quint16 w) { return (w & kAlarm) != 0; }, killed, kVerdictWaitMs);
    ASSERT_GE(alarm, 0) << "the lost camera's NG sounds the alarm";
    const qint64 alarmMs = known.msecsTo(sim.stamp(alarm));
    EXPECT_LE(alarmMs, kLossAnsweredBoundMs) << "the alarm";
    EXPECT_TRUE(waitFor([&] { return logText().contains(kLostCameraNotice); }, kVerdictWaitMs));
    const qint64 noticeMs = known.msecsTo(boardNow());
    EXPECT_LE(noticeMs, kLossAnsweredBoundMs) << "the lost-camera notice";
    EXPECT_TRUE(waitFor([&] { return ngRows(kCamera, kCavityPosition) > rowsBefore; }, kVerdictWaitMs));
    const qint64 resultRowMs = known.msecsTo(boardNow());
    EXPECT_LE(resultRowMs, kLossAnsweredBoundMs) << "the camera's NG result row";
    EXPECT_TRUE(waitFor([&] { return allRecords().contains(kLostCameraAlarmRecord); }, kVerdictWaitMs));
    const qint64 holdRowMs = known.msecsTo(boardNow());
    EXPECT_LE(holdRowMs, kLossAnsweredBoundMs) << "the hold's operation-log row";
    std::printf("loss known %lld ms after the kill; then the alarm %lld ms, seen by the test: the notice %lld ms, "
                "the result row %lld ms, the hold's row %lld ms\n",
                static_cast<long long>(killedAt.msecsTo(known)), static_cast<long long>(alarmMs),
                static_cast<long long>(noticeMs), static_cast<long long>(resultRowMs),
                static_cast<long long>(holdRowMs));
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {2});
    expectRegisters(ModbusRegisterMap::kCameraVerdictRegister + 3 * kCamera, {2});
    EXPECT_TRUE(waitFor([&] { return !allRecords().filter(QStringLiteral("1号相机第1次掉线")).isEmpty(); }))
        << "the loss itself in the operation log";

    ASSERT_TRUE(boardTimePassed(killed, kDeadCameraMs));
    const qint64 deadUntilNs = steadyNs();
    for (quint16 word : outputsSince(killed))
        EXPECT_NE(word & kMouldCloseBlocked, 0) << "a word released mould close: 0x" << std::hex << word;
    EXPECT_GE(logText().count(QStringLiteral("no GenICam camera answers at")), 2)
        << "the dead camera's reconnection was tried all along";
    const qint64 stallMs = longestStallMs(killedNs, deadUntilNs);
    EXPECT_LE(stallMs, kStallBoundMs) << "the interface thread stalled while the dead camera was sought";
    std::printf("interface thread's longest stall with the camera dead for %d s: %lld ms\n", kDeadCameraMs / 1000,
                static_cast<long long>(stallMs));
}

// Between cycles, nothing checked: the camera dies, and the monitor shows it
// lost (mould close blocked, as the engine's lost-camera notice does) as
// soon as the probe of its control channel reports it, not seconds later
// when Aravis's heartbeat gives up.
TEST_F(NetworkCameraLossTest, ACameraKilledBetweenCyclesIsShownLostWhenItsControlChannelFallsSilent)
{
    ASSERT_TRUE(startWithNetworkCamera());

    const int killed = sim.lines().size() - 1;
    gvCamera->kill();
    ASSERT_GE(waitForOutputOn(kMouldCloseBlocked, killed), 0) << "the lost camera blocks mould close";
    EXPECT_TRUE(waitForLogLine(QString::fromLatin1(kProbeLossLine))) << "the probe reported the loss";
    EXPECT_FALSE(logText().contains(QStringLiteral("its heartbeat went unanswered")));
}

// Not a check: how long from a kill of the camera between cycles to mould
// close blocked on the board's wire, over several kills, printed. Run with
// --gtest_also_run_disabled_tests. Each kill has a monitor of its own: a
// monitor that reconnects every second would take the camera back before
// the test has branded it again.
TEST_F(NetworkCameraLossTest, DISABLED_MeasuresKillToShownLoss)
{
    ASSERT_TRUE(startWithNetworkCamera());
    std::vector<qint64> delays;
    for (int kill = 0; kill < kMeasuredKills; ++kill) {
        if (kill > 0) {
            ASSERT_TRUE(stopMonitor());
            ASSERT_TRUE(gvCamera->start("MindVision", "Fake-GEV-Camera"));
            ASSERT_TRUE(startMonitorOnCamera());
        }
        const int killed = sim.lines().size() - 1;
        gvCamera->kill();
        const int blocked = waitForOutputOn(kMouldCloseBlocked, killed);
        ASSERT_GE(blocked, 0);
        delays.push_back(msBetween(killed, blocked));
        std::printf("kill %d: mould close blocked %lld ms after the kill\n", kill + 1,
                    static_cast<long long>(delays.back()));
        std::fflush(stdout);
    }
    std::sort(delays.begin(), delays.end());
    std::printf("kill to shown loss over %d kills: median %lld ms, from %lld to %lld ms\n", kMeasuredKills,
                static_cast<long long>(delays[delays.size() / 2]), static_cast<long long>(delays.front()),
                static_cast<long long>(delays.back()));
}
