// The interlock's rules as the machine sees them: one row per combination
// of settings, each a sequence of what the machine does (inputs on the
// board, what the mould shows the camera, the operator's commands) and of
// the output words the IO-board simulator receives, in order. The cycle
// runs in its own thread, as in the program; the test only talks to the
// board, the camera and the cycle's command queue, and reads the wire.
//
// Oracle: the simulator's log of applied outputs ("OUTPUTS" lines), with its
// own time stamps. An expected word is the first one after the step that
// causes it; a word caused before that step fails the row. Time is asserted
// only as "not before": a timed output is never on the wire earlier than
// its delay after the input edge that started it (the simulator stamps the
// edge before the monitor can see it, so load only makes the gap larger).
#include "machinefixture.h"

#include "base/texttable.h"
#include "base/threadcalls.h"
#include "control/cycle/interlock.h"
#include "control/mainwindowtexts.h"
#include "control/modbusregistermap.h"
#include "messagecapture.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Output words as the board receives them: output n is bit n-1 (the
// outputs' idle levels are 0 in these tests, so the raw bit is the logical
// state).
constexpr quint32 O1 = 0x001;  // mould close blocked
constexpr quint32 O2 = 0x002;  // ejector blocked
constexpr quint32 O3 = 0x004;  // alarm
constexpr quint32 O5 = 0x010;  // the delayed output
constexpr quint32 kOutputBits = 0x3FF;

constexpr int kStampSlackMs = 2;  // the simulator's stamps are whole milliseconds
constexpr int kHotTemperature = 200;
constexpr int kNoInputRow = 335;    // "警告：长时间没有输入信号！"
constexpr int kCameraLostRow = 39;  // "警告：相机丢失，请检查连线！"
constexpr int kStreamPeriodMs = 20;
constexpr char kCavityOkLine[] = "verdict of position 2 (cavity): OK";

enum class Scene { EmptyMould, PartLeft, HotPart };

// One step of a row.
struct Step {
    enum Kind {
        Show,         // the mould shows `scene` from now on
        Input,        // input a := b on the board
        Command,      // the operator's command, run in the cycle's thread
        Wire,         // the next word with (word & a) == b, after the last action
        Mark,         // words from here on are checked by the next Steady
        Steady,       // every word since the mark (else since the last expected word) up to
                      // the settled one has (word & a) == b
        Register,     // Modbus register a reads b
        Counted,      // b cycles counted
        Verdicts,     // b verdicts shown
        CycleTimer,   // a timer of a ms started now in the cycle's thread has fired
        NoInputShown, // the no-input warning is (b = 1) or is not (b = 0) shown and logged
        CameraLost,   // camera 0's link drops (b = 1) or returns (b = 0)
        StationIs,    // the cycle's station is b
        Board,        // a command to the board simulator
        StaleHeartbeat,  // the cycle thread stalls with an old heartbeat, then goes on
        FailNextFrame,   // camera 0's next frame copy throws
        Exit,            // the program is about to end
        Restart,         // a new monitor starts on the same board and folder
        StallVerdict,    // the next good cavity verdict keeps the cycle thread a ms (its log line waits)
        EdgesDuringCheck,  // input 1 rises, and rises b more times while its good cavity verdict is held
        ReleaseAfterLoss,  // the board goes silent; once the link declares it lost, a good check runs
                           // in the cycle thread before it hears of the loss
        Releases,        // b releases of mould close (blocked, then not) since the mark
        NotInspected,    // b operation-log rows tell a cycle as not inspected
        Logged,          // the log has a line containing `text`
    };
    explicit Step(Kind k) : kind(k) {}

    Kind kind;
    quint32 a = 0;
    quint32 b = 0;
    int notBeforeMs = -1;  // Wire: at least this long after the last input edge
    Scene scene = Scene::EmptyMould;
    std::function<void(CycleEngine &)> command;
    QByteArray text;
    const char *what = "";
};

Step show(Scene scene)
{
    Step s(Step::Show);
    s.scene = scene;
    return s;
}
Step in(int n, bool on)
{
    Step s(Step::Input);
    s.a = quint32(n);
    s.b = on ? 1 : 0;
    return s;
}
// A rising edge of input n (it was inactive).
Step edge(int n) { return in(n, true); }
Step command(const char *what, std::function<void(CycleEngine &)> run)
{
    Step s(Step::Command);
    s.what = what;
    s.command = std::move(run);
    return s;
}
Step wire(quint32 mask, quint32 bits, const char *what, int notBeforeMs = -1)
{
    Step s(Step::Wire);
    s.a = mask;
    s.b = bits;
    s.what = what;
    s.notBeforeMs = notBeforeMs;
    return s;
}
Step mark() { return Step(Step::Mark); }
Step steady(quint32 mask, quint32 bits, const char *what)
{
    Step s(Step::Steady);
    s.a = mask;
    s.b = bits;
    s.what = what;
    return s;
}
Step reg(int address, int value)
{
    Step s(Step::Register);
    s.a = quint32(address);
    s.b = quint32(value);
    return s;
}
Step counted(int cycles)
{
    Step s(Step::Counted);
    s.b = quint32(cycles);
    return s;
}
Step verdicts(int shown)
{
    Step s(Step::Verdicts);
    s.b = quint32(shown);
    return s;
}
Step cycleTimer(int ms)
{
    Step s(Step::CycleTimer);
    s.a = quint32(ms);
    return s;
}
Step noInputWarning(bool shown)
{
    Step s(Step::NoInputShown);
    s.b = shown ? 1 : 0;
    return s;
}
Step cameraLost(bool lost)
{
    Step s(Step::CameraLost);
    s.b = lost ? 1 : 0;
    return s;
}
Step stationIs(int station)
{
    Step s(Step::StationIs);
    s.b = quint32(station);
    return s;
}
Step board(const char *text)
{
    Step s(Step::Board);
    s.text = text;
    return s;
}
Step staleHeartbeat() { return Step(Step::StaleHeartbeat); }
Step failNextFrame() { return Step(Step::FailNextFrame); }
Step exitProgram() { return Step(Step::Exit); }
Step restart() { return Step(Step::Restart); }
Step stallVerdict(int ms)
{
    Step s(Step::StallVerdict);
    s.a = quint32(ms);
    return s;
}
Step edgesDuringCheck(int more)
{
    Step s(Step::EdgesDuringCheck);
    s.b = quint32(more);
    return s;
}
Step releaseAfterLoss() { return Step(Step::ReleaseAfterLoss); }
Step releases(int count)
{
    Step s(Step::Releases);
    s.b = quint32(count);
    return s;
}
Step notInspected(int rows)
{
    Step s(Step::NotInspected);
    s.b = quint32(rows);
    return s;
}
Step logged(const char *text)
{
    Step s(Step::Logged);
    s.text = text;
    return s;
}

