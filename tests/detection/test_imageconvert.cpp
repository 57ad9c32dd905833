/*
 * Checks the pixel and geometry helpers of the detection image code against rules written out in
 * the test itself. Conversions from 32-bit pixels to grey and hue, and from 24-bit or grey pixels
 * to 32-bit ones, are compared byte for byte with expectedRgb32, with and without row padding, and
 * with OpenCV's optimisations on and off. The shift and rotate-shift moves, whole or one region at
 * a time, must give exactly cv::warpAffine's pixels and must leave every pixel outside the region
 * as it was. disjointParts is checked with the coverCount and unionMask masks. DeferredMove is
 * checked by moving areas in batches and then the rest, with the target compared against the whole
 * frame's move after each step.
 */
#include "detection/image/deferredmove.h"
#include "detection/image/imageconvert.h"
#include "detection/image/imagegeometry.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

// The fourth byte is 77, so any weight given to it would show in the expected values below.
uint8_t grey(uint8_t c0, uint8_t c1, uint8_t c2)
{
    const uint8_t pixel[4] = {c0, c1, c2, 77};
    uint8_t out = 0;
    rgb32ToGray(&out, pixel, 1, 1);
    return out;
}

uint8_t hue(uint8_t c0, uint8_t c1, uint8_t c2)
{
    const uint8_t pixel[4] = {c0, c1, c2, 0};
    uint8_t out = 0;
    rgb32ToHue(&out, pixel, 1, 1);
    return out;
}

// The expected entry of grayWeightTable for one channel and byte value.
struct TableCase {
    int channel;
    int value;
    int expected;
};

// Each entry is the truncated product of the byte and its weight scaled by 1024, not the byte
// times a truncated weight. For example, 255 x 0.299 x 1024 = 78074.9 gives 78074, whereas 255 x
// 306 would give 78030.
TEST(GreyConversion, tablesHoldTheTruncatedFixedPointWeights)
{
    const TableCase cases[] = {
        {0, 1, 306}, {0, 255, 78074}, {1, 255, 153277}, {2, 255, 29767}, {0, 0, 0}, {1, 1, 601}, {2, 1, 116},
    };
    for (const TableCase &c : cases)
        EXPECT_EQ(grayWeightTable(c.channel, c.value), c.expected) << c.channel << " " << c.value;
}

// Grey is the sum of the three table entries divided by 1024 and truncated. For white, (78074 +
// 153277 + 29767) / 1024 = 254.99, which gives 254.
TEST(GreyConversion, whiteGives254AndByteZeroWeighsAsRed)
{
    EXPECT_EQ(grey(255, 255, 255), 254);
    EXPECT_EQ(grey(0, 0, 0), 0);
    // Byte 0 carries the 0.299 weight even though cameras put blue there.
    EXPECT_EQ(grey(255, 0, 0), 78074 / 1024);
    EXPECT_EQ(grey(0, 0, 255), 29767 / 1024);
    EXPECT_EQ(grey(0, 255, 0), 153277 / 1024);
}

// Hue is taken with byte 0 as red and scaled so the circle spans 0 to 255, then truncated. Yellow
// at 60 degrees gives 42.5, so 42; cyan at 180 gives 127.5, so 127; (255,0,1) lies just under 360
// and gives 254. Any grey, black included, gives 0.
TEST(HueConversion, sectorsScaleTo0To254)
{
    struct Case {
        uint8_t c0, c1, c2, expected;
    };
    const Case cases[] = {
        {255, 0, 0, 0}, {0, 255, 0, 85}, {0, 0, 255, 170}, {255, 0, 1, 254},
        {0, 0, 0, 0},   {90, 90, 90, 0}, {255, 255, 0, 42}, {0, 255, 255, 127},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hue(c.c0, c.c1, c.c2), c.expected) << int(c.c0) << "," << int(c.c1) << "," << int(c.c2);
}

