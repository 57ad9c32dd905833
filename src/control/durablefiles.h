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
// A file may have a spare copy elsewhere (setSpare): while the file cannot be
// written, its newest state goes there too, with what the file held, so
// that a start after such a run takes the state the file missed
// (takeSpare). The spare is removed once the file is written.
//
// Any thread may hand over changes; the writer owns the pending states.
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

    DurableFiles();
    explicit DurableFiles(const Timing &timing, WriteFunction write = WriteFunction());
    // finish() with the exit bound.
    ~DurableFiles();
    DurableFiles(const DurableFiles &) = delete;
    DurableFiles &operator=(const DurableFiles &) = delete;

    // The file's next state; the ticket orders it among all changes.
    quint64 put(const QString &path, const QByteArray &contents);
    quint64 remove(const QString &path);
    // While `path` cannot be written, its newest state also goes to `spare`.
    void setSpare(const QString &path, const QString &spare);

    // Every change up to this ticket is on disk.
    quint64 written() const;
    // The newest ticket handed out.
    quint64 issued() const;
    // Waits until `ticket` is on disk, a write failed or is overdue, or the
    // time is up; true when it is on disk.
    bool waitWritten(quint64 ticket, std::chrono::milliseconds timeout);
    // A write failed or is overdue and none succeeded since.
    bool failing() const;
    // Changes not on disk yet.
    int pending() const;
    std::chrono::milliseconds answerBound() const;
    // Called in the writer's thread whenever changes reached the disk or a
    // fault began or ended. Set before the first change.
    void setProgress(std::function<void()> progress);

    // The newest state of every file that is not on disk goes to its spare
    // now (before the program replaces itself, which ends no writer).
    void writeSpares();

    // Writes what is pending and stops the writer; waits at most `timeout`
    // (a frozen disk never answers: the writer is then left to the
    // process's end). False, logged with what is lost, when something is
    // left.
    bool finish(std::chrono::milliseconds timeout);

    // What a start takes from `spare`: the state `path` missed, when the
    // spare was written for the very contents `path` still holds. A spare
    // that no longer fits the file (the file was written since) is removed.
    static std::optional<QByteArray> takeSpare(const QString &path, const QString &spare);

    static constexpr std::chrono::milliseconds kExitWait{3000};

private:
    struct State;
    static void run(const std::shared_ptr<State> &state);

    // Shared with the writer thread, which may outlive this object on a disk
    // that never answers.
    std::shared_ptr<State> state;
    std::thread writer;
};
