#include "control/controlport.h"
#include "base/monotonicclock.h"
#include "control/cycle/interlock.h"
#include "params/systemparam.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr quint32 kAllSet = 0xFFFFFFFFu;
constexpr quint32 kMouldCloseBit = 0x001u;  // output 1

// The interface-thread side of the link, without the IO thread: the test
// plays the IO thread by writing the shared input word.
class ControlPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        params = makeDefaultSystemParam();
    }

    void TearDown() override { port.reset(); }

    ControlPort &link()
    {
        if (!port)
            port = std::make_unique<ControlPort>(IoLinkSettings{}, &params);
        return *port;
    }

    // What the IO thread stores from a poll reply.
    void boardInputs(quint32 word) { link().sharedWords().setSharedInputWord(word); }

    // The board's first reply, with every input inactive: the levels edges
    // are measured from.
    void firstReplyAllInactive()
    {
        boardInputs(0);
        evaluateStep();
    }

    // One cycle step's evaluation of inputs 1..8; returns the edges as bits.
    quint32 evaluateStep()
    {
        quint32 edges = 0;
        for (int n = 0; n < 8; ++n) {
            if (link().evalInput(n))
                edges |= 1u << n;
        }
        return edges;
    }

    SystemParam params{};
    std::unique_ptr<ControlPort> port;
};

// The first word the board can get keeps mould close blocked: nothing has
// been inspected yet. Every other output idles.
TEST_F(ControlPortTest, TheFirstWordIsTheIdleWordWithMouldCloseBlocked)
{
    EXPECT_EQ(link().outputWord(), kAllSet & ~kMouldCloseBit) << "output 1 on: its line leaves the idle level 1";
    EXPECT_EQ(link().sharedWords().sharedOutputWord(), kAllSet & ~kMouldCloseBit);
    EXPECT_TRUE(link().readIoBit(1, 0) != (params.outputInitState[0] != 0));
}

// The link follows the record it is given, as the settings change it.
TEST_F(ControlPortTest, TheRecordGivenIsFollowedUntilAnotherIsAppliedAndWithoutOneTheDefaults)
{
    params.comPort = 2;
    params.outputInitState[0] = 0;
    ControlPort fromRecord(&params);
    EXPECT_EQ(fromRecord.linkSettings().portName, IoLinkSettings::forComPort(2).portName);
    EXPECT_EQ(fromRecord.outputWord() & 1u, 1u) << "blocked: idle level 0, line high";
    fromRecord.buildOutputWord();
    EXPECT_EQ(fromRecord.outputWord() & 1u, 0u) << "idle";
    params.outputInitState[0] = 1;
    fromRecord.buildOutputWord();
    EXPECT_EQ(fromRecord.outputWord() & 1u, 0u) << "the link follows its own copy, not the caller's record";
    fromRecord.applyParams(params);
    fromRecord.buildOutputWord();
    EXPECT_EQ(fromRecord.outputWord() & 1u, 1u) << "the applied record";

    ControlPort withoutRecord(nullptr);
    EXPECT_EQ(withoutRecord.linkSettings().portName, IoLinkSettings::forComPort(0).portName);
    EXPECT_EQ(withoutRecord.outputWord(), kAllSet & ~kMouldCloseBit);
}

TEST_F(ControlPortTest, IdleLevelsFollowTheOutputPolarity)
{
    for (int n = 0; n < kMachineOutputs; ++n)
        params.outputInitState[n] = n % 2;  // outputs 2, 4, 6, 8, 10 idle high
    link().buildOutputWord();
    EXPECT_EQ(link().outputWord() & 0x3FF, 0x2AAu);
    EXPECT_EQ(link().outputWord() >> 10, kAllSet >> 10) << "bits 10..31 stay set";
}

TEST_F(ControlPortTest, PublishingEmitsOnlyWhenThePublishedWordChanges)
{
    QSignalSpy changes(&link(), &ControlPort::sigOutputsChanged);
    const quint32 first = link().outputWord();
    link().publishOutputs();
    EXPECT_EQ(changes.count(), 0);
    link().setOutputBit(2, true);
    EXPECT_EQ(link().sharedWords().sharedOutputWord(), first) << "nothing leaves before publishing";
    link().publishOutputs();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(link().sharedWords().sharedOutputWord(), first & ~0x4u);
    link().publishOutputs();
    EXPECT_EQ(changes.count(), 1);
}

struct OutputCase {
    const char *name;
    int idleLevel;
    int spareOutputUse;
    int output;  // index 0..9
    bool on;
    quint32 rawLowBits;
};