// Pre-filled with 0xEE, so the fourth byte of each pixel is shown to be written as 0 rather than
// skipped.
TEST(PixelConversion, rgb24SwapsOuterBytesAndZeroesTheFourth)
{
    const uint8_t source[6] = {1, 2, 3, 4, 5, 6};
    uint8_t destination[8];
    std::fill(std::begin(destination), std::end(destination), 0xEE);
    rgb24ToRgb32(destination, source, 2, 1);
    const uint8_t expected[8] = {3, 2, 1, 0, 6, 5, 4, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(destination[i], expected[i]) << i;
}

// grayToRgb32 takes its source before its destination, the opposite order to rgb24ToRgb32.
TEST(PixelConversion, greyBecomesThreeEqualBytes)
{
    const uint8_t source[2] = {9, 200};
    uint8_t destination[8];
    grayToRgb32(source, destination, 2, 1);
    const uint8_t expected[8] = {9, 9, 9, 0, 200, 200, 200, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(destination[i], expected[i]) << i;
}

// Each call has a null buffer, a zero width or a negative width. None of them may write, so out
// keeps 42.
TEST(PixelConversion, nullBuffersAndEmptySizesAreIgnored)
{
    uint8_t out = 42;
    rgb32ToGray(&out, nullptr, 1, 1);
    rgb32ToHue(nullptr, &out, 1, 1);
    rgb32ToGray(&out, &out, 0, 5);
    rgb24ToRgb32(&out, &out, -1, 1);
    EXPECT_EQ(out, 42);
}

// Frames with and without padded rows, of sizes around the conversion's
// strips of rows and OpenCV's vector widths; padding bytes hold a marker that
// must be neither read into a pixel nor overwritten.
struct StridedCase {
    int width;
    int height;
    int sourcePadding;       // bytes after each source row
    int destinationPadding;  // bytes after each destination row
};

// The sizes sit around 64-byte vector steps (64, 65) and camera rows (1920, 1921). One case pads
// rows by more than a whole row, and 1x1 is the smallest frame.
const StridedCase kStridedCases[] = {
    {1, 1, 0, 0},   {2, 1, 0, 0},   {7, 3, 1, 0},    {33, 17, 0, 4},   {64, 16, 3, 12},
    {65, 33, 5, 1}, {31, 48, 64, 64}, {1920, 2, 0, 0}, {1921, 18, 7, 28}, {640, 480, 0, 0},
};

// Fills every padding byte, so a conversion that writes past a row's pixels changes bytes the
// comparison checks.
constexpr uint8_t kPaddingMarker = 0xEE;

// The same seed always gives the same bytes, and uniform's upper bound is exclusive, so each byte
// is 0..255.
std::vector<uint8_t> noise(size_t bytes, uint64_t seed)
{
    std::vector<uint8_t> data(bytes);
    cv::RNG random(seed);
    for (uint8_t &b : data)
        b = static_cast<uint8_t>(random.uniform(0, 256));
    return data;
}

// The pixel rule written out byte by byte: destination (s[c0], s[c1], s[c2], 0).
std::vector<uint8_t> expectedRgb32(const std::vector<uint8_t> &source, int sourceStride, int sourceBytesPerPixel,
                                   const StridedCase &c, int destinationStride, const std::array<int, 3> &from)
{
    // Starts from the marker, so the padding of the expected buffer is the marker, and destination
    // padding must stay untouched to compare equal.
    std::vector<uint8_t> out(static_cast<size_t>(destinationStride) * c.height, kPaddingMarker);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const uint8_t *s = &source[static_cast<size_t>(y) * sourceStride + static_cast<size_t>(x) * sourceBytesPerPixel];
            uint8_t *d = &out[static_cast<size_t>(y) * destinationStride + static_cast<size_t>(x) * 4];
            // from picks the source byte for each destination byte: {2,1,0} swaps red and blue,
            // and {0,0,0} repeats a grey byte.
            for (int k = 0; k < 3; ++k)
                d[k] = s[from[static_cast<size_t>(k)]];
            d[3] = 0;
        }
    }
    return out;
}

// Both paths: the one-pass shuffle where the processor has it, and the
// OpenCV conversion with optimisations off.
class StridedRgb24 : public ::testing::TestWithParam<bool>
{
protected:
    // cv::setUseOptimized is a process-wide switch. It is saved here and put back in TearDown, so
    // later tests run with the setting they had.
    void SetUp() override
    {
        wasOptimized = cv::useOptimized();
        cv::setUseOptimized(GetParam());
    }
    void TearDown() override { cv::setUseOptimized(wasOptimized); }
    bool wasOptimized = true;
};

TEST_P(StridedRgb24, MatchesThePixelRuleBitForBit)
{
    for (const StridedCase &c : kStridedCases) {
        const int sourceStride = c.width * 3 + c.sourcePadding;
        const int destinationStride = c.width * 4 + c.destinationPadding;
        const std::vector<uint8_t> source = noise(static_cast<size_t>(sourceStride) * c.height, 11);
        std::vector<uint8_t> destination(static_cast<size_t>(destinationStride) * c.height, kPaddingMarker);
        rgb24ToRgb32(destination.data(), destinationStride, source.data(), sourceStride, c.width, c.height);
        EXPECT_EQ(destination, expectedRgb32(source, sourceStride, 3, c, destinationStride, {2, 1, 0}))
            << c.width << "x" << c.height << " padding " << c.sourcePadding << "/" << c.destinationPadding;
        // With no padding, the packed overload must give the same bytes as the strided one.
        if (c.sourcePadding == 0 && c.destinationPadding == 0) {
            std::vector<uint8_t> packed(destination.size(), kPaddingMarker);
            rgb24ToRgb32(packed.data(), source.data(), c.width, c.height);
            EXPECT_EQ(packed, destination) << c.width << "x" << c.height;
        }
    }
}

// The true and false parameters run every case with optimisations on and off, named "optimized"
// and "plain".
INSTANTIATE_TEST_SUITE_P(PixelConversion, StridedRgb24, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "optimized" : "plain");
                         });

TEST(PixelConversion, stridedGreyMatchesThePixelRuleBitForBit)
{
    for (const StridedCase &c : kStridedCases) {
        const int sourceStride = c.width + c.sourcePadding;
        const int destinationStride = c.width * 4 + c.destinationPadding;
        const std::vector<uint8_t> source = noise(static_cast<size_t>(sourceStride) * c.height, 12);
        std::vector<uint8_t> destination(static_cast<size_t>(destinationStride) * c.height, kPaddingMarker);
        grayToRgb32(source.data(), sourceStride, destination.data(), destinationStride, c.width, c.height);
        EXPECT_EQ(destination, expectedRgb32(source, sourceStride, 1, c, destinationStride, {0, 0, 0}))
            << c.width << "x" << c.height << " padding " << c.sourcePadding << "/" << c.destinationPadding;
        if (c.sourcePadding == 0 && c.destinationPadding == 0) {
            std::vector<uint8_t> packed(destination.size(), kPaddingMarker);
            grayToRgb32(source.data(), packed.data(), c.width, c.height);
            EXPECT_EQ(packed, destination) << c.width << "x" << c.height;
        }
    }
}

