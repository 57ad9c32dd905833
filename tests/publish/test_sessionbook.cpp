/*
 * Checks the cycle session book. It gathers detection entries keyed by camera and position for the
 * cycle started with begin(). It turns them into result, alarm-answer and picture messages. Each
 * fixture test begins a session and records entries through updateEntry. It then reads
 * resultMessage, alarmOperate or detectPicture. These yield nothing before begin() or after end().
 * Masks are eight characters with camera 7 leftmost and camera 0 rightmost, and an entry is NG
 * when the caller says so or any of its ROI flags is false.
 */
#include "publishtestutil.h"
#include "publish/sessionbook.h"

#include <gtest/gtest.h>

namespace {

// A fixed time stamp given to every entry unless a test passes its own, so stored and reported
// times can be compared exactly.
constexpr qint64 kNow = 1767268900;

class SessionBook : public ::testing::Test
{
protected:
    // Every fixture test starts inside a begun session; tests that need a fresh one call begin
    // again, which replaces the current session and its entries.
    void SetUp() override { book.begin(cycleSession()); }

    // Records one entry keyed by camera and position; flags are the per-ROI verdicts, and an empty
    // list means an entry without ROIs. The ASSERT only leaves this helper on failure, so the
    // calling test goes on.
    void detect(int camera, int position, bool ok, std::initializer_list<bool> flags = {}, qint64 at = kNow)
    {
        ASSERT_TRUE(book.updateEntry(sessionEntryKey(camera, position), detectionEntry(camera, position, ok, flags), at));
    }

    CycleSessionBook book;
};

TEST(NgMask, putsCameraSevenLeftAndCameraZeroRight)
{
    EXPECT_EQ(ngMask({}), QStringLiteral("00000000"));
    EXPECT_EQ(ngMask({0, 2}), QStringLiteral("00000101"));
    EXPECT_EQ(ngMask({7}), QStringLiteral("10000000"));
    EXPECT_EQ(ngMask({-1, 8}), QStringLiteral("00000000"));
}

// Position 0 is all OK. At position 1 camera 0 is NG, camera 1 OK and camera 2 NG by its false
// flag, so detect[1] is 00000101 and the other positions stay clear. Any NG makes the period NG,
// while businessId, detectTime and cameraCount come from the session, not from the entries' times.
TEST_F(SessionBook, camerasZeroAndTwoNgAtPositionOneGiveOnlyThatMask)
{
    detect(0, 0, true, {true});
    detect(1, 0, true, {true});
    detect(0, 1, false, {false});
    detect(1, 1, true, {true, true});
    detect(2, 1, false, {true, false});
    const auto message = book.resultMessage();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->detect[0], QStringLiteral("00000000"));
    EXPECT_EQ(message->detect[1], QStringLiteral("00000101"));
    EXPECT_EQ(message->detect[2], QStringLiteral("00000000"));
    EXPECT_EQ(message->detect[3], QStringLiteral("00000000"));
    EXPECT_FALSE(message->periodResult);
    EXPECT_EQ(message->businessId, QStringLiteral("Trevol_#0badf00d_#20260101_120000"));
    EXPECT_EQ(message->detectTime, 1767268800);
    EXPECT_EQ(message->cameraCount, 4);
}

// An entry recorded without flags counts as OK, so the whole cycle is a period OK.
TEST_F(SessionBook, aCycleWithoutNgIsAPeriodOkAndAnEntryWithoutRoisIsOk)
{
    detect(0, 0, true, {true});
    detect(1, 0, true);
    const auto message = book.resultMessage();
    ASSERT_TRUE(message);
    for (const QString &mask : message->detect)
        EXPECT_EQ(mask, QStringLiteral("00000000"));
    EXPECT_TRUE(message->periodResult);
}

// Only positions 0 to 3 fill detect, and an NG at position 4 does not turn the period NG either.
TEST_F(SessionBook, positionsBeyondThreeAreNotReported)
{
    detect(0, 4, false, {false});
    EXPECT_TRUE(book.resultMessage()->periodResult);
}

// The detection run makes a camera NG when a ROI cannot be evaluated, but
// publishes only the evaluated ROIs, all of them OK here.
TEST_F(SessionBook, aCameraNgByAnUnevaluatedRoiIsNeverPublishedAsOk)
{
    // Camera 1 is NG though all its flags pass, and camera 2 is NG with no flags at all: the
    // caller's NG is kept, giving bits 1 and 2, 00000110.
    detect(1, 1, false, {true, true});
    detect(2, 1, false);
    EXPECT_EQ(book.resultMessage()->detect[1], QStringLiteral("00000110"));
}

