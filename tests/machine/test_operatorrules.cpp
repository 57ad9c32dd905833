// The operator's commands the cycle refuses, and the safety door's rule,
// with the cycle in its own thread as in the program: the test reaches the
// engine only through MonitorMachine::inCycle and reads the words the
// board simulator applied.
#include "machinefixture.h"

#include "base/texttable.h"
#include "control/cycle/cycleengine.h"
#include "control/modbusregistermap.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

constexpr quint32 kOutputBits = 0x3FF;
constexpr quint32 O1 = 0x001;  // mould close blocked
constexpr quint32 O3 = 0x004;  // alarm
constexpr int kDoorInput = 2;
constexpr int kOpenDoorFirstRow = 195;  // "先开安全门才能解除警报"
constexpr int kCavity = 1;
constexpr int kCavityDelayTenths = 15;

class OperatorRuleTest : public CycleTest
{
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        cycleInOwnThread = true;
    }

    // The machine held on a part left in its cavity, the safety door shut
    // (input 2 active) from the board's first reply on: camera 0 is taught
    // at `taught`, the inputs `triggers` go active in turn.
    bool heldWithDoorShut(const QList<int> &taught = {1}, const QList<int> &triggers = {1})
    {
        if (!board.start({QStringLiteral("--link"), boardLink(), QStringLiteral("--inputs"), QStringLiteral("0x002")}))
            return false;
        teachPart(0, taught);
        if (!start())
            return false;
        camera(0)->pushFrame(kPartLeftGrey);
        for (const int n : triggers) {
            board.command("in " + QByteArray::number(n) + " 1");
            if (!levelSeen(n, true))
                return false;
        }
        return QTest::qWaitFor([&] { return engineState().screenMode == ScreenNgHold; }, kWaitMs)
               && settled();
    }

    // The engine's state, taken in its thread.
    CycleState engineState()
    {
        CycleState state;
        machine->inCycle([&] { state = cycle->state(); });
        return state;
    }

    QString ask(const std::function<QString(CycleEngine &)> &command)
    {
        QString answer;
        machine->inCycle([&] { answer = command(*cycle); });
        return answer;
    }

    bool levelSeen(int n, bool on)
    {
        return QTest::qWaitFor(
            [&] {
                bool level = !on;
                machine->inCycle([&] { level = gpControlPort->lastLevel(n - 1); });
                return level == on;
            },
            kWaitMs);
    }

    // Every output word the board applied, in order.
    QVector<quint32> wire() const
    {
        QVector<quint32> words;
        for (const QString &line : board.lines()) {
            const int at = line.indexOf(QLatin1String(" OUTPUTS "));
            if (at >= 0)
                words << (line.mid(at + 9).section(QLatin1Char(' '), 0, 0).toUInt(nullptr, 16) & kOutputBits);
        }
        return words;
    }

    // What the cycle published, and what it queued meanwhile, has reached
    // the board.
    bool settled()
    {
        for (int round = 0; round < 2; ++round) {
            machine->inCycle([] {});
            QCoreApplication::processEvents();
        }
        quint32 word = 0;
        machine->inCycle([&] { word = gpControlPort->outputWord() & kOutputBits; });
        return QTest::qWaitFor([&] { return !wire().isEmpty() && wire().last() == word; }, kWaitMs);
    }
};

struct HoldRefusal {
    const char *name;
    std::function<QString(CycleEngine &)> refusal;  // asked first
    std::function<QString(CycleEngine &)> command;
};

