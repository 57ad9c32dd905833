// Latency of the mould cycle's interlock: from an edge of input 1 written by
// the IO-board simulator to the set-outputs frame that blocks the mould
// close (output 1) arriving at the simulator.
//
// The real monitor program runs as a child process (offscreen), in a
// working folder prepared as the demo's: the demo mould's taught cavity,
// two emulated cameras playing the empty mould, every output idling at 0
// (raw equals logical), no debounce time, no product detection and a
// cavity delay of one tenth, so that each cycle ends with an OK verdict
// that releases output 1 before the next edge. The board runs inside this
// program (the simulator's own code on a pseudo-terminal, in a raised
// thread), so both ends are stamped on one clock.
//
// One iteration is one cycle: a rest, input 1 rises, the interlock frame
// arrives (the sample), input 1 falls during the delay, the OK verdict
// releases output 1. The rest lets the verdict's own work in the interface
// thread end first (the count file is written and synced, the views
// repaint), as it does on a machine whose mould opens seconds later; its
// random part puts the edge anywhere in the link's 5 ms pass. Counters, in
// microseconds:
//   median_us, p99_us, max_us     edge -> interlock frame on the wire
//   poll_wait_median_us           edge -> the link's next request (its
//                                 reply carries the edge)
//   after_poll_{median,p99,max}_us that request -> interlock frame: the
//                                 link's read pass, the cycle step in the
//                                 interface thread, the link's next pass
// The time column is the mean. About half a minute per run; --with-load
// adds a second run (busy:1) with every core spinning at ordinary priority
// (threads of this program, stopped afterwards).
//
//   build/bench/bench_cycle [--with-load]
//
// Not pinned to one core: the monitor is a process of its own with an
// interface thread, an IO thread and camera threads.
#include "boardbench.h"
#include "childprocess.h"
#include "parametermanager.h"
#include "systemparam.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using boardbench::BoardThread;
using boardbench::BusyCores;
using boardbench::Clock;
using boardbench::microsBetween;
using std::chrono::milliseconds;

constexpr int kCycles = 200;
constexpr int kWarmUpCycles = 3;
constexpr quint16 kInput1 = 0x001;
constexpr quint16 kMouldCloseOutput = 0x001;  // output 1
constexpr quint16 kAlarmOutput = 0x004;       // output 3
constexpr int kCavityPosition = 1;
constexpr int kCavityDelayTenths = 1;
constexpr int kCameras = 2;
// The first cycle waits for the monitor to start and open its cameras.
constexpr milliseconds kStartTimeout{60000};
constexpr milliseconds kStepTimeout{5000};
constexpr milliseconds kSetupTimeout{60000};
// The verdict's work after the release takes up to about 12 ms here.
constexpr int kRestMinUs = 25000;
constexpr int kRestSpreadUs = 5000;  // the link's pass
constexpr char kWithLoadFlag[] = "--with-load";
constexpr int kTailBytes = 4000;

const char kLogFolder[] = "pelmora/workspace/LOG";

// The demo's picture of the empty mould for camera n (from 1), in the
// folder its simulated camera plays: cammer15, cammer25, ...
QString demoEmptyMould(int camera)
{
    constexpr int kFolderStep = 10;
    constexpr int kFolderBase = 5;
    return QStringLiteral("cammer%1/template0.bmp").arg(camera * kFolderStep + kFolderBase);
}

QString binDir()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../bin"));
}

QString tailOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = f.size();
    f.seek(std::max<qint64>(0, size - kTailBytes));
    return QString::fromUtf8(f.readAll());
}

