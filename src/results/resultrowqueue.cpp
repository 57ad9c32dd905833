#include "results/resultrowqueue.h"

#include "results/resultconnection.h"
#include "results/resultfilecheck.h"
#include "results/resultschema.h"

#include "base/storagefaults.h"
#include "base/threadidentity.h"

#include <QtGlobal>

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

ResultRowQueue::ResultRowQueue(const ResultFiles &resultFiles, std::function<bool()> prepareFile)
    : files(resultFiles)
    , prepare(std::move(prepareFile))
    , watch(kAnswerBoundMs)
{
    writer = std::thread([this] {
        nameCallingThread("result rows");
        run();
    });
}

ResultRowQueue::~ResultRowQueue()
{
    finish();
}

void ResultRowQueue::start()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        started = true;
        ++requested;
    }
    wake.notify_one();
}

void ResultRowQueue::append(const RoundRecord &record)
{
    StoredRow row = storedRowOf(record, QString());
    {
        std::lock_guard<std::mutex> guard(lock);
        const bool regular = everyRowRegular || (regularDue && !regularQueued);
        // Once the file takes rows, the next one written answers the mark;
        // until then every row carries it.
        if (regular && prepared && !failing)
            regularQueued = true;
        row.description = regular ? QString::fromLatin1(kRegularRecording) : QStringLiteral("");
        queue.append(QueuedRow{std::move(row), regular, regularMark});
        ++requested;
    }
    wake.notify_one();
}

bool ResultRowQueue::flush()
{
    std::unique_lock<std::mutex> guard(lock);
    if (stopped)
        return queue.isEmpty();
    const quint64 request = ++requested;
    wake.notify_one();
    tried.wait(guard, [&] { return served >= request || stopped; });
    return queue.isEmpty();
}

std::unique_lock<std::mutex> ResultRowQueue::holdFile()
{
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
    writer.join();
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
    return prepared;
}

void ResultRowQueue::markRegularDue()
{
    std::lock_guard<std::mutex> guard(lock);
    ++regularMark;
    regularDue = true;
    regularQueued = false;
}

void ResultRowQueue::setEveryRowRegular(bool every)
{
    std::lock_guard<std::mutex> guard(lock);
    everyRowRegular = every;
}

void ResultRowQueue::run()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        const auto due = [&] { return stopping || served != requested; };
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
        const bool last = stopping;
        guard.unlock();
        serve();
        guard.lock();
        served = request;
        if (last)
            stopped = true;
        tried.notify_all();
        if (last)
            return;
    }
}

void ResultRowQueue::serve()
{
    std::lock_guard<std::mutex> file(fileLock);
    bool ready = false;
    bool wasFailing = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!started)
            return;
        ready = prepared;
    }
    if (!ready) {
        ready = prepare();
        std::lock_guard<std::mutex> guard(lock);
        prepared = ready;
    }
    if (!ready)
        return;

    // A copy: rows appended meanwhile queue up behind these.
    QList<StoredRow> rows;
    bool answersMark = false;
    quint64 mark = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        mark = regularMark;
        for (const QueuedRow &entry : queue) {
            rows.append(entry.row);
            answersMark = answersMark || (entry.regular && entry.mark == mark);
        }
        wasFailing = failing;
    }
    if (rows.isEmpty())
        return;

    QString error;
    watch.begin(files.currentDatabase());
    bool written = write(rows, &error);
    watch.end();
    // Damage found while running: the file goes aside and the rows go into
    // a new one at once.
    if (!written && !wasFailing && setAsideDamagedResultFile(files))
        written = write(rows, &error);

    int queued = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (written) {
            queue.erase(queue.begin(), queue.begin() + rows.size());
            // A mark made while the rows were written waits for a row of its own.
            if (answersMark && mark == regularMark) {
                regularDue = false;
                regularQueued = false;
            }
        } else {
            // Until a write succeeds, every row carries the mark.
            regularQueued = false;
        }
        failing = !written;
        queued = queue.size();
    }
    if (written) {
        if (wasFailing)
            qWarning("result store: %d queued rows written", rows.size());
        StorageFaults::recovered(files.currentDatabase());
        return;
    }
    StorageFaults::failed(files.currentDatabase(), classifyWriteFailure(files.currentDatabase()), error);
    if (!wasFailing || queued % kFailureLogEveryRows == 0) {
        qCritical("result store: %d rows not written to %s, kept for the next write: %s", queued,
                  qUtf8Printable(files.currentDatabase()), qUtf8Printable(error));
    }
}

bool ResultRowQueue::write(const QList<StoredRow> &rows, QString *error)
{
    ResultConnection connection(files.currentDatabase(), ResultConnection::Mode::ReadWrite);
    if (!connection.open()) {
        *error = connection.lastError();
        return false;
    }
    if (!ensureResultSchema(connection.database())) {
        *error = QStringLiteral("the tables could not be made");
        return false;
    }
    return insertStoredRows(connection.database(), rows, error);
}
