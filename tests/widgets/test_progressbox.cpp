/*
 * Tests that ProgressBox follows a JobProgress: the bar shows done over total, scaled to
 * JobProgress::kWhole, and is updated some time after the counts change, which is why the tests
 * wait. With no total the bar is a busy bar, and with no JobProgress no bar is made.
 */
#include "widgetfixture.h"

#include "base/jobprogress.h"
#include "widgets/dialogs/progressbox.h"

#include <QProgressBar>
#include <QTest>

using ProgressBoxTest = WidgetTest;

TEST_F(ProgressBoxTest, TheBarFollowsTheShareTheJobCounts)
{
    JobProgress progress;
    progress.setTotal(400);
    ProgressBox box(&progress);
    box.show();
    ASSERT_NE(box.bar(), nullptr);
    EXPECT_EQ(box.bar()->value(), 0);
    progress.add(100);
    // 100 of 400 done is a quarter of kWhole.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.bar()->value() == JobProgress::kWhole / 4; }, 10000));
    progress.setDone(400);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.bar()->value() == JobProgress::kWhole; }, 10000));
    EXPECT_TRUE(box.bar()->isVisible());
}

TEST_F(ProgressBoxTest, WithoutATotalTheBarOnlyShowsThatTheJobRuns)
{
    JobProgress progress;
    progress.add(12345);
    ProgressBox box(&progress);
    box.show();
    EXPECT_EQ(box.bar()->maximum(), 0) << "a busy bar";
    // Work counted before the total was known still counts: 12345 of 24690 is half.
    progress.setTotal(24690);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.bar()->value() == JobProgress::kWhole / 2; }, 10000));
}

TEST_F(ProgressBoxTest, WithoutAProgressToFollowThereIsNoBar)
{
    ProgressBox box(nullptr);
    EXPECT_EQ(box.bar(), nullptr);
    EXPECT_TRUE(box.findChildren<QProgressBar *>().isEmpty());
}
