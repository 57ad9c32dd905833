// Searches of the result store over a year of day files: 2 cameras x 2
// positions, one cycle every 20 s, all day (17280 rows a day, 6.3 million
// rows a year), each row with three evaluated ROIs, one of them a
// temperature ROI.
//   StatisticsSearch  the production statistics' search: per-ROI results of
//                     the range, counted into cycles per bucket;
//   TemperatureSearch the temperature chart's search: every temperature
//                     point of the range;
//   TodayLoad         the start-up load of one day's rows;
//   InsertRow         one live row written on the interface thread.
// Ranges: a month (31 days) and the year (365 days). Counters: rows read,
// what the search keeps (items or points), resident memory after the run
// and the process's peak (run one benchmark per process for a clean peak).
//
//   build/bench/bench_resultsearch [--benchmark_filter=StatisticsSearch/31]
//
// The day files are made on the first run in $MOULD_BENCH_RESULTS_DIR (by
// default /tmp/mould-bench-results, about 1.4 GB) and kept for later runs.
#include "results/resultconnection.h"
#include "results/resultfiles.h"
#include "results/resultrecords.h"
#include "results/resultrows.h"
#include "results/resultschema.h"
#include "results/temperaturechartdata.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kCycleSeconds = 20;
constexpr int kCameras = 2;
constexpr int kPositions = 2;
constexpr int kDays = 365;
const QDate kFirstDay(2026, 1, 1);
// The day after the last day file: every searched day is an archive file.
const QDate kToday = kFirstDay.addDays(kDays);
constexpr char kDoneMarker[] = "complete-v1";
constexpr int kRegularEveryCycles = 90;  // every 30 minutes
constexpr int kNgEveryCycles = 97;
constexpr double kBytesPerMiB = 1024.0 * 1024.0;

QString dataFolder()
{
    const QString fromEnv = qEnvironmentVariable("MOULD_BENCH_RESULTS_DIR");
    return fromEnv.isEmpty() ? QStringLiteral("/tmp/mould-bench-results") : fromEnv;
}

// The rows of one day.
QList<StoredRow> dayRows(const QDate &day)
{
    QList<StoredRow> rows;
    const QDateTime midnight(day, QTime(0, 0));
    for (int cycle = 0; cycle < 86400 / kCycleSeconds; ++cycle) {
        const QDateTime start = midnight.addSecs(qint64(cycle) * kCycleSeconds);
        for (int position = 0; position < kPositions; ++position) {
            for (int camera = 0; camera < kCameras; ++camera) {
                RoundRecord r;
                r.camera = camera;
                r.detect = position;
                r.roundStart = start;
                r.detectStart = start.addMSecs(1000 + position * 7000 + camera * 150);
                const bool ng = cycle % kNgEveryCycles == 0 && camera == 1;
                r.roiDetail = {{0, 3, 0, 10, 5}, {9, 40 + (cycle + camera) % 30, 20, 80, 0}, {1, 120, 10, 500, 30, 200}};
                r.roiResult = {1, ng ? 0 : 1, 1};
                r.result = ng ? 0 : 1;
                const bool regular = cycle % kRegularEveryCycles == 0 && position == 0 && camera == 0;
                rows << storedRowOf(r, regular ? QString::fromLatin1(kRegularRecording) : QStringLiteral(""));
            }
        }
    }
    return rows;
}

// Writes the first day with the store's writer, then copies it for every
// other day with its dates changed, which is far quicker than inserting
// every row again.
void makeDayFiles(const ResultFiles &files)
{
    const QString marker = QDir(files.root()).filePath(QString::fromLatin1(kDoneMarker));
    if (QFile::exists(marker))
        return;
    std::fprintf(stderr, "making %d day files in %s ...\n", kDays, qPrintable(files.root()));
    QDir(files.archiveFolder()).removeRecursively();
    QDir().mkpath(files.archiveFolder());
    const QString first = files.dayFile(kFirstDay);
    {
        ResultConnection c(first, ResultConnection::Mode::ReadWrite);
        if (!c.open() || !ensureResultSchema(c.database()))
            std::abort();
        QString error;
        if (!insertStoredRows(c.database(), dayRows(kFirstDay), &error))
            std::abort();
    }
    for (int d = 1; d < kDays; ++d) {
        const QDate day = kFirstDay.addDays(d);
        const QString file = files.dayFile(day);
        QFile::copy(first, file);
        ResultConnection c(file, ResultConnection::Mode::ReadWrite);
        if (!c.open())
            std::abort();
        QSqlQuery q(c.database());
        q.prepare(QStringLiteral("UPDATE res_report SET roundstart = ? || substr(roundstart, 11), "
                                 "detectstart = ? || substr(detectstart, 11)"));
        const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
        q.addBindValue(date);
        q.addBindValue(date);
        if (!q.exec())
            std::abort();
    }
    QFile done(marker);
    done.open(QIODevice::WriteOnly);
    std::fprintf(stderr, "done\n");
}

