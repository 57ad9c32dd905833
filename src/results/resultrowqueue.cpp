/*
 * Queues result rows and writes them on one writer thread, so callers never wait on the disk.
 * Setters change shared state under lock and bump requested. run wakes, serves one turn outside
 * the lock, then records served, which flush waits on. serve prepares the file once, sorts queued
 * rows into batches per file and holds back rows of later days. It writes each batch under
 * fileLock and removes only the rows written. Failed rows stay queued and are retried every
 * kRetryMs; finish ends the thread after one last turn.
 */
#include "results/resultrowqueue.h"

#include "results/resultconnection.h"
#include "results/resultfilecheck.h"
#include "results/resultschema.h"

#include "base/storagefaults.h"
#include "base/threadidentity.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <algorithm>
#include <utility>

namespace {

// While writes keep failing, a log line every this many queued rows.
constexpr int kFailureLogEveryRows = 100;
// While writes fail, the queued rows are tried again this often, with or
// without new rows.
constexpr std::chrono::milliseconds kRetryMs{500};
// A write that has not come back by then is told as a disk that does not answer.
constexpr std::chrono::milliseconds kAnswerBoundMs{2000};

}  // namespace

ResultRowQueue::ResultRowQueue(const ResultFiles &resultFiles, std::function<bool()> prepareFile,
                               std::function<void()> askForLaterDay)
    : files(resultFiles)
    , prepare(std::move(prepareFile))
    , laterDayWaiting(std::move(askForLaterDay))
    , watch(kAnswerBoundMs)
{
    // The thread starts at once, but each turn returns early until start() is called; prepareFile
    // and askForLaterDay run on this thread.
    writer = std::thread([this] {
        nameCallingThread("result rows");
        run();
    });
}

ResultRowQueue::~ResultRowQueue()
{
    // Does nothing when finish was already called, because of the stopping flag.
    finish();
}

void ResultRowQueue::start()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        started = true;
        // Bumping requested makes the writer serve rows appended before start.
        ++requested;
    }
    wake.notify_one();
}

void ResultRowQueue::append(const RoundRecord &record, HourlyCount counting)
{
    StoredRow row = storedRowOf(record, QString());
    const CountedResult count = countedResultOf(record);
    // A row is counted only when counting is asked for and countableResult accepts it; otherwise
    // it is still stored, just not counted.
    const bool counted = counting == HourlyCount::Count && countableResult(count);
    if (counting == HourlyCount::Count && !counted)
        qWarning("hourly counters: result of camera %d, position %d at \"%s\" has no time stamp or is out of range, "
                 "not counted",
                 record.camera, record.detect, qUtf8Printable(record.roundStart.toString(Qt::ISODateWithMs)));
    {
        std::lock_guard<std::mutex> guard(lock);
        // A row carries the regular description when every row does, or when a mark is due and no
        // row yet answers it. After markRegularDue, the first row appended while the file takes
        // rows sets regularQueued, so the rows after it are plain.
        const bool regular = everyRowRegular || (regularDue && !regularQueued);
        // Once the file takes rows, the next one written answers the mark;
        // until then every row carries it.
        if (regular && prepared && !failing)
            regularQueued = true;
        row.description = regular ? QString::fromLatin1(kRegularRecording) : QStringLiteral("");
        // Each entry keeps the mark number current at append, so serve can tell whether a written
        // regular row answers the latest mark.
        queue.append(QueuedRow{std::move(row), record.roundStart.date(), regular, regularMark, counted, count});
        ++requested;
    }
    wake.notify_one();
}

bool ResultRowQueue::flush()
{
    std::unique_lock<std::mutex> guard(lock);
    // After the writer has stopped, no turn will come; only the state of the queue is returned.
    if (stopped)
        return queue.isEmpty();
    const quint64 request = ++requested;
    wake.notify_one();
    // served is set to the value of requested read at the start of a turn, so a turn already
    // running when flush bumped requested does not satisfy the wait.
    tried.wait(guard, [&] { return served >= request || stopped; });
    // False when rows stayed queued, for example rows of a later day held back or rows whose write
    // failed.
    return queue.isEmpty();
}