TEST_F(ControlPortTest, OutputBitsAreTheStateXorTheIdleLevel)
{
    const OutputCase cases[] = {
        {"idle 1, alarm on pulls the line low", 1, 0, 2, true, 0x3FB},
        {"idle 1, alarm off stays high", 1, 0, 2, false, 0x3FF},
        {"idle 0, alarm on drives the line high", 0, 0, 2, true, 0x004},
        {"output 4 copies the alarm", 1, 3, 2, true, 0x3F3},
        {"output 4 copies mould close", 1, 1, 0, true, 0x3F6},
        {"a copy of another output leaves output 4 alone", 1, 2, 2, true, 0x3FB},
    };
    for (const OutputCase &c : cases) {
        for (int &level : params.outputInitState)
            level = c.idleLevel;
        params.spareOutputUse = c.spareOutputUse;
        ControlPort local{IoLinkSettings{}, &params};
        local.buildOutputWord();
        local.setOutputBit(c.output, c.on);
        EXPECT_EQ(local.outputWord() & 0x3FF, c.rawLowBits) << c.name;
        EXPECT_EQ(local.readIoBit(1, c.output), ((c.rawLowBits >> c.output) & 1) != 0) << c.name;
    }
}

TEST_F(ControlPortTest, OutputFourIdlesLikeTheOutputItCopies)
{
    params.outputInitState[2] = 0;
    params.outputInitState[3] = 1;
    params.spareOutputUse = 3;
    link().buildOutputWord();
    EXPECT_EQ(link().outputWord() & 0x00C, 0u);
}

TEST_F(ControlPortTest, AnEdgeIsReportedOncePerActivation)
{
    boardInputs(0x001);
    EXPECT_EQ(evaluateStep(), 0x01u);
    EXPECT_EQ(evaluateStep(), 0x00u) << "still active: no new edge";
    boardInputs(0x000);
    EXPECT_EQ(evaluateStep(), 0x00u) << "falling is not an edge";
    boardInputs(0x081);
    EXPECT_EQ(evaluateStep(), 0x81u);
}

// Every edge the IO thread read counts, even when the input rose and fell
// again before the cycle step looked: a press that opens twice between two
// evaluations is two edges, and an active-low input counts its falls.
TEST_F(ControlPortTest, EveryEdgeBetweenTwoEvaluationsIsCounted)
{
    params.inputInvert[4] = 1;
    boardInputs(0x010);
    evaluateStep();  // the first reply: input 1 and input 5 inactive
    for (quint32 word : {0x001u, 0x000u, 0x001u, 0x010u, 0x000u, 0x010u})
        boardInputs(word);
    EXPECT_EQ(link().evalEdges(0), 2) << "input 1 rose twice";
    EXPECT_EQ(link().evalEdges(4), 2) << "inverted input 5 fell twice";
    EXPECT_EQ(link().evalEdges(0), 0) << "each edge once";

    boardInputs(0x011);
    EXPECT_EQ(link().evalEdges(0), 1);
    const qint64 firstUs = link().edgeUs(0);
    while (monotonicUs() <= firstUs) {
    }
    boardInputs(0x010);
    boardInputs(0x011);
    EXPECT_TRUE(link().activeEdgeAfter(0, firstUs)) << "known before it is evaluated";
    EXPECT_EQ(link().evalEdges(0), 1) << "it fell and rose again: an edge, though the level looks the same";
    EXPECT_FALSE(link().activeEdgeAfter(0, link().edgeUs(0))) << "none after the newest";
}

TEST_F(ControlPortTest, AnInvertedInputIsActiveLow)
{
    params.inputInvert[4] = 1;
    firstReplyAllInactive();
    boardInputs(0x010);
    evaluateStep();
    boardInputs(0x000);
    EXPECT_EQ(evaluateStep(), 0x10u);
    EXPECT_TRUE(link().readIoBit(ControlPort::kInputKind, 4));
}

TEST_F(ControlPortTest, InputFourStandsInForTheSafetyDoor)
{
    params.spareInputUse = 2;
    firstReplyAllInactive();
    boardInputs(0x008);  // only input 4 on the wire
    EXPECT_EQ(evaluateStep(), 0x0Au) << "input 2 and input 4 both see the edge";
    EXPECT_EQ(link().inputWord(), 0x00Au) << "the word is kept substituted, as the lamps show it";
    EXPECT_TRUE(link().readIoBit(ControlPort::kInputKind, 1));
}

TEST_F(ControlPortTest, TheNewestBoardWordIsReadAtEachEvaluation)
{
    firstReplyAllInactive();
    boardInputs(0x3FF);
    EXPECT_TRUE(link().evalInput(9));
    EXPECT_EQ(link().inputWord(), 0x3FFu);
    boardInputs(0xFC00);  // bits above the tenth never count
    link().evalInput(0);
    EXPECT_EQ(link().inputWord(), 0u);
}