// Each call has one stride shorter than a row: 11 < 12 bytes for 24-bit, 15 < 16 for 32-bit, 3 < 4
// for grey and 12 < 16 for the destination. Every call must write nothing.
TEST(PixelConversion, strideShorterThanARowLeavesTheDestinationAlone)
{
    const std::vector<uint8_t> source = noise(4 * 3 * 2, 13);
    std::vector<uint8_t> destination(4 * 4 * 2, kPaddingMarker);
    const std::vector<uint8_t> untouched = destination;
    rgb24ToRgb32(destination.data(), 4 * 4, source.data(), 4 * 3 - 1, 4, 2);
    rgb24ToRgb32(destination.data(), 4 * 4 - 1, source.data(), 4 * 3, 4, 2);
    grayToRgb32(source.data(), 3, destination.data(), 4 * 4, 4, 2);
    grayToRgb32(source.data(), 4, destination.data(), 4 * 4 - 4, 4, 2);
    EXPECT_EQ(destination, untouched);
}

// For a 100x80 image, x is kept in [3, 97] and y in [3, 77]: 2 and -50 go up to 3, and 98 and 5000
// come down to 97.
TEST(ClampCoordinate, keepsAThreePixelMargin)
{
    struct Case {
        int v;
        bool isX;
        int expected;
    };
    // image 100 wide, 80 high
    const Case cases[] = {{2, true, 3}, {-50, true, 3}, {3, true, 3}, {97, true, 97}, {98, true, 97},
                          {5000, true, 97}, {77, false, 77}, {78, false, 77}, {2, false, 3}, {40, false, 40}};
    for (const Case &c : cases) {
        int v = c.v;
        clampCoordinate(v, c.isX, 100, 80);
        EXPECT_EQ(v, c.expected) << c.v << (c.isX ? " x" : " y");
    }
}

// A shift by 2 moves left 1 to 3 and right 50 to 52; a cut moves only the left edge. A rectangle
// wholly outside collapses to the point (3,3). A 150-wide rectangle cannot fit, so x is cut to
// 3..97 while y is shifted by 3, keeping its height.
TEST(ClampRect, shiftKeepsTheSizeAndCutTrimsTheEdges)
{
    struct Case {
        QRect in;
        bool shift;
        QRect expected;
    };
    const auto edges = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); };
    const Case cases[] = {
        {edges(1, 10, 50, 20), true, edges(3, 10, 52, 20)},
        {edges(1, 10, 50, 20), false, edges(3, 10, 50, 20)},
        {edges(60, 10, 99, 20), true, edges(58, 10, 97, 20)},
        {edges(60, 10, 99, 20), false, edges(60, 10, 97, 20)},
        {edges(50, 60, 10, 5), false, edges(10, 5, 50, 60)},   // inverted rectangles are turned round
        {edges(-400, -400, -300, -300), false, edges(3, 3, 3, 3)},
        {edges(10, 10, 20, 20), true, edges(10, 10, 20, 20)},
        // Too large to shift inside: cut rather than left sticking out.
        {edges(0, 0, 150, 20), true, edges(3, 3, 97, 23)},
    };
    for (const Case &c : cases) {
        QRect r = c.in;
        clampRectToImage(r, 100, 80, c.shift);
        EXPECT_EQ(r, c.expected) << c.in.left() << "," << c.in.top() << (c.shift ? " shift" : " cut");
    }
}

// The tolerance is clamped to 3..50 and the difference must be strictly less. 10 against 12 passes
// with 1 raised to 3, and 13 fails. With 100 lowered to 50, 59 passes and 70 fails. nearPoint
// tests each axis: 19 is within 20, 20 is not.
TEST(PickTolerance, isLimitedTo3To50)
{
    EXPECT_TRUE(isNear(10, 12, 1));
    EXPECT_FALSE(isNear(10, 13, 1));
    EXPECT_FALSE(isNear(10, 70, 100));
    EXPECT_TRUE(isNear(10, 59, 100));
    EXPECT_TRUE(nearPoint(QPoint(0, 0), QPoint(19, -19), 20));
    EXPECT_FALSE(nearPoint(QPoint(0, 0), QPoint(20, 0), 20));
    EXPECT_TRUE(nearEdge(5, 6, 10, 10, 20, 3));
    EXPECT_TRUE(nearEdge(5, 6, 20, 10, 20, 3));
    EXPECT_FALSE(nearEdge(5, 6, 21, 10, 20, 3));
}

// A rectangle is intersected with the frame. One lying outside, or an inverted one, gives an empty
// rectangle.
TEST(RectInsideImage, cutsToTheFrameAndRejectsWhatLiesOutside)
{
    EXPECT_EQ(rectInsideImage(QRect(-5, -5, 10, 10), 100, 80), cv::Rect(0, 0, 5, 5));
    EXPECT_EQ(rectInsideImage(QRect(95, 70, 10, 20), 100, 80), cv::Rect(95, 70, 5, 10));
    EXPECT_TRUE(rectInsideImage(QRect(200, 0, 10, 10), 100, 80).empty());
    EXPECT_TRUE(rectInsideImage(QRect(QPoint(50, 50), QPoint(10, 10)), 100, 80).empty());
}

TEST(ShiftImage, fillsUncoveredPixelsWithZero)
{
    cv::Mat source(4, 5, CV_8UC1);
    for (int i = 0; i < 20; ++i)
        source.data[i] = static_cast<uchar>(i + 1);
    cv::Mat destination;
    // Each output pixel (x, y) comes from source (x - 2, y + 1). Columns 0 and 1 and the last row
    // have no source pixel and must be 0.
    shiftImage(source, destination, 2, -1);
    ASSERT_EQ(destination.size(), source.size());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const int sx = x - 2, sy = y + 1;
            const int expected = (sx >= 0 && sy < 4) ? source.at<uchar>(sy, sx) : 0;
            EXPECT_EQ(destination.at<uchar>(y, x), expected) << x << "," << y;
        }
    }
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(destination.at<uchar>(y, 0), 0);
        EXPECT_EQ(destination.at<uchar>(y, 1), 0);
    }
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(destination.at<uchar>(3, x), 0);
}

