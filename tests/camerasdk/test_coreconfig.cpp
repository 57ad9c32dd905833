/*
 * Checks how the camera core reads its setup: the list of emulated cameras, and the environment
 * variables that choose emulation, fixed addresses, bus scanning and the library for other makers.
 * parseEmulatedCameras turns a comma-separated list of maker, serial and sensor into setups, or an
 * error that quotes the bad entry. CoreConfig::fromEnvironment combines the variables, and
 * vendorOfMaker routes a maker name to a vendor library. The CameraEnvironment fixture clears
 * every variable it knows before each test and restores them afterwards, so the values in the
 * process's own environment do not leak into these tests.
 */
#include "coreconfig.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace camcore;

namespace {

// Each test starts without the camera variables and leaves them as it
// found them.
class CameraEnvironment : public ::testing::Test
{
protected:
    // Each value is saved before it is removed; qgetenv gives a null array for a variable that was
    // not set.
    void SetUp() override
    {
        for (const char *name : kVariables) {
            saved.emplace_back(name, qgetenv(name));
            qunsetenv(name);
        }
    }

    void TearDown() override
    {
        for (const auto &variable : saved) {
            // A null saved value restores "unset", not an empty variable.
            if (variable.second.isNull())
                qunsetenv(variable.first);
            else
                qputenv(variable.first, variable.second);
        }
    }

private:
    static constexpr const char *kVariables[] = {"MOULD_EMULATED_CAMERAS", "MOULD_CAMERA_FRAMES_1",
                                                 "MOULD_CAMERA_FRAMES_2",  "MOULD_GENICAM_ADDRESSES",
                                                 "MOULD_GENICAM_VENDOR",   "MOULD_CAMERA_SCAN"};
    std::vector<std::pair<const char *, QByteArray>> saved;
};

}  // namespace

TEST(EmulatedCameraList, EntriesGiveMakerSerialAndSensor)
{
    std::vector<EmulatedCameraSetup> setups;
    std::string error;
    // Spaces around entries are ignored. An entry without a serial, such as the first, or with an
    // empty one, such as "do3think::mono", gets a generated serial; here the third entry gets
    // EMU-DVP-03.
    ASSERT_TRUE(parseEmulatedCameras(" hik , mind:CAM-A1 ,do3think::mono", &setups, &error)) << error;
    ASSERT_EQ(setups.size(), 3u);
    EXPECT_EQ(setups[0].vendor, Vendor::Hikrobot);
    EXPECT_EQ(setups[0].serial, "EMU-HIK-01");
    EXPECT_TRUE(setups[0].colour);
    EXPECT_EQ(setups[1].vendor, Vendor::MindVision);
    EXPECT_EQ(setups[1].serial, "CAM-A1");
    EXPECT_EQ(setups[2].vendor, Vendor::Do3think);
    EXPECT_EQ(setups[2].serial, "EMU-DVP-03");
    EXPECT_FALSE(setups[2].colour);
    EXPECT_EQ(setups[2].width, 1920);
    EXPECT_EQ(setups[2].height, 1080);
}

TEST(EmulatedCameraList, BadEntryIsRefusedWithItsText)
{
    // An unknown maker, a bad sensor word and too many fields each fail, and the error contains
    // the whole entry.
    for (const char *text : {"basler", "hik:A:colour", "mind:A:mono:x"}) {
        std::vector<EmulatedCameraSetup> setups;
        std::string error;
        EXPECT_FALSE(parseEmulatedCameras(text, &setups, &error)) << text;
        EXPECT_NE(error.find(text), std::string::npos) << error;
    }
}

TEST_F(CameraEnvironment, WithoutVariablesEveryBusIsSearchedAndNothingIsEmulated)
{
    const CoreConfig config = CoreConfig::fromEnvironment();
    EXPECT_TRUE(config.emulated.empty());
    EXPECT_TRUE(config.addresses.empty());
    EXPECT_TRUE(config.scanBuses);
    EXPECT_EQ(config.otherMakers, Vendor::MindVision);
}

TEST_F(CameraEnvironment, EmulatedCamerasTakeTheirFramesFolderByNumber)
{
    // Frames folders are matched to entries by 1-based position, so with only the _2 variable set
    // the first camera has none.
    qputenv("MOULD_EMULATED_CAMERAS", QByteArray("mind,hik"));
    qputenv("MOULD_CAMERA_FRAMES_2", QByteArray("/tmp/frames-b"));
    const CoreConfig config = CoreConfig::fromEnvironment();
    ASSERT_EQ(config.emulated.size(), 2u);
    EXPECT_EQ(config.emulated[0].framesFolder, "");
    EXPECT_EQ(config.emulated[1].framesFolder, "/tmp/frames-b");
    EXPECT_FALSE(config.scanBuses) << "emulated cameras replace the search";
}

TEST_F(CameraEnvironment, AddressesReplaceTheSearch)
{
    // Spaces after the comma are trimmed from each address.
    qputenv("MOULD_GENICAM_ADDRESSES", QByteArray("127.0.0.1, 127.0.0.2"));
    qputenv("MOULD_GENICAM_VENDOR", QByteArray("do3think"));
    const CoreConfig config = CoreConfig::fromEnvironment();
    EXPECT_EQ(config.addresses, (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}));
    EXPECT_EQ(config.otherMakers, Vendor::Do3think);
    EXPECT_FALSE(config.scanBuses);
}

TEST_F(CameraEnvironment, ScanOffSearchesNothing)
{
    qputenv("MOULD_CAMERA_SCAN", QByteArray("OFF"));
    EXPECT_FALSE(CoreConfig::fromEnvironment().scanBuses);
}

TEST_F(CameraEnvironment, UnknownMakerFallsBackToMindVision)
{
    qputenv("MOULD_GENICAM_VENDOR", QByteArray("basler"));
    EXPECT_EQ(CoreConfig::fromEnvironment().otherMakers, Vendor::MindVision);
}

TEST(CameraMakers, EachMakerGoesToItsOwnLibraryAndOthersToTheChosenOne)
{
    // Both Hikrobot and HIKVISION map to Hikrobot. Makers that are not recognised, such as Basler
    // and Aravis, go to the vendor given as the second argument.
    EXPECT_EQ(vendorOfMaker("Hikrobot", Vendor::Do3think), Vendor::Hikrobot);
    EXPECT_EQ(vendorOfMaker("HIKVISION", Vendor::Do3think), Vendor::Hikrobot);
    EXPECT_EQ(vendorOfMaker("MindVision", Vendor::Hikrobot), Vendor::MindVision);
    EXPECT_EQ(vendorOfMaker("Do3think", Vendor::Hikrobot), Vendor::Do3think);
    EXPECT_EQ(vendorOfMaker("Basler", Vendor::Do3think), Vendor::Do3think);
    EXPECT_EQ(vendorOfMaker("Aravis", Vendor::Hikrobot), Vendor::Hikrobot);
}