struct Row {
    const char *name;
    std::function<void(SystemParam &)> settings;
    std::vector<Step> steps;
    QList<int> taught = {1};  // positions camera 0 checks for a part left
    int outputIndex = 0;      // the taught ROIs' alarm output (product pulse mode)
    int temperatureAt = -1;   // a temperature ROI at this position instead
    bool operatorStart = true;  // the operator starts detection before the steps
};

// Standard machine unless a row says otherwise; one camera.
std::vector<Row> rows()
{
    using P = SystemParam;
    const auto stop = [](CycleEngine &c) { c.stopDetection(); };
    const auto start = [](CycleEngine &c) { c.startDetection(); };
    return {
        // --- the program's and the operator's start and stop ---
        {"ProgramStartKeepsMouldCloseBlockedUntilTheFirstGoodCheck",
         [](P &p) { p.trigInDelay[1] = 5; },
         {steady(O1, O1, "blocked from the first word"), show(Scene::EmptyMould), edge(1),
          wire(O1, 0, "the first good cavity releases it", 500)},
         {1}, 0, -1, false},
        {"StopKeepsMouldCloseBlockedWithNoCloseWhenStopped",
         [](P &p) {
             p.noCloseWhenStopped = 1;
             p.trigInDelay[1] = 20;
         },
         {reg(ModbusRegisterMap::kRunStateRegister, 1), show(Scene::EmptyMould), edge(1),
          wire(O1, O1, "the cycle start blocks"), command("stop", stop), mark(),
          steady(O1, O1, "stopping releases nothing"), reg(ModbusRegisterMap::kRunStateRegister, 0),
          command("start", start), wire(O1, 0, "the operator's start releases"),
          reg(ModbusRegisterMap::kRunStateRegister, 1)}},
        {"StopReleasesMouldCloseWithoutNoCloseWhenStopped",
         [](P &p) { p.trigInDelay[1] = 20; },
         {show(Scene::EmptyMould), edge(1), wire(O1, O1, "the cycle start blocks"), command("stop", stop),
          wire(O1, 0, "stopping gives the idle word"), reg(ModbusRegisterMap::kRunStateRegister, 0)}},

        // --- the cycle start ---
        {"CycleStartBlocksMouldCloseUntilTheGoodCavity",
         [](P &p) { p.trigInDelay[1] = 10; },
         {show(Scene::EmptyMould), edge(1), wire(O1, O1, "blocked at the cycle start"),
          wire(O1, 0, "released by the good cavity after its delay", 1000)}},
        {"CutCloseOnCavityAlarmLeavesMouldCloseAtTheCycleStart",
         [](P &p) {
             p.cutCloseOnCavityAlarm = 1;
             p.trigInDelay[1] = 10;
         },
         {show(Scene::EmptyMould), mark(), edge(1), counted(1), steady(O1, 0, "the cycle start blocks nothing"),
          show(Scene::PartLeft), in(1, false), edge(1), wire(O1 | O3, O1 | O3, "a cavity alarm blocks", 1000)}},
        {"SeparateSignalStartByInput1LeavesMouldClose",
         [](P &p) {
             p.separateDetectSignal = 1;
             p.productDetect = 1;
             p.trigInDelay[0] = 10;
             p.trigInDelay[1] = 10;
         },
         {show(Scene::EmptyMould), mark(), edge(1), wire(O1 | O2, O2, "the ejector is blocked, mould close is not"),
          counted(1), steady(O1, 0, "mould close is never blocked in this cycle")},
         {0, 1}},
        {"SeparateSignalStartByInput3LeavesTheEjector",
         [](P &p) {
             p.separateDetectSignal = 1;
             p.productDetect = 1;
             p.trigInDelay[0] = 10;
             p.trigInDelay[1] = 10;
         },
         {show(Scene::EmptyMould), edge(3), wire(O1 | O2, O1, "input 3 starts a cycle: mould close blocked"),
          mark(), steady(O2, 0, "the ejector is not"), edge(1), wire(O2, O2, "input 1 starts one that blocks it")},
         {0, 1}},
        {"Input3StartsNoCycleWithoutSeparateSignal",
         [](P &p) { p.trigInDelay[1] = 10; },
         {show(Scene::EmptyMould), edge(3), edge(1), wire(O1, O1, "only input 1 starts the cycle")}},

        // --- the ejector ---
        {"ProductNgBlocksTheEjector",
         [](P &p) {
             p.productDetect = 1;
             p.trigInDelay[0] = 10;
             p.trigInDelay[1] = 10;
         },
         {show(Scene::PartLeft), edge(1), wire(O1 | O2, O1 | O2, "the cycle start blocks both"),
          wire(O2 | O3, O2 | O3, "the product NG holds with the ejector blocked", 1000)},
         {0, 1}},
        {"ProductNoEjectorCtrlNeverBlocksTheEjector",
         [](P &p) {
             p.productDetect = 1;
             p.productNoEjectorCtrl = 1;
             p.trigInDelay[0] = 10;
             p.trigInDelay[1] = 10;
         },
         {show(Scene::PartLeft), mark(), edge(1), wire(O1 | O2, O1, "the cycle start blocks mould close only"),
          wire(O3, O3, "the product NG holds", 1000), steady(O2, 0, "the ejector is not the cycle's")},
         {0, 1}},
        {"CutEjectorOnCloseBlocksTheEjectorWhileTheMouldCloses",
         [](P &p) {
             p.productDetect = 1;
             p.cutEjectorOnClose = 1;
             p.trigInDelay[0] = 10;
             p.trigInDelay[1] = 10;
         },
         {steady(O1 | O2, O2, "the operator's start blocks the ejector"), show(Scene::EmptyMould), edge(1),
          wire(O1 | O2, O1 | O2, "the cycle start blocks mould close"),
          wire(O1 | O2, O1, "the good product frees the ejector", 1000),
          wire(O1 | O2, O2, "the good cavity frees mould close and blocks the ejector", 2000)},
         {0, 1}},
        {"TheEjectorStaysFreeAfterTheCavityWithoutCutEjectorOnClose",
         [](P &p) {
             p.productDetect = 1;
             p.trigInDelay[0] = 10;
             p.trigInDelay[1] = 10;
         },
         {steady(O1 | O2, 0, "the operator's start frees both"), show(Scene::EmptyMould), edge(1),
          wire(O1 | O2, O1 | O2, "the cycle start blocks both"), wire(O2, 0, "the good product frees the ejector", 1000),
          mark(), counted(1), steady(O2, 0, "nothing blocks it again")},
         {0, 1}},
        {"EjectorCutAfterProductOkBlocksTheEjectorAgainAfterItsPulse",
         [](P &p) {
             p.productDetect = 1;
             p.ejectorCutAfterProductOk = 1;
             p.ejectorPulse = 10;
             p.trigInDelay[0] = 5;
             p.trigInDelay[1] = 30;
         },
         {steady(O2, 0, "without the separate signal the start frees the ejector"), show(Scene::EmptyMould), edge(1),
          wire(O1 | O2, O1 | O2, "the cycle start blocks both"), wire(O2, 0, "the good product frees it", 500),
          wire(O1 | O2, O1 | O2, "blocked again when its pulse ends", 1500),
          wire(O1 | O2, O2, "the good cavity frees mould close only", 3500)},
         {0, 1}},
        {"NoEjectorPulseWithoutEjectorCutAfterProductOk",
         [](P &p) {
             p.productDetect = 1;
             p.ejectorPulse = 10;
             p.trigInDelay[0] = 5;
             p.trigInDelay[1] = 20;
         },
         {show(Scene::EmptyMould), edge(1), wire(O2, O2, "the cycle start blocks the ejector"),
          wire(O2, 0, "the good product frees it", 500), mark(), counted(1), steady(O2, 0, "and it stays free")},
         {0, 1}},
        {"SeparateSignalWithEjectorCutBlocksTheEjectorFromTheStart",
         [](P &p) {
             p.separateDetectSignal = 1;
             p.ejectorCutAfterProductOk = 1;
             p.ejectorPulse = 10;
         },
         {steady(O1 | O2, O2, "the operator's start blocks the ejector")}},

        // --- the temperature alarm ---
        {"TemperatureAlarmWithoutStopPulsesTheAlarm",
         [](P &p) {
             p.tempAlarmNoStop = 1;
             p.alarmDuration = 10;
             p.trigInDelay[1] = 5;
         },
         {show(Scene::HotPart), edge(1), wire(O1, O1, "the cycle start blocks"),
          wire(O1 | O3, O3, "the cavity passes: released, and the alarm pulse starts", 500),
          wire(O1 | O3, 0, "the pulse ends after its time", 1500)},
         {}, 0, 1},
        {"TemperatureAlarmHoldsWithoutTempAlarmNoStop",
         [](P &p) {
             p.alarmDuration = 10;
             p.trigInDelay[1] = 5;
         },
         {show(Scene::HotPart), edge(1), wire(O1 | O3, O1 | O3, "the temperature NG holds", 500), mark(),
          cycleTimer(1500), steady(O1 | O3, O1 | O3, "no pulse ends it")},
         {}, 0, 1},

        // --- output 5 ---
        {"FirstDelaySetsOutput5AfterInput4",
         [](P &p) {
             p.productDetect = 1;
             p.firstDelay = 10;
         },
         {show(Scene::EmptyMould), edge(4), wire(O5, O5, "after the first delay", 1000), edge(1),
          wire(O5, 0, "a good verdict clears it")},
         {0, 1}},
        {"FirstDelayZeroSetsOutput5AtOnce",
         [](P &p) { p.productDetect = 1; },
         {edge(4), wire(O5, O5, "at once")},
         {0, 1}},
        {"Input4SetsNoOutput5WithoutProductDetection",
         [](P &p) { p.secondDelay = 0; },
         {edge(4), edge(5), wire(O5, O5, "only input 5 sets it")}},
        {"SecondDelaySetsOutput5AfterInput5",
         [](P &p) { p.secondDelay = 10; },
         {edge(5), wire(O5, O5, "after the second delay", 1000)}},

        // --- rotary table and two-colour machine ---
        {"RotaryRightSideStartsByInput4AtStation0",
         [](P &p) {
             p.machineType = MachineRotaryTable;
             p.moldSide = 1;
         },
         {show(Scene::PartLeft), edge(1), edge(4),
          wire(O1 | O3, O1 | O3, "input 4 starts the cycle; station 0's cavity is NG")},
         {3}},
        {"RotaryAnyStationTriggerChecksTheStationOfTheStart",
         [](P &p) {
             p.machineType = MachineRotaryTable;
             p.moldSide = 2;
         },
         {show(Scene::PartLeft), mark(), edge(1), counted(1), steady(O3, 0, "input 1: station 1, whose cavity is empty"),
          in(1, false), edge(4), wire(O1 | O3, O1 | O3, "input 4: station 0, whose cavity is NG")},
         {3}},
        {"RotaryInput3RearmsTheCavity",
         [](P &p) {
             p.machineType = MachineRotaryTable;
             p.moldSide = 0;
             p.semiAutomatic = 1;
             p.cutCloseOnCavityAlarm = 1;
             p.trigInDelay[1] = 10;
         },
         {show(Scene::EmptyMould), edge(1), mark(), cycleTimer(300), steady(O1, 0, "the cycle start blocks nothing"),
          edge(3), wire(O1, O1, "the re-arm blocks mould close"), wire(O1, 0, "the good cavity releases it", 1000)}},
        {"RotaryReleaseTakesTheStationFromTheInputs",
         [](P &p) {
             p.machineType = MachineRotaryTable;
             p.moldSide = 0;
         },
         {show(Scene::PartLeft), edge(1), wire(O1 | O3, O1 | O3, "station 1's cavity is NG"), stationIs(1),
          in(1, false), edge(4), show(Scene::EmptyMould), edge(2), wire(O1 | O3, 0, "the door's good re-check releases"),
          stationIs(0)}},
        {"TwoColourInput3RearmsStation1",
         [](P &p) {
             p.machineType = MachineTwoColour;
             p.moldSide = 2;
             p.cutCloseOnCavityAlarm = 1;
             p.trigInDelay[1] = 10;
         },
         {show(Scene::PartLeft), edge(1), mark(), cycleTimer(300), steady(O1, 0, "the cycle start blocks nothing"),
          edge(3), wire(O1, O1, "the re-arm blocks mould close"),
          wire(O1 | O3, 0, "station 1's cavity is empty", 1000), stationIs(1)},
         {3}},
        {"TwoColourInput4RearmsStation0",
         [](P &p) {
             p.machineType = MachineTwoColour;
             p.moldSide = 2;
             p.cutCloseOnCavityAlarm = 1;
             p.trigInDelay[1] = 10;
         },
         {show(Scene::PartLeft), edge(1), mark(), cycleTimer(300), steady(O1, 0, "the cycle start blocks nothing"),
          edge(4), wire(O1, O1, "the re-arm blocks mould close"),
          wire(O1 | O3, O1 | O3, "station 0's cavity is NG", 1000), stationIs(0)},
         {3}},

        // --- releasing a hold ---
        {"Input3DoesNotReleaseAHoldInAutomaticMode", [](P &) {},
         {show(Scene::PartLeft), edge(1), wire(O1 | O3, O1 | O3, "held"), show(Scene::EmptyMould), edge(3), edge(2),
          wire(O1 | O3, 0, "only the door releases")}},
        {"Input3ReleasesACavityHoldInSemiAutomaticMode", [](P &p) { p.semiAutomatic = 1; },
         {show(Scene::PartLeft), edge(1), edge(3), wire(O1 | O3, O1 | O3, "held"), show(Scene::EmptyMould),
          in(3, false), edge(3), wire(O1 | O3, 0, "input 3 releases")}},
        {"Input3DoesNotReleaseAProductHold",
         [](P &p) {
             p.semiAutomatic = 1;
             p.productDetect = 1;
         },
         {show(Scene::PartLeft), edge(1), wire(O1 | O2 | O3, O1 | O2 | O3, "held on the product"),
          show(Scene::EmptyMould), edge(3), edge(2), wire(O2 | O3, 0, "only the door releases")},
         {0, 1}},
        {"SoftTriggerReleasesAHold", [](P &) {},
         {show(Scene::PartLeft), edge(1), wire(O1 | O3, O1 | O3, "held"), show(Scene::EmptyMould),
          command("soft trigger 1", [](CycleEngine &c) { CycleEngineTestAccess::state(c).softTrigger = 1; }), wire(O1 | O3, 0, "released")}},
        {"AnNgRecheckOfAHoldKeepsItBlocked", [](P &) {},
         {show(Scene::PartLeft), edge(1), wire(O1 | O3, O1 | O3, "held"), verdicts(1), mark(), edge(2), verdicts(2),
          steady(O1 | O3, O1 | O3, "the NG re-check releases nothing")}},
        {"SilencingAHoldEndsItsAlarmOnly", [](P &) {},
         {show(Scene::PartLeft), edge(1), wire(O1 | O3, O1 | O3, "held"),
          command("silence", [](CycleEngine &c) { c.silenceHoldAlarm(); }), wire(O1 | O3, O1, "the alarm stops")}},

        // --- the input watchdog ---
        {"InputWatchdogBlocksMouldCloseAfterItsTime",
         [](P &p) {
             p.inputTimeout = 1;
             p.trigInDelay[1] = 5;
         },
         {show(Scene::EmptyMould), edge(1), wire(O1, O1, "the cycle start blocks"), wire(O1, 0, "the good cavity"),
          wire(O1, O1, "no input for the time-out", 1000), noInputWarning(true)}},
        {"InputWatchdogIsOffWithTimeoutZero",
         [](P &p) {
             p.inputTimeout = 0;
             p.trigInDelay[1] = 5;
         },
         {show(Scene::EmptyMould), edge(1), wire(O1, O1, "the cycle start blocks"), wire(O1, 0, "the good cavity"),
          mark(), cycleTimer(1500), steady(O1, 0, "no watchdog"), noInputWarning(false)}},
        {"InputWatchdogStopsDuringAHold",
         [](P &p) { p.inputTimeout = 3; },
         {show(Scene::PartLeft), edge(1), wire(O1 | O3, O1 | O3, "held"), cycleTimer(3500), noInputWarning(false)}},
        {"InputWatchdogStopsWhileStopped",
         [](P &p) {
             p.inputTimeout = 3;
             p.trigInDelay[1] = 5;
         },
         {show(Scene::EmptyMould), edge(1), wire(O1, O1, "the cycle start blocks"), wire(O1, 0, "the good cavity"),
          command("stop", stop), mark(), cycleTimer(3500), steady(O1, 0, "no watchdog while stopped"),
          noInputWarning(false)}},
        {"InputWatchdogStopsWhileACameraIsLost",
         [](P &p) {
             p.inputTimeout = 6;
             p.trigInDelay[1] = 5;
         },
         {show(Scene::EmptyMould), edge(1), wire(O1, O1, "the cycle start blocks"), wire(O1, 0, "the good cavity"),
          cameraLost(true), wire(O1, O1, "the lost camera blocks"), cycleTimer(6500), cameraLost(false),
          noInputWarning(false)}},

        // --- timed cuts and pulse modes ---
        {"CloseCutAfterCavityOkBlocksAgainAfterItsPulse",
         [](P &p) {
             p.closeCutAfterCavityOk = 1;
             p.closePulse = 10;
             p.trigInDelay[1] = 5;
         },
         {steady(O1, O1, "blocked from the start until a cavity"), show(Scene::EmptyMould), edge(1),
          wire(O1, 0, "the good cavity frees it", 500), wire(O1, O1, "for the close pulse only", 1500)}},
        {"PreCutCloseBlocksJustBeforeTheCavity",
         [](P &p) {
             p.preCutClose = 5;
             p.trigInDelay[1] = 20;
         },
         {show(Scene::EmptyMould), edge(1), wire(O1, O1, "blocked half a second before the check", 1500),
          wire(O1, 0, "the good cavity", 2000)}},
        {"CavityRecheckKeepsMouldCloseBlockedUntilTheHold",
         [](P &p) {
             p.cavityRecheck = 1;
             p.trigInDelay[1] = 5;
         },
         {show(Scene::PartLeft), edge(1), wire(O1, O1, "the cycle start blocks"), mark(),
          wire(O3, O3, "the re-check is NG too: held"), steady(O1, O1, "blocked throughout")}},
        {"PulseModeNgPulsesMouldCloseAndTheAlarm",
         [](P &p) {
             p.okNgPulse = 1;
             p.closePulse = 10;
             p.trigInDelay[1] = 5;
         },
         {show(Scene::PartLeft), edge(1), wire(O1 | O2 | O3, O1 | O3, "NG pulse", 500),
          wire(O1 | O2 | O3, 0, "ends after the close pulse", 1500)}},
        {"PulseModeOkPulsesTheEjector",
         [](P &p) {
             p.okNgPulse = 1;
             p.closePulse = 10;
             p.trigInDelay[1] = 5;
         },
         {show(Scene::EmptyMould), edge(1), wire(O1 | O2 | O3, O2, "OK pulse", 500),
          wire(O1 | O2 | O3, 0, "ends after the close pulse", 1500)}},
        {"ProductNgPulseRaisesItsRoiOutputAndTheEjector",
         [](P &p) {
             p.productDetect = 1;
             p.productNgPulse = 1;
             p.ejectorPulse = 10;
             p.trigInDelay[0] = 5;
             p.trigInDelay[1] = 30;
         },
         {show(Scene::PartLeft), edge(1), wire(O1 | O2, O1, "the cycle start blocks mould close only"),
          wire(O1 | O2 | O5, O1 | O2 | O5, "the product NG pulses", 500),
          wire(O1 | O2 | O5, O1, "for the ejector pulse", 1500), wire(O1 | O3, 0, "the empty cavity releases", 3500)},
         {0}, 3},

        // --- learning, the manual snapshot, faults, the IO link ---
        {"LearningKeepsMouldCloseBlockedUntilTheReturnFromTeaching",
         [](P &p) { p.trigInDelay[1] = 5; },
         {command("learn", [](CycleEngine &c) { c.startLearning(); }), show(Scene::EmptyMould), edge(1),
          wire(O1, O1, "the cycle start blocks"), mark(), cycleTimer(1000), steady(O1, O1, "the samples release nothing"),
          command("finish teaching", [](CycleEngine &c) { c.finishLearningReview(); }),
          wire(O1, 0, "the return from teaching releases")}},
        {"AHeldManualSnapshotBlocksMouldClose",
         [](P &p) {
             p.separateDetectSignal = 1;
             p.productDetect = 1;
         },
         {show(Scene::PartLeft), command("snapshot", [](CycleEngine &c) { c.manualTrigger(0); }),
          wire(O1 | O2 | O3, O1 | O2 | O3, "the product snapshot's hold blocks both")},
         {0}},
        {"AFaultInAStepBlocksMouldCloseWithTheAlarm", [](P &) {},
         {failNextFrame(), wire(O1 | O3, O1 | O3, "mould close blocked, the alarm on")}},
        {"AStartDuringALostLinkReleasesNothingUntilACheckAfterItsReturn",
         [](P &p) { p.trigInDelay[1] = 5; },
         {command("stop", stop), steady(O1, 0, "stopped: the press runs free"), board("silent on"),
          wire(O1, O1, "the loss blocks"), mark(), command("start", start), board("silent off"), cycleTimer(300),
          steady(O1, O1, "neither the start during the loss nor the return releases"), show(Scene::EmptyMould),
          edge(1), wire(O1, 0, "the first good check after the return releases", 500)}},
        {"ALostLinkNeverPulsesARelease",
         [](P &p) {
             p.closeCutAfterCavityOk = 1;
             p.closePulse = 10;
         },
         {show(Scene::EmptyMould), steady(O1, O1, "the start keeps mould close blocked until a cavity check"), mark(),
          releaseAfterLoss(), steady(O1, O1, "no word releases mould close once the loss is declared")}},
        {"AReleaseHeldPastItsBoundIsVoidAndItsCavityCheckedAgain",
         [](P &p) { p.trigInDelay[1] = 5; },
         {show(Scene::EmptyMould), stallVerdict(Interlock::kReleaseBoundMs + 200), mark(), edge(1),
          wire(O1, O1, "the cycle start blocks"), verdicts(2), wire(O1, 0, "the check on fresh frames releases"),
          releases(1), logged("could not go out within the bound")}},
        {"EdgesDuringACheckAreCheckedOrToldAndItsVoidReleaseNeverGoesOut", [](P &) {},
         {show(Scene::EmptyMould), mark(), edgesDuringCheck(2), verdicts(2),
          wire(O1, 0, "the check of the newest edge releases"), releases(1), notInspected(1)}},
        {"ALostIoLinkBlocksMouldCloseWhenItReturns", [](P &) {},
         {command("stop", stop), steady(O1, 0, "stopped"), board("silent on"), wire(O1, O1, "the loss blocks"),
          mark(), board("silent off"), cycleTimer(300), steady(O1, O1, "the words after the return block")}},
        {"AnIoLinkLostDuringACycleHoldsWithTheAlarm",
         [](P &p) {
             p.cutCloseOnCavityAlarm = 1;
             p.trigInDelay[1] = 20;
         },
         {show(Scene::EmptyMould), edge(1), board("silent on"), board("silent off"),
          wire(O1 | O3, O1 | O3, "held with the alarm")}},
        {"AStaleHeartbeatSilencesTheLinkUntilTheNextPass", [](P &) {}, {staleHeartbeat()}},
        {"TheProgramsEndBlocksMouldClose", [](P &) {},
         {steady(O1, 0, "running, released"), exitProgram(), wire(O1, O1, "blocked before the program ends")}},
        {"AHoldOfTheLastRunIsInForceAgainAtTheNextStart", [](P &) {},
         {show(Scene::PartLeft), edge(1), wire(O1 | O3, O1 | O3, "held"), restart(),
          steady(O1 | O3, O1 | O3, "the next start holds with the alarm")}},
    };
}