const ResultFiles &files()
{
    static const ResultFiles instance = [] {
        const ResultFiles f(dataFolder());
        QDir().mkpath(f.root());
        makeDayFiles(f);
        return f;
    }();
    return instance;
}

double residentMiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / kBytesPerMiB;
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0 / kBytesPerMiB;
}

ResultQuery lastDays(int days)
{
    ResultQuery q;
    q.start = QDateTime(kToday.addDays(-days), QTime(0, 0));
    q.end = QDateTime(kToday.addDays(-1), QTime(23, 59, 59, 999));
    return q;
}

std::unique_ptr<TemperatureChartData> makeStore()
{
    const QDateTime now(kToday, QTime(12, 0));
    return std::make_unique<TemperatureChartData>(files(), [now] { return now; });
}

void StatisticsSearch(benchmark::State &state)
{
    auto store = makeStore();
    const ResultQuery q = lastDays(int(state.range(0)));
    for (auto _ : state)
        store->searchResults(q, kToday);
    state.counters["cycles"] = store->totalCount();
    state.counters["ngCycles"] = store->ngCount();
    state.counters["rows"] = double(state.range(0)) * 86400 / kCycleSeconds * kCameras * kPositions;
    state.counters["residentMiB"] = residentMiB();
    state.counters["peakMiB"] = peakMiB();
}
BENCHMARK(StatisticsSearch)->Arg(31)->Arg(kDays)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void TemperatureSearch(benchmark::State &state)
{
    auto store = makeStore();
    const ResultQuery q = lastDays(int(state.range(0)));
    const double before = residentMiB();
    qint64 points = 0;
    for (auto _ : state) {
        store->searchTemperatures(q, kToday);
        points = 0;
        for (const TemperatureSeries &s : store->searchSeries())
            points += s.size();
    }
    state.counters["points"] = double(points);
    state.counters["keptMiB"] = residentMiB() - before;
    state.counters["residentMiB"] = residentMiB();
    state.counters["peakMiB"] = peakMiB();
}
BENCHMARK(TemperatureSearch)->Arg(31)->Arg(kDays)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void TodayLoad(benchmark::State &state)
{
    // The last day file as today's current database.
    const QString folder = QDir(files().root()).filePath(QStringLiteral("today"));
    QDir().mkpath(folder);
    const ResultFiles today(folder);
    QFile::remove(today.currentDatabase());
    QFile::copy(files().dayFile(kToday.addDays(-1)), today.currentDatabase());
    const QDateTime lateThatDay(kToday.addDays(-1), QTime(23, 59, 59));
    for (auto _ : state) {
        TemperatureChartData store(today, [lateThatDay] { return lateThatDay; });
        store.openDatabase();
        while (!store.isReady())
            QThread::msleep(1);
        state.counters["results"] = store.todayRoiResults().size();
    }
}
BENCHMARK(TodayLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// One row as the monitor writes it, and what appending it costs the caller
// (the writer's thread writes it).
RoundRecord insertedRow(const QDateTime &now)
{
    RoundRecord r;
    r.roundStart = now;
    r.detectStart = now;
    r.roiDetail = {{0, 3, 0, 10, 5}, {9, 41, 20, 80, 0}, {1, 120, 10, 500, 30, 200}};
    r.roiResult = {1, 1, 1};
    return r;
}

void rowBenchmark(benchmark::State &state, const char *name, bool waitForEachWrite)
{
    const QString folder = QDir(files().root()).filePath(QString::fromLatin1(name));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QDateTime now = QDateTime::currentDateTime();
    TemperatureChartData store(ResultFiles(folder), [now] { return now; });
    store.openDatabase();
    while (!store.isReady())
        QThread::msleep(1);
    const RoundRecord r = insertedRow(now);
    for (auto _ : state) {
        store.appendRow(r);
        if (waitForEachWrite)
            store.flushPendingRows();
    }
    if (!store.flushPendingRows())
        state.SkipWithError("rows left unwritten");
}

// The disk write of one row, waited for.
void InsertRow(benchmark::State &state)
{
    rowBenchmark(state, "insert", true);
}
BENCHMARK(InsertRow)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What a detection's row costs the thread that appends it.
void AppendRow(benchmark::State &state)
{
    rowBenchmark(state, "append", false);
}
BENCHMARK(AppendRow)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
