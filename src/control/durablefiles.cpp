#include "control/durablefiles.h"

#include "base/answerwatch.h"
#include "base/atomicfile.h"
#include "base/storagefaults.h"
#include "base/threadidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

constexpr char kSpareFile[] = "file";
constexpr char kSpareBase[] = "base";      // what the file held when the spare was written
constexpr char kSpareMissing[] = "missing";  // the file did not exist then
constexpr char kSpareState[] = "state";    // the state the file missed

bool writeOrRemove(const QString &path, const std::optional<QByteArray> &contents, QString *error)
{
    if (contents)
        return writeFileAtomically(path, *contents, error);
    QFile file(path);
    if (!file.exists() || file.remove())
        return true;
    *error = file.errorString();
    return false;
}

// What the file holds now; nullopt when it does not exist.
std::optional<QByteArray> currentContents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

}  // namespace

struct DurableFiles::State {
    struct Change {
        std::optional<QByteArray> contents;  // nullopt: remove the file
        quint64 ticket = 0;
    };

    Timing timing;
    WriteFunction write;

    mutable std::mutex lock;
    std::condition_variable wake;        // to the writer: a change, or the end
    std::condition_variable progressed;  // from the writer: a write came back or is overdue
    QHash<QString, Change> changes;      // the newest state of each file not on disk
    QHash<QString, QString> spares;
    QSet<QString> sparesWritten;         // spares that may exist on disk
    QHash<QString, quint64> spareTickets;  // the change each spare holds
    QSet<QString> failed;                // files whose last write failed
    quint64 issued = 0;
    bool overdue = false;  // the write under way did not come back in time
    bool stopping = false;
    bool stopped = false;
    std::function<void()> progress;

    quint64 writtenLocked() const
    {
        quint64 oldest = issued + 1;
        for (const Change &change : changes)
            oldest = std::min(oldest, change.ticket);
        return oldest - 1;
    }
    bool failingLocked() const { return overdue || !failed.isEmpty(); }
    void notify()
    {
        progressed.notify_all();
        std::function<void()> tell;
        {
            const std::lock_guard<std::mutex> locker(lock);
            tell = progress;
        }
        if (tell)
            tell();
    }
    // The file cannot be written: its newest state goes to its spare, with
    // what the file holds.
    void writeSpare(const QString &path, const std::optional<QByteArray> &state);
};

DurableFiles::DurableFiles()
    : DurableFiles(Timing())
{
}

DurableFiles::DurableFiles(const Timing &timing, WriteFunction write)
    : state(std::make_shared<State>())
{
    state->timing = timing;
    state->write = write ? std::move(write) : WriteFunction(writeOrRemove);
    writer = std::thread([shared = state] {
        nameCallingThread("durable files");
        run(shared);
    });
}

DurableFiles::~DurableFiles()
{
    finish(kExitWait);
}

quint64 DurableFiles::put(const QString &path, const QByteArray &contents)
{
    quint64 ticket = 0;
    {
        const std::lock_guard<std::mutex> locker(state->lock);
        ticket = ++state->issued;
        state->changes.insert(path, State::Change{contents, ticket});
    }
    state->wake.notify_one();
    return ticket;
}

quint64 DurableFiles::remove(const QString &path)
{
    quint64 ticket = 0;
    {
        const std::lock_guard<std::mutex> locker(state->lock);
        ticket = ++state->issued;
        state->changes.insert(path, State::Change{std::nullopt, ticket});
    }
    state->wake.notify_one();
    return ticket;
}

void DurableFiles::setSpare(const QString &path, const QString &spare)
{
    const std::lock_guard<std::mutex> locker(state->lock);
    state->spares.insert(path, spare);
    state->sparesWritten.insert(path);
}

quint64 DurableFiles::written() const
{
    const std::lock_guard<std::mutex> locker(state->lock);
    return state->writtenLocked();
}

quint64 DurableFiles::issued() const
{
    const std::lock_guard<std::mutex> locker(state->lock);
    return state->issued;
}

bool DurableFiles::waitWritten(quint64 ticket, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> locker(state->lock);
    state->progressed.wait_for(locker, timeout, [&] {
        return state->writtenLocked() >= ticket || state->failingLocked() || state->stopped;
    });
    return state->writtenLocked() >= ticket;
}

bool DurableFiles::failing() const
{
    const std::lock_guard<std::mutex> locker(state->lock);
    return state->failingLocked();
}

int DurableFiles::pending() const
{
    const std::lock_guard<std::mutex> locker(state->lock);
    return state->changes.size();
}

std::chrono::milliseconds DurableFiles::answerBound() const
{
    return state->timing.answerBound;
}

void DurableFiles::setProgress(std::function<void()> progress)
{
    const std::lock_guard<std::mutex> locker(state->lock);
    state->progress = std::move(progress);
}

void DurableFiles::writeSpares()
{
    QList<QPair<QString, State::Change>> spared;
    {
        const std::lock_guard<std::mutex> locker(state->lock);
        for (auto it = state->changes.cbegin(); it != state->changes.cend(); ++it) {
            if (state->spares.contains(it.key()) && state->spareTickets.value(it.key()) != it->ticket) {
                spared.append({it.key(), it.value()});
                state->spareTickets.insert(it.key(), it->ticket);
            }
        }
    }
    for (const auto &change : spared)
        state->writeSpare(change.first, change.second.contents);
}