void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.name;
}

class InterlockTable : public CycleTest, public ::testing::WithParamInterface<Row>
{
protected:
    void TearDown() override
    {
        if (capture)
            capture->letGo();
        letCycleThreadGo();
        stopStreaming();
        CycleTest::TearDown();
        capture.reset();
    }

    // --- the camera: it streams what the mould shows ---
    void startStreaming()
    {
        streaming = true;
        streamer = std::thread([this] {
            while (streaming) {
                const Scene now = scene.load();
                TestCamera *c = camera(0);
                if (c && !paused)
                    c->pushFrame(now == Scene::PartLeft ? kPartLeftGrey : kEmptyMouldGrey);
                ++streamed;
                std::this_thread::sleep_for(std::chrono::milliseconds(kStreamPeriodMs));
            }
        });
    }
    void stopStreaming()
    {
        streaming = false;
        if (streamer.joinable())
            streamer.join();
    }
    // From the next whole frame on the camera shows `next`.
    bool showScene(Scene next)
    {
        const Row &row = GetParam();
        if (row.temperatureAt >= 0) {
            const int value = next == Scene::HotPart ? kHotTemperature : kGoodTemperature;
            camera(0)->scriptMeasure(row.temperatureAt, 0, {{QStringLiteral("value"), value}});
        }
        scene = next;
        const int from = streamed.load();
        return QTest::qWaitFor([&] { return streamed.load() >= from + 2; }, kWaitMs);
    }

