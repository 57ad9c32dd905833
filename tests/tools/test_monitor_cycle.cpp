// The mould cycle end to end: the real monitor in a demo folder, its two
// emulated cameras playing the demo mould (empty, or with a part left in
// camera 1's mould), against the IO-board simulator. What the tests read
// back is what the machine and the plant see: the outputs on the wire with
// the simulator's time stamps, the Modbus registers, the operation log, the
// result rows and "count.txt".
//
// The camera's picture is changed only where the cycle leaves a second or
// more before the next detection (a delay, a hold, a run of re-checks), so
// the detection always judges the new picture.
#include "monitorcyclefixture.h"

#include "control/mainwindowtexts.h"
#include "base/texttable.h"

namespace {

using namespace monitorcycle;

// An edge of input 1 blocks the mould close at once; the cavity's OK
// verdict releases it after the delay, publishes the verdict and the
// counters and stores them. An edge during the delay starts nothing.
TEST_F(MonitorCycleTest, AGoodCycleBlocksTheMouldUntilTheCavityVerdictAndIsCountedOnce)
{
    constexpr int kCavityDelay = 20;  // tenths
    writeCycleParams([](SystemParam &p) { p.trigInDelay[kCavityPosition] = kCavityDelay; });
    ASSERT_TRUE(startCycleMonitor());

    const int edge = setInput(kMouldOpenInput, true);
    ASSERT_GE(edge, 0);
    const int blocked = waitForOutputs([](quint16 w) { return w != 0; }, edge);
    ASSERT_GE(blocked, 0) << "the cycle start blocks the mould close";
    EXPECT_EQ(logicalWord(blocked), kMouldCloseBlocked) << "and nothing else";
    const qint64 latencyMs = msBetween(edge, blocked);
    RecordProperty("interlockLatencyMs", int(latencyMs));
    EXPECT_LE(latencyMs, kInterlockBoundMs) << "from the edge to the interlock on the wire";

    // A second edge while the cavity delay runs.
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    const int secondEdge = setInput(kMouldOpenInput, true);
    ASSERT_TRUE(monitorReadBoardSince(secondEdge));

    const int released = waitForOutputOff(kMouldCloseBlocked, blocked);
    ASSERT_GE(released, 0) << "the OK verdict releases the mould";
    ASSERT_LT(secondEdge, released) << "the second edge came during the delay";
    EXPECT_GE(msBetween(edge, released), atLeastMs(kCavityDelay));
    EXPECT_EQ(outputsSince(edge), (QList<quint16>{kMouldCloseBlocked, 0})) << "no alarm, no other output";

    expectCounters(1, 0, {{1, 0}, {1, 0}});
    expectRegisters(ModbusRegisterMap::kVerdictRegister, {1, 1, 1, 1, 1, 1, 1, 1, 1});
    ASSERT_TRUE(waitForCountFile(1, 0)) << "count.txt holds the good cycle";
    EXPECT_EQ(countFile().cameraTotal[0], 1);
    EXPECT_EQ(countFile().cameraTotal[1], 1);
    EXPECT_EQ(countFile().cameraNg[0], 0);

    // Had the second edge been kept, its cycle would start now.
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    ASSERT_TRUE(boardTimePassed(released, 1000));
    EXPECT_TRUE(outputsSince(released).isEmpty()) << "the edge during the delay started no cycle";

    ASSERT_GE(runGoodCycle(), 0);
    expectCounters(2, 0, {{2, 0}, {2, 0}});
    EXPECT_TRUE(waitForCountFile(2, 0));
}

// With a debounce time an edge counts only when the input is still active
// once the time is up.
TEST_F(MonitorCycleTest, APulseShorterThanTheDebounceTimeStartsNothingAndAHeldInputStartsTheCycleAfterIt)
{
    constexpr int kDebounce = 10;  // tenths
    writeCycleParams([](SystemParam &p) {
        p.debounceTime = kDebounce;
        p.trigInDelay[kCavityPosition] = 1;
    });
    ASSERT_TRUE(startCycleMonitor());

    const int pulse = setInput(kMouldOpenInput, true);
    ASSERT_TRUE(monitorReadBoardSince(pulse)) << "the monitor saw the input active";
    const int pulseEnd = setInput(kMouldOpenInput, false);
    ASSERT_LT(msBetween(pulse, pulseEnd), kDebounce * 100) << "the pulse ended within the debounce time";
    ASSERT_TRUE(boardTimePassed(pulse, kDebounce * 100 * 2));
    EXPECT_TRUE(outputsSince(pulse).isEmpty()) << "a short pulse starts no cycle";

    const int held = setInput(kMouldOpenInput, true);
    const int blocked = waitForOutputOn(kMouldCloseBlocked, held);
    ASSERT_GE(blocked, 0) << "the held input starts the cycle";
    EXPECT_GE(msBetween(held, blocked), atLeastMs(kDebounce));
    EXPECT_GE(waitForOutputOff(kMouldCloseBlocked, blocked), 0);
    expectCounters(1, 0, {{1, 0}, {1, 0}});
}

// Product detection on: the edge blocks mould close and ejection; the
// product verdict frees the ejector after its delay, the cavity verdict the
// mould after both delays. Then a part left in the mould holds the machine
// at the product position; the door's good re-check ends the hold and the
// cavity detection follows with only its own delay, with no new edge.
TEST_F(MonitorCycleTest, ProductAndCavityVerdictsReleaseTheirInterlocksAndAReleasedProductHoldGoesOnToTheCavity)
{
    // Long enough that the bound below, which tells it from the cavity's own
    // delay, holds the monitor's slower pace in a sanitizer build.
    constexpr int kProductDelay = 20 * kBuildSlowdown;  // tenths
    constexpr int kCavityDelay = 5;
    teachProductLikeCavity();
    writeCycleParams([](SystemParam &p) {
        p.productDetect = 1;
        p.trigInDelay[kProductPosition] = kProductDelay;
        p.trigInDelay[kCavityPosition] = kCavityDelay;
    });
    ASSERT_TRUE(startCycleMonitor());

    int edge = setInput(kMouldOpenInput, true);
    const int blocked = waitForOutputs([](quint16 w) { return w != 0; }, edge);
    ASSERT_GE(blocked, 0);
    EXPECT_EQ(logicalWord(blocked), kMouldCloseBlocked | kEjectorBlocked) << "both at the cycle start";
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    const int ejectorFree = waitForOutputOff(kEjectorBlocked, blocked);
    ASSERT_GE(ejectorFree, 0) << "the product verdict frees the ejector";
    EXPECT_EQ(logicalWord(ejectorFree), kMouldCloseBlocked) << "the mould stays blocked";
    EXPECT_GE(msBetween(edge, ejectorFree), atLeastMs(kProductDelay));
    const int mouldFree = waitForOutputOff(kMouldCloseBlocked, ejectorFree);
    ASSERT_GE(mouldFree, 0) << "the cavity verdict frees the mould";
    EXPECT_GE(msBetween(edge, mouldFree), atLeastMs(kProductDelay + kCavityDelay));
    expectCounters(1, 0, {{1, 0}, {1, 0}});
    ASSERT_TRUE(waitForCountFile(1, 0));

    // A part stays in camera 1's mould: the product check holds the machine.
    ASSERT_TRUE(showScene(1, Scene::PartLeft));
    edge = setInput(kMouldOpenInput, true);
    const int held = waitForOutputOn(kAlarm, edge);
    ASSERT_GE(held, 0) << "the product NG raises the alarm";
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    EXPECT_EQ(logicalWord(held), kMouldCloseBlocked | kEjectorBlocked | kAlarm);
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {1});
    EXPECT_TRUE(waitForRecord(QStringLiteral("1号相机 报警")));

