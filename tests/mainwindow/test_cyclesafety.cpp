// The window's part in the cycle's safe states: the ROI page's buttons that
// end learning's review and a hold. (The cycle's own safe states are tested
// on the machine side, tests/machine/test_cyclesafety.cpp.)
#include "mainwindowfixture.h"

#include "views/cameraviewhost.h"
#include "views/cammerwidget.h"
#include "views/drawroiwidget.h"
#include "mainwindow/dottomdockwidget.h"
#include "mainwindow/menubtnwidget.h"

#include <QPushButton>
#include <QTest>

namespace {

constexpr int kMouldClose = 0;  // output 1
constexpr int kAlarm = 2;       // output 3
constexpr int kCavity = 1;
constexpr int kWaitMs = 20000;

class MainWindowCycleSafetyTest : public MainWindowTest
{
protected:
    static void setOutput(int n, bool on)
    {
        gpControlPort->setOutputBit(n, on);
        gpControlPort->publishOutputs();
    }

    // The window held on an NG of the cavity position of camera 1.
    static void holdOnCavityNg(MoJuWizard &main)
    {
        engineState(main).currentDetect = kCavity;
        main.cameras[0]->station().resultOk = false;
        main.inCycle([](CycleEngine &cycle) { cycle.CheckNG(false); });
        setOutput(kMouldClose, true);
        setOutput(kAlarm, true);
        ASSERT_EQ(main.cycleHere().screenMode, int(ScreenNgHold));
    }

    QPushButton *panelButton(MoJuWizard &main, const char *name) const
    {
        return main.pDrawROIWidget->findChild<QPushButton *>(QString::fromLatin1(name));
    }
};

TEST_F(MainWindowCycleSafetyTest, TheRoiPageOpenedAtTheEndOfLearningIsLeftByItsFinishButton)
{
    MoJuWizard &main = build();
    gpSystemParam->isPswUsed = 0;  // the page opens for everybody
    engineState(main).runState = RunLearning;
    for (int c = 0; c < main.runLayout().cameraCount; ++c) {
        std::fill(std::begin(main.cameras[c]->station().sampleDue), std::end(main.cameras[c]->station().sampleDue), false);
        main.cameras[c]->station().sampleDue[kCavity] = true;
    }
    for (int c = 0; c < main.runLayout().cameraCount; ++c)
        main.inCycle([c](CycleEngine &cycle) { cycle.RunAlgorithm(c, kCavity); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.cycleHere().screenMode == ScreenEditPage; }, kWaitMs));
    ASSERT_TRUE(main.cycleHere().learningReview) << "verdicts wait for the operator";

    QPushButton *finish = panelButton(main, "pCButtonReturn");
    ASSERT_NE(finish, nullptr) << "without it the machine stays blocked until a restart";
    EXPECT_FALSE(finish->isHidden());
    finish->click();

    EXPECT_FALSE(main.cycleHere().learningReview);
    EXPECT_EQ(main.cycleHere().runState, int(RunDetecting));
    EXPECT_EQ(main.pMenuBtnWidget->currentPage(), 0) << "the menu is back";
    EXPECT_FALSE(main.pWgtDottomDock->isHidden());
}

TEST_F(MainWindowCycleSafetyTest, AnNgHoldOffersTheRecheckAndNotTheFinishButton)
{
    MoJuWizard &main = build();
    holdOnCavityNg(main);
    QPushButton *recheck = panelButton(main, "pCButtonReCheck");
    QPushButton *finish = panelButton(main, "pCButtonReturn");
    ASSERT_NE(recheck, nullptr);
    ASSERT_NE(finish, nullptr);
    EXPECT_FALSE(recheck->isHidden());
    EXPECT_TRUE(finish->isHidden());

    for (int c = 0; c < main.runLayout().cameraCount; ++c)
        main.cameras[c]->station().positionMark[kCavity] = true;  // passed by the operator: the re-check keeps them OK
    recheck->click();
    EXPECT_EQ(main.cycleHere().screenMode, int(ScreenShowResult)) << "the hold ended";
    EXPECT_EQ(main.pMenuBtnWidget->currentPage(), 0);
}

// The panel closes when the window hears that a hold ended; with the cycle
// in its own thread it may hear so after the cycle entered the next hold.
// Closing the panel leaves the teaching page and nothing else: the hold in
// force stays, and a stop is still refused.
TEST_F(MainWindowCycleSafetyTest, ClosingThePanelLeavesAHoldInForce)
{
    MoJuWizard &main = build();
    holdOnCavityNg(main);
    main.pDrawROIWidget->ExitTeaching();
    EXPECT_EQ(main.cycleHere().screenMode, int(ScreenNgHold));
    QString refusal;
    main.inCycle([&](CycleEngine &cycle) { refusal = cycle.stopRefusal(); });
    EXPECT_FALSE(refusal.isEmpty()) << "the hold goes on";
}

}  // namespace
