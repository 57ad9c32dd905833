#pragma once

#include "control/cycle/cyclestate.h"
#include "control/iolinkwatch.h"

#include <QObject>
#include <QString>

#include "control/productioncounters.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class ControlPort;
class CycleCameras;
class CycleRecords;
class CycleScreen;
class DurableFiles;
class ThreadCalls;
class ModbusServer;
class QTimer;
class StatusLamps;
enum class MainWindowText;

// The mould cycle and the machine's interlocks: one owner for both. It takes
// the input edges of the IO link, the passes of its step, its timers, the
// cameras' verdicts and the operator's commands, and gives the output word,
// the Modbus registers, the operation-log lines and what the screen shows.
// It alone writes the output word, and interlock.cpp alone in it: that
// file says when mould close is blocked and when it is released. No widget: the main window sends commands and shows its state.
//
// The step, its timers' ends and the operator's commands keep the monitor's
// names (Run, TimerUp, CheckNG, StopDetect, ...).
//
// Its state is its own: others read it (state(), or the snapshot it
// publishes) and change it only through its commands.
class CycleEngine : public QObject, private CycleState
{
    Q_OBJECT
public:
    // What is taken once when the monitor starts; later changes of the
    // parameters take effect at the next start.
    struct Startup {
        // Detection positions per camera (2 standard, 4 two-station), as
        // the parameters were loaded.
        int detectCount = 2;
        int ngImageKeep = 0;
        int okImageKeep = 0;
        // The station the parameter load derived (two-station machines) and
        // the position the first cycle runs from.
        int station = 0;
        int firstDetect = 0;
        // The interface language (LanguageIndex) of the texts the engine
        // writes into the operation log and shows; applyParams brings a new
        // one. The engine's thread never reads the interface's own.
        int language = 0;
    };

    // `record` is the active parameter record when the engine is made (null:
    // the defaults). The engine follows a copy of its own, which only
    // applyParams() replaces: no other thread reads or writes it.
    CycleEngine(CycleCameras &cameras, CycleScreen &screen, CycleRecords &records, const Startup &startup,
                const SystemParam *record, QObject *parent = nullptr);
    ~CycleEngine() override;

    // The link and the Modbus server, once they exist (either may stay null).
    void attach(ControlPort *port, ModbusServer *modbus);

    // The cycle's state, read in the engine's thread (others read its
    // snapshots).
    const CycleState &state() const { return *this; }
    // Cameras the cycle checks.
    int cameraCount() const;

    static constexpr int kRunIntervalMs = 100;
    static constexpr int kFirstRunMs = 5;
    static constexpr int kIoChangeRunMs = 1;
    static constexpr int kDelayTickMs = 100;  // a detection delay counts down in tenths
    static constexpr int kShowResultMs = 2000;
    static constexpr int kCameraLostRunMs = 500;
    // Passes between start-up (or a camera's return) and the one-shot white
    // balance.
    static constexpr int kWhiteBalancePass = 50;

    // --- the start and the end of the monitor ---
    // Every status lamp lit, the stop lamp blinking while detection runs
    // from a second later on. The first word: every output idle, mould close
    // blocked unless in pulse mode; detection runs; a stored NG hold is in
    // force again; the first pass follows at once.
    void start();
    // The word a link started before the rest of the program loads sends
    // first: the word start() will publish, so mould close blocked unless
    // in pulse mode, and with a hold the last run ended in (`storedHoldKind`,
    // product or cavity) that hold's outputs, the alarm on.
    static void outputsBeforeLoad(ControlPort &port, const SystemParam &p, std::optional<int> storedHoldKind);
    // Mould close blocked on the board before the program ends.
    bool holdForExit();
    // A hold stored by a monitor that ended in it ("nghold.json") is in
    // force again: its cameras, the alarm, register 1.
    void restoreNgHold();

    // --- the cycle step and its timers ---
    void Run();
    void TimerUp(int value);
    void CheckNG(bool isClearNG);
    void RunAlgorithm(int camera, int detect);
    void ResetRun();
    void InCheck();
    void TimerShow();
    void OutTimerOutNG();
    void OutTimerNotAllowClose();
    void OutTimerNotAllowThimble();
    void OutTimerAlarmPulse();
    void OutTimerOutput5(int index);
    void checkInput(int n);
    // The published output word changed: the next pass follows at once.
    void ioChanged();

