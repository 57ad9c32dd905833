#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class AnswerWatch;

// The small files whose every change must reach the disk ("count.txt",
// "nghold.json"), written by a thread of their own so that whoever changes
// them never waits for the disk.
//
// put() and remove() hand over the file's next state and return at once with
// a ticket; the writer replaces the file atomically, oldest change first.
// Only the newest state of a file waits, so a file never goes back to an
// older state, not even when an older write was still under way. A write
// that fails (a full or read-only disk) is told (StorageFaults) and leaves
// that state and every later one in memory; they are tried again, in order,
// every retry interval until the disk takes them, which is told as well. A
// write that does not come back within the answer bound is told as a disk
// that does not answer, while the writer still waits for it.
//
// A file may have a spare copy elsewhere (setSpare), written by a second
// thread that writes nothing else: from the moment a write fails or is
// overdue, and for as long as the writer fails, the newest state of the file
// goes there at once, not at the writer's next try. The spare names every
// state the file may hold meanwhile, so that a start takes the spare's state
// exactly when the file holds an older one (takeSpare). It is removed once
// the file holds a state as new.
//
// A state is durable once it is in its file or in the file's spare: a power
// cut no longer takes it. Whoever shows what a file holds (the counters on
// Modbus) shows a state once it is told durable, never sooner.
//
// Any thread may hand over changes and ask; each file is written by one
// thread only.
class DurableFiles
{
public:
    // Writes `contents` to `path` atomically, or removes the file when
    // `contents` is empty; false with `error` set on failure.
    using WriteFunction = std::function<bool(const QString &path, const std::optional<QByteArray> &contents,
                                             QString *error)>;

    struct Timing {
        std::chrono::milliseconds retry{500};
        std::chrono::milliseconds answerBound{2000};
    };

    // The state handed over with `ticket` is now the newest durable state of
    // the file at `path`.
    struct Durable {
        QString path;
        quint64 ticket = 0;
        bool inSpare = false;  // kept by the spare (the file holds an older state)
    };

    DurableFiles();
    // `write` writes the files, `spareWrite` their spares (tests give their
    // own; by default both write the disk).
    explicit DurableFiles(const Timing &timing, WriteFunction write = WriteFunction(),
                          WriteFunction spareWrite = WriteFunction());
    // finish() with the exit bound.
    ~DurableFiles();
    DurableFiles(const DurableFiles &) = delete;
    DurableFiles &operator=(const DurableFiles &) = delete;

    // The file's next state; the ticket orders it among all changes.
    quint64 put(const QString &path, const QByteArray &contents);
    quint64 remove(const QString &path);
    // While `path` cannot be written, its newest state goes to `spare`. For a
    // file that is replaced, never removed. Reads what the file holds now.
    void setSpare(const QString &path, const QString &spare);

    // Every change up to this ticket is in its file.
    quint64 written() const;
    // The newest ticket handed out.
    quint64 issued() const;
    // Waits until `ticket` is in its file, a write failed or is overdue, or
    // the time is up; true when it is in its file.
    bool waitWritten(quint64 ticket, std::chrono::milliseconds timeout);
    // The newest durable state of `path` (its ticket; 0: none of this run).
    quint64 durable(const QString &path) const;
    // Waits until every change handed over is durable, or nothing more can
    // be made durable now (the writer fails and no spare is being written),
    // or the time is up; true when every change is durable.
    bool settle(std::chrono::milliseconds timeout);
    // A write failed or is overdue and none succeeded since.
    bool failing() const;
    // Changes not in their files yet.
    int pending() const;
    std::chrono::milliseconds answerBound() const;
    // Called in a writer's thread each time a newer state of a file became
    // durable. Set before the first change; cleared by finish().
    void setDurable(std::function<void(const Durable &)> told);

    // Writes what is pending and stops both writers; waits at most `timeout`
    // (a frozen disk never answers: a writer is then left to the process's
    // end). False when a state is left that is not in its file; logged,
    // with whether its spare keeps it.
    bool finish(std::chrono::milliseconds timeout);

    // What a start takes from `spare`: the state `path` missed, when `path`
    // holds one of the states the spare was written over (or is gone). A
    // spare that no longer fits the file (the file was written since) is
    // removed.
    static std::optional<QByteArray> takeSpare(const QString &path, const QString &spare);

    static constexpr std::chrono::milliseconds kExitWait{3000};

private:
    struct State;
    static void run(const std::shared_ptr<State> &state);
    static void runSpares(const std::shared_ptr<State> &state);

    // Shared with the writer threads, which may outlive this object on a
    // disk that never answers.
    std::shared_ptr<State> state;
    std::thread writer;
    std::thread spareWriter;
};