// During an NG hold the engine refuses a stop (asked of the start/stop
// button or confirmed), a new template learning, the teaching page and the
// settings, with the reason the screen shows, and nothing moves: the hold,
// detection, every output and the start lamp stay as they were.
TEST_F(OperatorRuleTest, DuringAnNgHoldStopRetrainTeachAndSettingsAreRefusedWithAReasonAndTheWireUnchanged)
{
    loadLampLibrary();
    ASSERT_TRUE(heldWithDoorShut());
    const auto button = [](CycleEngine &c) {
        const CycleEngine::StartStopAnswer answer = c.pressStartStop();
        return answer.action == CycleEngine::StartStop::Refused ? answer.refusal : QStringLiteral("not refused");
    };
    const HoldRefusal cases[] = {
        {"stop", [](CycleEngine &c) { return c.stopRefusal(); }, [](CycleEngine &c) { return c.stopDetection(); }},
        {"startStopButton", [](CycleEngine &c) { return c.stopRefusal(); }, button},
        {"retrain", [](CycleEngine &c) { return c.learningRefusal(); },
         [](CycleEngine &c) { return c.startLearning(); }},
        {"teach", [](CycleEngine &c) { return c.editPageRefusal(); },
         [](CycleEngine &c) { return c.setEditPage(true); }},
        {"settings", [](CycleEngine &c) { return c.settingsRefusal(); },
         [](CycleEngine &c) { return c.applySettings(c.params(), kStationUnchanged, LangSimplifiedChinese); }},
    };
    const CycleState held = engineState();
    const auto startLampWrites = [this] { return lampWrites().filter(QRegularExpression(QStringLiteral("^3 "))); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !startLampWrites().isEmpty(); }, kWaitMs)) << "lit at start";
    const QStringList startLampBefore = startLampWrites();
    for (const HoldRefusal &c : cases) {
        const QVector<quint32> before = wire();
        ASSERT_FALSE(before.isEmpty());
        EXPECT_EQ(before.last() & (O1 | O3), O1 | O3) << c.name << ": held";
        const QString asked = ask(c.refusal);
        EXPECT_FALSE(asked.isEmpty()) << c.name << ": the screen is told before it asks the operator";
        EXPECT_EQ(ask(c.command), asked) << c.name << ": refused, for the same reason";

        ASSERT_TRUE(settled()) << c.name;
        EXPECT_EQ(wire(), before) << c.name << ": no word went out";
        const CycleState after = engineState();
        EXPECT_EQ(after.screenMode, int(ScreenNgHold)) << c.name;
        EXPECT_EQ(after.runState, held.runState) << c.name << ": the hold's run state";
    }
    EXPECT_EQ(ask([](CycleEngine &c) { return c.templateRefusal(true); }), QString())
        << "without the door setting the held frame may be taught";
    EXPECT_EQ(startLampWrites(), startLampBefore) << "a refused command leaves the start lamp";
}

// The settings wait only for the hold: refused while it is in force, open
// before it and once the operator let the held mould go.
TEST_F(OperatorRuleTest, TheSettingsAreRefusedOnlyWhileAnNgHoldIsInForce)
{
    const auto settings = [](CycleEngine &c) { return c.settingsRefusal(); };
    ASSERT_TRUE(board.start({QStringLiteral("--link"), boardLink()}));
    teachPart(0, {1});
    ASSERT_TRUE(start());
    EXPECT_EQ(ask(settings), QString()) << "detecting";
    EXPECT_EQ(ask([](CycleEngine &c) { return c.stopDetection(); }), QString());
    EXPECT_EQ(ask(settings), QString()) << "stopped";
    machine->inCycle([&] { cycle->startDetection(); });

    camera(0)->pushFrame(kPartLeftGrey);
    board.command("in 1 1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return engineState().screenMode == ScreenNgHold; }, kWaitMs));
    const QString refusal = ask(settings);
    EXPECT_FALSE(refusal.isEmpty()) << "held";
    EXPECT_NE(refusal, ask([](CycleEngine &c) { return c.stopRefusal(); })) << "the reason names the settings";

    EXPECT_EQ(ask([](CycleEngine &c) { return c.skipHeldPosition(); }), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return engineState().screenMode != ScreenNgHold; }, kWaitMs));
    EXPECT_EQ(ask(settings), QString()) << "the held mould let go";
}

// The operator's resample is one command of the cycle's, whole: during an
// NG hold it is refused and every template sample stays, its file too;
// once the hold is answered the same command deletes them and learning
// starts.
TEST_F(OperatorRuleTest, AResampleDuringAnNgHoldIsRefusedAndKeepsEverySample)
{
    gpSystemParam->templateCount = 3;
    QImage emptyMould(64, 48, QImage::Format_Grayscale8);  // the test camera's frame
    emptyMould.fill(kEmptyMouldGrey);
    const QStringList files{path(QStringLiteral("cammer12/template0.bmp")),
                            path(QStringLiteral("cammer12/template1.bmp"))};
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("cammer12"))));
    for (const QString &file : files)
        ASSERT_TRUE(emptyMould.save(file));
    ASSERT_TRUE(heldWithDoorShut());
    const auto samples = [this] {
        const CameraStation::DataLock data = station(0).lockData();
        return station(0).templateSamples[kCavity].count;
    };
    const auto sampleDue = [this] {
        const CameraStation::DataLock data = station(0).lockData();
        return station(0).sampleDue[kCavity];
    };
    const auto filesLeft = [&] {
        return int(std::count_if(files.cbegin(), files.cend(), [](const QString &f) { return QFile::exists(f); }));
    };
    ASSERT_EQ(samples(), 2);
    const CycleState held = engineState();

    const QString refusal = ask([](CycleEngine &c) { return c.learningRefusal(); });
    ASSERT_FALSE(refusal.isEmpty());
    EXPECT_EQ(ask([](CycleEngine &c) { return c.startLearning(); }), refusal);
    CameraStation::waitForQueuedFiles();
    EXPECT_EQ(filesLeft(), 2) << "the refused resample deleted samples";
    EXPECT_EQ(samples(), 2);
    EXPECT_FALSE(sampleDue());
    EXPECT_EQ(engineState().screenMode, int(ScreenNgHold));
    EXPECT_EQ(engineState().runState, held.runState);

    ASSERT_EQ(ask([](CycleEngine &c) { return c.skipHeldPosition(); }), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return engineState().screenMode != ScreenNgHold; }, kWaitMs));
    EXPECT_EQ(ask([](CycleEngine &c) { return c.startLearning(); }), QString());
    // The files go in the station files' thread, after the command.
    EXPECT_TRUE(QTest::qWaitFor([&] { return filesLeft() == 0; }, kWaitMs)) << "the resample deletes every sample's file";
    EXPECT_EQ(samples(), 1);
    EXPECT_TRUE(sampleDue());
    EXPECT_EQ(engineState().runState, int(RunLearning));
}