    // --- the wire ---
    // Every output word the board applied, its log line index and time:
    // the power-up word 0 first.
    struct Word {
        quint32 bits;
        int line;
    };
    QVector<Word> wireWords() const
    {
        QVector<Word> words{{0, -1}};
        const QStringList lines = board.lines();
        for (int i = 0; i < lines.size(); ++i) {
            const int at = lines.at(i).indexOf(QLatin1String(" OUTPUTS "));
            if (at < 0)
                continue;
            words.append({lines.at(i).mid(at + 9).section(QLatin1Char(' '), 0, 0).toUInt(nullptr, 16) & kOutputBits, i});
        }
        return words;
    }
    static QString hex(quint32 word) { return QStringLiteral("0x%1").arg(word, 3, 16, QLatin1Char('0')); }
    QString history(int from) const
    {
        QStringList seen;
        const QVector<Word> words = wireWords();
        for (int i = std::max(0, from); i < words.size(); ++i)
            seen << hex(words.at(i).bits);
        return seen.join(QLatin1Char(' '));
    }

    // What the cycle publishes has reached the board, and what the cycle
    // queued meanwhile (a hold's re-check, the screen's answers) has run.
    void settle()
    {
        for (int round = 0; round < 2; ++round) {
            machine->inCycle([] {});
            QCoreApplication::processEvents();
        }
        quint32 word = 0;
        machine->inCycle([&word] { word = gpControlPort->outputWord() & kOutputBits; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return wireWords().last().bits == word; }, kWaitMs))
            << "the board never applied " << qPrintable(hex(word)) << "; wire: " << qPrintable(history(0));
    }

    bool waitInCycleThread(int ms)
    {
        auto fired = std::make_shared<std::atomic<bool>>(false);
        machine->inCycle([this, ms, fired] {
            QTimer::singleShot(ms, Qt::PreciseTimer, &machine->cycle(), [fired] { *fired = true; });
        });
        return QTest::qWaitFor([&] { return fired->load(); }, kWaitMs + ms);
    }

    bool inputSeen(int n, bool on)
    {
        return QTest::qWaitFor(
            [&] {
                bool level = !on;
                machine->inCycle([&] { level = gpControlPort->lastLevel(n - 1); });
                return level == on;
            },
            kWaitMs);
    }

    void runStep(const Step &step, int index);
    void staleHeartbeatStep();
    void edgesDuringCheckStep(int more);
    void releaseAfterLossStep();
    // Runs `work` in the cycle's thread once `go` is set, holding that
    // thread from now on; true once it holds it.
    bool holdCycleThread(const std::function<void()> &work);
    void letCycleThreadGo();
    bool waitForStoredInput(int n, bool on) const
    {
        const quint32 bit = 1u << (n - 1);
        return QTest::qWaitFor(
            [&] { return ((gpControlPort->sharedWords().sharedInputWord() & bit) != 0) == on; }, kWaitMs);
    }
    MessageCapture &log()
    {
        if (!capture)
            capture = std::make_unique<MessageCapture>();
        return *capture;
    }
    int releasesSince(int from) const
    {
        const QVector<Word> words = wireWords();
        int count = 0;
        for (int i = std::max(from, 0) + 1; i < words.size(); ++i) {
            if ((words.at(i - 1).bits & O1) != 0 && (words.at(i).bits & O1) == 0)
                ++count;
        }
        return count;
    }

    std::unique_ptr<MessageCapture> capture;
    std::unique_ptr<ThreadCalls> cycleCalls;
    std::shared_ptr<std::atomic<bool>> cycleHeld;
    std::shared_ptr<std::atomic<bool>> cycleGo;
    std::shared_ptr<std::atomic<bool>> cycleDone;

    std::atomic<Scene> scene{Scene::EmptyMould};
    std::atomic<int> streamed{0};
    std::atomic<bool> streaming{false};
    std::atomic<bool> paused{false};  // a lost camera delivers nothing
    std::thread streamer;

    int cursor = 0;           // wire words up to here are accounted for
    int markAt = 0;           // a Mark's word: the next Steady checks from here
    bool marked = false;      // else it checks from the last expected word
    int lastAction = -1;      // log line of the last input or command: effects come after it
    int lastInputLine = -1;   // log line of the last input edge: timed effects count from it
};

