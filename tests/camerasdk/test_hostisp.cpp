/*
 * Checks HostIsp, which applies contrast, gamma and mirroring in place to a frame. Neutral
 * settings leave the bytes alone, each effect has a level and some have a switch, and
 * restoreDefaults resets levels and mirroring but keeps the switches.
 */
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
    isp.setLevel(IspLevel::Contrast, 150);
    std::vector<uint8_t> frame = {64, 128, 200, 250};
    isp.apply(frame.data(), 4, 1, PixelFormat::Mono8);
    // The expected values match 1.5 times each distance from 128: 64 gives 32, 200 gives 236, and
    // 250 would give 311, which is clipped to 255.
    EXPECT_EQ(frame, (std::vector<uint8_t>{32, 128, 236, 255}));

    isp.setContrastEnabled(false);
    std::vector<uint8_t> again = {64, 128, 200, 250};
    isp.apply(again.data(), 4, 1, PixelFormat::Mono8);
    EXPECT_EQ(again, (std::vector<uint8_t>{64, 128, 200, 250}));
}

TEST(HostIsp, GammaAboveOneBrightensMidTones)
{
    HostIsp isp;
    isp.setLevel(IspLevel::Gamma, 200);
    std::vector<uint8_t> frame = {0, 64, 255};
    isp.apply(frame.data(), 3, 1, PixelFormat::Mono8);
    EXPECT_EQ(frame[0], 0);
    // 64 giving 128 matches 255·(64/255)^(1/2) ≈ 127.7, rounded; 0 and 255 stay where they are.
    EXPECT_EQ(frame[1], 128);
    EXPECT_EQ(frame[2], 255);
}

TEST(HostIsp, MirrorFlipsRowsAndColumnsOfColourFrames)
{
    HostIsp isp;
    isp.setMirrorX(true);
    isp.setMirrorY(true);
    // 2 x 2 RGB: pixel values 1, 2 / 3, 4.
    std::vector<uint8_t> frame = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    isp.apply(frame.data(), 2, 2, PixelFormat::RGB8);
    // Both flips together reverse the pixel order, and the three channel bytes of each pixel move
    // as one.
    EXPECT_EQ(frame, (std::vector<uint8_t>{4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1}));
}

TEST(HostIsp, FactorySettingsUndoLevelsAndMirrorButKeepTheSwitches)
{
    HostIsp isp;
    isp.setLevel(IspLevel::Contrast, 150);
    isp.setLevel(IspLevel::Gamma, 200);
    isp.setLevel(IspLevel::Sharpness, 70);
    isp.setMirrorX(true);
    isp.setGammaEnabled(false);
    isp.restoreDefaults();
    EXPECT_EQ(isp.level(IspLevel::Contrast), HostIsp::kNeutral);
    EXPECT_EQ(isp.level(IspLevel::Gamma), HostIsp::kNeutral);
    // Sharpness returns to 0, not to kNeutral like contrast and gamma.
    EXPECT_EQ(isp.level(IspLevel::Sharpness), 0);
    std::vector<uint8_t> frame = {0, 64, 128, 255};
    isp.apply(frame.data(), 4, 1, PixelFormat::Mono8);
    EXPECT_EQ(frame, (std::vector<uint8_t>{0, 64, 128, 255})) << "neither contrast nor mirror left";

    isp.setLevel(IspLevel::Gamma, 200);
    std::vector<uint8_t> dark = {64};
    isp.apply(dark.data(), 1, 1, PixelFormat::Mono8);
    // Gamma 200 turned 64 into 128 in the test above. Here the value stays 64, because the switch
    // turned off before restoreDefaults is still off.
    EXPECT_EQ(dark[0], 64) << "gamma stays switched off";
}