// Settings are one command of the cycle's as well: the dialog opened before
// the hold, settings applied once it began are refused with the settings'
// reason, and neither the cycle nor the stations follow them; applied once
// the hold was answered, both do.
TEST_F(OperatorRuleTest, SettingsAppliedDuringAnNgHoldAreRefusedWheneverTheDialogWasOpened)
{
    ASSERT_TRUE(board.start({QStringLiteral("--link"), boardLink()}));
    teachPart(0, {kCavity});
    ASSERT_TRUE(start());
    ASSERT_EQ(ask([](CycleEngine &c) { return c.settingsRefusal(); }), QString()) << "the dialog opens";
    SystemParam edited = *gpSystemParam;
    edited.trigInDelay[kCavity] = kCavityDelayTenths;
    const auto followed = [this] {
        int cycleDelay = -1;
        machine->inCycle([&] { cycleDelay = cycle->params().trigInDelay[kCavity]; });
        const CameraStation::DataLock data = station(0).lockData();
        return QPair<int, int>(cycleDelay, station(0).systemSettings().trigInDelay[kCavity]);
    };

    camera(0)->pushFrame(kPartLeftGrey);
    board.command("in 1 1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return engineState().screenMode == ScreenNgHold; }, kWaitMs));
    const QString refusal = machine->applySettings(edited);
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_EQ(refusal, ask([](CycleEngine &c) { return c.settingsRefusal(); }));
    EXPECT_EQ(followed(), qMakePair(0, 0)) << "the cycle, the stations";
    EXPECT_EQ(engineState().screenMode, int(ScreenNgHold));

    ASSERT_EQ(ask([](CycleEngine &c) { return c.skipHeldPosition(); }), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return engineState().screenMode != ScreenNgHold; }, kWaitMs));
    EXPECT_EQ(machine->applySettings(edited), QString());
    EXPECT_EQ(followed(), qMakePair(kCavityDelayTenths, kCavityDelayTenths));
}

// The start/stop button is decided on the engine's own state, whatever the
// screen's copy says: a stopped engine starts, a running one only asks for
// the stop to be confirmed and changes nothing until it is.
TEST_F(OperatorRuleTest, TheStartStopButtonIsDecidedOnTheEnginesStateNotOnTheScreensCopy)
{
    ASSERT_TRUE(board.start({QStringLiteral("--link"), boardLink()}));
    ASSERT_TRUE(start());
    ASSERT_TRUE(settled());
    using StartStop = CycleEngine::StartStop;
    const auto press = [this] {
        CycleEngine::StartStopAnswer answer{StartStop::Refused, QString()};
        machine->inCycle([&] { answer = cycle->pressStartStop(); });
        return answer;
    };

    // Detecting: the engine's own state decides, whatever a screen's copy
    // says (the window's test holds its copy behind).
    const QVector<quint32> running = wire();
    CycleEngine::StartStopAnswer answer = press();
    EXPECT_EQ(answer.action, StartStop::StopToConfirm);
    EXPECT_TRUE(answer.refusal.isEmpty());
    ASSERT_TRUE(settled());
    EXPECT_EQ(wire(), running) << "no start, nothing sent: the stop waits for its confirmation";
    EXPECT_EQ(engineState().runState, int(RunDetecting));
    EXPECT_EQ(reg(ModbusRegisterMap::kRunStateRegister), 1);

    EXPECT_EQ(ask([](CycleEngine &c) { return c.stopDetection(); }), QString()) << "confirmed";
    EXPECT_EQ(engineState().runState, int(RunStopped));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reg(ModbusRegisterMap::kRunStateRegister) == 0; }, kWaitMs));

    // Stopped.
    answer = press();
    EXPECT_EQ(answer.action, StartStop::Started);
    EXPECT_EQ(engineState().runState, int(RunDetecting));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reg(ModbusRegisterMap::kRunStateRegister) == 1; }, kWaitMs));
}