TEST_F(SessionBook, anyNgRoiFlagMakesTheEntryNgWhateverTheCallerSaid)
{
    // Camera 3 reported OK but with one failed ROI flag ends up NG, the fourth character from the
    // right: 00001000.
    detect(3, 0, true, {true, false});
    EXPECT_EQ(book.resultMessage()->detect[0], QStringLiteral("00001000"));
}

// The second update at kNow + 30 replaces the result, but the entry keeps the time of its first
// detection.
TEST_F(SessionBook, aRecheckKeepsTheFirstTimeAndRecomputesTheResult)
{
    detect(0, 1, false, {false}, kNow);
    detect(0, 1, true, {true}, kNow + 30);
    const SessionEntry entry = book.current()->entries.value(sessionEntryKey(0, 1));
    EXPECT_EQ(entry.time, kNow);
    EXPECT_TRUE(entry.result);
}

// Without begin every call is refused: the update returns false and no message of any kind is
// built.
TEST(SessionBookWithoutSession, storesNothingAndYieldsNoMessage)
{
    CycleSessionBook book;
    EXPECT_FALSE(book.updateEntry(sessionEntryKey(0, 0), detectionEntry(0, 0, false), kNow));
    EXPECT_FALSE(book.resultMessage());
    EXPECT_FALSE(book.alarmOperate(-1, 0, 0, QStringLiteral("Advanced"), kNow));
    EXPECT_FALSE(book.detectPicture(0, 0, false, QStringLiteral("/p.jpg"), 2, kNow));
}

// end() drops the current session, so current() is null and a picture for an entry recorded before
// finds nothing.
TEST_F(SessionBook, endingTheSessionDropsItAndLaterPicturesFindNothing)
{
    detect(0, 0, false, {false});
    book.end();
    EXPECT_FALSE(book.current());
    EXPECT_FALSE(book.detectPicture(0, 0, false, QStringLiteral("/p.jpg"), 2, kNow));
}

// Camera -1 answers for all cameras at the position. Cameras 0 and 2 are NG at position 1, giving
// 00000101; camera 1 is OK and camera 3 is at position 0. startTime is the time of the highest NG
// camera, camera 2 at kNow + 2; finishTime, operator and break method come from the call.
TEST_F(SessionBook, aSkipForAllCamerasMarksEveryNgCameraAndReportsTheHighestCamerasTime)
{
    detect(0, 1, false, {false}, kNow);
    detect(1, 1, true, {true}, kNow + 1);
    detect(2, 1, false, {false}, kNow + 2);
    detect(3, 0, false, {false}, kNow + 3);
    const auto message = book.alarmOperate(-1, 1, 0, QStringLiteral("Advanced"), kNow + 60);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->cameras, QStringLiteral("00000101"));
    EXPECT_EQ(message->detectIndex, 1);
    EXPECT_EQ(message->startTime, kNow + 2);
    EXPECT_EQ(message->finishTime, kNow + 60);
    EXPECT_EQ(message->operatorName, QStringLiteral("Advanced"));
    EXPECT_EQ(message->breakMethod, 0);
    // The operator is stamped only on entries the answer covers; camera 3 at position 0 keeps an
    // empty name.
    const SessionEntry stamped = book.current()->entries.value(sessionEntryKey(2, 1));
    EXPECT_EQ(stamped.operatorName, QStringLiteral("Advanced"));
    EXPECT_EQ(book.current()->entries.value(sessionEntryKey(3, 0)).operatorName, QString());
}

// With the grid shown the teaching panel names the camera count as its
// camera: the answer covers every camera.
TEST_F(SessionBook, anAnswerGivenWithTheGridShownCoversAllCameras)
{
    detect(0, 1, false, {false});
    detect(3, 1, false, {false});
    // Camera 4 equals the session's four cameras and so stands for all of them: NG cameras 0 and 3
    // give 00001001.
    const auto message = book.alarmOperate(4, 1, 2, QStringLiteral("Primary"), kNow + 5);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->cameras, QStringLiteral("00001001"));
}