void InterlockTable::runStep(const Step &step, int index)
{
    const QString where = QStringLiteral("step %1").arg(index + 1);
    switch (step.kind) {
    case Step::Show:
        ASSERT_TRUE(showScene(step.scene)) << qPrintable(where);
        break;
    case Step::Input: {
        const int from = board.lines().size();
        board.command("in " + QByteArray::number(step.a) + (step.b ? " 1" : " 0"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return board.indexOf(QStringLiteral("INPUTS"), QString(), from) >= 0; },
                                    kWaitMs));
        lastAction = board.indexOf(QStringLiteral("INPUTS"), QString(), from);
        if (step.b)
            lastInputLine = lastAction;
        ASSERT_TRUE(inputSeen(int(step.a), step.b != 0)) << qPrintable(where) << ": the cycle saw input " << step.a;
        break;
    }
    case Step::Command: {
        lastAction = board.lines().size() - 1;
        machine->inCycle([&] { step.command(*cycle); });
        break;
    }
    case Step::Wire: {
        int found = -1;
        const bool seen = QTest::qWaitFor(
            [&] {
                const QVector<Word> words = wireWords();
                for (int i = cursor + 1; i < words.size(); ++i) {
                    if ((words.at(i).bits & step.a) == step.b) {
                        found = i;
                        return true;
                    }
                }
                return false;
            },
            kWaitMs);
        ASSERT_TRUE(seen) << qPrintable(where) << ": " << step.what << ": no word with " << qPrintable(hex(step.b))
                          << " under " << qPrintable(hex(step.a)) << "; wire: " << qPrintable(history(cursor));
        const Word word = wireWords().at(found);
        EXPECT_GT(word.line, lastAction) << qPrintable(where) << ": " << step.what
                                         << ": on the wire before the step that should cause it; wire: "
                                         << qPrintable(history(cursor));
        if (step.notBeforeMs >= 0) {
            ASSERT_GE(lastInputLine, 0);
            const qint64 after = board.stamp(lastInputLine).msecsTo(board.stamp(word.line));
            EXPECT_GE(after, step.notBeforeMs - kStampSlackMs)
                << qPrintable(where) << ": " << step.what << ": " << after << " ms after the edge";
        }
        cursor = found;
        break;
    }
    case Step::Mark:
        markAt = wireWords().size() - 1;
        marked = true;
        break;
    case Step::Steady: {
        ASSERT_NO_FATAL_FAILURE(settle());
        const QVector<Word> words = wireWords();
        const int from = marked ? markAt : cursor;
        for (int i = std::max(from, 0); i < words.size(); ++i) {
            EXPECT_EQ(words.at(i).bits & step.a, step.b)
                << qPrintable(where) << ": " << step.what << "; wire from the mark: " << qPrintable(history(from));
        }
        cursor = words.size() - 1;
        marked = false;
        break;
    }
    case Step::Register:
        EXPECT_TRUE(QTest::qWaitFor([&] { return reg(int(step.a)) == step.b; }, kWaitMs))
            << qPrintable(where) << ": register " << step.a << " reads " << reg(int(step.a));
        break;
    case Step::Counted:
        ASSERT_TRUE(QTest::qWaitFor([&] { return machine->countersHere().total == int(step.b); }, kWaitMs))
            << qPrintable(where);
        break;
    case Step::Verdicts:
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.verdicts >= int(step.b); }, kWaitMs)) << qPrintable(where);
        break;
    case Step::CycleTimer:
        ASSERT_TRUE(waitInCycleThread(int(step.a))) << qPrintable(where);
        ASSERT_NO_FATAL_FAILURE(settle());
        break;
    case Step::NoInputShown: {
        ASSERT_NO_FATAL_FAILURE(settle());
        const QString text = textRow(kNoInputRow);
        if (step.b) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return screen.noticeVisible && screen.notice == text; }, kWaitMs));
            EXPECT_TRUE(QTest::qWaitFor([&] { return recorded(text); }, kWaitMs));
        } else {
            EXPECT_FALSE(screen.noticeVisible && screen.notice == text) << qPrintable(where);
            EXPECT_FALSE(recorded(text)) << qPrintable(where);
        }
        break;
    }
    case Step::CameraLost:
        lastAction = board.lines().size() - 1;
        paused = step.b != 0;
        if (step.b) {
            camera(0)->setConnectedDefault(false);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return screen.noticeVisible && screen.notice == textRow(kCameraLostRow); }, kWaitMs));
        } else {
            camera(0)->setConnectedDefault(true);
            camera(0)->scriptReconnect({true});
            ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.noticeVisible; }, kWaitMs));
        }
        break;
    case Step::StationIs: {
        int station = -1;
        machine->inCycle([&] { station = cycle->state().station; });
        EXPECT_EQ(station, int(step.b)) << qPrintable(where);
        break;
    }
    case Step::Board: {
        lastAction = board.lines().size() - 1;
        const bool silent = step.text.endsWith("on");
        board.command(step.text);
        // Silence is seen as a lost link, and its end as the link's return.
        const auto linkOpen = [this] {
            bool open = false;
            machine->inCycle([&open] { open = gpControlPort->isLinkOpen(); });
            return open;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return linkOpen() != silent; }, kWaitMs)) << qPrintable(where);
        break;
    }
    case Step::StaleHeartbeat:
        staleHeartbeatStep();
        break;
    case Step::FailNextFrame:
        lastAction = board.lines().size() - 1;
        camera(0)->failNextCopy();
        break;
    case Step::Exit:
        lastAction = board.lines().size() - 1;
        EXPECT_TRUE(machine->holdForExit()) << qPrintable(where) << ": the board confirmed the word";
        break;
    case Step::Restart:
        stopStreaming();
        ASSERT_NE(restartMachine(), nullptr) << qPrintable(where);
        startStreaming();
        break;
    case Step::StallVerdict:
        log().stallOnce(QString::fromLatin1(kCavityOkLine), int(step.a));
        break;
    case Step::EdgesDuringCheck:
        edgesDuringCheckStep(int(step.b));
        break;
    case Step::ReleaseAfterLoss:
        releaseAfterLossStep();
        break;
    case Step::Releases:
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_EQ(releasesSince(markAt), int(step.b))
            << qPrintable(where) << "; wire from the mark: " << qPrintable(history(markAt));
        break;
    case Step::NotInspected: {
        const QString text = mainWindowText(MainWindowText::CycleNotInspected);
        const auto rows = [&] { return records().filter(text).size(); };
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows() >= int(step.b); }, kWaitMs)) << qPrintable(where);
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_EQ(rows(), int(step.b)) << qPrintable(where);
        break;
    }
    case Step::Logged:
        EXPECT_TRUE(QTest::qWaitFor([&] { return log().contains(QString::fromLatin1(step.text)); }, kWaitMs))
            << qPrintable(where) << ": no log line with \"" << step.text.constData() << '"';
        break;
    }
}