// With the door setting on, a held mould is let go, and its live picture
// taught, only after the safety door opened: before, each is refused with
// "open the door first" and nothing moves; the opening itself switches the
// alarm off and lets mould close stay blocked; then the skip ends the hold.
TEST_F(OperatorRuleTest, WithTheDoorSettingASkipOrTheHeldFrameWaitsForTheDoorToOpen)
{
    gpSystemParam->doorClearsAlarm = 1;
    ASSERT_TRUE(heldWithDoorShut());
    const QString openDoorFirst = textRow(kOpenDoorFirstRow);
    ASSERT_FALSE(openDoorFirst.isEmpty());

    const QVector<quint32> before = wire();
    EXPECT_EQ(ask([](CycleEngine &c) { return c.skipRefusal(); }), openDoorFirst);
    EXPECT_EQ(ask([](CycleEngine &c) { return c.templateRefusal(true); }), openDoorFirst) << "the live picture";
    EXPECT_EQ(ask([](CycleEngine &c) { return c.templateRefusal(false); }), QString()) << "a recent NG picture";
    EXPECT_EQ(ask([](CycleEngine &c) { return c.skipHeldCamera(0); }), openDoorFirst);
    EXPECT_EQ(ask([](CycleEngine &c) { return c.skipHeldPosition(); }), openDoorFirst);
    ASSERT_TRUE(settled());
    EXPECT_EQ(wire(), before) << "a refused skip sends nothing";
    EXPECT_EQ(engineState().screenMode, int(ScreenNgHold));
    EXPECT_FALSE(machine->cycleHere().safetyDoorOpened);

    board.command("in 2 0");
    ASSERT_TRUE(levelSeen(kDoorInput, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (wire().last() & (O1 | O3)) == O1; }, kWaitMs))
        << "the opened door switches the alarm off, mould close stays blocked";
    EXPECT_TRUE(QTest::qWaitFor([&] { return machine->cycleHere().safetyDoorOpened; }, kWaitMs))
        << "the screen sees the door in the state the cycle publishes";
    EXPECT_EQ(ask([](CycleEngine &c) { return c.skipRefusal(); }), QString());
    EXPECT_EQ(ask([](CycleEngine &c) { return c.templateRefusal(true); }), QString());
    EXPECT_EQ(ask([](CycleEngine &c) { return c.skipHeldPosition(); }), QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return engineState().screenMode != ScreenNgHold; }, kWaitMs))
        << "the skip ends the hold";
}

struct DoorCase {
    const char *name;
    int machineType;
    int moldSide;
    QList<int> taught;
    QList<int> triggers;
    bool alarmOff;
};

void PrintTo(const DoorCase &c, std::ostream *os)
{
    *os << c.name;
}

class DoorRuleTest : public OperatorRuleTest, public ::testing::WithParamInterface<DoorCase>
{
};

// The safety door opening switches the alarm off on a standard machine,
// in the first pass that sees it, and leaves mould close blocked; on a
// two-colour machine or a rotary table nothing changes on the wire.
TEST_P(DoorRuleTest, TheDoorOpeningSwitchesTheAlarmOffOnAStandardMachineOnly)
{
    const DoorCase &c = GetParam();
    gpSystemParam->machineType = c.machineType;
    gpSystemParam->moldSide = c.moldSide;
    ASSERT_TRUE(heldWithDoorShut(c.taught, c.triggers));
    ASSERT_EQ(wire().last() & (O1 | O3), O1 | O3) << "held with the alarm on";
    const QVector<quint32> before = wire();

    board.command("in 2 0");
    ASSERT_TRUE(levelSeen(kDoorInput, false));
    if (c.alarmOff) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return (wire().last() & (O1 | O3)) == O1; }, kWaitMs))
            << "the alarm goes off, mould close stays blocked";
    } else {
        ASSERT_TRUE(settled());
        EXPECT_EQ(wire(), before) << "nothing changes";
    }
    EXPECT_EQ(engineState().safetyDoorOpened, c.alarmOff);
    EXPECT_EQ(engineState().screenMode, int(ScreenNgHold)) << "opening the door releases no hold";
}

INSTANTIATE_TEST_SUITE_P(MachineTypes, DoorRuleTest,
                         ::testing::Values(DoorCase{"standard", MachineStandard, 0, {1}, {1}, true},
                                           DoorCase{"twoColour", MachineTwoColour, 2, {3}, {1, 4}, false},
                                           DoorCase{"rotaryTable", MachineRotaryTable, 1, {3}, {1, 4}, false}),
                         [](const ::testing::TestParamInfo<DoorCase> &info) { return info.param.name; });

}  // namespace
