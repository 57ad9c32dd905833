// The window's part at the end of template learning: the login it asks for.
// (That the end reaches the screen outside a pass and no cycle starts while
// it is asked is the cycle's rule, tested in tests/machine/test_cyclefaults.cpp.)
#include "cyclefixture.h"

#include "views/drawroiwidget.h"

namespace {

using CycleFaultTest = CycleTest;

// Learning ends while nobody is logged in: the window asks for the login;
// refused, it hands the engine the end of the review, so detection resumes
// on the new samples without the ROI page.
TEST_F(CycleFaultTest, TheLoginAfterLearningIsAskedAndARefusalResumesDetection)
{
    gpSystemParam->isPswUsed = 1;
    ASSERT_NE(start(), nullptr);
    main->userLevel = UserAdvanced;
    main->SlotReTrain();
    ASSERT_EQ(main->cycleHere().runState, int(RunLearning));
    main->userLevel = UserNotLoggedIn;  // logged out since

    bool asked = false;
    ModalHook::install([&](const QString &kind, const QString &) -> std::optional<int> {
        if (kind != QLatin1String("inputbox"))
            return ModalHook::kAnswerOk;
        asked = true;
        return ModalHook::kAnswerCancel;
    });

    ASSERT_TRUE(press(1));  // the cavity sample
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->cycleHere().learningReview; }, kWaitMs));
    EXPECT_EQ(main->cycleHere().runState, int(RunDetecting));
    EXPECT_NE(main->cycleHere().screenMode, int(ScreenEditPage));
    EXPECT_FALSE(main->pDrawROIWidget->isVisible()) << "no ROI page without a login";
    EXPECT_FALSE(output(1));
}

}  // namespace
