// The settings applied in the window reach the cycle when it runs in a
// thread of its own, as in the program: the cycle follows its own copy of
// the parameters and its own station, never the window's.
#include "cyclefixture.h"

#include "settings/applysystemparam.h"
#include "settings/paramgroupactions.h"
#include "settings/settingshost.h"

namespace {

class SettingsInCycleThreadTest : public CycleTest
{
protected:
    // What the cycle itself holds, asked in its thread.
    template <typename Value>
    Value inCycle(Value (*read)(const CycleEngine &))
    {
        Value value{};
        main->monitorMachine().inCycle([&] { value = read(main->monitorMachine().cycle()); });
        return value;
    }
    int cycleStation() { return inCycle<int>([](const CycleEngine &c) { return c.state().station; }); }
};

struct StationCase {
    const char *name;
    int machineType;
};

class StationChangeTest : public SettingsInCycleThreadTest, public ::testing::WithParamInterface<StationCase>
{
};

// The mould side chosen on the settings page moves a two-station machine to
// the station of that side; the cycle, not only the screen, runs there from
// then on, and the state it publishes afterwards says so.
TEST_P(StationChangeTest, AStationChangeAppliedInTheSettingsReachesTheCycle)
{
    SystemParam &p = *gpSystemParam;
    p.sysFunction = GetParam().machineType;
    p.machineType = GetParam().machineType;
    p.moldSide = 1;  // right: station 0, positions 2 and 3
    runCycleInOwnThread();
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(main->cycleInOwnThread());
    ASSERT_EQ(cycleStation(), 0);

    *gpSystemParamEdit = *gpSystemParam;
    gpSystemParamEdit->moldSide = 0;  // left: station 1, positions 0 and 1
    answer = ModalHook::kAnswerOk;
    ApplySystemParam(nullptr);
    ASSERT_EQ(gpSystemParam->moldSide, 0) << "the settings were applied";

    EXPECT_EQ(cycleStation(), 1) << "the cycle runs at the new station";
    // A pass of the cycle later, what it publishes still says so.
    EXPECT_EQ(main->cycleHere().station, 1);
    EXPECT_EQ(inCycle<int>([](const CycleEngine &c) { return c.params().moldSide; }), 0)
        << "the cycle follows the applied record";
}

INSTANTIATE_TEST_SUITE_P(TwoStationMachines, StationChangeTest,
                         ::testing::Values(StationCase{"TwoColour", MachineTwoColour},
                                           StationCase{"RotaryTable", MachineRotaryTable}),
                         [](const ::testing::TestParamInfo<StationCase> &info) { return info.param.name; });

// Settings applied and parameter groups stored while the board starts
// cycles: the window changes its records in its own thread and the cycle's
// copy only through the cycle's commands (the thread sanitizer build reports
// any access the two threads share without order). Each change is followed
// by the cycle, and every cycle is counted.
TEST_F(SettingsInCycleThreadTest, SettingsAndGroupsChangeWhileCyclesRun)
{
    constexpr int kCycles = 8;
    const ParamGroups::Folders folders;
    runCycleInOwnThread();
    ASSERT_NE(start(), nullptr);
    answer = ModalHook::kAnswerOk;
    const auto counted = [this] { return main->monitorMachine().countersHere().total; };
    const auto mouldOpenSeen = [this] {
        return inCycle<bool>([](const CycleEngine &) { return gpControlPort->readIoBit(ControlPort::kInputKind, 0); });
    };

    for (int i = 1; i <= kCycles; ++i) {
        const int before = counted();
        board.command("in 1 1");  // the mould opens: a cycle starts in the cycle's thread
        *gpSystemParamEdit = *gpSystemParam;
        gpSystemParamEdit->trigInDelay[0] = i;  // the product position's delay (not detected here)
        ApplySystemParam(nullptr);
        ASSERT_EQ(gpSystemParam->trigInDelay[0], i) << "applied";
        const int group = ParamGroupActions::backup(nullptr, nullptr, QStringLiteral("group%1").arg(i % 2), folders);
        ASSERT_GE(group, 0) << "stored";
        EXPECT_EQ(inCycle<int>([](const CycleEngine &c) { return c.params().trigInDelay[0]; }), i);
        EXPECT_EQ(inCycle<int>([](const CycleEngine &c) { return c.params().paramGroup; }), group);
        ASSERT_TRUE(QTest::qWaitFor([&] { return counted() > before; }, kWaitMs)) << "cycle " << i;
        board.command("in 1 0");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !mouldOpenSeen(); }, kWaitMs)) << "cycle " << i;
    }
}

