#include "mainwindowfixture.h"

#include "mainwindow/dottomdockwidget.h"
#include "mainwindow/iostatuswidget.h"
#include "control/mainwindowtexts.h"

#include <QLabel>
#include <QTest>

namespace {

// A lost port is tried again every 3 s; the wait leaves room for a loaded
// machine.
constexpr int kRecoveryWaitMs = 15000;
// A wait ends as soon as its condition holds; the bound only matters on a
// loaded machine (sanitizer builds, parallel runs on two cores).
constexpr int kWaitMs = 20000;

class MainWindowLinkTest : public MainWindowTest
{
protected:
    IOStatusWidget_2 *lamps() const { return window->pWgtDottomDock->lamps(); }
    bool linkShownDown() const { return !window->pWgtDottomDock->linkWarning()->isHidden(); }
};

TEST_F(MainWindowLinkTest, InputLampFollowsTheEvaluatedInputAndOutputLampsTheWire)
{
    build();
    gpControlPort->sharedWords().setSharedInputWord(0x001);  // what the IO thread stores
    EXPECT_TRUE(QTest::qWaitFor([&] { return lamps()->inputLamps().at(0)->isOn(); }, kWaitMs))
        << "the next cycle step evaluates it and the lamp row shows it";
    EXPECT_FALSE(lamps()->inputLamps().at(1)->isOn());

    // Output 1 on (mould close blocked) is 0 on the wire, as it idles at 1.
    EXPECT_TRUE(lamps()->outputLamps().at(1)->isOn());
    gpControlPort->setOutputBit(0, true);
    gpControlPort->publishOutputs();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lamps()->outputLamps().at(0)->isOn(); }, kWaitMs));

    gpControlPort->sharedWords().setSharedInputWord(0x000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lamps()->inputLamps().at(0)->isOn(); }, kWaitMs));
}

TEST_F(MainWindowLinkTest, WithoutABoardTheStatusBarSaysSoAndTheLampsAreGrey)
{
    build();
    EXPECT_TRUE(linkShownDown());
    EXPECT_EQ(window->pWgtDottomDock->linkWarning()->text(), mainWindowText(MainWindowText::LinkDown));
    EXPECT_FALSE(lamps()->inputLamps().at(0)->isKnown());
}

TEST_F(MainWindowLinkTest, BoardInputShowsOnTheLampAndALostLinkIsShownUntilItReturns)
{
    ASSERT_NE(buildOnBoard(), nullptr);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !linkShownDown(); }, kWaitMs));
    EXPECT_TRUE(lamps()->inputLamps().at(0)->isKnown());
    board.command("in 1 1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return lamps()->inputLamps().at(0)->isOn(); }, kWaitMs));

    stopBoard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return linkShownDown(); }, kWaitMs));
    EXPECT_FALSE(lamps()->inputLamps().at(0)->isKnown());
    EXPECT_TRUE(recorded(mainWindowText(MainWindowText::LinkLost)));

    ASSERT_TRUE(startBoard());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !linkShownDown(); }, kRecoveryWaitMs));
    EXPECT_TRUE(recorded(mainWindowText(MainWindowText::LinkRestored)));
}

TEST_F(MainWindowLinkTest, SilentBoardIsShownAsALostLink)
{
    ASSERT_NE(buildOnBoard(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !linkShownDown(); }, kWaitMs));

    board.command("silent on");
    EXPECT_TRUE(QTest::qWaitFor([&] { return linkShownDown(); }, kWaitMs)) << "a cut cable looks like this";
    board.command("silent off");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !linkShownDown(); }, kWaitMs));
}

}  // namespace