    // The operator takes the part out; the hold waits for the door, past
    // the time the cavity would have taken.
    ASSERT_TRUE(showScene(1, Scene::EmptyMould));
    ASSERT_TRUE(boardTimePassed(held, (kProductDelay + kCavityDelay) * 100));
    EXPECT_TRUE(outputsSince(held).isEmpty()) << "nothing moves while held";

    const int door = setInput(kDoorInput, true);
    const int holdEnd = waitForOutputOff(kEjectorBlocked | kAlarm, door);
    ASSERT_GE(holdEnd, 0) << "the door's good re-check ends the hold";
    EXPECT_EQ(logicalWord(holdEnd), kMouldCloseBlocked) << "the mould waits for the cavity";
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {0});
    setInput(kDoorInput, false);

    const int cavityOk = waitForOutputOff(kMouldCloseBlocked, holdEnd);
    ASSERT_GE(cavityOk, 0) << "the cavity detection follows without a new edge";
    EXPECT_GE(msBetween(door, cavityOk), atLeastMs(kCavityDelay));
    EXPECT_LT(msBetween(holdEnd, cavityOk), (kProductDelay + kCavityDelay) * 100)
        << "its own delay, not the product's and the cavity's together";
    expectCounters(2, 1, {{2, 1}, {2, 0}});
    EXPECT_TRUE(waitForCountFile(2, 1));
}