TEST(ShiftImage, aShiftBeyondTheImageGivesZeros)
{
    cv::Mat source(3, 3, CV_8UC1, cv::Scalar(9));
    cv::Mat destination;
    // A 10-pixel shift of a 3-wide image leaves no source pixel in the frame.
    shiftImage(source, destination, 10, 0);
    EXPECT_EQ(cv::countNonZero(destination), 0);
}

TEST(RotateShiftImage, withoutTurnItIsAShift)
{
    cv::Mat source = cv::Mat::zeros(20, 30, CV_8UC1);
    source.at<uchar>(5, 7) = 200;
    cv::Mat destination;
    // Without a turn the centre plays no part: the pixel at (7,5) moves by (3,2) to (10,7).
    rotateShiftImage(source, destination, cv::Point(3, 2), cv::Point(15, 10), 0.0);
    ASSERT_EQ(destination.size(), source.size());
    EXPECT_EQ(destination.at<uchar>(7, 10), 200);
    EXPECT_EQ(cv::countNonZero(destination), 1);
}

// Unturned, the move is a shifted copy; it must give exactly what the warp
// gives, at the frame's edges and for shifts that leave the frame, in one
// and four channels, whole or a region at a time.
TEST(RotateShiftImage, anUnturnedMoveHasExactlyTheWarpsPixels)
{
    const cv::Size frame(97, 61);
    // The shifts include zero, one pixel, exactly to the frame's far corner, and fully out of the
    // frame on either side.
    const cv::Point shifts[] = {{0, 0}, {1, 0}, {0, -1}, {-13, 7}, {40, -25}, {96, 60}, {-97, 0}, {200, 3}};
    const cv::Rect regions[] = {cv::Rect(cv::Point(), frame), cv::Rect(0, 0, 1, 1), cv::Rect(90, 55, 20, 20),
                                cv::Rect(-5, 10, 30, 40), cv::Rect(30, 20, 31, 17)};
    for (const int type : {CV_8UC1, CV_8UC4}) {
        cv::Mat source(frame, type);
        cv::RNG random(5);
        random.fill(source, cv::RNG::UNIFORM, 0, 256);
        for (const cv::Point shift : shifts) {
            SCOPED_TRACE(testing::Message() << shift.x << "," << shift.y << " type " << type);
            const cv::Mat translation = (cv::Mat_<double>(2, 3) << 1, 0, shift.x, 0, 1, shift.y);
            cv::Mat warped;
            cv::warpAffine(source, warped, translation, frame, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
            cv::Mat moved;
            rotateShiftImage(source, moved, shift, cv::Point(48, 30), 0.0);
            EXPECT_EQ(cv::norm(moved, warped, cv::NORM_INF), 0.0);
            for (const cv::Rect &r : regions) {
                // The region destination starts at 77. Pixels of r inside the frame must equal the
                // warp, and the mask outside checks that every other pixel is still 77.
                cv::Mat region(frame, type, cv::Scalar::all(77));
                rotateShiftImageRegion(source, region, shift, cv::Point(48, 30), 0.0, r);
                const cv::Rect inside = r & cv::Rect(cv::Point(), frame);
                EXPECT_EQ(cv::norm(region(inside), warped(inside), cv::NORM_INF), 0.0);
                cv::Mat outside(frame, CV_8UC1, cv::Scalar(255));
                outside(inside).setTo(0);
                cv::Mat untouched(frame, type, cv::Scalar::all(77));
                EXPECT_EQ(cv::norm(region, untouched, cv::NORM_INF, outside), 0.0);
            }
        }
    }
}

TEST(RotateShiftImage, halfTurnMirrorsAboutTheCentre)
{
    cv::Mat source = cv::Mat::zeros(21, 21, CV_8UC1);
    source.at<uchar>(10, 15) = 255;  // 5 right of the centre
    cv::Mat destination;
    // A half turn about (10,10) takes the pixel at (15,10) to (5,10).
    rotateShiftImage(source, destination, cv::Point(0, 0), cv::Point(10, 10), 180.0);
    EXPECT_EQ(destination.at<uchar>(10, 5), 255);
    EXPECT_EQ(destination.at<uchar>(10, 15), 0);
}

TEST(RotateShiftImage, quarterTurnIsCounterClockwiseOnScreen)
{
    cv::Mat source = cv::Mat::zeros(21, 21, CV_8UC1);
    source.at<uchar>(10, 15) = 255;  // right of the centre
    cv::Mat destination;
    // Image y grows downwards, so the positive angle takes (15,10) to (10,5), above the centre.
    rotateShiftImage(source, destination, cv::Point(0, 0), cv::Point(10, 10), 90.0);
    EXPECT_EQ(destination.at<uchar>(5, 10), 255);  // now above it
}

// The frame moved the long way: padded by the diagonal, shifted, turned
// about the centre and cut back out. The one-warp version must match it.
cv::Mat shiftThenTurnOnCanvas(const cv::Mat &source, cv::Point shift, cv::Point centre, double angleDeg)
{
    // Padding to the diagonal keeps pixels that leave the frame on the shift, so the turn can
    // bring them back in. A 200x120 frame gives a side of 282, padX 41 and padY 81.
    const int side = static_cast<int>(std::max(source.cols, source.rows) * 1.414);
    const int padX = std::max(0, (side - source.cols) / 2);
    const int padY = std::max(0, (side - source.rows) / 2);
    cv::Mat padded;
    cv::copyMakeBorder(source, padded, padY, padY, padX, padX, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat shifted;
    shiftImage(padded, shifted, shift.x, shift.y);
    const cv::Mat turn = cv::getRotationMatrix2D(
        cv::Point2f(static_cast<float>(padX + centre.x), static_cast<float>(padY + centre.y)), angleDeg, 1.0);
    cv::Mat turned;
    cv::warpAffine(shifted, turned, turn, shifted.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    return turned(cv::Rect(padX, padY, source.cols, source.rows)).clone();
}

TEST(RotateShiftImage, oneWarpMatchesShiftingAndTurningAPaddedCanvas)
{
    // Noise: the hardest content for resampling.
    cv::Mat source(120, 200, CV_8UC1);
    cv::RNG random(7);
    random.fill(source, cv::RNG::UNIFORM, 0, 256);
    struct Case { cv::Point shift; cv::Point centre; double angleDeg; };
    for (const Case c : {Case{{7, 3}, {100, 60}, 4.0}, Case{{-12, 5}, {30, 90}, -7.5},
                         Case{{0, 0}, {100, 60}, 0.0}, Case{{25, -18}, {150, 20}, 10.0},
                         Case{{-3, -9}, {0, 0}, 1.25}}) {
        cv::Mat oneWarp;
        rotateShiftImage(source, oneWarp, c.shift, c.centre, c.angleDeg);
        const cv::Mat canvas = shiftThenTurnOnCanvas(source, c.shift, c.centre, c.angleDeg);
        cv::Mat difference;
        cv::absdiff(oneWarp, canvas, difference);
        double largest = 0;
        cv::minMaxLoc(difference, nullptr, &largest);
        // warpAffine samples at 1/32 pixel; the two ways may round a sample
        // position to the neighbouring step, which moves a pixel by at most
        // 1/32 of the full grey range, and only here and there.
        EXPECT_LE(largest, 256.0 / 32) << c.angleDeg;
        // The mean bound allows only a few pixels to differ, not a general offset.
        EXPECT_LT(cv::mean(difference)[0], 0.1) << c.angleDeg;
    }
}

}  // namespace

namespace {

// A destination that already has the frame's geometry is written where it
// is, with the pixels a new destination gets; one that shares pixels with
// the source is not written over while it is read.
TEST(MoveImage, AFittingDestinationIsWrittenInItsOwnBufferWithTheSamePixels)
{
    cv::Mat source(90, 160, CV_8UC1);
    cv::RNG random(11);
    random.fill(source, cv::RNG::UNIFORM, 0, 256);
    struct Case { cv::Point shift; cv::Point centre; double angleDeg; };
    for (const Case c : {Case{{7, 3}, {80, 45}, 4.0}, Case{{-12, 5}, {30, 60}, -7.5}, Case{{0, 0}, {80, 45}, 0.0},
                         Case{{25, -18}, {120, 20}, 29.3}, Case{{-3, -9}, {0, 0}, -150.0}}) {
        SCOPED_TRACE(c.angleDeg);
        using Move = std::function<void(const cv::Mat &, cv::Mat &)>;
        const Move turn = [&](const cv::Mat &s, cv::Mat &d) { rotateShiftImage(s, d, c.shift, c.centre, c.angleDeg); };
        const Move shift = [&](const cv::Mat &s, cv::Mat &d) { shiftImage(s, d, c.shift.x, c.shift.y); };
        for (const Move &move : {turn, shift}) {
            cv::Mat fresh;
            move(source, fresh);

            // handle shares kept's buffer. A destination of the right size and type must be
            // written in place, with its pointer unchanged.
            cv::Mat kept(source.size(), source.type(), cv::Scalar(77));
            const uchar *buffer = kept.data;
            cv::Mat handle = kept;
            move(source, handle);
            EXPECT_EQ(handle.data, buffer);
            EXPECT_EQ(cv::norm(kept, fresh, cv::NORM_INF), 0.0);

            // In place, with source and destination the same Mat, the result must still equal a
            // fresh move. So the move must not read pixels it has already overwritten.
            cv::Mat same = source.clone();
            move(same, same);
            EXPECT_EQ(cv::norm(same, fresh, cv::NORM_INF), 0.0);

            // small keeps the 10x10 buffer. The move must give wrongSize a new buffer of the
            // frame's size, and leave the old one all 5.
            cv::Mat wrongSize(10, 10, CV_8UC1, cv::Scalar(5));
            const cv::Mat small = wrongSize;
            move(source, wrongSize);
            EXPECT_EQ(cv::norm(wrongSize, fresh, cv::NORM_INF), 0.0);
            EXPECT_EQ(cv::countNonZero(small != 5), 0);
        }
    }
}

// A region moved on its own holds exactly the pixels the whole frame's move
// gives it, for turns of every size, shifts either way and regions at the
// corners, across the edges and outside the frame; nothing else is written.
TEST(MoveImageRegion, ARegionGetsTheWholeFramesPixelsAndNothingElseIsWritten)
{
    const cv::Size frame(333, 251);
    struct Move { cv::Point shift; cv::Point centre; double angleDeg; };
    // The moves include tiny turns, large and half turns, a centre at each corner, and a shift of
    // 400 that leaves the 333-wide frame.
    const Move moves[] = {{{0, 0}, {166, 125}, 0.0},    {{7, 3}, {166, 125}, 0.05},  {{-12, 5}, {30, 200}, -0.3},
                          {{25, -18}, {150, 20}, 4.0},  {{-3, -9}, {0, 0}, -7.5},    {{40, 11}, {332, 250}, 29.3},
                          {{-60, 70}, {100, 90}, 120.0}, {{5, -5}, {200, 100}, -150.0}, {{0, 0}, {166, 125}, 180.0},
                          {{400, 0}, {166, 125}, 2.5}};
    // The regions include single corner pixels, one-row and one-column strips, regions crossing
    // the edges, and one wholly outside at x = 500, where nothing may be written.
    const cv::Rect regions[] = {cv::Rect(cv::Point(), frame), cv::Rect(0, 0, 1, 1),  cv::Rect(332, 250, 1, 1),
                                cv::Rect(0, 120, 70, 131),    cv::Rect(290, 0, 43, 60), cv::Rect(101, 77, 160, 140),
                                cv::Rect(-20, -10, 64, 40),   cv::Rect(300, 230, 80, 60), cv::Rect(5, 250, 300, 1),
                                cv::Rect(140, 3, 1, 240),     cv::Rect(500, 10, 20, 20)};
    for (const int type : {CV_8UC1, CV_8UC4}) {
        cv::Mat source(frame, type);
        cv::RNG random(23);
        random.fill(source, cv::RNG::UNIFORM, 0, 256);
        for (const Move &m : moves) {
            SCOPED_TRACE(m.angleDeg);
            cv::Mat turned;
            rotateShiftImage(source, turned, m.shift, m.centre, m.angleDeg);
            cv::Mat shifted;
            shiftImage(source, shifted, m.shift.x, m.shift.y);
            for (const cv::Rect &r : regions) {
                SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " " << r.width << "x" << r.height);
                const cv::Rect inside = r & cv::Rect(cv::Point(), frame);
                // untouched is 255 outside the part of r that lies in the frame. The expected
                // image gets 77 there, the destination's starting value.
                cv::Mat untouched = cv::Mat(frame, CV_8UC1, cv::Scalar(255));
                if (!inside.empty())
                    untouched(inside).setTo(0);

                cv::Mat region(frame, type, cv::Scalar::all(77));
                rotateShiftImageRegion(source, region, m.shift, m.centre, m.angleDeg, r);
                cv::Mat expected = turned.clone();
                expected.setTo(cv::Scalar::all(77), untouched);
                EXPECT_EQ(cv::norm(region, expected, cv::NORM_INF), 0.0) << "turned";

                // The same destination is reset and reused for the plain shift of the region.
                region.setTo(cv::Scalar::all(77));
                shiftImageRegion(source, region, m.shift, r);
                expected = shifted.clone();
                expected.setTo(cv::Scalar::all(77), untouched);
                EXPECT_EQ(cv::norm(region, expected, cv::NORM_INF), 0.0) << "shifted";
            }
        }
    }
}

// The same on a camera-size frame, whose long rows take the vector paths of
// the warp.
TEST(MoveImageRegion, RegionsOfACameraFrameMatchTheWholeFramesMove)
{
    const cv::Size frame(1920, 1080);
    cv::Mat source(frame, CV_8UC1);
    cv::RNG random(5);
    random.fill(source, cv::RNG::UNIFORM, 0, 256);
    for (const double angleDeg : {-9.95, 0.1, 3.7}) {
        SCOPED_TRACE(angleDeg);
        const cv::Point shift(13, -8);
        const cv::Point centre(960, 540);
        cv::Mat turned;
        rotateShiftImage(source, turned, shift, centre, angleDeg);
        for (const cv::Rect &r : {cv::Rect(40, 40, 160, 140), cv::Rect(1705, 860, 215, 220),
                                  cv::Rect(0, 500, 1920, 3), cv::Rect(777, 333, 1024, 700)}) {
            cv::Mat region(frame, CV_8UC1, cv::Scalar(77));
            rotateShiftImageRegion(source, region, shift, centre, angleDeg, r);
            // Only the region is compared here. Pixels outside it are checked by the smaller-frame
            // tests.
            EXPECT_EQ(cv::norm(region(r), turned(r), cv::NORM_INF), 0.0) << r.x << "," << r.y;
        }
    }
}

// A turned move, whole or a region at a time, gives exactly cv::warpAffine's
// pixels: frames narrower and wider than the vector steps, one pixel high
// or wide, turns of every size at random fractions, regions across the
// edges; contents of noise, of only black and white, and of full white,
// where rounding differs first.
TEST(MoveImageRegion, TurnedMovesHaveExactlyTheWarpsPixels)
{
    const cv::Size frames[] = {{333, 251}, {64, 48}, {17, 9}, {2, 2}, {1, 7}, {9, 1}, {1, 1}};
    constexpr int kMovesPerFrame = 40;
    constexpr int kRegionsPerMove = 6;
    cv::RNG random(37);
    for (const cv::Size frame : frames) {
        std::vector<cv::Mat> contents;
        cv::Mat noise(frame, CV_8UC1);
        random.fill(noise, cv::RNG::UNIFORM, 0, 256);
        contents.push_back(noise);
        contents.push_back((noise > 127) & 255);
        contents.push_back(cv::Mat(frame, CV_8UC1, cv::Scalar(255)));
        for (int n = 0; n < kMovesPerFrame; ++n) {
            // Small turns, as location finds them, and turns of any size.
            const double angleDeg = n % 2 ? random.uniform(-12.0, 12.0) : random.uniform(-180.0, 180.0);
            const cv::Point shift(random.uniform(-frame.width / 2 - 2, frame.width / 2 + 3),
                                  random.uniform(-frame.height / 2 - 2, frame.height / 2 + 3));
            const cv::Point centre(random.uniform(0, frame.width), random.uniform(0, frame.height));
            SCOPED_TRACE(testing::Message() << frame.width << "x" << frame.height << " turn " << angleDeg << " shift "
                                            << shift.x << "," << shift.y << " centre " << centre.x << "," << centre.y);
            // Shift first, then turn about the centre.
            cv::Mat move = cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(centre.x),
                                                               static_cast<float>(centre.y)),
                                                   angleDeg, 1.0);
            // Shifting first and then turning means the matrix M is applied to p + s, so the shift
            // is carried through M's linear part into the translation column.
            move.at<double>(0, 2) += move.at<double>(0, 0) * shift.x + move.at<double>(0, 1) * shift.y;
            move.at<double>(1, 2) += move.at<double>(1, 0) * shift.x + move.at<double>(1, 1) * shift.y;
            for (const cv::Mat &source : contents) {
                cv::Mat warped;
                // This warp is the reference every move must match exactly. ASSERT stops at the
                // first mismatch instead of flooding the log.
                cv::warpAffine(source, warped, move, frame, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
                cv::Mat moved;
                rotateShiftImage(source, moved, shift, centre, angleDeg);
                ASSERT_EQ(cv::norm(moved, warped, cv::NORM_INF), 0.0) << "whole frame";
                for (int k = 0; k < kRegionsPerMove; ++k) {
                    // Corners reach 3 pixels before the frame and sizes reach past its end, so
                    // regions cross the edges.
                    const cv::Point corner(random.uniform(-3, frame.width), random.uniform(-3, frame.height));
                    const cv::Rect r(corner, cv::Size(random.uniform(1, frame.width + 4),
                                                      random.uniform(1, frame.height + 4)));
                    const cv::Rect inside = r & cv::Rect(cv::Point(), frame);
                    cv::Mat region(frame, CV_8UC1, cv::Scalar(77));
                    rotateShiftImageRegion(source, region, shift, centre, angleDeg, r);
                    cv::Mat expected(frame, CV_8UC1, cv::Scalar(77));
                    if (!inside.empty())
                        warped(inside).copyTo(expected(inside));
                    ASSERT_EQ(cv::norm(region, expected, cv::NORM_INF), 0.0)
                        << "region " << r.x << "," << r.y << " " << r.width << "x" << r.height;
                }
            }
        }
    }
}

// A destination that is not a frame of its own is left alone: the caller
// owns its geometry, and a region of the source itself would be read while
// it is written.
TEST(MoveImageRegion, ADestinationThatIsNoFrameOfItsOwnIsNotWritten)
{
    cv::Mat source(40, 60, CV_8UC1, cv::Scalar(50));
    const cv::Rect region(10, 10, 20, 20);
    // small does not have the source's size. The call must neither write into it nor give it a new
    // buffer.
    cv::Mat small(10, 10, CV_8UC1, cv::Scalar(5));
    rotateShiftImageRegion(source, small, cv::Point(1, 1), cv::Point(30, 20), 3.0, region);
    shiftImageRegion(source, small, cv::Point(1, 1), region);
    EXPECT_EQ(small.size(), cv::Size(10, 10));
    EXPECT_EQ(cv::countNonZero(small != 5), 0);
    // same shares the source's buffer, so writing into it would change the pixels being read. The
    // source must stay all 50.
    cv::Mat same = source;
    rotateShiftImageRegion(source, same, cv::Point(1, 1), cv::Point(30, 20), 3.0, region);
    shiftImageRegion(source, same, cv::Point(1, 1), region);
    EXPECT_EQ(cv::countNonZero(source != 50), 0);
}

// How many of the parts cover each pixel of a canvas.
cv::Mat coverCount(const std::vector<cv::Rect> &parts, cv::Size canvas)
{
    // Counts in bytes, which is enough for the handful of overlapping parts here. Parts must lie
    // inside the canvas for count(p).
    cv::Mat count = cv::Mat::zeros(canvas, CV_8UC1);
    for (const cv::Rect &p : parts)
        count(p) += 1;
    return count;
}

// Clips each rectangle to the canvas, so rectangles partly or fully outside add only what lies
// inside.
cv::Mat unionMask(const std::vector<cv::Rect> &rects, cv::Size canvas)
{
    cv::Mat mask = cv::Mat::zeros(canvas, CV_8UC1);
    for (const cv::Rect &r : rects) {
        const cv::Rect inside = r & cv::Rect(cv::Point(), canvas);
        if (!inside.empty())
            mask(inside).setTo(1);
    }
    return mask;
}

// The parts cover what the included rectangles cover and the excluded ones
// do not, every such pixel exactly once and nothing else; equal neighbours
// come out as one rectangle.
TEST(DisjointParts, CoverEachPixelOfTheIncludedAndNotExcludedOnce)
{
    struct Case {
        const char *name;
        std::vector<cv::Rect> included;
        std::vector<cv::Rect> excluded;
        size_t parts;  // 0: not checked
    };
    // Some part counts are fixed. A hole leaves 4 parts round it, a band excluded through the
    // middle leaves 2, and two crossing bars give 3. Equal-height neighbours, or one above the
    // other with equal width, merge into 1.
    const Case cases[] = {
        {"nothing", {}, {}, 0},
        {"one", {{5, 6, 20, 10}}, {}, 1},
        {"twice the same", {{5, 6, 20, 10}, {5, 6, 20, 10}}, {}, 1},
        {"side by side", {{5, 6, 20, 10}, {25, 6, 7, 10}}, {}, 1},
        {"one above the other", {{5, 6, 20, 10}, {5, 16, 20, 4}}, {}, 1},
        {"overlapping", {{5, 6, 20, 10}, {15, 10, 20, 30}}, {}, 0},
        {"nested", {{5, 6, 40, 30}, {10, 10, 5, 5}}, {}, 1},
        {"crossing", {{0, 20, 60, 5}, {20, 0, 5, 60}}, {}, 3},
        {"empty and inverted", {{5, 5, 0, 10}, {5, 5, 10, -3}}, {}, 0},
        {"all done before", {{5, 6, 20, 10}}, {{0, 0, 60, 60}}, 0},
        {"partly done before", {{5, 6, 20, 10}}, {{10, 0, 5, 60}}, 2},
        {"done before elsewhere", {{5, 6, 20, 10}}, {{40, 40, 5, 5}}, 1},
        {"a hole", {{0, 0, 60, 60}}, {{20, 20, 10, 10}}, 4},
        {"the grid and the target",
         {{4, 4, 16, 14}, {22, 4, 16, 14}, {4, 24, 16, 14}, {22, 24, 16, 14}, {13, 12, 16, 16}},
         {},
         0},
    };
    const cv::Size canvas(64, 64);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<cv::Rect> parts = disjointParts(c.included, c.excluded);
        // The expected mask is 1 on included pixels not excluded and 0 elsewhere. A coverCount
        // equal to it rules out both overlapping parts (count 2) and gaps or extra pixels.
        const cv::Mat expected = unionMask(c.included, canvas) & (1 - unionMask(c.excluded, canvas));
        EXPECT_EQ(cv::norm(coverCount(parts, canvas), expected, cv::NORM_INF), 0.0);
        for (const cv::Rect &p : parts)
            EXPECT_FALSE(p.empty());
        if (c.parts != 0)
            EXPECT_EQ(parts.size(), c.parts);
    }
    cv::RNG random(3);
    // 200 random sets within 0..90, checked on a 100x100 canvas that holds them all.
    for (int n = 0; n < 200; ++n) {
        std::vector<cv::Rect> included, excluded;
        for (int k = random.uniform(0, 12); k > 0; --k)
            included.emplace_back(random.uniform(0, 60), random.uniform(0, 60), random.uniform(1, 30),
                                  random.uniform(1, 30));
        for (int k = random.uniform(0, 6); k > 0; --k)
            excluded.emplace_back(random.uniform(0, 60), random.uniform(0, 60), random.uniform(1, 30),
                                  random.uniform(1, 30));
        const cv::Size big(100, 100);
        const cv::Mat expected = unionMask(included, big) & (1 - unionMask(excluded, big));
        EXPECT_EQ(cv::norm(coverCount(disjointParts(included, excluded), big), expected, cv::NORM_INF), 0.0) << n;
    }
}

