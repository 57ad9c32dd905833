#include "cameras/infrared/yv12convert.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A YV12 picture whose luma is given per pixel and whose chroma planes are
// filled with p1 and p2.
std::vector<uint8_t> picture(int width, int height, const std::vector<uint8_t> &luma, uint8_t p1, uint8_t p2)
{
    std::vector<uint8_t> yv12(yv12Bytes(width, height), 0);
    std::copy(luma.begin(), luma.end(), yv12.begin());
    const size_t quarter = size_t(width * height / 4);
    std::fill_n(yv12.begin() + width * height, quarter, p1);
    std::fill_n(yv12.begin() + width * height + quarter, quarter, p2);
    return yv12;
}

}  // namespace

TEST(Yv12Convert, WhiteStaysWhiteAndNeutralGreyStaysGrey)
{
    const std::vector<uint8_t> yv12 = picture(2, 2, {255, 128, 0, 17}, 128, 128);
    std::vector<uint8_t> bgrx(16, 9), grey(4, 9);
    ASSERT_TRUE(yv12ToBgrx(yv12.data(), bgrx.data(), 2, 2));
    ASSERT_TRUE(yv12ToGray(yv12.data(), grey.data(), 2, 2));
    EXPECT_EQ(bgrx, (std::vector<uint8_t>{255, 255, 255, 0, 128, 128, 128, 0, 0, 0, 0, 0, 17, 17, 17, 0}));
    EXPECT_EQ(grey, (std::vector<uint8_t>{255, 128, 0, 17}));
}

TEST(Yv12Convert, ConvertsAKnownPictureWithTheCamerasWeights)
{
    // 4 x 2: each 2 x 2 block shares one chroma sample.
    std::vector<uint8_t> yv12 = picture(4, 2, {100, 100, 200, 200, 100, 100, 200, 200}, 0, 0);
    const size_t luma = 8;
    yv12[luma + 0] = 160;      // P1 of the left block: d1 = 32
    yv12[luma + 1] = 128;      // P1 of the right block: d1 = 0
    yv12[luma + 2 + 0] = 96;   // P2 of the left block: d2 = -32
    yv12[luma + 2 + 1] = 228;  // P2 of the right block: d2 = 100
    std::vector<uint8_t> bgrx(32), grey(8);
    ASSERT_TRUE(yv12ToBgrx(yv12.data(), bgrx.data(), 4, 2));
    ASSERT_TRUE(yv12ToGray(yv12.data(), grey.data(), 4, 2));

    // Left: B = 100 - 55.438 -> 44, G = 100 + 22.336 - 22.5 -> 99, R = 100 + 43.863 -> 143.
    // Right: B = 200 + 173.2 -> 255, G = 200 - 69.8 -> 130, R = 200.
    const std::vector<uint8_t> left{44, 99, 143, 0};
    const std::vector<uint8_t> right{255, 130, 200, 0};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column) {
            const auto &expected = column < 2 ? left : right;
            const size_t at = size_t(row * 4 + column) * 4;
            EXPECT_EQ(std::vector<uint8_t>(bgrx.begin() + at, bgrx.begin() + at + 4), expected)
                << row << "," << column;
        }
    }
    // Grey: 0.587 G + 0.299 R + 0.114 B.
    EXPECT_EQ(grey[0], 105);  // 58.113 + 42.757 + 5.016
    EXPECT_EQ(grey[3], 165);  // 76.31 + 59.8 + 29.07
}

TEST(Yv12Convert, RefusesPicturesItCannotCover)
{
    std::vector<uint8_t> src(64, 0), dst(256, 7);
    const struct {
        const char *what;
        const uint8_t *src;
        uint8_t *dst;
        int width;
        int height;
    } cases[] = {
        {"width 1", src.data(), dst.data(), 1, 4},       {"no pixels", src.data(), dst.data(), 4, 0},
        {"null source", nullptr, dst.data(), 4, 2},      {"null destination", src.data(), nullptr, 4, 2},
        {"odd width", src.data(), dst.data(), 3, 2},     {"odd height", src.data(), dst.data(), 4, 3},
        {"negative size", src.data(), dst.data(), -4, -2},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(yv12ToGray(c.src, c.dst, c.width, c.height)) << c.what;
        EXPECT_FALSE(yv12ToBgrx(c.src, c.dst, c.width, c.height)) << c.what;
    }
    EXPECT_EQ(dst, std::vector<uint8_t>(256, 7));
}
