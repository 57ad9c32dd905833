// The login that ends template learning runs from the event loop, never
// inside a pass of the step.
#include "cyclefixture.h"

namespace {

using CycleFaultTest = CycleTest;

// The login that ends template learning is asked from the event loop: while
// it is open a pass runs in full (it is not nested in one) and starts no
// cycle; refused, detection resumes on the new samples.
TEST_F(CycleFaultTest, TheLoginAfterLearningRunsOutsideThePassAndNoCycleStartsWhileItIsOpen)
{
    gpSystemParam->isPswUsed = 1;
    ASSERT_NE(start(), nullptr);
    main->userLevel = UserAdvanced;
    main->SlotReTrain();
    ASSERT_EQ(main->cycleHere().runState, int(RunLearning));
    main->userLevel = UserNotLoggedIn;  // logged out since

    struct {
        bool asked = false;
        bool passRanInFull = false;
        bool cycleStarted = true;
    } seen;
    ModalHook::install([&](const QString &kind, const QString &) -> std::optional<int> {
        if (kind != QLatin1String("inputbox"))
            return ModalHook::kAnswerOk;
        seen.asked = true;
        const int frames = view(0)->newFrames();
        showEmptyMould(0);
        markRoundStart();
        if (release(1) && press(1)) {
            seen.passRanInFull = view(0)->newFrames() > frames;
            seen.cycleStarted = cycleStartedSinceMark();
        }
        return ModalHook::kAnswerCancel;
    });

    ASSERT_TRUE(press(1));  // the cavity sample
    EXPECT_FALSE(seen.asked) << "the pass that takes the last sample asks nothing";
    EXPECT_TRUE(main->cycleHere().learningReview);
    EXPECT_TRUE(output(1));

    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.asked; }, kWaitMs));
    EXPECT_TRUE(seen.passRanInFull);
    EXPECT_FALSE(seen.cycleStarted);
    EXPECT_FALSE(main->cycleHere().learningReview);
    EXPECT_EQ(main->cycleHere().runState, int(RunDetecting));
    EXPECT_TRUE(main->cycleHere().retrainAll) << "the models learn the new samples";
    EXPECT_FALSE(output(1));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("cammer12/template0.bmp"))));
}

}  // namespace
