/*
 * Launches a mould-monitor build as a child process and drives it through the simulated IO board
 * for end-to-end benchmarks. programsToMeasure lists this build's monitor plus any reference
 * builds given in the environment or with --reference=, and removes those options from argv. A
 * MonitorRig prepares a temporary demo folder once with the program's own setup tool, then
 * launches the monitor with its IO port pointed at the board. It waits until the logs report the
 * link up, and can preload a stall probe whose recorded intervals stalls() reads back. The cycle
 * helpers need start() and then firstRelease() before runCycle(). Each cycle raises input 1 and
 * stamps the edge, the request, output 1 going on and the release.
 */
#include "monitorrig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

namespace monitorbench {

namespace {

using std::chrono::milliseconds;

// Input 1 makes the edge. Output 1 marks mould close and output 3 the alarm, tested as bit masks.
constexpr quint16 kInput1 = 0x001;
constexpr quint16 kMouldCloseOutput = 0x001;  // output 1
constexpr quint16 kAlarmOutput = 0x004;       // output 3
// Cycles run by startAndWarmUp whose stamps are discarded.
constexpr int kWarmUpCycles = 3;
// The start, with eight colour cameras and their models, on a busy machine.
constexpr milliseconds kStartTimeout{60000};
// The limit in ms for the setup tool and for the monitor's process start.
constexpr int kSetupTimeoutMs = 60000;
constexpr int kLogPollMs = 50;
// After the link is up: every camera has delivered frames for a while
// before the first check, which would judge a camera without one NG.
constexpr milliseconds kCameraSettle{2000};
// The rest before an edge is drawn from [restMinUs, restMinUs + 5000] µs.
constexpr int kRestSpreadUs = 5000;  // the link's pass
// The number of bytes shown from the end of each output and log file on failure.
constexpr int kTailBytes = 4000;

const char kReferenceOption[] = "--reference=";
const char kReferenceVariable[] = "MOULD_BENCH_REFERENCE";
const char kLogFolder[] = "pelmora/workspace/LOG";
const char kLinkUpLine[] = "IO board link up";
const char kProbeLibrary[] = "libuistallprobe.so";

// Resolves `name` against the benchmark executable's folder, not the working folder.
QString buildFolder(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QString::fromLatin1(name));
}

QString thisBuildsBin()
{
    return buildFolder("../bin");
}

// The setup tool is taken from the same folder as the monitor.
Program programIn(const QString &bin, const std::string &label, const QString &monitor)
{
    return Program{label, monitor, QDir(bin).filePath(QStringLiteral("mould-monitor-setup"))};
}

QString tailOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Files shorter than kTailBytes are read from the start.
    f.seek(std::max<qint64>(0, f.size() - kTailBytes));
    return QString::fromUtf8(f.readAll());
}

// Returns false so that callers can write `return fail(...)`.
bool fail(std::string *error, const std::string &text)
{
    *error = text;
    return false;
}

Clock::time_point fromMonotonicNs(long long ns)
{
    // steady_clock is CLOCK_MONOTONIC, the probe's clock.
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
}

}  // namespace