    // --- operator commands (the screen asked and confirmed first) ---
    void StopDetect();
    void SetStopDetect();
    // Start (from stopped) or stop detection, as the start/stop button does.
    // A stop is refused while an NG hold is in force: the hold ends only
    // through its re-check or the operator's answers on the teaching panel,
    // and a stop would leave the press held with detection off. Returns
    // the reason of a refusal (for the operator), empty when it stopped.
    void startDetection();
    QString stopDetection();
    // Why a stop would be refused now; empty when it would not.
    QString stopRefusal() const;
    // The start/stop button, decided on this engine's state: stopped, it
    // starts detection (Started); while detection runs (an NG hold
    // included) nothing changes yet: the stop waits for the operator's
    // confirmation, then stopDetection() (StopToConfirm), or is refused now
    // with its reason (Refused).
    enum class StartStop { Started, StopToConfirm, Refused };
    struct StartStopAnswer {
        StartStop action;
        QString refusal;  // Refused: why, for the operator
    };
    StartStopAnswer pressStartStop();
    // Why the settings may not be opened or applied now (during an NG
    // hold); empty when they may.
    QString settingsRefusal() const;
    // The operator's settings, taken whole: applied as applyParams()
    // applies them, or refused during an NG hold with settingsRefusal()'s
    // reason and nothing changed, whenever the dialog was opened. Returns
    // the reason of a refusal, empty when applied.
    QString applySettings(const SystemParam &applied, int newStation, int language);
    // The next pass takes a manual snapshot of `detect`.
    void manualTrigger(int detect);
    // The operator's resample, taken whole: every template sample deleted
    // (its file too) and learning from the next detections on, every
    // enabled position sampling once; or, during an NG hold, refused as a
    // stop is, with every sample kept. Returns the reason of a refusal,
    // empty when learning started.
    QString startLearning();
    QString learningRefusal() const;
    // The return from teaching: mould close released (outside pulse mode),
    // detection resumed, the models retrain when the result display ends.
    void BackTrain();
    // The ROI page opened after learning was left: verdicts count again.
    void finishLearningReview();
    // The screen's teaching page opened or closed (verdicts are shown, not
    // held, while it is open). The page does not open during an NG hold
    // (the hold is answered on the teaching panel): returns the reason of a
    // refusal, empty when the page is open or closed.
    QString setEditPage(bool open);
    QString editPageRefusal() const;
    // The hold's answers from the teaching panel: the held position checked
    // again (the cameras let go one by one left out), every camera let go,
    // one camera let go and the others checked again, the alarm silenced
    // once the operator looks away from the live picture.
    // Letting a held mould go, or adding the held picture as a template,
    // waits for the safety door to open where the settings say so
    // (doorClearsAlarm): the skips and skipRefusal / templateRefusal
    // return the reason of a refusal, empty when it is done or allowed.
    // `livePicture`: the picture is the live one, in a hold the frame the
    // hold was judged on.
    void recheckHeldPosition();
    QString skipHeldPosition();
    QString skipHeldCamera(int camera);
    QString skipRefusal() const;
    QString templateRefusal(bool livePicture) const;
    void silenceHoldAlarm();
    // A result picture's release line was written or the held picture was
    // taught: camera's picture at `detect` moves on from `from` to `to`
    // (FailImageState), unless the cycle moved it on meanwhile.
    void moveFailImage(int camera, int detect, int from, int to);
    // Every counter 0, in the registers and in "count.txt".
    void clearCounters();
    // The IO link works (true) or not.
    void linkState(bool open);
    // The IO thread did not send the release of mould close the word carried
    // (`why`: a ReleaseVoid): mould close stays blocked, and a release a
    // check earned is checked again on fresh frames.
    void releaseVoided(int why);
    // Settings applied, a parameter group switched or stored: the cycle and
    // its link follow `applied`, and the engine's texts `language`, from
    // the next pass on, and a two-station machine runs at `newStation`
    // (kStationUnchanged keeps its station).
    void applyParams(const SystemParam &applied, int newStation, int language);