// The safety door opened and shut while the board starts cycles, every
// other cycle held on a part left in the mould, and the door setting
// switched in the settings between rounds: the cycle's thread follows the
// door and the window reads it only in the state the cycle publishes (the
// thread sanitizer build reports any access the two threads share without
// order). In a hold the window's stop is refused and the door's re-check of
// the emptied mould releases it; outside one the window stops and starts
// detection.
TEST_F(SettingsInCycleThreadTest, TheDoorOpensWithAndWithoutAHoldWhileCyclesRun)
{
    constexpr int kRounds = 6;
    teachPart(0, {1});
    runCycleInOwnThread();
    ASSERT_NE(start(), nullptr);
    answer = ModalHook::kAnswerOk;
    const CycleState &shown = main->cycleHere();
    const auto counted = [this] { return main->monitorMachine().countersHere().total; };
    // The level of input n (1..10) the cycle's last pass took.
    const auto levelSeen = [this](int n, bool on) {
        return QTest::qWaitFor(
            [&] {
                bool level = !on;
                main->monitorMachine().inCycle([&] { level = gpControlPort->lastLevel(n - 1); });
                return level == on;
            },
            kWaitMs);
    };
    board.command("in 2 1");  // the door shut
    ASSERT_TRUE(levelSeen(2, true));

    for (int i = 1; i <= kRounds; ++i) {
        const bool held = i % 2 == 0;
        *gpSystemParamEdit = *gpSystemParam;
        gpSystemParamEdit->doorClearsAlarm = (i / 2) % 2;  // "open the door first" on and off
        ApplySystemParam(nullptr);
        ASSERT_EQ(gpSystemParam->doorClearsAlarm, (i / 2) % 2) << "applied";

        const int before = counted();
        if (held)
            showPartLeft(0);
        else
            showEmptyMould(0);
        board.command("in 1 1");  // the mould opens: the cavity is checked
        ASSERT_TRUE(QTest::qWaitFor([&] { return counted() > before; }, kWaitMs)) << "round " << i;
        if (held) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown.screenMode == ScreenNgHold; }, kWaitMs)) << "round " << i;
            prompts.clear();
            main->SlotStartStop();
            EXPECT_EQ(prompts.size(), 1) << "the stop is refused with its reason, round " << i;
            EXPECT_EQ(shown.screenMode, int(ScreenNgHold)) << "round " << i;
        }

        board.command("in 2 0");  // the door opens
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.safetyDoorOpened; }, kWaitMs)) << "round " << i;
        EXPECT_EQ(shown.screenMode == ScreenNgHold, held) << "opening the door releases no hold, round " << i;
        if (held)
            showEmptyMould(0);  // the operator took the part out
        board.command("in 2 1");  // the door shuts: a hold is re-checked
        ASSERT_TRUE(levelSeen(2, true)) << "round " << i;
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.screenMode != ScreenNgHold; }, kWaitMs)) << "round " << i;
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.runState == RunDetecting; }, kWaitMs))
            << "detection goes on, round " << i;
        if (!held) {
            main->SlotStartStop();
            EXPECT_EQ(shown.runState, int(RunStopped)) << "round " << i;
            main->SlotStartStop();
            EXPECT_EQ(shown.runState, int(RunDetecting)) << "round " << i;
        }

        board.command("in 1 0");  // the mould closes
        ASSERT_TRUE(levelSeen(1, false)) << "round " << i;
    }
}

}  // namespace
