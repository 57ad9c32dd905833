/*
 * Tests ResultImageStage, which holds an NG and an OK picture for each position. store replaces
 * the picture but keeps the first NG ROI noted, take hands the entry over and empties its place,
 * and find returns null for positions outside the range.
 */
#include "stations/resultimagestage.h"

#include <gtest/gtest.h>

namespace {

QImage filled(QRgb colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(ResultImageStage, AnNgPicturePaintedAgainKeepsTheFirstNgRoiNotedForIt)
{
    ResultImageStage stage;
    stage.store(1, false, filled(qRgb(200, 0, 0)), 3);
    stage.store(1, false, filled(qRgb(0, 0, 200)), 5);  // only the first NG ROI counts
    const ResultImageStage::Entry taken = stage.take(1, false);
    EXPECT_EQ(taken.firstNgRoi, 3);
    EXPECT_EQ(taken.picture.pixel(0, 0), qRgb(0, 0, 200)) << "the latest picture";
}

TEST(ResultImageStage, ATakenPictureLeavesItsPlaceEmptySoTheNextNgNamesItsOwnRoi)
{
    ResultImageStage stage;
    stage.store(2, false, filled(qRgb(200, 0, 0)), 3);
    ASSERT_FALSE(stage.take(2, false).picture.isNull());
    EXPECT_TRUE(stage.find(2, false)->picture.isNull());
    EXPECT_TRUE(stage.take(2, false).picture.isNull()) << "nothing is handed over twice";
    // The place emptied by take starts fresh, so ROI 0 is kept rather than the earlier 3.
    stage.store(2, false, filled(qRgb(200, 0, 0)), 0);
    EXPECT_EQ(stage.take(2, false).firstNgRoi, 0) << "the next NG image starts without a prefix";
}

TEST(ResultImageStage, OnlyNgPicturesNameAnNgRoiAndPositionsOutsideTheRangeHoldNothing)
{
    ResultImageStage stage;
    stage.store(0, true, filled(qRgb(0, 200, 0)), 4);
    // An OK picture records 0 as its NG ROI, whatever ROI is passed.
    EXPECT_EQ(stage.find(0, true)->firstNgRoi, 0);
    EXPECT_TRUE(stage.find(0, false)->picture.isNull()) << "the NG place is untouched";
    // kResultImagePositions is one past the last position, so this store is dropped.
    stage.store(kResultImagePositions, false, filled(qRgb(200, 0, 0)), 1);
    EXPECT_EQ(stage.find(kResultImagePositions, false), nullptr);
    EXPECT_EQ(stage.find(-1, true), nullptr);
    EXPECT_TRUE(stage.take(-1, true).picture.isNull());
}

}  // namespace