// The monitor program in a demo working folder of its own.
class MonitorRig
{
public:
    bool start(const QString &ioPort, std::string *error)
    {
        if (!folder.isValid())
            return fail(error, "no temporary folder");
        if (!prepareFolder(error) || !writeParams(error))
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MOULD_AUTO_ANSWER"), QStringLiteral("ok"));
        env.insert(QStringLiteral("MOULD_IO_PORT"), ioPort);
        env.insert(QStringLiteral("MOULD_MODBUS_PORT"), QStringLiteral("0"));
        env.insert(QStringLiteral("MOULD_MODBUS_ADDRESS"), QStringLiteral("127.0.0.1"));
        env.insert(QStringLiteral("MOULD_CAMERA_SCAN"), QStringLiteral("off"));
        QStringList cameras;
        for (int c = 1; c <= kCameras; ++c) {
            cameras << QStringLiteral("mind:EMU-MIND-%1:mono").arg(c, 2, 10, QLatin1Char('0'));
            env.insert(QStringLiteral("MOULD_CAMERA_FRAMES_%1").arg(c), framesFolder(c));
        }
        env.insert(QStringLiteral("MOULD_EMULATED_CAMERAS"), cameras.join(QLatin1Char(',')));
        // Host commands are recorded, never run.
        env.remove(QStringLiteral("MOULD_HOST_COMMANDS"));
        monitor.setProcessEnvironment(env);
        monitor.setWorkingDirectory(folder.path());
        monitor.setProcessChannelMode(QProcess::MergedChannels);
        monitor.setStandardOutputFile(outputFile());
        monitor.start(QDir(binDir()).filePath(QStringLiteral("mould-monitor")), QStringList());
        if (!monitor.waitForStarted(static_cast<int>(kSetupTimeout.count())))
            return fail(error, "the monitor did not start: " + monitor.errorString().toStdString());
        return true;
    }

    void stop() { monitor.stop(); }

    // What the monitor said on its way, for a failed run.
    void printTail() const
    {
        std::fprintf(stderr, "--- monitor output, tail:\n%s\n", qUtf8Printable(tailOf(outputFile())));
        const QDir logs(QDir(folder.path()).filePath(QString::fromLatin1(kLogFolder)));
        for (const QString &name : logs.entryList({QStringLiteral("log*.log")}, QDir::Files))
            std::fprintf(stderr, "--- %s, tail:\n%s\n", qUtf8Printable(name),
                         qUtf8Printable(tailOf(logs.filePath(name))));
    }

    // The monitor's log line naming the IO thread's scheduling.
    QString ioThreadSchedule() const
    {
        const QDir logs(QDir(folder.path()).filePath(QString::fromLatin1(kLogFolder)));
        for (const QString &name : logs.entryList({QStringLiteral("log*.log")}, QDir::Files)) {
            QFile file(logs.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : file.readAll().split('\n')) {
                const int at = line.indexOf("IO thread: ");
                if (at >= 0)
                    return QString::fromUtf8(line.mid(at));
            }
        }
        return QStringLiteral("IO thread: not logged");
    }

private:
    static bool fail(std::string *error, const std::string &text)
    {
        *error = text;
        return false;
    }

    QString framesFolder(int camera) const
    {
        return QDir(folder.path()).filePath(QStringLiteral("frames/cam%1").arg(camera));
    }

    QString outputFile() const { return QDir(folder.path()).filePath(QStringLiteral("monitor-output.log")); }

    // The demo folder; each camera plays the empty mould it was taught on.
    bool prepareFolder(std::string *error)
    {
        QProcess setup;
        setup.setProcessChannelMode(QProcess::MergedChannels);
        setup.start(QDir(binDir()).filePath(QStringLiteral("mould-monitor-setup")),
                    {QStringLiteral("--demo"), folder.path()});
        if (!setup.waitForFinished(static_cast<int>(kSetupTimeout.count())) || setup.exitCode() != 0)
            return fail(error, "mould-monitor-setup failed: " + setup.readAll().toStdString());
        const QDir root(folder.path());
        for (int c = 1; c <= kCameras; ++c) {
            const QString empty = root.filePath(demoEmptyMould(c));
            if (!QDir().mkpath(framesFolder(c))
                || !QFile::copy(empty, QDir(framesFolder(c)).filePath(QStringLiteral("scene.bmp"))))
                return fail(error, "cannot copy " + empty.toStdString());
        }
        return true;
    }

    // The parameter store works on the current folder.
    bool writeParams(std::string *error)
    {
        const QString previous = QDir::currentPath();
        if (!QDir::setCurrent(folder.path()))
            return fail(error, "cannot enter the working folder");
        bool saved = false;
        {
            ParameterManager store;
            store.Init();
            SystemParam *p = store.activeRecord();
            std::fill(std::begin(p->outputInitState), std::end(p->outputInitState), 0);
            p->debounceTime = 0;
            p->productDetect = 0;
            p->okNgPulse = 0;
            p->trigInDelay[kCavityPosition] = kCavityDelayTenths;
            saved = SystemParam::SaveToDb(p, store.paramQuery(), store.loaded().params.language);
        }
        QDir::setCurrent(previous);
        return saved || fail(error, "the parameters were not saved");
    }