    // --- the counters ---
    // The counters from "count.txt", or from its spare copy when the last
    // run could not write the file.
    void CountRead();
    // Hands the counters to their writer; never waits for the disk
    // (settleStore does, outside the cycle's thread).
    void CountWrite();
    // The registers show the counters in memory: those just read from
    // "count.txt" or its spare, or all 0 after a clear.
    void WriteCountRegisters();
    // Before the program ends or replaces itself, in any thread but the
    // cycle's (the machine is held by then): waits at most the writer's
    // answer bound until every count and hold handed over is durable (in its
    // file or the counts' spare copy); logs what is not.
    void settleStore() const;
    void WriteListRegisters();
    void AppendRegisterValue(int value);

    // The production counters as the plant is shown them: the newest that a
    // power cut can no longer take, which may lag the counted ones by the
    // moments a write takes (the engine's thread; others get them in its
    // snapshots).
    const ProductionCounters &counters() const { return keptCounters; }

    // The link's state as the operator was told it.
    const IoLinkWatch &ioLinkWatch() const { return linkWatch; }
    // The parameter record the cycle follows.
    const SystemParam &params() const;
    // Triggers whose detection delay is counting down, a bit each.
    quint32 runningDelays() const;
    // Position kind of a detection position: 0 product, 1 cavity.
    int positionKind(int detect) const;
    int positionOfTrigger(int k) const;

    // The timers of the step a caller may look at: the next pass, the
    // confirmation of input n's level, the watchdog of the inputs.
    enum class StepTimer { NextPass, InputConfirm, InputWatchdog };
    // The period of such a timer (of input `n`) while it runs; nothing while
    // it is stopped.
    std::optional<int> runningPeriod(StepTimer timer, int n = 0) const;

private:
    // Tests set up the state a rule starts from (tests/support).
    friend class CycleEngineTestAccess;

    void createTimers();

    // The timers; each fires in the engine's thread and is started and
    // stopped only there.
    QTimer *pTimerRun = nullptr;
    QTimer *pTimerCheckInput[kDetectPositions] = {};
    QTimer *pTimerDelay[kDetectPositions] = {};
    QTimer *pTimerInCheck = nullptr;
    QTimer *pTimerShow = nullptr;
    QTimer *pTimerOutNG = nullptr;
    QTimer *pTimerNotAllowClose = nullptr;
    QTimer *pTimerNotAllowThimble = nullptr;
    QTimer *pTimerAlarmPulse = nullptr;
    QTimer *pTimerOutput5[kDetectPositions] = {};

    // Startup::detectCount within the tables' bounds.
    int positions() const;
    // Text row `row` in the engine's language.
    QString text(int row) const;
    QString text(MainWindowText which) const;

    // The output word: only interlock.cpp writes it.
    void setOutput(int n, bool on);
    void publishOutputs();
    void publishAtPassEnd();

    // What earned a release of mould close: a check's OK verdict (the
    // moment it was reached and the moment the check's frames are from) or
    // an operator's command (checkedFromUs 0).
    struct EarnedRelease {
        qint64 earnedUs = 0;
        qint64 checkedFromUs = 0;
        const char *by = "";
    };
    EarnedRelease checkRelease() const;
    static EarnedRelease operatorRelease(const char *command);
    // Mould close released in the word, for `by` (interlock.cpp); the word
    // goes out with it at the next publishOutputs().
    void releaseMouldClose(const EarnedRelease &by);
    // Why the release `by` may not go out now (why null: it may). recheck: a
    // check earned it and its position is checked again on fresh frames;
    // linkOwed: the IO link's loss holds it back.
    struct ReleaseRefusal {
        const char *why = nullptr;
        bool recheck = false;
        bool linkOwed = false;
    };
    ReleaseRefusal releaseRefusal(const EarnedRelease &by) const;
    // The inputs whose active edge starts a cycle, a bit each (input n+1:
    // bit n).
    quint32 pressInputs() const;
    // The checks asked from now on judge frames from `us` (monotonicUs());
    // the verdict that follows was earned by such a check.
    void judgeFramesFrom(qint64 us);