// The link carries words and decides none: whatever the inputs do (the
// safety door opening included, on every machine type), the word stays
// the one last published.
TEST_F(ControlPortTest, EvaluatingInputsChangesNoOutput)
{
    const int machineTypes[] = {MachineStandard, MachineTwoColour, MachineRotaryTable};
    for (const int machineType : machineTypes) {
        params.machineType = machineType;
        ControlPort local{IoLinkSettings{}, &params};
        local.sharedWords().setSharedInputWord(0x002);  // door shut
        local.setOutputBit(2, true);
        local.publishOutputs();
        const quint32 published = local.sharedWords().sharedOutputWord();
        QSignalSpy changes(&local, &ControlPort::sigOutputsChanged);
        const quint32 inputs[] = {0x002, 0x000, 0x3FF, 0x001, 0x000};  // the door opens on the second
        for (const quint32 word : inputs) {
            local.sharedWords().setSharedInputWord(word);
            for (int n = 0; n < kIoWordBits; ++n)
                local.evalInput(n);
        }
        EXPECT_EQ(local.sharedWords().sharedOutputWord(), published) << "machine type " << machineType;
        EXPECT_EQ(changes.count(), 0) << "machine type " << machineType;
    }
}

// Until the board has answered once, the input word is a placeholder:
// nothing is an edge, whatever a test or a stale word says.
TEST_F(ControlPortTest, NothingIsEvaluatedBeforeTheBoardsFirstReply)
{
    for (int n = 0; n < kIoWordBits; ++n)
        EXPECT_FALSE(link().evalInput(n)) << "input " << n + 1;
    EXPECT_FALSE(link().lastLevel(0));
}

struct FirstLevelsCase {
    const char *name;
    quint32 firstWord;  // the board's first reply
    int invertInput1;
    quint32 edges;      // inputs 1..8 seen as edges by the first step
};

// Where the inputs stand when the monitor starts is not a change, so only
// one level is taken as an edge: an open mould (input 1 active), whose
// check is due now, not at the next machine cycle.
TEST_F(ControlPortTest, TheFirstLevelsAreNoEdgesButAnOpenMouldIs)
{
    const FirstLevelsCase cases[] = {
        {"mould open", 0x001, 0, 0x01},
        {"mould open on an inverted input", 0x000, 1, 0x01},
        {"mould shut on an inverted input", 0x001, 1, 0x00},
        {"mould shut, door and input 3 active", 0x006, 0, 0x00},
        {"everything active", 0x0FF, 0, 0x01},
        {"nothing active", 0x000, 0, 0x00},
    };
    for (const FirstLevelsCase &c : cases) {
        params.inputInvert[0] = c.invertInput1;
        port.reset();
        boardInputs(c.firstWord);
        EXPECT_EQ(evaluateStep(), c.edges) << c.name;
        EXPECT_EQ(evaluateStep(), 0u) << c.name << ": the level stays, no second edge";
    }
}

// Without an IO thread nothing reaches a board: the word is blocked all the
// same, and the caller hears that the board did not confirm it.
TEST_F(ControlPortTest, LeavingWithoutAnIoThreadBlocksMouldCloseButReportsNoConfirmation)
{
    link().buildOutputWord();
    link().setOutputBit(2, true);
    link().publishOutputs();
    EXPECT_FALSE(Interlock::blockForExit(link(), 0));
    EXPECT_TRUE(link().readIoBit(1, 0) != (params.outputInitState[0] != 0)) << "mould close blocked";
    EXPECT_TRUE(link().readIoBit(1, 2) != (params.outputInitState[2] != 0)) << "the alarm as it stood";
    EXPECT_EQ(link().sharedWords().sharedOutputWord(), link().outputWord()) << "published";
}

TEST_F(ControlPortTest, IndexesOutsideTheTenSignalsAreIgnored)
{
    const quint32 before = link().outputWord();
    link().setOutputBit(10, true);
    link().setOutputBit(-1, true);
    EXPECT_EQ(link().outputWord(), before);
    EXPECT_FALSE(link().evalInput(10));
    EXPECT_FALSE(link().readIoBit(0, 12));
}

TEST_F(ControlPortTest, HeartbeatIsSecondsModuloOneBillion)
{
    const qint32 now = IOThread::heartbeatNow();
    EXPECT_GE(now, 0);
    EXPECT_LT(now, 1000000000);
    link().refreshHeartbeat();  // no IO thread yet: nothing to refresh, nothing breaks
    EXPECT_EQ(link().ioThread(), nullptr);
}

}  // namespace
