// The IO thread is the last to see a release of mould close before the
// board does: it sends one only within its terms (made in the link's present
// session, before its deadline, no newer press edge since the frames its
// check judged, the inputs read after it was handed over) and the word with
// mould close blocked otherwise. The link runs against the board simulator;
// the test hands over the words the cycle would.
#include "machinefixture.h"

#include "base/monotonicclock.h"
#include "control/iosharedwords.h"
#include "controlporttestaccess.h"

#include <QSignalSpy>

#include <functional>
#include <optional>

namespace {

constexpr int kMouldClose = 0;          // output 1
constexpr quint32 kMouldCloseBit = 0x001;
constexpr quint32 kPressInput1 = 0x001;  // input 1 starts a cycle
constexpr qint64 kUsPerMs = 1000;
constexpr qint64 kAheadUs = 60 * 1000 * kUsPerMs;  // a deadline not reached in any test

struct TermsCase {
    const char *name;
    // The release made as the cycle makes it, from the moments the test
    // took: before the board's input 1 rose, and after.
    std::function<ReleaseGrant(qint64 beforeEdgeUs)> grant;
    bool olderSession = false;
    std::optional<ReleaseVoid> voided;  // none: the release goes out
};

void PrintTo(const TermsCase &c, std::ostream *os)
{
    *os << c.name;
}

// A link of the test's own on the simulated board, its outputs' idle
// levels 0 (raw bits are the logical outputs).
class ReleaseLinkTest : public MachineTest
{
protected:
    void TearDown() override
    {
        link.reset();
        MachineTest::TearDown();
    }

    bool startLink()
    {
        if (!startBoard())
            return false;
        IoLinkSettings settings;
        settings.portName = boardLink();
        params = makeDefaultSystemParam();
        std::fill(std::begin(params.outputInitState), std::end(params.outputInitState), 0);
        link = std::make_unique<ControlPort>(settings, &params);
        link->startIoThread();
        return QTest::qWaitFor([this] { return link->isLinkOpen(); }, kWaitMs)
               && link->waitForEcho(link->outputWord(), kWaitMs);
    }

    // Every word the board applied since line `from` of its log.
    QList<quint32> appliedSince(int from) const
    {
        QList<quint32> words;
        const QStringList lines = board.lines();
        for (int i = qMax(from, 0); i < lines.size(); ++i) {
            const int at = lines.at(i).indexOf(QLatin1String(" OUTPUTS "));
            if (at >= 0)
                words << (lines.at(i).mid(at + 9).section(QLatin1Char(' '), 0, 0).toUInt(nullptr, 16) & 0x3FFu);
        }
        return words;
    }

    SystemParam params{};
    std::unique_ptr<ControlPort> link;
};

class ReleaseTermsTable : public ReleaseLinkTest, public ::testing::WithParamInterface<TermsCase>
{
};

TEST_P(ReleaseTermsTable, OnlyAReleaseWithinItsTermsReachesTheBoard)
{
    const TermsCase &c = GetParam();
    ASSERT_TRUE(startLink());
    ASSERT_TRUE(link->outputOn(kMouldClose)) << "the link's first word blocks";

    // The board's input 1 rises after the moment the check's frames are
    // from, and the IO thread has read it.
    const qint64 beforeEdgeUs = monotonicUs();
    while (monotonicUs() <= beforeEdgeUs) {
    }
    board.command("in 1 1");
    ASSERT_TRUE(QTest::qWaitFor([this] { return (link->sharedWords().sharedInputWord() & 1u) != 0; }, kWaitMs));
    if (c.olderSession)
        ControlPortTestAccess::linkSession(*link, 0);

    QSignalSpy voided(link.get(), &ControlPort::sigReleaseVoided);
    const int from = board.lines().size();
    link->setOutputBit(kMouldClose, false);
    const quint32 released = link->outputWord() & 0x3FFu;
    link->publishOutputs(link->outputWordWith(kMouldClose, true), c.grant(beforeEdgeUs));

    if (!c.voided) {
        EXPECT_TRUE(link->waitForEcho(released, kWaitMs)) << "the board holds the release";
        EXPECT_TRUE(voided.isEmpty());
        return;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !voided.isEmpty(); }, kWaitMs)) << "the link hears why";
    EXPECT_EQ(voided.first().first().toInt(), int(*c.voided));
    EXPECT_FALSE(link->releaseStands());
    // Another poll or two: the board answers what it holds.
    EXPECT_TRUE(link->waitForEcho(released | kMouldCloseBit, kWaitMs)) << "the board holds mould close blocked";
    for (quint32 word : appliedSince(from))
        EXPECT_NE(word & kMouldCloseBit, 0u) << "a word releasing mould close reached the board";
}

