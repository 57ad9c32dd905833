/*
 * Checks the pixel conversions. renderSensorImage makes a Bayer mosaic from a BGR picture,
 * convertFrame turns a FrameView of one format into another in the caller's buffer, and
 * packedFrameBytes gives the size such a buffer needs. The Bayer round trip runs once for each of
 * four patterns. The other tests cover channel swaps, grey to colour, padded rows, and the cases
 * convertFrame refuses without writing.
 */
#include "pixelconvert.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <vector>

using namespace camcore;

namespace {

// Four uniform quadrants: red, green, blue, white (BGR order).
cv::Mat quadrants(int width = 16, int height = 12)
{
    cv::Mat image(height, width, CV_8UC3);
    // For the default 16 by 12 image, each quadrant is 8 by 6.
    const int w = width / 2, h = height / 2;
    // In BGR scalars: red 200, green 180, blue 160, and white 250 on all three channels.
    image(cv::Rect(0, 0, w, h)).setTo(cv::Scalar(0, 0, 200));
    image(cv::Rect(w, 0, w, h)).setTo(cv::Scalar(0, 180, 0));
    image(cv::Rect(0, h, w, h)).setTo(cv::Scalar(160, 0, 0));
    image(cv::Rect(w, h, w, h)).setTo(cv::Scalar(250, 250, 250));
    return image;
}

// Views a whole byte vector as packed rows; a test may still change rowBytes afterwards.
FrameView viewOf(const std::vector<uint8_t> &bytes, int width, int height, uint32_t format)
{
    return FrameView::packed(bytes.data(), bytes.size(), width, height, format);
}

}  // namespace

class BayerRoundTrip : public ::testing::TestWithParam<uint32_t>
{
};

// A sensor's mosaic, demosaiced again, gives the colours it was made from
// (away from the edges between colours).
TEST_P(BayerRoundTrip, UniformAreasKeepTheirColour)
{
    const cv::Mat image = quadrants();
    std::vector<uint8_t> mosaic(packedFrameBytes(image.cols, image.rows, GetParam()));
    ASSERT_TRUE(renderSensorImage(image, GetParam(), mosaic.data(), mosaic.size()));

    std::vector<uint8_t> rgb(packedFrameBytes(image.cols, image.rows, PixelFormat::RGB8));
    ASSERT_TRUE(convertFrame(viewOf(mosaic, image.cols, image.rows, GetParam()), PixelFormat::RGB8, rgb.data(),
                             rgb.size()));
    // Each sample lies at least three pixels from the borders between quadrants, where demosaicing
    // mixes neighbouring colours.
    for (const cv::Point centre : {cv::Point(3, 3), cv::Point(12, 3), cv::Point(3, 9), cv::Point(12, 9)}) {
        const cv::Vec3b bgr = image.at<cv::Vec3b>(centre);
        // Three bytes per RGB pixel, so for example (12, 9) starts at (9 × 16 + 12) × 3 = 468.
        const uint8_t *px = &rgb[size_t(centre.y * image.cols + centre.x) * 3];
        EXPECT_EQ(px[0], bgr[2]) << "red at " << centre;
        EXPECT_EQ(px[1], bgr[1]) << "green at " << centre;
        EXPECT_EQ(px[2], bgr[0]) << "blue at " << centre;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPattern, BayerRoundTrip,
                         ::testing::Values(PixelFormat::BayerRG8, PixelFormat::BayerBG8, PixelFormat::BayerGR8,
                                           PixelFormat::BayerGB8));

TEST(PixelConvert, RgbAndBgrSwapRedAndBlue)
{
    const std::vector<uint8_t> rgb = {10, 20, 30, 40, 50, 60};
    std::vector<uint8_t> bgr(6);
    ASSERT_TRUE(convertFrame(viewOf(rgb, 2, 1, PixelFormat::RGB8), PixelFormat::BGR8, bgr.data(), bgr.size()));
    EXPECT_EQ(bgr, (std::vector<uint8_t>{30, 20, 10, 60, 50, 40}));
}

TEST(PixelConvert, GreyBecomesEqualChannels)
{
    const std::vector<uint8_t> grey = {7, 200};
    std::vector<uint8_t> rgb(6);
    ASSERT_TRUE(convertFrame(viewOf(grey, 2, 1, PixelFormat::Mono8), PixelFormat::RGB8, rgb.data(), rgb.size()));
    EXPECT_EQ(rgb, (std::vector<uint8_t>{7, 7, 7, 200, 200, 200}));
}

TEST(PixelConvert, PaddedRowsAreRead)
{
    // Two rows of two grey pixels, each row padded by two bytes.
    const std::vector<uint8_t> padded = {1, 2, 99, 99, 3, 4, 99, 99};
    FrameView view = viewOf(padded, 2, 2, PixelFormat::Mono8);
    // Rows start four bytes apart although only two pixels are used, so the two 99s of each row
    // must be skipped.
    view.rowBytes = 4;
    std::vector<uint8_t> out(4);
    ASSERT_TRUE(convertFrame(view, PixelFormat::Mono8, out.data(), out.size()));
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(PixelConvert, ShortFrameUnknownFormatOrSmallTargetIsRefused)
{
    const std::vector<uint8_t> bytes(11, 0);  // one byte short of 4 x 3 grey
    std::vector<uint8_t> out(64, 0x5A);
    EXPECT_FALSE(convertFrame(viewOf(bytes, 4, 3, PixelFormat::Mono8), PixelFormat::Mono8, out.data(), out.size()));
    const std::vector<uint8_t> whole(12, 0);
    // This format value is refused although the 12 bytes fit a 4 × 3 grey frame.
    EXPECT_FALSE(convertFrame(viewOf(whole, 4, 3, 0x01100003), PixelFormat::Mono8, out.data(), out.size()));
    // A 4 × 3 RGB8 frame needs 36 bytes, one more than the 35 given.
    EXPECT_FALSE(convertFrame(viewOf(whole, 4, 3, PixelFormat::Mono8), PixelFormat::RGB8, out.data(), 35));
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0x5A)) << "a refused frame writes nothing";
}