// A frame moved area by area, with areas that overlap, repeat and leave the
// frame, and the rest moved at the end, is the whole frame's move; the
// areas on their own hold its pixels at once.
TEST(DeferredMove, AreasMovedInTurnsAndThenTheRestGiveTheWholeFramesMove)
{
    const cv::Size frame(211, 157);
    cv::Mat source(frame, CV_8UC1);
    cv::RNG random(19);
    random.fill(source, cv::RNG::UNIFORM, 0, 256);
    // Each batch has areas that overlap or repeat an earlier one, cross the frame's edges, or are
    // a single pixel. Pixels already moved must not change when an area is moved again.
    const std::vector<std::vector<cv::Rect>> turns = {
        {{10, 10, 60, 40}, {40, 30, 60, 40}, {10, 10, 60, 40}},
        {{-10, 100, 50, 80}, {150, -5, 80, 30}},
        {{45, 20, 30, 30}, {0, 0, 1, 1}},
    };
    struct Move { cv::Point shift; cv::Point centre; double angleDeg; };
    for (const Move m : {Move{{6, -4}, {105, 78}, 3.5}, Move{{-9, 2}, {0, 150}, -27.0}, Move{{5, 7}, {0, 0}, 0.0}}) {
        SCOPED_TRACE(m.angleDeg);
        cv::Mat whole;
        rotateShiftImage(source, whole, m.shift, m.centre, m.angleDeg);
        for (const bool asTurn : {true, false}) {
            cv::Mat expected;
            if (asTurn)
                expected = whole;
            else
                shiftImage(source, expected, m.shift.x, m.shift.y);
            // Starts at 77, so pixels not yet moved can be told apart from moved ones.
            cv::Mat target(frame, CV_8UC1, cv::Scalar(77));
            DeferredMove move;
            if (asTurn)
                move.startShiftTurn(source, target, m.shift, m.centre, m.angleDeg);
            else
                move.startShift(source, target, m.shift);
            ASSERT_TRUE(move.pending());
            const cv::Mat untouched(frame, CV_8UC1, cv::Scalar(77));
            std::vector<cv::Rect> done;
            for (const std::vector<cv::Rect> &areas : turns) {
                move.moveAreas(areas);
                done.insert(done.end(), areas.begin(), areas.end());
                const cv::Mat doneMask = unionMask(done, frame);
                // After each batch, the areas done so far hold the final pixels, and everything
                // else is still 77.
                EXPECT_EQ(cv::norm(target, expected, cv::NORM_INF, doneMask), 0.0);
                EXPECT_EQ(cv::norm(target, untouched, cv::NORM_INF, 1 - doneMask), 0.0);
            }
            // complete moves whatever no batch covered and clears pending, after which the whole
            // target equals the whole frame's move.
            move.complete();
            EXPECT_FALSE(move.pending());
            EXPECT_EQ(cv::norm(target, expected, cv::NORM_INF), 0.0);
        }
    }
}

}  // namespace
