#pragma once

#include "control/ioboardprotocol.h"
#include "control/iolinksettings.h"
#include "control/iosharedwords.h"
#include "base/threadend.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <array>
#include <atomic>
#include <memory>

class QSerialPort;

// Owns all traffic with the IO board. It sends a request every pass (5 ms)
// once the last one was answered, reads each reply the moment it arrives,
// reports a changed input word at once, and sends a changed output word as
// soon as it is published (publishing wakes the thread). The serial port is
// opened, used and closed in this thread only.
//
// What it watches on the board: silence (no reply for a second), lateness
// (replies that keep coming many passes after their request, so the inputs
// are too old to act on) and outputs the board does not apply (its echo
// keeps differing from the word sent, which is sent again after each such
// echo). Each is logged and signalled when it begins and ends.
//
// While the interface thread's heartbeat is more than 10 s old the thread
// sends nothing: a stalled monitor must not keep the machine's interlocks
// looking alive.
//
// A word that releases mould close is the last thing standing between a
// check and the press closing, so the thread checks its terms (ReleaseTerms)
// as it is about to send it for the first time: made in the link's present
// session, not past its deadline, no newer edge of a cycle's input since the
// frames its check judged, and those inputs read from a poll sent after the
// word was handed over. Failing any of them the release is void: the word
// goes out with mould close blocked, and the cycle hears why. A release that
// went out stands until the link is lost; from then on every word the
// thread sends blocks mould close, until a release made after the link's
// return.
//
// A short input pulse is lost when a pass comes too late, so the thread
// asks for real-time scheduling when it starts (started with
// TimeCriticalPriority, which alone changes nothing for ordinary Linux
// threads) and logs what it got. It never spins: every pass waits.
class IOThread : public QThread
{
    Q_OBJECT
public:
    // words must outlive the thread.
    IOThread(const IoLinkSettings &settings, IoSharedWords *words, QObject *parent = nullptr);
    ~IOThread() override;

    // Seconds since the epoch modulo 1000000000: the heartbeat's clock.
    static qint32 heartbeatNow();

    // Stop: flag, wake, wait. Safe to call more than once.
    void stop();

    // Frames handed to the port since the thread started (any thread may
    // read it; tests and diagnostics).
    quint64 framesSent() const { return sentFrames.load(std::memory_order_relaxed); }

    // Ends the current wait, so a newly published output word goes out at
    // once. Any thread.
    void wake();
    // Waits until the board echoes `rawOutputs` (bits 0..9) in a poll reply
    // read after this call, at most timeoutMs; false when it did not (no
    // board, a lost link, a board that does not apply it).
    bool waitForEcho(quint32 rawOutputs, int timeoutMs);

    // Waits until the board holds the session's first output word: sent and
    // handed to the line, or already there in the board's first echo. Gives
    // up, false, at timeoutMs or as soon as the port could not be opened
    // (the word then goes out when it opens). Any thread.
    bool waitForStartWord(int timeoutMs);

    // Refreshed by the interface thread at the end of every cycle step.
    std::atomic<qint32> heartbeat{0};

    static constexpr char kWatchdogWarning[] = "controlport_thread - main_thread > 10s will timeout exit";
    static constexpr int kBaudRate = 115200;
    // Above ordinary threads, below the kernel's interrupt threads (50).
    static constexpr int kRealTimePriority = 20;
    // Without real-time scheduling the thread asks for this nice value
    // instead (privileged processes, or within RLIMIT_NICE).
    static constexpr int kFallbackNice = -10;
    static constexpr char kScheduleLogPrefix[] = "IO thread: ";

signals:
    // The board reported a different input word (already stored).
    void sigIOChange();
    // The port opened (true) or was lost (false).
    void sigPortState(bool open);
    // The board on the open port stopped answering (true) or answers again
    // (false). A cut cable on a real serial line shows only this way.
    void sigBoardSilent(bool silent);
    // The board's replies come late, one after the other (true), or in time
    // again (false).
    void sigRepliesLate(bool late);
    // The board's echo keeps differing from the output word sent (true), or
    // follows it again (false).
    void sigOutputsNotApplied(bool notApplied);
    // The link was lost or came back: a new session, counted from 1 at the
    // first opening. A release made in an earlier session is void.
    void sigLinkSession(quint64 session);
    // Release `id` was not sent, or no longer stands (`why`: a ReleaseVoid);
    // the word goes out with mould close blocked.
    void sigReleaseVoid(quint64 id, int why);

protected:
    void run() override;

private:
    static constexpr int kReadBufferBytes = 1024;

