// When a release of mould close may go out at all: within its bound of the
// check that earned it, only while no newer press edge came after the
// frames that check judged, and, once the IO link was lost, only after a
// check whose frames are from after its return. The engine runs on a link
// with no IO thread: the test plays the board's inputs and the link's
// reports, and reads the word the engine hands over.
#include "base/monotonicclock.h"
#include "base/texttable.h"
#include "control/controlport.h"
#include "control/cycle/cycleengine.h"
#include "control/cycle/interlock.h"
#include "control/mainwindowtexts.h"
#include "controlporttestaccess.h"
#include "cycleenginetestaccess.h"
#include "fakecyclecameras.h"
#include "messagecapture.h"
#include "recordingcyclescreen.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int kMouldClose = 0;  // output 1
constexpr quint32 kMouldOpen = 0x001;  // input 1
constexpr char kCavityOkLine[] = "verdict of position 2 (cavity): OK";

// Cameras that let the test act while a check runs (the press moving on
// meanwhile), once.
class CamerasWithACheckInProgress : public FakeCycleCameras
{
public:
    using FakeCycleCameras::FakeCycleCameras;
    std::function<void()> duringNextCheck;

    bool inspect(int camera, int detect) override
    {
        if (duringNextCheck)
            std::exchange(duringNextCheck, nullptr)();
        return FakeCycleCameras::inspect(camera, detect);
    }
};

class ReleaseRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
        params = makeDefaultSystemParam();
        // Raw output bits are the logical outputs; the cavity is checked at
        // once on input 1's edge.
        std::fill(std::begin(params.outputInitState), std::end(params.outputInitState), 0);
        std::fill(std::begin(params.trigInDelay), std::end(params.trigInDelay), 0);
        params.debounceTime = 0;
        params.inputTimeout = 0;
        params.productDetect = 0;
        params.cavityRecheck = 0;
        params.noCloseWhenStopped = 0;
        applyRunFields(&params);
        port = std::make_unique<ControlPort>(IoLinkSettings{}, &params);
        engine = std::make_unique<CycleEngine>(cameras, screen, screen, CycleEngine::Startup{}, &params);
        engine->attach(port.get(), nullptr);
        CycleEngineTestAccess::state(*engine).runState = RunDetecting;
        linkComes(true);
        // The board's first reply: the levels edges count from.
        boardInputs(0);
        pass();
    }

    void TearDown() override
    {
        engine.reset();
        port.reset();
        QDir::setCurrent(previous);
    }

    // The link works (the port open, a new session) or is lost, as the IO
    // thread reports it.
    void linkComes(bool up)
    {
        ControlPortTestAccess::portState(*port, up);
        ControlPortTestAccess::linkSession(*port, ++session);
        engine->linkState(up);
    }
    // What the IO thread stores from a poll reply.
    void boardInputs(quint32 word) { port->sharedWords().setSharedInputWord(word); }
    void pass() { engine->Run(); }
    bool mouldCloseBlocked() const { return port->outputOn(kMouldClose); }
    int recordedRows(MainWindowText text) const
    {
        return screen.calls.count(QStringLiteral("record ") + mainWindowText(text));
    }

    QTemporaryDir folder;
    QString previous;
    SystemParam params{};
    CamerasWithACheckInProgress cameras{1};
    RecordingCycleScreen screen;
    std::unique_ptr<ControlPort> port;
    std::unique_ptr<CycleEngine> engine;
    quint64 session = 0;
};

// The thread that gives the verdict is held (a log write on a frozen disk)
// past the bound: the release it then makes never goes out, and the cavity
// is checked again on frames taken after that; that check releases.
TEST_F(ReleaseRulesTest, ALateReleaseIsVoidAndItsCavityIsCheckedAgainOnFreshFrames)
{
    MessageCapture log;
    log.stallOnce(QString::fromLatin1(kCavityOkLine), Interlock::kReleaseBoundMs + 100);
    boardInputs(kMouldOpen);
    pass();
    ASSERT_EQ(cameras.checks(), 1);
    EXPECT_TRUE(mouldCloseBlocked()) << "a release past its bound is never handed over";
    EXPECT_TRUE(log.contains(QStringLiteral("could not go out within the bound"))) << "the log says why";

    pass();
    ASSERT_EQ(cameras.checks(), 2) << "checked again at the next pass";
    ASSERT_EQ(cameras.frameMoments.size(), 2);
    EXPECT_GT(cameras.frameMoments.at(1), cameras.frameMoments.at(0)) << "on frames taken after the void release";
    EXPECT_FALSE(mouldCloseBlocked()) << "the fresh check releases in time";
    CycleEngineTestAccess::showKeptCounts(*engine);
    EXPECT_EQ(engine->counters().total, 1) << "one cycle, counted once";
}