bool DurableFiles::finish(std::chrono::milliseconds timeout)
{
    if (!writer.joinable())
        return true;
    std::unique_lock<std::mutex> locker(state->lock);
    state->stopping = true;
    // From here on nobody is told of progress: its receiver may be going.
    state->progress = nullptr;
    state->wake.notify_one();
    const bool ended = state->progressed.wait_for(locker, timeout, [&] { return state->stopped; });
    QStringList lost;
    for (auto it = state->changes.cbegin(); it != state->changes.cend(); ++it)
        lost << it.key();
    locker.unlock();
    // A disk that did not answer never failed a write, so nothing was spared
    // yet: the newest states go to their spares now.
    writeSpares();
    if (ended) {
        writer.join();
    } else {
        // Blocked in a write the disk does not answer: the thread keeps its
        // share of the state and ends with the process.
        writer.detach();
    }
    if (lost.isEmpty())
        return true;
    qCritical("storage: %s could not be written before the end; the newest state is lost%s",
              qUtf8Printable(lost.join(QLatin1String(", "))),
              state->spares.isEmpty() ? "" : " unless its spare copy holds it");
    return false;
}

void DurableFiles::run(const std::shared_ptr<State> &state)
{
    AnswerWatch watch(state->timing.answerBound, [&state] {
        {
            const std::lock_guard<std::mutex> locker(state->lock);
            state->overdue = true;
        }
        state->notify();
    });
    std::unique_lock<std::mutex> locker(state->lock);
    bool triedSinceStop = false;
    for (;;) {
        if (!state->stopping) {
            if (state->failingLocked()) {
                // Tried again after the retry interval, or at once for the end.
                state->wake.wait_for(locker, state->timing.retry, [&] { return state->stopping; });
            } else {
                state->wake.wait(locker, [&] { return state->stopping || !state->changes.isEmpty(); });
            }
        }
        // At the end every change gets one more try; a disk that still fails
        // then keeps the rest.
        if (state->stopping && (state->changes.isEmpty() || (triedSinceStop && state->failingLocked())))
            break;
        if (state->changes.isEmpty())
            continue;
        triedSinceStop = state->stopping;
        // The oldest change first.
        auto oldest = state->changes.cbegin();
        for (auto it = state->changes.cbegin(); it != state->changes.cend(); ++it) {
            if (it->ticket < oldest->ticket)
                oldest = it;
        }
        const QString path = oldest.key();
        const State::Change change = oldest.value();
        locker.unlock();

        watch.begin(path);
        QString error;
        const bool ok = state->write(path, change.contents, &error);
        watch.end();

        locker.lock();
        state->overdue = false;
        if (ok) {
            // A newer state handed over meanwhile stays for the next turn.
            if (state->changes.value(path).ticket == change.ticket)
                state->changes.remove(path);
            state->failed.remove(path);
            const bool spare = state->sparesWritten.remove(path);
            state->spareTickets.remove(path);
            const QString sparePath = state->spares.value(path);
            locker.unlock();
            if (spare && !sparePath.isEmpty())
                QFile::remove(sparePath);
            // Also ends the fault of a disk that answered late.
            StorageFaults::recovered(path);
        } else {
            state->failed.insert(path);
            const bool hasSpare = state->spares.contains(path) && state->spareTickets.value(path) != change.ticket;
            if (hasSpare)
                state->spareTickets.insert(path, change.ticket);
            locker.unlock();
            StorageFaults::failed(path, classifyWriteFailure(path), error);
            if (hasSpare)
                state->writeSpare(path, change.contents);
        }
        state->notify();
        locker.lock();
    }
    state->stopped = true;
    locker.unlock();
    state->progressed.notify_all();
}

void DurableFiles::State::writeSpare(const QString &path, const std::optional<QByteArray> &contents)
{
    QString spare;
    {
        const std::lock_guard<std::mutex> locker(lock);
        spare = spares.value(path);
        sparesWritten.insert(path);
    }
    const std::optional<QByteArray> base = currentContents(path);
    QJsonObject object;
    object.insert(QLatin1String(kSpareFile), QFileInfo(path).absoluteFilePath());
    object.insert(QLatin1String(kSpareBase), QString::fromLatin1(base.value_or(QByteArray()).toBase64()));
    object.insert(QLatin1String(kSpareMissing), !base.has_value());
    object.insert(QLatin1String(kSpareState), QString::fromLatin1(contents.value_or(QByteArray()).toBase64()));
    QString error;
    if (!QDir().mkpath(QFileInfo(spare).absolutePath())
        || !writeFileAtomically(spare, QJsonDocument(object).toJson(QJsonDocument::Compact), &error))
        qCritical("storage: no spare copy of %s in %s either: %s", qUtf8Printable(path), qUtf8Printable(spare),
                  qUtf8Printable(error));
}

std::optional<QByteArray> DurableFiles::takeSpare(const QString &path, const QString &spare)
{
    const std::optional<QByteArray> text = currentContents(spare);
    if (!text)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(*text).object();
    const std::optional<QByteArray> now = currentContents(path);
    // A file gone since holds nothing newer than the spare: a file-system
    // check drops a file whose last writes the journal never committed.
    const bool asFound = !now.has_value()
                         || (!object.value(QLatin1String(kSpareMissing)).toBool()
                             && QByteArray::fromBase64(object.value(QLatin1String(kSpareBase)).toString().toLatin1())
                                    == *now);
    const bool fits =
        object.value(QLatin1String(kSpareFile)).toString() == QFileInfo(path).absoluteFilePath() && asFound;
    if (!fits) {
        qInfo("storage: the spare copy %s does not fit %s (written since); removed", qUtf8Printable(spare),
              qUtf8Printable(path));
        QFile::remove(spare);
        return std::nullopt;
    }
    return QByteArray::fromBase64(object.value(QLatin1String(kSpareState)).toString().toLatin1());
}
