#pragma once

#include "results/counterfile.h"
#include "results/resultfiles.h"
#include "results/resultrecords.h"
#include "results/resultrows.h"
#include "base/answerwatch.h"

#include <QList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

// The result rows on their way into the current result file. Any thread
// appends a row and goes on; the queue's own thread writes the rows, in the
// order they came, on a connection of its own, so no caller waits for the
// disk. A write that fails (a full or read-only disk) is told to the operator
// (StorageFaults) and its rows stay queued, in order, for the next try, which
// comes with the next row, a flush, or every half second; a write that does
// not come back in time is told as a disk that does not answer. A file found
// damaged is set aside first and the rows go into a new one.
//
// Nothing is written before start(): the writer then runs `prepare` on its
// thread (the store opens the file and loads today's rows from it) and
// writes once it succeeded; a prepare that fails is tried again with the
// next row. At the end (finish, or destruction) the rows still queued are
// written before the thread stops; what cannot be is logged.
//
// A row that counts (HourlyCount::Count) carries its result for the hourly
// counters of the file it goes into: the writer adds it to that file's
// counter rows in the transaction that writes the row, so each file's
// counters add up to its rows, hour by hour, also after a power cut in the
// middle of a write, and a row kept for the next try keeps its count with it.
//
// A row goes into the file of its day (the day of its cycle's start, the
// time the searches find it by), whenever it is written: the current file
// when that is the current file's day (setFileDay), the day's archive file
// when the day has ended. A row of a later day than the current file's
// waits, written neither into the ended day's file nor anywhere else, until
// the owner has moved the current file to the archive and named the new
// day; `laterDayWaiting` (the writer's thread) asks it to. While the owner
// cannot move the file (keepLaterDaysInCurrentFile), and at the end, such
// rows go into the current file rather than be lost. Without a file day
// every row goes into the current file.
//
// The description of a row marks the regular recordings: the first row
// after each markRegularDue(), or every row (setEveryRowRegular). While
// rows cannot be written, every row queued meanwhile is one, so that the
// mark is not lost with a failed write.
class ResultRowQueue
{
public:
    ResultRowQueue(const ResultFiles &files, std::function<bool()> prepare,
                   std::function<void()> laterDayWaiting = {});
    ~ResultRowQueue();
    ResultRowQueue(const ResultRowQueue &) = delete;
    ResultRowQueue &operator=(const ResultRowQueue &) = delete;

    void start();
    void append(const RoundRecord &row, HourlyCount counting = HourlyCount::Skip);
    // Waits until the writer has tried every row appended so far; true when
    // none is left queued.
    bool flush();
    // Flushes, then keeps the writer off the current file while the hold
    // lives (the file is moved to the archive meanwhile).
    std::unique_lock<std::mutex> holdFile();
    // Writes what is queued and stops the writer; later rows are not written.
    void finish();
    int pending() const;
    // The file takes rows: it was prepared (today's rows loaded).
    bool takesRows() const;

    void markRegularDue();
    void setEveryRowRegular(bool every);

    // The day whose rows the current file holds; the rows waiting for it
    // are written at the writer's next turn.
    void setFileDay(const QDate &day);
    QDate fileDay() const;
    // The current file could not be moved to the archive: rows of later days
    // go into it too, until the next setFileDay.
    void keepLaterDaysInCurrentFile();
    // Rows of a later day than the current file's wait for it.
    bool holdsLaterDay() const;
    // The counter rows the writer reads and writes (counterRowsInUse); all
    // until set.
    void setCounterRows(int cameras, int positions);

private:
    struct QueuedRow {
        StoredRow row;
        QDate day;  // of the row's cycle start
        bool regular = false;
        quint64 mark = 0;  // the regular mark it was queued under
        bool counted = false;
        CountedResult count;
    };
    // The rows of one file in one turn, in the order they came.
    struct FileBatch {
        QString file;
        bool current = false;
        QList<int> entries;  // positions in the queue
        QList<StoredRow> rows;
        QList<CountedResult> counts;
    };

    void run();
    // The writer's turn: prepare if need be, then write the queue.
    void serve(bool last);
    // The queue's rows by the file each goes into; those waiting for a later
    // day are left out.
    // At the `last` turn they go into the current file (`laterAtEnd`).
    QList<FileBatch> sortIntoFiles(bool last, bool *waiting, int *laterAtEnd);
    bool writeBatch(const FileBatch &batch, const std::pair<int, int> &counterRows, bool wasFailing, QString *error);
    static bool write(const FileBatch &batch, const std::pair<int, int> &counterRows, QString *error);

    const ResultFiles files;
    const std::function<bool()> prepare;
    const std::function<void()> laterDayWaiting;

    mutable std::mutex lock;
    std::condition_variable wake;  // to the writer: a request or the end
    std::condition_variable tried;  // from the writer: a request was served
    QList<QueuedRow> queue;
    quint64 requested = 0;  // requests made (rows appended, flushes) ...
    quint64 served = 0;     // ... and those the writer has served
    bool started = false;
    bool prepared = false;
    bool failing = false;
    bool stopping = false;
    bool stopped = false;
    bool regularDue = true;
    quint64 regularMark = 0;  // counts markRegularDue
    // The row that answers the mark is queued and the file takes rows.
    bool regularQueued = false;
    bool everyRowRegular = false;
    QDate currentFileDay;  // invalid: every row goes into the current file
    bool laterDaysToCurrentFile = false;
    bool laterDayAsked = false;  // since the file day was last set
    bool laterDayHeld = false;
    std::pair<int, int> counterRows{kCounterCameras, kCounterPositions};  // cameras, positions

    AnswerWatch watch;
    // Held by the writer while it has the current file open.
    std::mutex fileLock;
    std::thread writer;
};