    enum class Waited { Bytes, WokenUp, TimedOut, Failed };

    bool pause(int ms);
    bool stopping() const { return stopRequested.load(std::memory_order_relaxed); }
    bool heartbeatStale() const;

    bool openIoSerialPort();
    void reportOpenFailure(const QString &reason);
    void dropPort(const QString &reason);
    void closePort();

    void runPass();
    bool sendIoCommand(IoCommand command, quint16 value);
    bool flushWrites();
    Waited waitForReply(int timeoutMs);
    // Sleeps while `characters` cross the line; false when a wake-up came
    // first.
    bool sleepForLine(int characters);
    void takeWakeUps();
    bool readReplies();
    void watchSilence(bool gotFrames);
    void watchLateness(const IoReceiveResult &result);
    void watchEcho();
    void reportDropped(int bytes, int outOfTurn, int unanswered);
    void noteStartWord(const char *how, quint32 word);
    // The word to send for the word handed over, under its terms.
    quint32 wordToSend(quint32 word, const ReleaseTerms &terms);
    void voidRelease(quint64 id, ReleaseVoid why);
    void releaseWentOut(quint64 id);
    // The link works: the port open, the board answering in time and
    // applying the outputs.
    bool linkWorks() const;
    void followLinkSession();

    enum StartWord { StartWordPending, StartWordNoPort, StartWordDelivered };

    const IoLinkSettings settings;
    IoSharedWords *const words;

    std::atomic<bool> stopRequested{false};
    ThreadEnd runEnd;
    std::atomic<quint64> sentFrames{0};
    // The board's newest output echo and how many poll replies carried one.
    std::atomic<quint32> lastEcho{0};
    std::atomic<quint64> echoCount{0};
    std::atomic<int> startWord{StartWordPending};
    QMutex pauseMutex;
    QWaitCondition wakeUp;
    // Publishing writes here; the thread's wait for reply bytes watches it.
    int wakeFd = -1;

    // Used by the IO thread only.
    std::unique_ptr<QSerialPort> port;
    IoBoardProtocol protocol;
    std::array<uint8_t, kReadBufferBytes> readBuffer{};
    QElapsedTimer clock;
    qint64 nextRequestAtMs = 0;
    QElapsedTimer sinceOpenAttempt;
    QElapsedTimer sinceReply;
    QElapsedTimer sinceDropReport;
    int openFailures = 0;
    QString lastOpenError;
    bool silenceReported = false;
    int droppedSinceReport = 0;
    int outOfTurnSinceReport = 0;
    int unansweredSinceReport = 0;
    int lateInARow = 0;
    int promptInARow = 0;
    bool lateReported = false;
    bool echoFaultReported = false;
    // The link's sessions and the releases handed over (see ReleaseTerms).
    quint64 linkSession = 0;
    bool linkWorking = false;
    quint32 effectiveWord = 0;     // the word this pass sends or keeps on the board
    quint64 sentRelease = 0;       // the newest release that went out in time
    quint64 voidedRelease = 0;     // the newest release made void
    quint64 awaitedRelease = 0;    // a release waiting for fresh inputs
    uint64_t releaseHandedAfter = 0;  // requests sent before that release was seen
    bool freshPollDue = false;
};
