#pragma once

#include "control/iolinksettings.h"
#include "control/iosharedwords.h"
#include "control/iothread.h"

#include <QObject>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

struct SystemParam;

// What earned a release of mould close, as the link carries it to the IO
// thread (ReleaseTerms): the moment after which it may not go out for the
// first time, and, for a check's release, the moment its frames are from and
// the inputs whose newer edge voids it.
struct ReleaseGrant {
    qint64 deadlineUs = 0;     // monotonicUs()
    qint64 checkedFromUs = 0;  // 0: an operator's command earned it
    quint32 pressInputs = 0;   // bit n: an active edge of input n+1 starts a cycle
};

// The IO-board link as the cycle sees it. It carries the output word the
// interlock rules make (src/control/cycle/interlock.cpp, the only caller of
// its word functions) to the IO thread and the inputs back, and decides no
// output itself; the IO thread (started by startIoThread) does the talking.
//
// Line level and logical state: an input is active when its raw bit differs
// from its inversion setting; an output's raw bit is its logical state XOR
// its idle level (SystemParam::outputInitState), so an output that is off
// sits at its idle level.
class ControlPort : public QObject
{
    Q_OBJECT
public:
    // The link starts with the word Interlock::blockAtLinkStart makes: every
    // output at its idle level but output 1, which keeps mould close blocked
    // until the cycle releases it.
    //
    // `record` is the parameter record the link follows (output idle levels,
    // input inversion, stand-ins, machine type), copied; applyParams()
    // replaces the copy, in the link's thread. Null runs on the defaults. The first form takes the
    // board's port from the record's port index (SystemParam::comPort).
    explicit ControlPort(const SystemParam *record, QObject *parent = nullptr);
    ControlPort(const IoLinkSettings &settings, const SystemParam *record, QObject *parent = nullptr);
    // Stops the IO thread (flag, wake, wait).
    ~ControlPort() override;

    // Settings applied: the idle levels, inversions and stand-ins of
    // `applied` from the next word and evaluation on (the cycle's thread).
    void applyParams(const SystemParam &applied);

    // Bits 0..9 of the output word := the idle levels; output 4 idles like
    // the output it copies. Does not publish.
    void buildOutputWord();
    // Output n+1 (n 0..9) := on, after polarity; also output 4 when it copies
    // output n+1. Does not publish.
    void setOutputBit(int n, bool on);
    // Hands the output word to the IO thread, which sends a changed word at
    // once; emits sigOutputsChanged when the published word changed (the
    // first publication always does). The word releases nothing the IO
    // thread would have to check (mould close blocked, or pulse mode, where
    // output 1 only pulses an NG).
    void publishOutputs();
    // The same for a word that releases mould close; `heldWord` is that word
    // with mould close blocked, which the IO thread sends instead once the
    // release is void. The release handed over before goes on while it
    // stands (the IO thread sent it in time or may still send it); else
    // `grant` makes a new one. Without either the word never goes out.
    void publishOutputs(quint32 heldWord, const std::optional<ReleaseGrant> &grant);
    // A release handed over stands: it went out in time or still may.
    bool releaseStands() const;
    // The word as it stands with output n+1 set to `on` (after polarity and
    // the copy on output 4), the word itself unchanged.
    quint32 outputWordWith(int n, bool on) const;
    // The logical state of output n+1 in the word.
    bool outputOn(int n) const;

    // True on an active edge of input n+1 (n 0..9) since its last
    // evaluation. Nothing is evaluated before the board's first reply; the
    // levels it reports then are not edges, but an active input 1 is (the
    // mould is open, a check is due).
    bool evalInput(int n);
    // The same, counted: the active edges of input n+1 since its last
    // evaluation, every one the IO thread read (an input that rose, fell and
    // rose again between two evaluations gave two).
    int evalEdges(int n);
    // When the IO thread read the latest edge evalInput reported for input
    // n+1, in monotonicUs(); 0 when it reported none.
    qint64 edgeUs(int n) const;
    // The IO thread read an active edge of input n+1 after `sinceUs`
    // (monotonicUs()), whether evaluated yet or not.
    bool activeEdgeAfter(int n, qint64 sinceUs) const;
    // kind 0: active level of input n+1 as last evaluated; otherwise the
    // raw bit of output n+1.
    bool readIoBit(int kind, int n) const;