// This build comes first, with an empty label. The references follow: the environment variable
// first, then each --reference= option in order. remove_if compacts argv and the consumed options
// drop out of argc, so the later argument parsing never sees them. Validation stops at the first
// bad reference.
bool programsToMeasure(int *argc, char **argv, std::vector<Program> *programs, std::string *error)
{
    const QString bin = thisBuildsBin();
    programs->push_back(programIn(bin, std::string(), QDir(bin).filePath(QStringLiteral("mould-monitor"))));

    QStringList references;
    const QString fromEnvironment = qEnvironmentVariable(kReferenceVariable);
    if (!fromEnvironment.isEmpty())
        references << fromEnvironment;
    const size_t prefix = std::strlen(kReferenceOption);
    char **end = std::remove_if(argv + 1, argv + *argc, [&](const char *arg) {
        if (std::strncmp(arg, kReferenceOption, prefix) != 0)
            return false;
        references << QString::fromLocal8Bit(arg + prefix);
        return true;
    });
    *argc = static_cast<int>(end - argv);
    // The first is "reference", any further one "reference2", "reference3"...
    for (int i = 0; i < references.size(); ++i) {
        const QFileInfo monitor(references.at(i));
        const std::string label = i == 0 ? std::string("reference") : "reference" + std::to_string(i + 1);
        const Program other = programIn(monitor.absolutePath(), label, monitor.absoluteFilePath());
        if (!monitor.isExecutable())
            return fail(error, "the reference " + references.at(i).toStdString() + " is no program");
        if (!QFileInfo(other.setup).isExecutable())
            return fail(error, "no " + other.setup.toStdString() + " beside the reference");
        programs->push_back(other);
    }
    return true;
}

// For example, "Cycle/busy" for this build and "Cycle/busy/reference2" for the second reference.
std::string rowName(const std::string &base, const std::string &condition, const Program &program)
{
    std::string name = base + "/" + condition;
    if (!program.label.empty())
        name += "/" + program.label;
    return name;
}

// Removes every exact occurrence of `flag` from argv, shifting later arguments down, and reports
// whether there was one.
bool takeFlag(int *argc, char **argv, const char *flag)
{
    char **end =
        std::remove_if(argv + 1, argv + *argc, [flag](const char *arg) { return std::strcmp(arg, flag) == 0; });
    const bool found = end != argv + *argc;
    *argc = static_cast<int>(end - argv);
    return found;
}

MonitorRig::MonitorRig(Program program, MonitorScene scene, bool probeStalls)
    : program(std::move(program)), watched(scene), probeStalls(probeStalls), startTimeout(kStartTimeout)
{
}

// Once a call has succeeded, later calls return true without running setup again. After a failure,
// `prepared` stays false and the next call retries.
bool MonitorRig::prepare(std::string *error)
{
    if (prepared)
        return true;
    if (!folder.isValid())
        return fail(error, "no temporary folder");
    if (!prepareFolder(error) || !prepareScene(watched, folder.path(), error))
        return false;
    prepared = true;
    return true;
}

bool MonitorRig::start(const QString &ioPort, std::string *error)
{
    // launch() calls prepare() itself, which does nothing here because it has just succeeded.
    if (!prepare(error) || !launch(ioPort, error))
        return false;
    const QDeadlineTimer deadline(startTimeout.count());
    // Polls the logs every 50 ms. It gives up when 60 s pass or the monitor is no longer running.
    while (!logHasLine(kLinkUpLine)) {
        if (deadline.hasExpired() || !monitor.running())
            return fail(error, "the monitor never reported the IO link up");
        QThread::msleep(kLogPollMs);
    }
    std::this_thread::sleep_for(kCameraSettle);
    return true;
}

bool MonitorRig::launch(const QString &ioPort, std::string *error)
{
    if (!prepare(error))
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MOULD_AUTO_ANSWER"), QStringLiteral("ok"));
    env.insert(QStringLiteral("MOULD_IO_PORT"), ioPort);
    env.insert(QStringLiteral("MOULD_MODBUS_PORT"), QStringLiteral("0"));
    env.insert(QStringLiteral("MOULD_MODBUS_ADDRESS"), QStringLiteral("127.0.0.1"));
    addCameraEnvironment(watched, folder.path(), &env);
    // Host commands are recorded, never run.
    env.remove(QStringLiteral("MOULD_HOST_COMMANDS"));
    if (probeStalls) {
        const QString probe = buildFolder(kProbeLibrary);
        if (!QFileInfo::exists(probe))
            return fail(error, "the stall probe " + probe.toStdString() + " was not built");
        const QString preloaded = env.value(QStringLiteral("LD_PRELOAD"));
        // The probe goes first, and any preload already in the environment is kept after a colon.
        env.insert(QStringLiteral("LD_PRELOAD"), preloaded.isEmpty() ? probe : probe + QLatin1Char(':') + preloaded);
        env.insert(QStringLiteral("MOULD_BENCH_STALL_FILE"), stallFile());
    }
    monitor.setProcessEnvironment(env);
    monitor.setWorkingDirectory(folder.path());
    monitor.setProcessChannelMode(QProcess::MergedChannels);
    // The monitor's stdout and stderr go together into one file in the work folder, which
    // printTail reads.
    monitor.setStandardOutputFile(outputFile());
    monitor.start(program.monitor, QStringList());
    if (!monitor.waitForStarted(kSetupTimeoutMs))
        return fail(error, "the monitor did not start: " + monitor.errorString().toStdString());
    return true;
}