std::unique_lock<std::mutex> ResultRowQueue::holdFile()
{
    // Flushes without fileLock so the writer can take it meanwhile; the returned lock then keeps
    // the writer out of the file until the caller releases it.
    flush();
    return std::unique_lock<std::mutex>(fileLock);
}

void ResultRowQueue::finish()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        if (stopping)
            return;
        stopping = true;
    }
    wake.notify_one();
    // Waits for the last turn, in which rows of later days are written into the current file too.
    writer.join();
    // Rows still queued now had failed writes, or were never served because start or prepare never
    // succeeded.
    const int left = pending();
    if (left > 0)
        qCritical("result store: %d rows could not be written to %s before the end and are lost", left,
                  qUtf8Printable(files.currentDatabase()));
}

int ResultRowQueue::pending() const
{
    std::lock_guard<std::mutex> guard(lock);
    return queue.size();
}

bool ResultRowQueue::takesRows() const
{
    std::lock_guard<std::mutex> guard(lock);
    // Set only after prepare() succeeds on the writer thread, and never cleared.
    return prepared;
}

void ResultRowQueue::markRegularDue()
{
    std::lock_guard<std::mutex> guard(lock);
    // Each mark gets a new number; clearing regularQueued lets the next appended row carry the
    // description again.
    ++regularMark;
    regularDue = true;
    regularQueued = false;
}

void ResultRowQueue::setEveryRowRegular(bool every)
{
    std::lock_guard<std::mutex> guard(lock);
    everyRowRegular = every;
}

void ResultRowQueue::setFileDay(const QDate &day)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        currentFileDay = day;
        // A new file day withdraws the permission to keep later days here and allows
        // askForLaterDay to be called again.
        laterDaysToCurrentFile = false;
        laterDayAsked = false;
        ++requested;
    }
    wake.notify_one();
}

QDate ResultRowQueue::fileDay() const
{
    std::lock_guard<std::mutex> guard(lock);
    return currentFileDay;
}

void ResultRowQueue::keepLaterDaysInCurrentFile()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        // A repeated call neither bumps requested nor wakes the writer.
        if (laterDaysToCurrentFile)
            return;
        laterDaysToCurrentFile = true;
        ++requested;
    }
    wake.notify_one();
}

bool ResultRowQueue::holdsLaterDay() const
{
    std::lock_guard<std::mutex> guard(lock);
    return laterDayHeld;
}

void ResultRowQueue::setCounterRows(int cameras, int positions)
{
    std::lock_guard<std::mutex> guard(lock);
    // serve copies this once per turn, so a change applies from the next turn.
    counterRows = {cameras, positions};
}

void ResultRowQueue::run()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        const auto due = [&] { return stopping || served != requested; };
        // While failing with rows left, a wait that times out bumps requested itself, which gives
        // a retry every kRetryMs.
        if (failing && !queue.isEmpty()) {
            // Rows the disk did not take are tried again without waiting
            // for the next row.
            if (!wake.wait_for(guard, kRetryMs, due))
                ++requested;
        } else {
            wake.wait(guard, due);
        }
        // Requests made while this turn runs wait for the next one.
        const quint64 request = requested;
        // When stopping is seen, this is the last turn, and serve also writes rows of later days.
        const bool last = stopping;
        guard.unlock();
        serve(last);
        guard.lock();
        served = request;
        if (last)
            stopped = true;
        // Waiters in flush are woken after every turn, even when nothing was written.
        tried.notify_all();
        if (last)
            return;
    }
}