    // Creates and starts the IO thread at raised priority (IOThread says
    // which); the overload connects its input-change signal to the cycle
    // step first, so no change is missed (a direct connection runs the step
    // in the IO thread as it signals). A thread the program started early,
    // before the cycle existed, runs on and is connected to the step: the
    // step reads the input word, not the signal, so a change it saw
    // before is not lost.
    void startIoThread();
    template <typename Receiver, typename Slot>
    void startIoThread(const Receiver *stepReceiver, Slot stepSlot, Qt::ConnectionType type = Qt::AutoConnection)
    {
        if (!worker && !createIoThread())
            return;
        connect(worker.get(), &IOThread::sigIOChange, stepReceiver, stepSlot, type);
        launchIoThread();
    }
    // The board holds the first word (IOThread::waitForStartWord); false
    // without an IO thread.
    bool waitForStartWord(int timeoutMs);
    // Marks the interface thread alive for the IO thread's watchdog.
    void refreshHeartbeat();

    // An IO thread runs to send the published word.
    bool sendsWords() const;
    // The board's echo equals `word` (raw bits 0..9), awaited at most
    // timeoutMs; false at once without a running IO thread.
    bool waitForEcho(quint32 word, int timeoutMs);

    quint32 outputWord() const { return outWord; }
    quint32 inputWord() const { return inWord; }
    // The raw level of input n+1 at its last evaluation.
    bool lastLevel(int n) const;
    // An evaluation has taken the board's first reply: levels from here on
    // are the machine's.
    bool inputLevelsKnown() const { return levelsKnown; }
    IOThread *ioThread() const { return worker.get(); }
    IoSharedWords &sharedWords() { return words; }
    const IoLinkSettings &linkSettings() const { return settings; }
    // The serial port is open and the board on it answers in time and
    // applies the outputs (as last reported by the IO thread): only then do
    // its inputs describe the machine and do outputs reach it.
    bool isLinkOpen() const { return linkOpen; }
    // Why the link is not open.
    enum class LinkFault {
        None,
        PortClosed,          // the port is missing or was lost
        BoardSilent,         // the board does not answer
        RepliesLate,         // the board answers, many passes late
        OutputsNotApplied,   // the board's echo keeps differing from the word sent
    };
    LinkFault linkFault() const;

    static constexpr int kInputKind = 0;

signals:
    // The published output word changed (the IO lamps follow it). Inputs
    // that changed are IOThread::sigIOChange.
    void sigOutputsChanged();
    // The link works (true: port open, board answering) or not (false: the
    // port is lost or the board went silent).
    void sigLinkState(bool open);
    // The IO thread did not send the release of mould close in the word as
    // it stands (`why`: a ReleaseVoid); it sends the word with mould close
    // blocked instead.
    void sigReleaseVoided(int why);

private:
    // Tests play the IO thread's reports (tests/support).
    friend class ControlPortTestAccess;

    bool createIoThread();
    void launchIoThread();
    void slotPortState(bool open);
    void slotBoardSilent(bool silent);
    void slotRepliesLate(bool late);
    void slotOutputsNotApplied(bool notApplied);
    void slotLinkSession(quint64 session);
    void slotReleaseVoid(quint64 id, int why);
    void updateLinkState();
    // The input bit the level of input n+1 is read from (input 4 may stand in).
    int sourceBit(int n) const;
    ReleaseTerms termsOf(const ReleaseGrant &grant, quint32 heldWord);
    // The word and its terms to the IO thread, which sends a changed word
    // at once.
    void handOver();
    const SystemParam &params() const;
    bool outputPolarity(int n) const;
    bool inputPolarity(int n) const;
    void takeFirstLevels();

    const IoLinkSettings settings;
    // The link's own copy of the parameters, in the cycle's thread.
    std::unique_ptr<SystemParam> record;
    IoSharedWords words;
    std::array<bool, kIoWordBits> lastLevels{};
    std::array<qint64, kIoWordBits> lastEdgeUs{};
    // Changes of each input's source bit taken by its evaluations.
    std::array<quint64, kIoWordBits> changesSeen{};
    bool levelsKnown = false;
    // The terms of the word handed over last, and the releases counted.
    ReleaseTerms release;
    quint64 releaseCount = 0;
    // The IO link's session as the IO thread last reported it.
    quint64 linkSession = 0;
    // Written by the cycle's thread; the IO lamps of the screen read them.
    std::atomic<quint32> outWord{~0u};  // bits 10..31 stay set
    std::atomic<quint32> inWord{0};
    quint32 publishedOutputWord = 0;  // PublishedOutputWord
    bool linkOpen = false;
    bool portOpen = false;
    bool boardSilent = false;
    bool repliesLate = false;
    bool outputsNotApplied = false;
    std::unique_ptr<IOThread> worker;
};

// The link, created by the main window before any output is written.
extern ControlPort *gpControlPort;
