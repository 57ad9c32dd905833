/*
 * Tests three pieces of main-window logic: the run state published from the run state and screen
 * mode, the run lamp's blink sequence, and IoLinkWatch's reports of I/O link changes.
 */
#include "control/iolinkwatch.h"
#include "control/runstates.h"
#include "control/statuslampblink.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// NgHold is published only for a stopped run on the NG-hold screen. Other stopped screens publish
// Stopped, and detecting or learning publish Detecting whatever the screen.
TEST(StateReport, SaysNgHoldOnlyWhenStoppedInAnNgHold)
{
    struct Case {
        int runState;
        int screenMode;
        int expected;
    };
    const Case cases[] = {
        {RunDetecting, ScreenNormal, PublishedDetecting},   {RunLearning, ScreenShowResult, PublishedDetecting},
        {RunDetecting, ScreenNgHold, PublishedDetecting},   {RunStopped, ScreenNgHold, PublishedNgHold},
        {RunStopped, ScreenNormal, PublishedStopped},       {RunStopped, ScreenEditPage, PublishedStopped},
    };
    for (const Case &c : cases)
        EXPECT_EQ(publishedRunState(c.runState, c.screenMode), c.expected) << c.runState << "/" << c.screenMode;
}

// While running the level alternates starting at 0, while stopped it stays 1, and resuming starts
// dark again: 0,1,0 then 1,1 then 0,1.
TEST(RunLamp, BlinksStartingDarkWhileDetectingAndStaysLitWhenStopped)
{
    StatusLampBlink lamp;
    std::vector<int> levels;
    for (bool stopped : {false, false, false, true, true, false, false})
        levels.push_back(lamp.nextLevel(stopped));
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 0, 1, 1, 0, 1}));
}

// Only transitions are reported. A closed link before the first open is None; the first open is
// Connected, and any later reopening is Restored.
TEST(IoLinkWatch, ReportsLossAndReturnButNotTheFirstOpening)
{
    IoLinkWatch watch;
    EXPECT_EQ(watch.update(false), IoLinkWatch::Change::None) << "not open yet is no loss";
    EXPECT_EQ(watch.update(true), IoLinkWatch::Change::Connected);
    EXPECT_EQ(watch.update(true), IoLinkWatch::Change::None);
    EXPECT_EQ(watch.update(false), IoLinkWatch::Change::Lost);
    EXPECT_FALSE(watch.isOpen());
    EXPECT_EQ(watch.update(false), IoLinkWatch::Change::None);
    EXPECT_EQ(watch.update(true), IoLinkWatch::Change::Restored);
    EXPECT_TRUE(watch.everOpened());
}

}  // namespace