    QTemporaryDir folder;
    ChildProcess monitor;
};

struct CycleSample {
    double edgeToRequest = 0;
    double edgeToInterlock = 0;
};

// One cycle from released outputs to released outputs; false with the
// reason when a step did not come.
bool runCycle(BoardThread &board, milliseconds timeout, CycleSample *sample, std::string *error)
{
    if ((board.outputs() & (kMouldCloseOutput | kAlarmOutput)) != 0) {
        *error = "output 1 or 3 is on before the edge";
        return false;
    }
    board.outputsArrived.arm([](quint16 word) { return (word & kMouldCloseOutput) != 0; });
    const Clock::time_point edge = board.setInputs(kInput1);
    Clock::time_point request;
    Clock::time_point interlock;
    if (!board.requestArrived.wait(&request, nullptr, timeout)) {
        *error = "the link sent no request after the edge";
        return false;
    }
    if (!board.outputsArrived.wait(&interlock, nullptr, timeout)) {
        *error = "output 1 never went on";
        return false;
    }
    sample->edgeToRequest = microsBetween(edge, request);
    sample->edgeToInterlock = microsBetween(edge, interlock);

    // The input falls during the delay, so the next rise is an edge again.
    board.outputsArrived.arm(
        [](quint16 word) { return (word & kMouldCloseOutput) == 0 || (word & kAlarmOutput) != 0; });
    board.setInputs(0);
    Clock::time_point released;
    quint16 word = 0;
    if (!board.outputsArrived.wait(&released, &word, timeout)) {
        *error = "output 1 was never released";
        return false;
    }
    if ((word & kAlarmOutput) != 0) {
        *error = "the cavity verdict was NG";
        return false;
    }
    return true;
}

void restAWhile(std::mt19937 &random)
{
    std::uniform_int_distribution<int> within(kRestMinUs, kRestMinUs + kRestSpreadUs);
    std::this_thread::sleep_for(std::chrono::microseconds(within(random)));
}

void BM_EdgeToInterlock(benchmark::State &state)
{
    BoardThread board;
    MonitorRig monitor;
    std::string error;
    CycleSample sample;
    bool ready = monitor.start(board.devicePath(), &error) && runCycle(board, kStartTimeout, &sample, &error);
    for (int i = 0; ready && i < kWarmUpCycles; ++i)
        ready = runCycle(board, kStepTimeout, &sample, &error);
    if (!ready) {
        monitor.printTail();
        state.SkipWithError(("warm-up: " + error).c_str());
        return;
    }
    std::fprintf(stderr, "monitor %s\n", qUtf8Printable(monitor.ioThreadSchedule()));

    BusyCores load(state.range(0) != 0);
    std::mt19937 random(1);
    std::vector<double> total;
    std::vector<double> toRequest;
    std::vector<double> afterRequest;
    for (auto _ : state) {
        restAWhile(random);
        if (!runCycle(board, kStepTimeout, &sample, &error)) {
            monitor.printTail();
            state.SkipWithError(error.c_str());
            return;
        }
        total.push_back(sample.edgeToInterlock);
        toRequest.push_back(sample.edgeToRequest);
        afterRequest.push_back(sample.edgeToInterlock - sample.edgeToRequest);
        state.SetIterationTime(sample.edgeToInterlock / 1e6);
    }
    monitor.stop();
    boardbench::reportLatency(state, total);
    boardbench::reportLatency(state, afterRequest, "after_poll_");
    std::sort(toRequest.begin(), toRequest.end());
    state.counters["poll_wait_median_us"] = toRequest[toRequest.size() / 2];
}

// Takes the flag out of the arguments; true when it was there.
bool takeFlag(int *argc, char **argv, const char *flag)
{
    char **end =
        std::remove_if(argv + 1, argv + *argc, [flag](const char *arg) { return std::strcmp(arg, flag) == 0; });
    const bool found = end != argv + *argc;
    *argc = static_cast<int>(end - argv);
    return found;
}

}  // namespace

int main(int argc, char **argv)
{
    const bool withLoad = takeFlag(&argc, argv, kWithLoadFlag);
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_EdgeToInterlock", BM_EdgeToInterlock)
        ->ArgName("busy")
        ->DenseRange(0, withLoad ? 1 : 0)
        ->Iterations(kCycles)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