    // The cycle step (cyclestep.cpp).
    void runPass();
    void endPass();
    void followSafetyDoor();
    void stepFault(const char *where, const char *what);
    void runGuarded(const char *where, const std::function<void()> &work);
    bool delayRunning() const;
    // Input n+1 releases an NG hold (its re-check decides).
    bool releasesHold(int n) const;
    void releaseNgHold();
    void runPendingRecheck();
    // The press edges of input n+1 (`edges` of them) that no check will
    // look at: told in the log and the operation log, mould close blocked.
    void tellUninspected(int n, int edges, const char *why);
    // A release that did not go out: its cavity position is checked again
    // on fresh frames at the next pass that may.
    void recheckAfterVoidRelease();
    void checkAgainForRelease();
    void detectOnDoor();
    void followStationWhileStopped();
    bool takeManualSnapshot();
    // A manual snapshot asked while detection is stopped: checked and shown,
    // and nothing else (cyclesnapshot.cpp).
    void showSnapshotWhileStopped();
    bool startsCycle(int n) const;
    void startCycle(int n);
    bool rearmsCavity(int n, int *newStation) const;
    void rearmCavity(int n);
    bool runTriggers(int n, qint64 inputUs);
    // The moment input n's trigger came: when the IO thread read its edge,
    // or now for a soft trigger.
    qint64 momentOfInput(int n, bool edge) const;
    void markCycleStart();

    // Detection positions and cameras (cyclepositions.cpp).
    quint32 allCameras() const;
    void checkAhead(quint32 candidates, int detect);
    bool samplesStillDue() const;
    void endOfLearning();
    void cameraLostPass(int uninspectable);
    void judgePendingAtOnce(int uninspectable);
    // cycleRuns false: no cycle owes the position (a loss between cycles),
    // so the lost cameras are judged there and nothing is counted.
    void judgePositionWithout(int kind, int uninspectable, bool cycleRuns = true);
    void answerLosses(int unanswered, int uninspectable);

    // The verdict (cycleverdict.cpp).
    void enterNgHold(int kind);
    void countVerdict(int kind, bool verdictOk, bool isClearNG);
    void decideResultImages(int kind, bool verdictOk, bool pulseMode);
    // The held picture of a camera and position gets its alarm-release line.
    void markResultImage(int camera, int detect, bool ok);

    // The hold that outlives the program (cyclehold.cpp).
    void storeNgHold(int kind, quint32 ngCameras);
    void forgetStoredNgHold();

    // "count.txt" and "nghold.json" reach the disk through their own writer
    // (cyclestore.cpp); the cycle never waits for it.
    void createStore();
    quint64 storeCounts();
    // In the engine's thread once the counts handed over with `ticket` are
    // durable: the registers and the screen show them.
    void countsKept(quint64 ticket);
    void showCounters(const ProductionCounters &counters);
    // The IO link (cyclelink.cpp).
    void holdForInterruptedLink();
    void showLinkHoldReason();
    void showLinkOwedReason();
    bool linkUp() const;

    // The interlock's rules (interlock.cpp): every output change of the
    // cycle, named by what causes it.
    enum class MouldClose { Release, KeepBlocked };
    void startDetecting(MouldClose mouldClose, const EarnedRelease &by);
    void enterDetecting();
    static void idleWord(ControlPort &port, const SystemParam &p, MouldClose mouldClose);
    static void startWord(ControlPort &port, const SystemParam &p, std::optional<int> storedHoldKind);
    static void restoredHoldBits(ControlPort &port, const SystemParam &p, int kind);
    void startByOperator();
    void blockUntilFirstCavity();
    void outputsWhenStopped();
    void releaseAfterTeaching();
    void blockForLearningReview();
    void blockAtCycleStart(int n);
    void blockAtCavityRearm();
    void blockBeforeCavity();
    void delayOutput5();
    void blockForCameraNg(int kind);
    void blockForLostCamera();
    void blockForRecheck(int kind);
    void blockForNoInput();
    void blockForFault();
    void endDelayedOutput();
    void pulseVerdict(bool verdictOk);
    void releaseAfterGoodCheck(int kind, bool release);
    void releaseProductHold(bool release);
    void releaseCavityHold(bool release);
    void pulseTemperatureAlarm();
    void pulseStorageAlarm();
    void blockEjectorAfterCavity();
    void pulseAfterVerdict(int kind, bool verdictOk);
    void blockForDoorHold();
    void blockForHeldSnapshot(int detect);
    void blockForHeldRecheck(int kind);
    void outputsOfRestoredHold(int kind);
    void holdWithAlarm();
    void blockForLinkLoss();
    void blockForVoidRelease();
    void blockForUninspectedCycle();
    void alarmOffAtDoorOpening();

