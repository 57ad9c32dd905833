#include "hostisp.h"
#include "pixelconvert.h"

#include <gtest/gtest.h>

#include <vector>

using namespace camcore;

TEST(HostIsp, NeutralSettingsLeaveTheFrameAsItIs)
{
    HostIsp isp;
    std::vector<uint8_t> frame = {0, 64, 128, 255};
    isp.apply(frame.data(), 4, 1, PixelFormat::Mono8);
    EXPECT_EQ(frame, (std::vector<uint8_t>{0, 64, 128, 255}));
}

TEST(HostIsp, ContrastSpreadsAroundMidGreyAndCanBeSwitchedOff)
{
    HostIsp isp;
    isp.setContrast(150);
    std::vector<uint8_t> frame = {64, 128, 200, 250};
    isp.apply(frame.data(), 4, 1, PixelFormat::Mono8);
    EXPECT_EQ(frame, (std::vector<uint8_t>{32, 128, 236, 255}));

    isp.setContrastEnabled(false);
    std::vector<uint8_t> again = {64, 128, 200, 250};
    isp.apply(again.data(), 4, 1, PixelFormat::Mono8);
    EXPECT_EQ(again, (std::vector<uint8_t>{64, 128, 200, 250}));
}

TEST(HostIsp, GammaAboveOneBrightensMidTones)
{
    HostIsp isp;
    isp.setGamma(200);
    std::vector<uint8_t> frame = {0, 64, 255};
    isp.apply(frame.data(), 3, 1, PixelFormat::Mono8);
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[1], 128);
    EXPECT_EQ(frame[2], 255);
}

TEST(HostIsp, MirrorFlipsRowsAndColumnsOfColourFrames)
{
    HostIsp isp;
    isp.setMirror(true, true);
    // 2 x 2 RGB: pixel values 1, 2 / 3, 4.
    std::vector<uint8_t> frame = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    isp.apply(frame.data(), 2, 2, PixelFormat::RGB8);
    EXPECT_EQ(frame, (std::vector<uint8_t>{4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1}));
}