// The cavity's good verdict is held while input 1, which started its
// cycle, falls and rises again `more` times, each change read by the IO
// thread: the press ran ahead of the check.
void InterlockTable::edgesDuringCheckStep(int more)
{
    log().holdOnce(QString::fromLatin1(kCavityOkLine));
    lastAction = board.lines().size() - 1;
    board.command("in 1 1");
    ASSERT_TRUE(waitForStoredInput(1, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().holding(); }, kWaitMs)) << "the cavity's verdict";
    for (int i = 0; i < more; ++i) {
        board.command("in 1 0");
        ASSERT_TRUE(waitForStoredInput(1, false));
        board.command("in 1 1");
        ASSERT_TRUE(waitForStoredInput(1, true));
    }
    log().letGo();
}

// The board goes silent while the cycle thread is busy; once the IO thread
// has declared the link lost, the busy thread checks the cavity (a manual
// snapshot), finds it good and releases, before it can hear of the loss.
void InterlockTable::releaseAfterLossStep()
{
    const QString declared = QStringLiteral("does not answer");
    log();
    lastAction = board.lines().size() - 1;
    ASSERT_TRUE(holdCycleThread([this] {
        cycle->manualTrigger(1);
        cycle->Run();
    }));
    board.command("silent on");
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(declared); }, kWaitMs));
    letCycleThreadGo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cycleDone->load(); }, kWaitMs));
}