// A part left in the cavity without re-checks: the machine is held with the
// alarm on and the NG counted until the door's re-check finds the mould
// empty; an edge while held starts nothing, before or after the release.
TEST_F(MonitorCycleTest, ACavityNgHoldsTheMachineWithTheAlarmUntilTheDoorReleasesIt)
{
    constexpr int kCavityDelay = 5;  // tenths
    writeCycleParams([](SystemParam &p) { p.trigInDelay[kCavityPosition] = kCavityDelay; });
    ASSERT_TRUE(startCycleMonitor(Scene::PartLeft));

    const int edge = setInput(kMouldOpenInput, true);
    const int held = waitForOutputOn(kAlarm, edge);
    ASSERT_GE(held, 0) << "the NG raises the alarm";
    EXPECT_EQ(logicalWord(held), kMouldCloseBlocked | kAlarm);
    EXPECT_EQ(outputsSince(edge), (QList<quint16>{kMouldCloseBlocked, kMouldCloseBlocked | kAlarm}));
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {2});
    expectRegisters(ModbusRegisterMap::kVerdictRegister, {2, 2, 1, 2, 2, 1, 1, 1, 1});
    expectCounters(1, 1, {{1, 1}, {1, 0}});
    ASSERT_TRUE(waitForRecord(QStringLiteral("1号相机 报警")));
    EXPECT_EQ(records().filter(QStringLiteral("报警")), QStringList{QStringLiteral("1号相机 报警")})
        << "the line names camera 1 only";

    // The operator takes the part out; the mould opens again and starts
    // nothing while held.
    ASSERT_TRUE(showScene(1, Scene::EmptyMould));
    // The held cycle's rows reach the file from the store's own thread.
    ASSERT_TRUE(waitFor([&] {
        return resultRowCount(0, kCavityPosition, kNgRow) >= 1 && resultRowCount(1, kCavityPosition, kOkRow) >= 1;
    }));
    const int rowsHeld = resultRows().size();
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    const int heldEdge = setInput(kMouldOpenInput, true);
    ASSERT_TRUE(boardTimePassed(heldEdge, kCavityDelay * 100 * 3));
    EXPECT_TRUE(outputsSince(held).isEmpty()) << "no cycle while held";
    EXPECT_EQ(resultRows().size(), rowsHeld) << "no detection while held";
    // Counted when judged, stored before the hold waits: a monitor that dies
    // during the hold has not lost the NG cycle.
    EXPECT_EQ(countFile().total, 1) << "count.txt holds the NG cycle while held";
    EXPECT_EQ(countFile().ng, 1);

    const int door = setInput(kDoorInput, true);
    const int released = waitForOutputOff(kMouldCloseBlocked | kAlarm, door);
    ASSERT_GE(released, 0) << "the door's good re-check releases the hold";
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {0});
    setInput(kDoorInput, false);
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    // Also the time the monitor takes after a release to see the input fall
    // before the next edge, longer in a sanitizer build.
    ASSERT_TRUE(boardTimePassed(released, kCavityDelay * 100 * 3 * kBuildSlowdown));
    EXPECT_TRUE(outputsSince(released).isEmpty()) << "the edge seen while held starts no cycle";
    expectCounters(1, 1, {{1, 1}, {1, 0}});

    ASSERT_GE(runGoodCycle(), 0) << "the next edge starts the next cycle";
    expectCounters(2, 1, {{2, 1}, {2, 0}});
    EXPECT_TRUE(waitForCountFile(2, 1));
}