// While a check runs the press moves on twice: its release is void (the
// mould it saw is gone); of the two edges the newest starts the next cycle,
// which is checked, and the one before it is told as not inspected.
TEST_F(ReleaseRulesTest, EdgesDuringACheckAreEitherCheckedOrToldAndVoidItsRelease)
{
    MessageCapture log;
    cameras.duringNextCheck = [this] {
        // Read by the IO thread after the edge the check was triggered by.
        const qint64 triggeredUs = port->edgeUs(0);
        while (monotonicUs() <= triggeredUs) {
        }
        for (quint32 word : {0u, kMouldOpen, 0u, kMouldOpen})
            boardInputs(word);
    };
    boardInputs(kMouldOpen);
    pass();
    ASSERT_EQ(cameras.checks(), 1);
    EXPECT_TRUE(mouldCloseBlocked()) << "the release a newer edge made void is not handed over";
    EXPECT_TRUE(log.contains(QStringLiteral("a newer press edge")));
    EXPECT_EQ(recordedRows(MainWindowText::CycleNotInspected), 0);

    pass();
    EXPECT_EQ(cameras.checks(), 2) << "the newest edge is a cycle that is checked";
    EXPECT_EQ(recordedRows(MainWindowText::CycleNotInspected), 1) << "the edge before it is told";
    EXPECT_TRUE(log.contains(QStringLiteral("1 edge(s) of input 1 not inspected")));
    EXPECT_FALSE(mouldCloseBlocked()) << "the check of the newest edge releases";
    CycleEngineTestAccess::showKeptCounts(*engine);
    EXPECT_EQ(engine->counters().total, 2);
}

// An edge while a detection delay runs starts no cycle: told, with mould
// close blocked for it.
TEST_F(ReleaseRulesTest, AnEdgeDuringADetectionDelayIsTold)
{
    params.trigInDelay[1] = 10;
    engine->applyParams(params, kStationUnchanged, LangSimplifiedChinese);
    boardInputs(kMouldOpen);
    pass();
    ASSERT_EQ(engine->runningDelays(), 2u) << "the cavity's delay runs";
    boardInputs(0);
    boardInputs(kMouldOpen);
    pass();
    EXPECT_EQ(recordedRows(MainWindowText::CycleNotInspected), 1);
    EXPECT_TRUE(mouldCloseBlocked());
    EXPECT_EQ(cameras.checks(), 0);
}

// Stopped, the press runs free; the link is lost and the operator starts
// detection meanwhile: nothing releases mould close, not the start, not the
// link's return, until a check of a cycle after the return passed.
TEST_F(ReleaseRulesTest, AStartDuringALostLinkReleasesNothingUntilACheckAfterItsReturn)
{
    ASSERT_TRUE(engine->stopDetection().isEmpty());
    ASSERT_FALSE(mouldCloseBlocked()) << "stopped without noCloseWhenStopped: the press runs free";

    linkComes(false);
    EXPECT_TRUE(mouldCloseBlocked()) << "the loss blocks";
    screen.calls.clear();
    engine->startDetection();
    EXPECT_EQ(engine->state().runState, int(RunDetecting)) << "the start takes effect";
    EXPECT_TRUE(mouldCloseBlocked()) << "but releases nothing during the loss";
    EXPECT_TRUE(screen.calls.contains(QStringLiteral("notice ") + mainWindowText(MainWindowText::LinkCheckOwed)))
        << "the operator is told why";

    linkComes(true);
    pass();
    EXPECT_TRUE(mouldCloseBlocked()) << "the return releases nothing";

    boardInputs(kMouldOpen);
    pass();
    EXPECT_EQ(cameras.checks(), 1);
    EXPECT_FALSE(mouldCloseBlocked()) << "a good check after the return releases";
    EXPECT_TRUE(screen.calls.contains(QStringLiteral("hideNotice")));
}

// The return from teaching during a loss waits for a check as well.
TEST_F(ReleaseRulesTest, TheReturnFromTeachingDuringALostLinkReleasesNothing)
{
    linkComes(false);
    engine->BackTrain();
    EXPECT_TRUE(mouldCloseBlocked());
}

}  // namespace