// Runs with lock held. With file day D, a row of an earlier day goes to that day's archive file
// and a row of D goes to the current file. A row after D is skipped and sets waiting, unless later
// days are kept here or it is the last turn, when it goes to the current file and is counted in
// laterAtEnd. An invalid day on either side also means the current file.
QList<ResultRowQueue::FileBatch> ResultRowQueue::sortIntoFiles(bool last, bool *waiting, int *laterAtEnd)
{
    *waiting = false;
    *laterAtEnd = 0;
    QList<FileBatch> batches;
    // One batch per distinct file, in order of first appearance.
    const auto batchFor = [&](const QString &file, bool current) -> FileBatch & {
        for (FileBatch &batch : batches) {
            if (batch.file == file)
                return batch;
        }
        batches.append(FileBatch{file, current, {}, {}, {}});
        return batches.last();
    };
    for (int i = 0; i < queue.size(); ++i) {
        const QueuedRow &entry = queue.at(i);
        const QDate day = entry.day;
        const bool later = currentFileDay.isValid() && day.isValid() && day > currentFileDay;
        if (later && !laterDaysToCurrentFile) {
            if (!last) {
                *waiting = true;
                continue;
            }
            ++*laterAtEnd;
        }
        const bool earlier = currentFileDay.isValid() && day.isValid() && day < currentFileDay;
        FileBatch &batch = earlier ? batchFor(files.dayFile(day), false) : batchFor(files.currentDatabase(), true);
        // Queue positions are kept so that, after the write, exactly these rows can be removed.
        batch.entries.append(i);
        batch.rows.append(entry.row);
        if (entry.counted)
            batch.counts.append(entry.count);
    }
    return batches;
}

void ResultRowQueue::serve(bool last)
{
    // fileLock is held for the whole turn, so the writer and a holdFile caller never use the file
    // at the same time.
    std::lock_guard<std::mutex> file(fileLock);
    bool ready = false;
    bool wasFailing = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Before start() turns do nothing, and rows accumulate.
        if (!started)
            return;
        ready = prepared;
    }
    if (!ready) {
        // prepare runs without lock and is tried again each turn until it succeeds.
        ready = prepare();
        std::lock_guard<std::mutex> guard(lock);
        prepared = ready;
    }
    if (!ready)
        return;

    // Copies: rows appended meanwhile queue up behind these, and only the
    // writer takes rows out, so the positions hold until it does.
    QList<FileBatch> batches;
    bool waiting = false;
    int laterAtEnd = 0;
    bool ask = false;
    QDate waitingFor;
    quint64 mark = 0;
    std::pair<int, int> rowsInUse;
    {
        std::lock_guard<std::mutex> guard(lock);
        mark = regularMark;
        rowsInUse = counterRows;
        batches = sortIntoFiles(last, &waiting, &laterAtEnd);
        wasFailing = failing;
        // Tells holdsLaterDay whether this turn held back any row.
        laterDayHeld = waiting;
        // The callback is asked once per file day; only setFileDay clears laterDayAsked.
        ask = waiting && !laterDayAsked;
        laterDayAsked = laterDayAsked || waiting;
        waitingFor = currentFileDay;
    }
    // The day could not be moved on before the end: such rows are kept in
    // the current file, under the ended day, rather than lost.
    if (laterAtEnd > 0)
        qWarning("result store: %d rows of a day after %s written into %s at the end", laterAtEnd,
                 qUtf8Printable(waitingFor.toString(QString::fromLatin1(ResultFiles::kDayFormat))),
                 qUtf8Printable(files.currentDatabase()));
    // Called without lock held.
    if (ask && laterDayWaiting)
        laterDayWaiting();

    QList<int> written;
    bool allWritten = true;
    QString error;
    QString failedFile;
    for (const FileBatch &batch : batches) {
        QString batchError;
        // Batches are written independently: a failed file does not stop the others, and rows of
        // the files that succeeded are removed.
        if (writeBatch(batch, rowsInUse, wasFailing, &batchError)) {
            written += batch.entries;
            StorageFaults::recovered(batch.file);
            continue;
        }
        allWritten = false;
        error = batchError;
        failedFile = batch.file;
        StorageFaults::failed(batch.file, classifyWriteFailure(batch.file), batchError);
    }
    // With nothing to write, the queue and the failing flag stay as they were.
    if (batches.isEmpty())
        return;

    int queued = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        bool answersMark = false;
        // Removal runs from the highest position down, so the lower positions stay valid while
        // rows are removed.
        std::sort(written.begin(), written.end());
        for (auto it = written.crbegin(); it != written.crend(); ++it) {
            const QueuedRow &entry = queue.at(*it);
            // A written row answers the mark only if it carries the mark number read at the start
            // of this turn.
            answersMark = answersMark || (entry.regular && entry.mark == mark);
            queue.removeAt(*it);
        }
        // A mark made while the rows were written waits for a row of its own.
        if (answersMark && mark == regularMark) {
            regularDue = false;
            regularQueued = false;
        }
        // Until a write succeeds, every row carries the mark.
        if (!allWritten)
            regularQueued = false;
        // failing makes run retry on a timer and stops new rows from being set to answer the mark.
        failing = !allWritten;
        queued = queue.size();
    }
    if (allWritten) {
        // Recovery is logged once, on the first turn that writes everything after failures.
        if (wasFailing)
            qWarning("result store: %d queued rows written", written.size());
        return;
    }
    // The first failure always logs; after that, only when the queued count is a multiple of
    // kFailureLogEveryRows.
    if (!wasFailing || queued % kFailureLogEveryRows == 0) {
        qCritical("result store: %d rows not written to %s, kept for the next write: %s", queued,
                  qUtf8Printable(failedFile), qUtf8Printable(error));
    }
}

