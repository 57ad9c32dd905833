// Resident memory of the whole monitor program: eight colour 1920 x 1080
// emulated cameras, each taught at the cavity with 50 ROIs and 10 template
// samples (the taught picture and nine of it with a camera's noise), the
// verdicts given as pulses so that an NG holds nothing, every result
// picture written. After a few OK checks every camera is shown another
// mould, and NG checks follow until each camera's recent-NG ring is full;
// each check ends when the result pictures of all eight cameras have been
// painted and written. Read from /proc/<pid>/status, in MiB:
//   ok_rss_mib   VmRSS after the OK checks
//   rss_mib      VmRSS with the rings full, the NG pictures written
//   peak_mib     VmHWM, the most the program held at any time of the run
// The time column is the run's length. About a minute per program.
//
//   build/bench/bench_programmemory [--reference=/path/to/mould-monitor]
//
// With a reference (or MOULD_BENCH_REFERENCE) the same runs against it in
// the next row, named .../reference.
#include "boardbench.h"
#include "monitorrig.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace monitorbench;

constexpr quint16 kInput1 = 0x001;
constexpr int kOkChecks = 3;
// The ring keeps three NG frames of a position.
constexpr int kNgChecks = 3;
constexpr int kPollMs = 20;
constexpr std::chrono::milliseconds kPicturesTimeout{60000};
// The cameras play the other mould from their next frames on.
constexpr std::chrono::milliseconds kSceneSettle{2000};
constexpr double kKibPerMib = 1024.0;
// Loading and training 80 template samples, on a machine other work shares.
constexpr std::chrono::milliseconds kProgramStartTimeout{600000};

const char kStatusFile[] = "/proc/%lld/status";

bool fail(std::string *error, const std::string &text)
{
    *error = text;
    return false;
}

// "VmRSS", "VmHWM"... of a process, in kiB; empty when it cannot be read.
std::map<std::string, double> memoryOf(qint64 pid)
{
    std::map<std::string, double> fields;
    char path[64];
    std::snprintf(path, sizeof path, kStatusFile, static_cast<long long>(pid));
    QFile status(QString::fromLatin1(path));
    if (!status.open(QIODevice::ReadOnly))
        return fields;
    for (const QByteArray &line : status.readAll().split('\n')) {
        char name[32];
        double kib = 0;
        if (std::sscanf(line.constData(), "%31[^:]: %lf kB", name, &kib) == 2)
            fields[name] = kib;
    }
    return fields;
}

// Result pictures of an outcome ("OK", "NG") the program has written.
int picturesWritten(const MonitorRig &monitor, const QString &outcome)
{
    int count = 0;
    const QString folder = QLatin1Char('/') + outcome + QLatin1Char('/');
    QDirIterator pictures(QDir(monitor.folderPath()).filePath(QStringLiteral("alarmimage")), {QStringLiteral("*.jpg")},
                          QDir::Files, QDirIterator::Subdirectories);
    while (pictures.hasNext()) {
        if (pictures.next().contains(folder))
            ++count;
    }
    return count;
}

// One check: input 1 rises, every camera's result picture of `outcome` is
// written, input 1 falls. False with the reason when they did not all come
// or a picture of the other outcome did.
bool checkOnce(MonitorRig &monitor, BoardThread &board, bool ok, std::string *error)
{
    const QString outcome = ok ? QStringLiteral("OK") : QStringLiteral("NG");
    const QString other = ok ? QStringLiteral("NG") : QStringLiteral("OK");
    const int wanted = picturesWritten(monitor, outcome) + monitor.scene().cameras;
    const int otherBefore = picturesWritten(monitor, other);
    board.setInputs(kInput1);
    const QDeadlineTimer deadline(kPicturesTimeout.count());
    while (picturesWritten(monitor, outcome) < wanted) {
        if (picturesWritten(monitor, other) != otherBefore)
            return fail(error, "a check was not " + outcome.toStdString());
        if (deadline.hasExpired())
            return fail(error, "the " + outcome.toStdString() + " pictures of a check were not all written");
        QThread::msleep(kPollMs);
    }
    board.setInputs(0);
    std::this_thread::sleep_for(std::chrono::microseconds(monitor.scene().restMinUs));
    return true;
}

bool fillRings(MonitorRig &monitor, BoardThread &board, double *okRssKib, std::string *error)
{
    for (int i = 0; i < kOkChecks; ++i) {
        if (!checkOnce(monitor, board, true, error))
            return false;
    }
    *okRssKib = memoryOf(monitor.processId())["VmRSS"];
    if (!showOtherMould(monitor.scene(), monitor.folderPath(), error))
        return false;
    std::this_thread::sleep_for(kSceneSettle);
    for (int i = 0; i < kNgChecks; ++i) {
        if (!checkOnce(monitor, board, false, error))
            return false;
    }
    return true;
}

void programMemory(benchmark::State &state, const Program &program)
{
    MonitorScene scene = colourCameras();
    scene.templatesPerCamera = 10;
    scene.ngPulses = true;
    for (auto _ : state) {
        BoardThread board;
        MonitorRig monitor(program, scene);
        monitor.setStartTimeout(kProgramStartTimeout);
        std::string error;
        double okRss = 0;
        if (!monitor.start(board.devicePath(), &error) || !fillRings(monitor, board, &okRss, &error)) {
            monitor.printTail();
            state.SkipWithError(error.c_str());
            return;
        }
        std::map<std::string, double> memory = memoryOf(monitor.processId());
        monitor.stop();
        state.counters["ok_rss_mib"] = okRss / kKibPerMib;
        state.counters["rss_mib"] = memory["VmRSS"] / kKibPerMib;
        state.counters["peak_mib"] = memory["VmHWM"] / kKibPerMib;
    }
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<Program> programs;
    std::string error;
    if (!programsToMeasure(&argc, argv, &programs, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (const Program &program : programs) {
        benchmark::RegisterBenchmark(rowName("BM_ProgramMemory", "eight_colour_cameras", program).c_str(),
                                     [program](benchmark::State &state) { programMemory(state, program); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
