#pragma once

#include "control/iolinksettings.h"
#include "control/iosharedwords.h"
#include "control/iothread.h"

#include <QObject>

#include <array>
#include <atomic>
#include <memory>

struct SystemParam;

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
    // first publication always does).
    void publishOutputs();

    // True on an active edge of input n+1 (n 0..9) since its last
    // evaluation. Nothing is evaluated before the board's first reply; the
    // levels it reports then are not edges, but an active input 1 is (the
    // mould is open, a check is due).
    bool evalInput(int n);
    // When the IO thread read the latest edge evalInput reported for input
    // n+1, in monotonicUs(); 0 when it reported none.
    qint64 edgeUs(int n) const;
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

private:
    bool createIoThread();
    void launchIoThread();
    void slotPortState(bool open);
    void slotBoardSilent(bool silent);
    void slotRepliesLate(bool late);
    void slotOutputsNotApplied(bool notApplied);
    void updateLinkState();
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
    bool levelsKnown = false;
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