bool ResultRowQueue::writeBatch(const FileBatch &batch, const std::pair<int, int> &counterRows, bool wasFailing,
                                QString *error)
{
    // Only this first write is bracketed by the watch, so a write that hangs past kAnswerBoundMs
    // is reported.
    watch.begin(batch.file);
    bool written = write(batch, counterRows, error);
    // The retry happens only for the current database and only on the first failure of a streak.
    // setAsideDamagedResultFile returns false for a healthy file, so ordinary write errors are not
    // retried here.
    watch.end();
    // Damage found in the current file while running: the file goes aside
    // and the rows go into a new one at once, counted there.
    if (!written && batch.current && !wasFailing && setAsideDamagedResultFile(files))
        written = write(batch, counterRows, error);
    return written;
}

bool ResultRowQueue::write(const FileBatch &batch, const std::pair<int, int> &counterRows, QString *error)
{
    // The folder is made only when it is missing; this is how an ended day's archive folder
    // appears when a late row of that day arrives.
    const QString &file = batch.file;
    // An ended day's archive file is made when a row of that day comes
    // after the day was archived.
    if (!QFileInfo(file).dir().exists() && !QDir().mkpath(QFileInfo(file).path())) {
        *error = QStringLiteral("the folder of %1 cannot be made").arg(file);
        return false;
    }
    ResultConnection connection(file, ResultConnection::Mode::ReadWrite);
    if (!connection.open()) {
        *error = connection.lastError();
        return false;
    }
    // Makes the tables, so a newly begun or freshly set-aside database accepts the rows.
    if (!ensureResultSchema(connection.database())) {
        *error = QStringLiteral("the tables could not be made");
        return false;
    }
    QSqlDatabase db = connection.database();
    // Rows and counters go into one transaction, so a failure leaves neither; the && adds counters
    // only after every row was inserted.
    return writeInTransaction(
        db,
        [&](QString *failure) {
            return insertRowsInTransaction(db, batch.rows, failure) &&
                   addToStoredCounters(db, batch.counts, counterRows.first, counterRows.second, failure);
        },
        error);
}
