#include "control/durablefiles.h"

#include "base/answerwatch.h"
#include "base/atomicfile.h"
#include "base/storagefaults.h"
#include "base/threadidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

constexpr char kSpareFile[] = "file";
constexpr char kSpareBases[] = "bases";    // every state the file may hold, each older than the spare's
constexpr char kSpareBase[] = "base";      // older spares: the one state the file held
constexpr char kSpareMissing[] = "missing";  // older spares: the file did not exist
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

bool writeSpareFile(const QString &path, const std::optional<QByteArray> &contents, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (contents && !QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make %1").arg(folder);
        return false;
    }
    return writeOrRemove(path, contents, error);
}

// What the file holds now; nullopt when it does not exist.
std::optional<QByteArray> currentContents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

}  // namespace

struct DurableFiles::State {
    struct Change {
        std::optional<QByteArray> contents;  // nullopt: remove the file
        quint64 ticket = 0;
    };
    struct Spare {
        QString path;
        // What the file may hold: as found (ticket 0), then every state
        // tried on it since the last write that came back, oldest first.
        QList<Change> mayHold;
        std::optional<Change> wanted;  // the newest state for the spare, not written there yet
        quint64 holds = 0;             // the state the spare holds (0: none of this run)
        bool mayExist = true;          // a spare, of this run or an earlier one, may be on disk
        bool dirty = false;            // the spare writer has something to do for it
        bool refuses = false;          // its last write failed
    };

    Timing timing;
    WriteFunction write;
    WriteFunction spareWrite;

    mutable std::mutex lock;
    std::condition_variable wake;        // to the writer: a change, or the end
    std::condition_variable spareWake;   // to the spare writer
    std::condition_variable progressed;  // from either: a write came back or is overdue
    QHash<QString, Change> changes;      // the newest state of each file not in it
    QHash<QString, quint64> inFile;      // the state each file holds, as this run wrote it
    QHash<QString, quint64> durable;     // the newest durable state of each file
    QHash<QString, Spare> spares;
    QSet<QString> failed;                // files whose last write failed
    quint64 issued = 0;
    bool overdue = false;  // the write under way did not come back in time
    bool spareBusy = false;
    bool stopping = false;
    bool stopped = false;       // the writer ended
    bool spareStopped = false;  // the spare writer ended
    bool abandoned = false;     // the end left a writer that does not answer

    // Held while the receiver is told, so that finish() never returns while
    // a writer still calls into it.
    std::mutex tellLock;
    std::function<void(const Durable &)> told;

    quint64 writtenLocked() const
    {
        quint64 oldest = issued + 1;
        for (const Change &change : changes)
            oldest = std::min(oldest, change.ticket);
        return oldest - 1;
    }
    bool failingLocked() const { return overdue || !failed.isEmpty(); }
    bool allDurableLocked() const
    {
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            if (durable.value(it.key()) < it->ticket)
                return false;
        }
        return true;
    }
    bool spareWorkLocked() const
    {
        if (spareBusy)
            return true;
        for (const Spare &spare : spares) {
            if (spare.dirty)
                return true;
        }
        return false;
    }
    // True when `ticket` is newer than what `path` had durable.
    bool raiseDurableLocked(const QString &path, quint64 ticket)
    {
        if (durable.value(path) >= ticket)
            return false;
        durable.insert(path, ticket);
        return true;
    }
    // While the writer fails, the newest state of every file with a spare
    // that is not durable goes to the spare now: the writer tries the file
    // again only after its retry interval, or is stuck in a write.
    void spareNewestLocked()
    {
        if (!failingLocked())
            return;
        bool any = false;
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            const auto spare = spares.find(it.key());
            if (spare == spares.end() || durable.value(it.key()) >= it->ticket
                || (spare->wanted && spare->wanted->ticket >= it->ticket))
                continue;
            spare->wanted = it.value();
            spare->dirty = true;
            any = true;
        }
        if (any)
            spareWake.notify_one();
    }
    void tell(const Durable &durable)
    {
        const std::lock_guard<std::mutex> locker(tellLock);
        if (told)
            told(durable);
    }
    static QByteArray spareText(const QString &path, const QList<Change> &bases, const std::optional<QByteArray> &state);
};

DurableFiles::DurableFiles()
    : DurableFiles(Timing())
{
}