TEST_F(SessionBook, anAnswerForOneCameraCoversOnlyItAndNothingWhenItIsOk)
{
    detect(0, 1, false, {false});
    detect(1, 1, true, {true});
    detect(2, 1, false, {false});
    // Naming one NG camera covers only it; an OK camera, or a position with no entries, yields no
    // message.
    EXPECT_EQ(book.alarmOperate(2, 1, 1, QStringLiteral("Advanced"), kNow)->cameras, QStringLiteral("00000100"));
    EXPECT_FALSE(book.alarmOperate(1, 1, 1, QStringLiteral("Advanced"), kNow));
    EXPECT_FALSE(book.alarmOperate(0, 2, 1, QStringLiteral("Advanced"), kNow));
}

// The safety door or the operator re-checks a held position, and the
// re-check passes before the answer is reported: the answer is still about
// the NG that held the machine, and the NG picture of the hold, written only
// after the re-check, still belongs to it. The next cycle starts clean.
TEST_F(SessionBook, aPassingRecheckStillReportsTheHeldNgAndItsPicture)
{
    detect(0, 1, false, {false}, kNow);
    detect(1, 1, true, {true}, kNow);
    detect(0, 1, true, {true}, kNow + 30);  // the re-check passes
    // Camera 0 was NG at kNow and passed at kNow + 30, yet the answer still covers it and starts
    // at the NG's time.
    const auto answer = book.alarmOperate(-1, 1, 2, QStringLiteral("Unlogged"), kNow + 31);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->cameras, QStringLiteral("00000001"));
    EXPECT_EQ(answer->startTime, kNow);
    EXPECT_FALSE(book.alarmOperate(1, 1, 2, QStringLiteral("Unlogged"), kNow + 31)) << "camera 1 was never NG";
    // With policy 2 both the NG picture of the hold and the OK picture of the re-check are taken;
    // camera 1 was never NG, so its NG picture is refused.
    EXPECT_TRUE(book.detectPicture(0, 1, false, QStringLiteral("/ng.jpg"), 1, kNow + 32));
    EXPECT_TRUE(book.detectPicture(0, 1, true, QStringLiteral("/ok.jpg"), 2, kNow + 32)) << "the passing re-check";
    EXPECT_FALSE(book.detectPicture(1, 1, false, QStringLiteral("/ng.jpg"), 1, kNow + 32));

    // A new session forgets the held NG: a passing entry alone yields no answer and no NG picture.
    book.begin(cycleSession());
    detect(0, 1, true, {true}, kNow + 60);
    EXPECT_FALSE(book.alarmOperate(-1, 1, 2, QStringLiteral("Unlogged"), kNow + 61));
    EXPECT_FALSE(book.detectPicture(0, 1, false, QStringLiteral("/ng.jpg"), 1, kNow + 61));
}

// One row of the picture table: the policy passed to detectPicture, the entry's result, the
// picture's result and whether a message is expected.
struct PictureCase {
    int policy;
    bool entryOk;
    bool pictureOk;
    bool sent;
};

TEST_F(SessionBook, picturesFollowThePolicyAndMustMatchTheirEntry)
{
    const PictureCase cases[] = {
        {0, false, false, false},  // no pictures
        {1, true, true, false},    // NG only: an OK picture is not sent
        {1, false, false, true},
        {2, true, true, true},     // all
        {2, false, false, true},
        {2, true, false, false},   // the picture's result differs from its entry
        {5, true, true, true},     // any other value: all
    };
    // Each case begins a fresh session so no earlier entry can match, records camera 1 at position
    // 0, then offers one picture for it.
    for (const PictureCase &c : cases) {
        book.begin(cycleSession());
        detect(1, 0, c.entryOk, {c.entryOk});
        const auto message = book.detectPicture(1, 0, c.pictureOk, QStringLiteral("/root/bin-KZR/NG/a.jpg"), c.policy, kNow);
        // The case's fields are printed so a failing row of the table can be told apart.
        EXPECT_EQ(bool(message), c.sent) << "policy " << c.policy << " entry " << c.entryOk << " picture " << c.pictureOk;
        if (message) {
            EXPECT_EQ(message->picturePath, QStringLiteral("/root/bin-KZR/NG/a.jpg"));
            EXPECT_EQ(message->detectResult, c.pictureOk);
            // A sent picture's path is also stored on its entry.
            EXPECT_EQ(book.current()->entries.value(sessionEntryKey(1, 0)).picturePath, message->picturePath);
        }
    }
    // Camera 5 has no entry in the last case's session, so its picture is refused.
    EXPECT_FALSE(book.detectPicture(5, 0, false, QStringLiteral("/x.jpg"), 2, kNow));
}

}  // namespace