void MonitorRig::stop()
{
    monitor.stop();
}

void MonitorRig::printTail() const
{
    std::fprintf(stderr, "--- %s monitor output, tail:\n%s\n", qUtf8Printable(program.monitor),
                 qUtf8Printable(tailOf(outputFile())));
    const QDir logs(logFolder());
    for (const QString &name : logs.entryList({QStringLiteral("log*.log")}, QDir::Files))
        std::fprintf(stderr, "--- %s, tail:\n%s\n", qUtf8Printable(name), qUtf8Printable(tailOf(logs.filePath(name))));
}

// Returns the text from "IO thread: " onward on the first line that carries it, searching the log
// files in entryList order.
QString MonitorRig::ioThreadSchedule() const
{
    const QDir logs(logFolder());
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

// Each line reads "pid from to", with times in nanoseconds. Lines that do not parse, or that come
// from another process, are skipped. There are no stalls when the file is missing.
std::vector<Stall> MonitorRig::stalls() const
{
    std::vector<Stall> found;
    QFile file(stallFile());
    if (!file.open(QIODevice::ReadOnly))
        return found;
    const long long pid = monitor.processId();
    for (const QByteArray &line : file.readAll().split('\n')) {
        long long owner = 0, from = 0, to = 0;
        // The monitor's children would carry the probe too; only its own lines count.
        if (std::sscanf(line.constData(), "%lld %lld %lld", &owner, &from, &to) == 3 && owner == pid)
            found.push_back({fromMonotonicNs(from), fromMonotonicNs(to)});
    }
    return found;
}

QString MonitorRig::logFolder() const
{
    return QDir(folder.path()).filePath(QString::fromLatin1(kLogFolder));
}

QString MonitorRig::outputFile() const
{
    return QDir(folder.path()).filePath(QStringLiteral("monitor-output.log"));
}

QString MonitorRig::stallFile() const
{
    return QDir(folder.path()).filePath(QStringLiteral("interface-stalls.txt"));
}

int MonitorRig::logLineCount(const QByteArray &text) const
{
    int count = 0;
    const QDir logs(logFolder());
    for (const QString &name : logs.entryList({QStringLiteral("log*.log")}, QDir::Files)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            count += file.readAll().count(text);
    }
    return count;
}

// Reads every log file in full on each call, and stops at the first file that holds `text`.
bool MonitorRig::logHasLine(const QByteArray &text) const
{
    const QDir logs(logFolder());
    for (const QString &name : logs.entryList({QStringLiteral("log*.log")}, QDir::Files)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

// The demo folder, made by the program's own setup tool.
bool MonitorRig::prepareFolder(std::string *error)
{
    QProcess setup;
    setup.setProcessChannelMode(QProcess::MergedChannels);
    setup.start(program.setup, {QStringLiteral("--demo"), folder.path()});
    // A timeout, a crash or a non-zero exit all count as failures, and the tool's output goes into
    // the error.
    if (!setup.waitForFinished(kSetupTimeoutMs) || setup.exitStatus() != QProcess::NormalExit || setup.exitCode() != 0)
        return fail(error, program.setup.toStdString() + " --demo failed: " + setup.readAll().toStdString());
    return true;
}

// Clears the history, raises input 1 and waits for a change with both output 1 and output 3 off.
// It then drops the input again, leaving the board ready for the first timed edge.
bool firstRelease(BoardThread &board, milliseconds timeout, std::string *error)
{
    board.outputHistory.clear();
    board.setInputs(kInput1);
    boardbench::OutputHistory::Change released;
    if (board.outputHistory.waitFor([](quint16 word) { return (word & (kMouldCloseOutput | kAlarmOutput)) == 0; }, 0,
                                    timeout, &released) < 0)
        return fail(error, "the first check never released mould close");
    board.setInputs(0);
    return true;
}

bool runCycle(BoardThread &board, milliseconds timeout, CycleStamps *stamps, std::string *error)
{
    // A cycle needs both outputs off beforehand, or the change it waits for could already be
    // present.
    if ((board.outputs() & (kMouldCloseOutput | kAlarmOutput)) != 0)
        return fail(error, "output 1 or 3 is on before the edge");
    board.outputHistory.clear();
    stamps->edge = board.setInputs(kInput1);
    if (!board.requestArrived.wait(&stamps->request, nullptr, timeout))
        return fail(error, "the link sent no request after the edge");
    boardbench::OutputHistory::Change change;
    // The search starts at 0 because the history was cleared just before the edge.
    const int blocked =
        board.outputHistory.waitFor([](quint16 word) { return (word & kMouldCloseOutput) != 0; }, 0, timeout, &change);
    if (blocked < 0)
        return fail(error, "output 1 never went on");
    stamps->interlock = change.at;

    // The input falls during the delay, so the next rise is an edge again.
    board.setInputs(0);
    // The search continues after the change at index `blocked`. For example, history [0x001,
    // 0x000] gives a release at index 1, while [0x001, 0x005] shows the alarm and fails as NG.
    if (board.outputHistory.waitFor(
            [](quint16 word) { return (word & kMouldCloseOutput) == 0 || (word & kAlarmOutput) != 0; }, blocked + 1,
            timeout, &change)
        < 0)
        return fail(error, "output 1 was never released");
    if ((change.word & kAlarmOutput) != 0)
        return fail(error, "the cavity verdict was NG");
    stamps->verdict = change.at;
    return true;
}

bool startAndWarmUp(MonitorRig &monitor, BoardThread &board, std::string *error)
{
    if (!monitor.start(board.devicePath(), error) || !firstRelease(board, kStartTimeout, error))
        return false;
    // A fixed seed gives every program the same sequence of rests.
    std::mt19937 random(0);
    CycleStamps stamps;
    for (int i = 0; i < kWarmUpCycles; ++i) {
        restBeforeEdge(monitor.scene(), random);
        if (!runCycle(board, kStepTimeout, &stamps, error))
            return false;
    }
    return true;
}

void restBeforeEdge(const MonitorScene &scene, std::mt19937 &random)
{
    // For restMinUs = 20000, the sleep is 20000 to 25000 µs; both ends are included.
    std::uniform_int_distribution<int> within(scene.restMinUs, scene.restMinUs + kRestSpreadUs);
    std::this_thread::sleep_for(std::chrono::microseconds(within(random)));
}

// A stall counts if any part of it overlaps (from, to), and its whole length is counted. For
// example, a stall from 5 ms to 15 ms in a window from 10 ms to 20 ms gives 10,000 µs. With no
// overlapping stall, the result is 0.
double longestStallUs(const std::vector<Stall> &stalls, Clock::time_point from, Clock::time_point to)
{
    double longest = 0;
    for (const Stall &stall : stalls) {
        if (stall.to > from && stall.from < to)
            longest = std::max(longest, boardbench::microsBetween(stall.from, stall.to));
    }
    return longest;
}

}  // namespace monitorbench