DurableFiles::DurableFiles(const Timing &timing, WriteFunction write, WriteFunction spareWrite)
    : state(std::make_shared<State>())
{
    state->timing = timing;
    state->write = write ? std::move(write) : WriteFunction(writeOrRemove);
    state->spareWrite = spareWrite ? std::move(spareWrite) : WriteFunction(writeSpareFile);
    writer = std::thread([shared = state] {
        nameCallingThread("durable files");
        run(shared);
    });
    spareWriter = std::thread([shared = state] {
        nameCallingThread("spare copies");
        runSpares(shared);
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
        state->spareNewestLocked();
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
    State::Spare entry;
    entry.path = spare;
    entry.mayHold.append(State::Change{currentContents(path), 0});
    const std::lock_guard<std::mutex> locker(state->lock);
    state->spares.insert(path, entry);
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

quint64 DurableFiles::durable(const QString &path) const
{
    const std::lock_guard<std::mutex> locker(state->lock);
    return state->durable.value(path);
}

bool DurableFiles::settle(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> locker(state->lock);
    state->progressed.wait_for(locker, timeout, [&] {
        return state->allDurableLocked() || (state->failingLocked() && !state->spareWorkLocked());
    });
    return state->allDurableLocked();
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

void DurableFiles::setDurable(std::function<void(const Durable &)> told)
{
    const std::lock_guard<std::mutex> locker(state->tellLock);
    state->told = std::move(told);
}

bool DurableFiles::finish(std::chrono::milliseconds timeout)
{
    if (!writer.joinable())
        return true;
    {
        // From here on nobody is told: the receiver may be going.
        const std::lock_guard<std::mutex> locker(state->tellLock);
        state->told = nullptr;
    }
    std::unique_lock<std::mutex> locker(state->lock);
    state->stopping = true;
    state->wake.notify_one();
    state->spareWake.notify_one();
    const bool ended =
        state->progressed.wait_for(locker, timeout, [&] { return state->stopped && state->spareStopped; });
    if (!ended) {
        // A writer blocked in a write the disk does not answer keeps its
        // share of the state and ends with the process; an idle spare writer
        // ends now.
        state->abandoned = true;
        state->spareWake.notify_one();
    }
    QStringList lost;
    QStringList spared;
    for (auto it = state->changes.cbegin(); it != state->changes.cend(); ++it)
        (state->durable.value(it.key()) < it->ticket ? lost : spared) << it.key();
    const bool writerEnded = state->stopped;
    const bool spareWriterEnded = state->spareStopped;
    locker.unlock();
    if (writerEnded)
        writer.join();
    else
        writer.detach();
    if (spareWriterEnded)
        spareWriter.join();
    else
        spareWriter.detach();
    if (!spared.isEmpty())
        qWarning("storage: %s could not be written before the end; the newest state is in the spare copy",
                 qUtf8Printable(spared.join(QLatin1String(", "))));
    if (!lost.isEmpty())
        qCritical("storage: %s could not be written before the end, nor kept in a spare copy; the newest state is "
                  "lost",
                  qUtf8Printable(lost.join(QLatin1String(", "))));
    return lost.isEmpty() && spared.isEmpty();
}

void DurableFiles::run(const std::shared_ptr<State> &state)
{
    AnswerWatch watch(state->timing.answerBound, [&state] {
        {
            const std::lock_guard<std::mutex> locker(state->lock);
            state->overdue = true;
            state->spareNewestLocked();
        }
        state->progressed.notify_all();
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
        const auto tried = state->spares.find(path);
        if (tried != state->spares.end())
            tried->mayHold.append(change);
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
            state->inFile.insert(path, change.ticket);
            const auto spare = state->spares.find(path);
            if (spare != state->spares.end()) {
                spare->mayHold = {change};
                // A spare no newer than the file goes.
                if (spare->mayExist && spare->holds <= change.ticket) {
                    spare->dirty = true;
                    state->spareWake.notify_one();
                }
            }
            const bool newer = state->raiseDurableLocked(path, change.ticket);
            locker.unlock();
            // Also ends the fault of a disk that answered late.
            StorageFaults::recovered(path);
            if (newer)
                state->tell(Durable{path, change.ticket, false});
        } else {
            state->failed.insert(path);
            state->spareNewestLocked();
            locker.unlock();
            StorageFaults::failed(path, classifyWriteFailure(path), error);
        }
        state->progressed.notify_all();
        locker.lock();
    }
    state->stopped = true;
    state->spareWake.notify_one();
    locker.unlock();
    state->progressed.notify_all();
}

void DurableFiles::runSpares(const std::shared_ptr<State> &state)
{
    std::unique_lock<std::mutex> locker(state->lock);
    for (;;) {
        auto next = state->spares.end();
        state->spareWake.wait(locker, [&] {
            next = std::find_if(state->spares.begin(), state->spares.end(), [](const State::Spare &s) { return s.dirty; });
            return next != state->spares.end() || (state->stopping && (state->stopped || state->abandoned));
        });
        if (next == state->spares.end())
            break;
        next->dirty = false;
        const QString path = next.key();
        const QString sparePath = next->path;
        const quint64 inFile = state->inFile.value(path);
        std::optional<State::Change> wanted = std::exchange(next->wanted, std::nullopt);
        // The file, or the spare, holds as new a state already.
        if (wanted && wanted->ticket <= std::max(inFile, next->holds))
            wanted.reset();
        const bool removeSpare = !wanted && next->mayExist && inFile > 0 && next->holds <= inFile;
        if (!wanted && !removeSpare)
            continue;
        QList<State::Change> bases;
        if (wanted) {
            // Only states older than the spare's: a file that holds a newer
            // one after a power cut is newer than the spare.
            for (const State::Change &held : qAsConst(next->mayHold)) {
                if (held.ticket < wanted->ticket)
                    bases.append(held);
            }
        }
        state->spareBusy = true;
        locker.unlock();

        QString error;
        const std::optional<QByteArray> text =
            wanted ? std::optional<QByteArray>(State::spareText(path, bases, wanted->contents)) : std::nullopt;
        const bool ok = state->spareWrite(sparePath, text, &error);

        locker.lock();
        state->spareBusy = false;
        State::Spare &spare = state->spares[path];
        bool newer = false;
        bool begins = false;
        bool ends = false;
        if (ok && wanted) {
            spare.holds = wanted->ticket;
            spare.mayExist = true;
            ends = std::exchange(spare.refuses, false);
            newer = state->raiseDurableLocked(path, wanted->ticket);
        } else if (ok) {
            spare.holds = 0;
            spare.mayExist = false;
        } else if (wanted) {
            begins = !std::exchange(spare.refuses, true);
        }
        locker.unlock();
        if (begins)
            qCritical("storage: no spare copy of %s in %s either: %s", qUtf8Printable(path), qUtf8Printable(sparePath),
                      qUtf8Printable(error));
        else if (ends)
            qInfo("storage: the spare copy of %s in %s is written again", qUtf8Printable(path), qUtf8Printable(sparePath));
        else if (!ok)
            qWarning("storage: the spare copy %s could not be removed: %s", qUtf8Printable(sparePath),
                     qUtf8Printable(error));
        if (newer)
            state->tell(Durable{path, wanted->ticket, true});
        state->progressed.notify_all();
        locker.lock();
    }
    state->spareStopped = true;
    locker.unlock();
    state->progressed.notify_all();
}

QByteArray DurableFiles::State::spareText(const QString &path, const QList<Change> &bases,
                                          const std::optional<QByteArray> &state)
{
    // A file that may not exist needs no base: a file gone fits any spare.
    QJsonArray held;
    for (const Change &base : bases) {
        if (base.contents)
            held.append(base64(*base.contents));
    }
    QJsonObject object;
    object.insert(QLatin1String(kSpareFile), QFileInfo(path).absoluteFilePath());
    object.insert(QLatin1String(kSpareBases), held);
    object.insert(QLatin1String(kSpareState), base64(state.value_or(QByteArray())));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QByteArray> DurableFiles::takeSpare(const QString &path, const QString &spare)
{
    const std::optional<QByteArray> text = currentContents(spare);
    if (!text)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(*text).object();
    const std::optional<QByteArray> now = currentContents(path);
    QSet<QByteArray> bases;
    for (const QJsonValue &base : object.value(QLatin1String(kSpareBases)).toArray())
        bases.insert(QByteArray::fromBase64(base.toString().toLatin1()));
    // A spare of an earlier version names one state.
    if (object.contains(QLatin1String(kSpareBase)) && !object.value(QLatin1String(kSpareMissing)).toBool())
        bases.insert(QByteArray::fromBase64(object.value(QLatin1String(kSpareBase)).toString().toLatin1()));
    // A file gone since holds nothing newer than the spare: a file-system
    // check drops a file whose last writes the journal never committed.
    const bool older = !now.has_value() || bases.contains(*now);
    const bool fits = object.value(QLatin1String(kSpareFile)).toString() == QFileInfo(path).absoluteFilePath() && older;
    if (!fits) {
        qInfo("storage: the spare copy %s does not fit %s (written since); removed", qUtf8Printable(spare),
              qUtf8Printable(path));
        QFile::remove(spare);
        return std::nullopt;
    }
    return QByteArray::fromBase64(object.value(QLatin1String(kSpareState)).toString().toLatin1());
}