// With re-checks left a cavity NG is looked at again; the part taken out
// before they run out ends the cycle good: no alarm, no hold, one OK cycle.
TEST_F(MonitorCycleTest, ReChecksThatEndGoodNeverRaiseTheAlarmAndCountOneGoodCycle)
{
    // Re-checks run one per pass (every 100 ms): enough of them to take
    // the part out after the second NG.
    constexpr int kRechecks = 50;
    writeCycleParams([](SystemParam &p) {
        p.trigInDelay[kCavityPosition] = 1;
        p.cavityRecheck = kRechecks;
    });
    ASSERT_TRUE(startCycleMonitor(Scene::PartLeft));

    // The verdicts are logged as they fall; the rows follow from the
    // store's own thread, too late to leave the part in for the re-checks.
    // The first cycle may have logged one already: a starved camera's.
    const auto cavityNgs = [&] { return logText().count(QStringLiteral("verdict of position 2 (cavity): NG")); };
    const int ngsBefore = cavityNgs();
    const int edge = setInput(kMouldOpenInput, true);
    ASSERT_TRUE(waitFor([&] { return cavityNgs() >= ngsBefore + 2; })) << "the detection and a re-check found the part";
    ASSERT_TRUE(showScene(1, Scene::EmptyMould));
    const int released = waitForOutputOff(kMouldCloseBlocked, waitForOutputOn(kMouldCloseBlocked, edge));
    ASSERT_GE(released, 0) << "a good re-check releases the mould";

    EXPECT_EQ(outputsSince(edge), (QList<quint16>{kMouldCloseBlocked, 0})) << "never the alarm";
    ASSERT_TRUE(waitFor([&] { return resultRowCount(0, kCavityPosition, kOkRow) >= 1; }));
    const QList<ResultRow> rows = resultRows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last().result, kOkRow) << "the last detection was good";
    EXPECT_GE(resultRowCount(0, kCavityPosition, kNgRow), 2);
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {0});
    expectCounters(1, 0, {{1, 0}, {1, 0}});
    EXPECT_TRUE(waitForCountFile(1, 0));
    EXPECT_TRUE(records().filter(QStringLiteral("报警")).isEmpty());
}

// Pulse mode: a verdict pulses its outputs for the close pulse and the
// machine never waits; both verdicts are counted and stored.
TEST_F(MonitorCycleTest, InPulseModeNgAndOkPulseTheirOutputsForTheClosePulseAndNeverHold)
{
    constexpr int kClosePulse = 10;  // tenths
    constexpr int kCavityDelay = 5;
    writeCycleParams([](SystemParam &p) {
        p.okNgPulse = 1;
        p.closePulse = kClosePulse;
        p.trigInDelay[kCavityPosition] = kCavityDelay;
    });
    ASSERT_TRUE(startCycleMonitor(Scene::PartLeft));

    int edge = setInput(kMouldOpenInput, true);
    const int ngPulse = waitForOutputs([](quint16 w) { return w != 0; }, edge);
    ASSERT_GE(ngPulse, 0);
    EXPECT_EQ(logicalWord(ngPulse), kMouldCloseBlocked | kAlarm) << "NG: outputs 1 and 3, nothing at the start";
    ASSERT_GE(dropInput(kMouldOpenInput), 0);
    ASSERT_TRUE(showScene(1, Scene::EmptyMould));
    const int ngEnd = waitForOutputs([](quint16 w) { return w == 0; }, ngPulse);
    ASSERT_GE(ngEnd, 0);
    EXPECT_GE(msBetween(ngPulse, ngEnd), atLeastMs(kClosePulse) - kFrameJitterMs);
    EXPECT_GE(msBetween(edge, ngEnd), atLeastMs(kCavityDelay + kClosePulse));
    expectRegisters(ModbusRegisterMap::kNgHoldRegister, {0});
    EXPECT_TRUE(waitForCountFile(1, 1)) << "pulse mode stores an NG cycle too";

    edge = setInput(kMouldOpenInput, true);
    const int okPulse = waitForOutputs([](quint16 w) { return w != 0; }, edge);
    ASSERT_GE(okPulse, 0) << "the next edge starts a cycle: nothing was held";
    EXPECT_EQ(logicalWord(okPulse), kEjectorBlocked) << "OK: output 2";
    const int okEnd = waitForOutputs([](quint16 w) { return w == 0; }, okPulse);
    ASSERT_GE(okEnd, 0);
    EXPECT_GE(msBetween(okPulse, okEnd), atLeastMs(kClosePulse) - kFrameJitterMs);
    EXPECT_GE(msBetween(edge, okEnd), atLeastMs(kCavityDelay + kClosePulse));

    expectCounters(2, 1, {{2, 1}, {2, 0}});
    EXPECT_TRUE(waitForCountFile(2, 1));
    EXPECT_TRUE(records().filter(QStringLiteral("报警")).isEmpty()) << "never a hold";
}