INSTANTIATE_TEST_SUITE_P(
    Link, ReleaseTermsTable,
    ::testing::Values(
        TermsCase{"WithinItsTerms",
                  [](qint64) { return ReleaseGrant{monotonicUs() + kAheadUs, monotonicUs(), kPressInput1}; }, false,
                  std::nullopt},
        TermsCase{"AnOperatorsWithinItsBound", [](qint64) { return ReleaseGrant{monotonicUs() + kAheadUs, 0, 0}; },
                  false, std::nullopt},
        TermsCase{"PastItsDeadline", [](qint64) { return ReleaseGrant{monotonicUs() - 1, 0, 0}; }, false,
                  ReleaseVoid::Late},
        TermsCase{"MadeInAnEarlierSessionOfTheLink",
                  [](qint64) { return ReleaseGrant{monotonicUs() + kAheadUs, 0, 0}; }, true, ReleaseVoid::LinkLost},
        TermsCase{"CheckedBeforeANewerPressEdge",
                  [](qint64 beforeEdgeUs) {
                      return ReleaseGrant{monotonicUs() + kAheadUs, beforeEdgeUs, kPressInput1};
                  },
                  false, ReleaseVoid::NewerEdge},
        TermsCase{"CheckedBeforeAnEdgeOfAnotherInput",
                  [](qint64 beforeEdgeUs) { return ReleaseGrant{monotonicUs() + kAheadUs, beforeEdgeUs, 0x002}; },
                  false, std::nullopt}),
    [](const ::testing::TestParamInfo<TermsCase> &info) { return std::string(info.param.name); });

// A release that went out stands while the link works; once the board goes
// silent and the link declares it lost, the words it sends block mould
// close, and the release never comes back by itself.
TEST_F(ReleaseLinkTest, AReleaseOutStandsUntilTheLinkIsLost)
{
    ASSERT_TRUE(startLink());
    link->setOutputBit(kMouldClose, false);
    const quint32 released = link->outputWord() & 0x3FFu;
    link->publishOutputs(link->outputWordWith(kMouldClose, true), ReleaseGrant{monotonicUs() + kAheadUs, 0, 0});
    ASSERT_TRUE(link->waitForEcho(released, kWaitMs));
    // Handed over again as the cycle does at every pass: it stands.
    link->publishOutputs(link->outputWordWith(kMouldClose, true), std::nullopt);
    EXPECT_TRUE(link->releaseStands());

    QSignalSpy voided(link.get(), &ControlPort::sigReleaseVoided);
    board.command("silent on");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link->isLinkOpen(); }, kWaitMs));
    // The board's log reaches the test as it runs its events: from the
    // silence on.
    const int from = board.indexOf(QStringLiteral("SILENT"), QStringLiteral("on"));
    ASSERT_GE(from, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !voided.isEmpty(); }, kWaitMs));
    EXPECT_EQ(voided.first().first().toInt(), int(ReleaseVoid::LinkLost));
    board.command("silent off");
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->isLinkOpen(); }, kWaitMs));
    // The word handed over still releases; what reaches the board does not.
    link->publishOutputs(link->outputWordWith(kMouldClose, true), std::nullopt);
    EXPECT_TRUE(link->waitForEcho(released | kMouldCloseBit, kWaitMs));
    const QList<quint32> applied = appliedSince(from);
    EXPECT_FALSE(applied.isEmpty()) << "the silent board still takes the words it is sent";
    for (quint32 word : applied)
        EXPECT_NE(word & kMouldCloseBit, 0u) << "a word releasing mould close reached the board after the loss: "
                                             << board.lines().mid(from).join(QLatin1Char('\n')).toStdString();
}

}  // namespace