bool InterlockTable::holdCycleThread(const std::function<void()> &work)
{
    // Handed over through ThreadCalls, made and destroyed in the cycle's
    // thread (see staleHeartbeatStep).
    machine->inCycle([this] { cycleCalls = std::make_unique<ThreadCalls>(); });
    cycleHeld = std::make_shared<std::atomic<bool>>(false);
    cycleGo = std::make_shared<std::atomic<bool>>(false);
    cycleDone = std::make_shared<std::atomic<bool>>(false);
    cycleCalls->post([held = cycleHeld, go = cycleGo, done = cycleDone, work] {
        *held = true;
        while (!*go)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        work();
        *done = true;
    });
    return QTest::qWaitFor([&] { return cycleHeld->load(); }, kWaitMs);
}

void InterlockTable::letCycleThreadGo()
{
    if (!cycleCalls)
        return;
    *cycleGo = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return cycleDone->load(); }, kWaitMs)) << "the held cycle thread went on";
    machine->inCycle([this] { cycleCalls.reset(); });
}

// The cycle thread stalls (as a hung interface would) with a heartbeat past
// its limit: the IO thread warns and sends nothing; the cycle's next pass
// refreshes the heartbeat and the link polls again.
void InterlockTable::staleHeartbeatStep()
{
    MessageCapture log;
    const QString warning = QString::fromLatin1(IOThread::kWatchdogWarning);
    const int staleSeconds = gpControlPort->linkSettings().heartbeatStaleSeconds + 1;
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto stalled = std::make_shared<std::atomic<bool>>(false);
    // The stall is handed to the cycle's thread through ThreadCalls, made
    // and destroyed there: a Qt queued functor would carry what it captured
    // in Qt's event queue, whose locks the thread sanitizer cannot see. The
    // guard lets the cycle go on when a step below fails.
    std::unique_ptr<ThreadCalls> cycleCalls;
    machine->inCycle([&cycleCalls] { cycleCalls = std::make_unique<ThreadCalls>(); });
    const auto resume = qScopeGuard([this, release, &cycleCalls] {
        *release = true;
        machine->inCycle([&cycleCalls] { cycleCalls.reset(); });
    });
    cycleCalls->post([release, stalled, staleSeconds] {
        gpControlPort->ioThread()->heartbeat.store(IOThread::heartbeatNow() - staleSeconds);
        *stalled = true;
        while (!*release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled->load() && log.contains(warning); }, kWaitMs));
    // The warning comes after the last pass's frames have left.
    const quint64 sentWhenStale = gpControlPort->ioThread()->framesSent();
    const bool twoWarnings = QTest::qWaitFor([&] { return log.all().count(warning) >= 2; }, kWaitMs);
    EXPECT_TRUE(twoWarnings) << "one warning per pause while stale";
    EXPECT_EQ(gpControlPort->ioThread()->framesSent(), sentWhenStale) << "nothing is sent while stale";
    const int framesWhenStale = board.frames().size();
    *release = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return board.frames().size() > framesWhenStale + 10; }, kWaitMs))
        << "the cycle's next pass refreshes the heartbeat and the link polls again";
}

TEST_P(InterlockTable, TheBoardReceivesTheRowsWords)
{
    const Row &row = GetParam();
    cycleInOwnThread = true;
    SystemParam &p = *gpSystemParam;
    row.settings(p);
    if (row.temperatureAt >= 0)
        teachTemperature(0, row.temperatureAt);
    else if (!row.taught.isEmpty())
        teachPart(0, row.taught, row.outputIndex);
    ASSERT_NE(start(), nullptr);
    startStreaming();
    ASSERT_TRUE(showScene(Scene::EmptyMould));
    ASSERT_NO_FATAL_FAILURE(settle());
    if (row.operatorStart) {
        machine->inCycle([this] { cycle->startDetection(); });
        ASSERT_NO_FATAL_FAILURE(settle());
    }
    cursor = wireWords().size() - 1;
    lastAction = board.lines().size() - 1;
    for (size_t i = 0; i < row.steps.size(); ++i) {
        ASSERT_NO_FATAL_FAILURE(runStep(row.steps[i], int(i))) << row.name;
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, InterlockTable, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });

}  // namespace