// No input for the time-out after a cycle start blocks the mould close and
// is written to the operation log.
TEST_F(MonitorCycleTest, TheInputTimeOutBlocksTheMouldAndIsRecorded)
{
    constexpr int kTimeoutSeconds = 2;
    writeCycleParams([](SystemParam &p) {
        p.inputTimeout = kTimeoutSeconds;
        p.trigInDelay[kCavityPosition] = 1;
    });

    // The monitor's first cycle: mould close, blocked since the start, is
    // released by the check; the watchdog started with the cycle.
    ASSERT_TRUE(startFreshMonitor());
    const int edge = setInput(kMouldOpenInput, true);
    const int released = waitForOutputOff(kMouldCloseBlocked, edge);
    ASSERT_GE(released, 0);
    const int warned = waitForOutputOn(kMouldCloseBlocked, released);
    ASSERT_GE(warned, 0) << "the watchdog blocks the mould";
    EXPECT_GE(msBetween(edge, warned), int(kTimeoutSeconds * 1000 * kEarliestTimerFraction));
    EXPECT_EQ(logicalWord(warned), kMouldCloseBlocked);
    EXPECT_TRUE(waitForRecord(QStringLiteral("警告：长时间没有输入信号！")));
}

// Every output idling at 1: what goes on the wire is the inverted logical
// word, framed as the board takes it.
TEST_F(MonitorCycleTest, WithEveryOutputIdlingAtOneTheFramesCarryTheInvertedWords)
{
    writeCycleParams([](SystemParam &p) {
        std::fill(std::begin(p.outputInitState), std::end(p.outputInitState), 1);
        p.trigInDelay[kCavityPosition] = 5;
    });
    ASSERT_EQ(idleWord, kAllOutputs);
    ASSERT_TRUE(startCycleMonitor(Scene::PartLeft));
    ASSERT_TRUE(waitForOutputs([](quint16 w) { return w == 0; }, 0) >= 0) << "the idle word";

    const int edge = setInput(kMouldOpenInput, true);
    const int held = waitForOutputOn(kAlarm, edge);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(showScene(1, Scene::EmptyMould));
    ASSERT_TRUE(boardTimePassed(held, 1000));
    const int door = setInput(kDoorInput, true);
    const int released = waitForOutputOff(kMouldCloseBlocked | kAlarm, door);
    ASSERT_GE(released, 0);

    QList<quint16> raw;
    for (int i = sim.indexOf(kOutputsTag, kAnyText, edge); i >= 0 && i <= released;
         i = sim.indexOf(kOutputsTag, kAnyText, i + 1))
        raw << rawWord(i);
    QList<quint16> logical;
    for (quint16 w : raw)
        logical << quint16(~w & kAllOutputs);
    // The door's re-check frees the mould and ends the hold; the link may
    // send the two changes in two words, in either order.
    const int hold = int(logical.indexOf(kMouldCloseBlocked | kAlarm));
    if (hold >= 0 && hold + 2 < logical.size()
        && (logical.at(hold + 1) == kAlarm || logical.at(hold + 1) == kMouldCloseBlocked))
        logical.removeAt(hold + 1);
    EXPECT_EQ(logical, (QList<quint16>{kMouldCloseBlocked, kMouldCloseBlocked | kAlarm, 0}));

    const QStringList frames = sim.frames();
    for (quint16 w : raw) {
        const QString frame = hexFrame(IoRequestFrame::setOutputs(w).encode());
        EXPECT_TRUE(frames.contains(frame)) << qPrintable(frame) << " for the raw word " << w;
    }
}