    CycleCameras &cams;
    CycleScreen &screen;
    CycleRecords &records;
    // Every status-lamp write; a child, in this thread.
    StatusLamps *lamps = nullptr;
    const Startup startup;
    // The engine's own copy of the active parameters (applyParams).
    SystemParam settings;
    // The language of the engine's texts, with the parameters.
    int language = 0;
    // Counted cycles, overall and per camera: stored in "count.txt", shown in
    // the registers and the snapshots.
    ProductionCounters cycleCounters{};
    ControlPort *port = nullptr;
    ModbusServer *modbus = nullptr;
    IoLinkWatch linkWatch;

    int whiteBalancePasses = 0;
    int delayAccumulator = 0;  // tenths of a second, the delay of the latest trigger
    // Per trigger: the moment its check judges frames from (the edge plus
    // the position's delay, or when a command asked), in monotonicUs().
    qint64 triggerUs[kDetectPositions] = {};
    // A pass of the cycle step is running: a prompt inside it runs the event
    // loop, which must not start another pass.
    bool inStep = false;
    // The re-check of a released NG hold waits for the event loop.
    bool recheckQueued = false;
    // Template learning ended; the review waits for the event loop, and no
    // cycle runs meanwhile.
    bool learningPromptPending = false;
    // "nghold.json" holds (or is about to hold) the hold in force.
    bool holdStored = false;
    quint64 lastCountTicket = 0;  // the writer's ticket of the newest counters
    // What the registers and the screen show: the newest durable counters.
    ProductionCounters keptCounters{};

    // The writer of "count.txt" and "nghold.json", its progress calls back
    // into this thread (a child, so it moves with the engine).
    std::unique_ptr<DurableFiles> store;
    ThreadCalls *storeCalls = nullptr;
    struct CountsOnTheirWay {
        quint64 ticket;
        ProductionCounters counters;
    };
    // Counters handed to the writer and not yet durable.
    std::deque<CountsOnTheirWay> countsOnTheirWay;
    // A stored hold is put back in force: no second alarm line for it.
    bool restoringHold = false;
    // The link stopped working while the cycle ran; the hold follows when it
    // returns (or at once, when a verdict cannot release meanwhile).
    bool linkInterrupted = false;
    bool linkHoldNoticeShown = false;
    // Cameras that cannot be inspected and whose NG a verdict has given
    // since (a bit each): a loss is answered once, whenever it comes.
    int lossesAnswered = 0;
    // The link was lost, whatever the cycle was doing: nothing releases
    // mould close until a check whose frames are from after its return
    // (linkReturnUs, monotonicUs()) passed.
    bool linkCheckOwed = false;
    qint64 linkReturnUs = 0;
    bool linkOwedNoticeShown = false;
    // The release the word carries, until publishOutputs() hands it over.
    std::optional<EarnedRelease> earnedRelease;
    // The frames of the check under way are from this moment (0: none); the
    // verdict being given was reached at verdictUs on frames from
    // verdictFromUs.
    qint64 checkFromUs = 0;
    qint64 verdictUs = 0;
    qint64 verdictFromUs = 0;
    // A release of this position did not go out: it is checked again (-1:
    // none), at a pass after the one it was asked in.
    int releaseRecheckDetect = -1;
    quint64 releaseRecheckAskedIn = 0;
    // Passes of the cycle step so far.
    quint64 passCount = 0;
    // A cycle started and its cavity is not checked yet.
    bool cavityOwed = false;
    // The safety door's raw level at the last pass, once the board told it.
    bool doorLevelKnown = false;
    bool doorLevel = false;
    // The result shown is a snapshot taken while stopped: its display ends
    // without the verdict lamps or a move to the next position.
    bool snapshotOnlyShown = false;
};