// The press runs ahead of the monitor: input 1 rises every 60 to 150 ms (a
// script the simulator plays), faster than a check of the two cameras may
// end. Every rise the monitor could read (the board answered a poll with
// the input down, and a later one with it up) is a cycle that is checked
// and counted, or one told as not inspected in the operation log. And no
// release goes out that an edge had made void: a release the board gets and
// loses again to a newer cycle's block was taken back by an edge the monitor
// had not read when it sent the release.
TEST_F(MonitorCycleTest, EdgesFasterThanTheCheckAreEachCheckedOrToldAndNoVoidReleaseGoesOut)
{
    constexpr int kEdges = 80;
    constexpr int kShortestGapMs = 60;
    constexpr int kGapSpreadMs = 91;  // rises 60..150 ms apart
    constexpr int kGapStep = 37;
    // Input 1 (the mould open) stays up for a short pulse, or until this
    // long before the next rise, in turn.
    constexpr int kPulseMs = 30;
    constexpr int kLowMs = 20;
    writeCycleParams([](SystemParam &) {});
    ASSERT_TRUE(startCycleMonitor());

    QStringList script;
    int at = 0;
    for (int i = 0; i < kEdges; ++i) {
        const int gap = kShortestGapMs + (i * kGapStep) % kGapSpreadMs;
        const int up = i % 2 == 0 ? kPulseMs : gap - kLowMs;
        script << QStringLiteral("%1 in 1 1").arg(at) << QStringLiteral("%1 in 1 0").arg(at + up);
        at += gap;
    }
    writeFile(QStringLiteral("fast-edges.txt"), script.join(QLatin1Char('\n')).toUtf8() + '\n');
    const int from = sim.lines().size();
    sim.command("play " + path(QStringLiteral("fast-edges.txt")).toUtf8());
    ASSERT_TRUE(waitFor([&] { return sim.indexOf(QStringLiteral("SCRIPT"), QStringLiteral("done"), from) >= 0; }));

    // The rises the monitor's polls found: the board answers a poll with the
    // inputs of the moment it takes it (a loaded machine may hold the
    // simulator itself back, so several changes may fall between two polls).
    const QStringList lines = sim.lines();
    int readable = 0;
    bool up = false;
    bool answeredUp = false;
    for (int i = from; i < lines.size(); ++i) {
        if (lines.at(i).contains(QLatin1String(" INPUTS "))) {
            up = (rawWord(i) & 1u) != 0;
        } else if (lines.at(i).contains(QLatin1String(" RX 5F 02 "))) {
            readable += up && !answeredUp ? 1 : 0;
            answeredUp = up;
        }
    }
    ASSERT_GT(readable, kEdges / 2) << "the monitor read most of the edges";

    const QString told = mainWindowText(MainWindowText::CycleNotInspected, LangSimplifiedChinese);
    const auto accounted = [&] { return countFile().total + records().filter(told).size(); };
    EXPECT_TRUE(waitFor([&] { return accounted() >= readable; }));
    ASSERT_TRUE(boardTimePassed(sim.lines().size() - 1, 1000));
    EXPECT_EQ(accounted(), readable) << countFile().total << " cycles counted, " << records().filter(told).size()
                                     << " told as not inspected";
    RecordProperty("edgesRead", readable);
    RecordProperty("cyclesChecked", countFile().total);
    EXPECT_GT(countFile().total, 0);

    // A release the board got and then lost to the block of a newer cycle
    // went out before the monitor could know of that cycle's edge. It knew
    // once it had read a reply to a poll the board took after the edge: the
    // link sends the next poll only after that reply, so two polls between
    // the edge and the release mean the release went out on inputs that had
    // the edge in them.
    const QStringList all = sim.lines();
    int lastRise = -1;
    int releasedAt = -1;
    bool blocked = true;
    for (int i = from; i < all.size(); ++i) {
        if (all.at(i).contains(QLatin1String(" INPUTS ")) && (rawWord(i) & 1u) != 0)
            lastRise = i;
        if (!all.at(i).contains(QLatin1String(" OUTPUTS ")))
            continue;
        const bool nowBlocked = (logicalWord(i) & kMouldCloseBlocked) != 0;
        if (blocked && !nowBlocked) {
            releasedAt = i;
        } else if (!blocked && nowBlocked && releasedAt >= 0 && lastRise >= 0 && lastRise < releasedAt) {
            int polls = 0;
            for (int j = lastRise + 1; j < releasedAt; ++j)
                polls += all.at(j).contains(QLatin1String(" RX 5F 02 ")) ? 1 : 0;
            EXPECT_LT(polls, 2) << "the release at " << all.at(releasedAt).toStdString()
                                << " went out after the monitor had read the edge at "
                                << all.at(lastRise).toStdString() << " that took it back";
        }
        blocked = nowBlocked;
    }
}

}  // namespace
