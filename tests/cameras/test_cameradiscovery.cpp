#include "cameras/cameradiscovery.h"
#include "cameralists.h"
#include "cameras/cameradrivers.h"
#include "cameras/camerainterface.h"
#include "params/iolabels.h"
#include "cameras/simulatecamera.h"
#include "params/systemparam.h"
#include "testcamera.h"

#include <QByteArrayList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using ::testing::ElementsAre;

namespace {

struct StandIn {
    QString iid;
    QByteArrayList serials;
    QByteArrayList failing;
};

// Every test starts with no drivers, no saved serials and grey slots, and
// leaves the globals as it found them.
class CameraDiscovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedMask = CameraSdkMask;
        CameraSdkMask = kAllHardwareCameras;
        clearCameraDrivers();
        resetCameraDiscovery();
    }

    void TearDown() override
    {
        // Opened cameras are deleted before the discovery state and driver table are cleared.
        qDeleteAll(opened);
        resetCameraDiscovery();
        clearCameraDrivers();
        CameraSdkMask = savedMask;
    }

    static void registerStandIn(const StandIn &standIn)
    {
        registerCameraDriver(standIn.iid, [standIn] {
            TestCamera::Options options;
            options.iid = standIn.iid;
            options.failingSerials = standIn.failing;
            auto *prototype = new TestCamera(options);
            QList<CameraInfo> devices;
            for (int i = 0; i < standIn.serials.size(); ++i)
                devices << TestCamera::device(standIn.iid, standIn.serials.at(i), i);
            prototype->setDevices(devices);
            return prototype;
        });
    }

    void saveSerial(int slot, const QByteArray &serial)
    {
        // copyTerminated writes the serial into slot's field of kCameraSerialBytes, in the table
        // that discoverAndOpen hands to enumerateCameras.
        copyTerminated(savedSerials.text[slot], kCameraSerialBytes, serial.constData(), serial.size());
    }

    void discoverAndOpen()
    {
        // enumerateCameras must run first: it fills CameraDeviceList and CameraPrototypeMap,
        // ordered by the saved serials, and openCameras then opens from them with params.
        enumerateCameras(savedSerials);
        const OpenedCameras result = openCameras(params);
        opened = result.cameras;
        simulation = result.simulation;
    }

    SystemParam params{};
    QList<CameraInterface *> opened;
    bool simulation = false;

private:
    CameraSerialTable savedSerials;
    int savedMask = 0;
};

}  // namespace

TEST_F(CameraDiscovery, UnmatchedDevicesKeepRegistrationOrder)
{
    // Registered in the reverse order on purpose: the order is the driver
    // table's, not the order of the calls.
    registerStandIn({kDo3thinkCameraIid, {"do3"}, {}});
    registerStandIn({kMindCameraIid, {"mind"}, {}});
    registerStandIn({kHikCameraIid, {"hik"}, {}});
    registerStandIn({kFotricCameraIid, {"fotric"}, {}});
    registerStandIn({kHikIrCameraIid, {"hikir"}, {}});
    // No found serial matches not-here, so the saved slot moves nothing.
    saveSerial(0, "not-here");

    discoverAndOpen();

    EXPECT_THAT(serialsOf(CameraDeviceList), ElementsAre("hikir", "fotric", "hik", "mind", "do3"));
    EXPECT_THAT(serialsOf(opened), ElementsAre("hikir", "fotric", "hik", "mind", "do3"));
    EXPECT_EQ(opened.size(), 5);
    EXPECT_FALSE(simulation);
}

TEST_F(CameraDiscovery, SavedSerialsComeFirst)
{
    registerStandIn({kHikCameraIid, {"h1", "h2"}, {}});
    registerStandIn({kMindCameraIid, {"m1", "m2"}, {}});
    saveSerial(0, "m2");
    saveSerial(1, "m1");

    discoverAndOpen();

    // m2 and m1 are saved in slots 1 and 2, so they lead in that order. The unsaved h1 and h2
    // follow in the driver table's order.
    EXPECT_THAT(serialsOf(CameraDeviceList), ElementsAre("m2", "m1", "h1", "h2"));
    EXPECT_THAT(serialsOf(opened), ElementsAre("m2", "m1", "h1", "h2"));
}

TEST_F(CameraDiscovery, OnlyDriversInTheMaskAreRegistered)
{
    registerStandIn({kHikCameraIid, {"hik"}, {}});
    registerStandIn({kMindCameraIid, {}, {}});
    registerStandIn({kDo3thinkCameraIid, {"do3"}, {}});
    // The mask is narrowed after all three were registered, yet do3 is absent, so the mask takes
    // effect when discoverAndOpen runs.
    CameraSdkMask = kHikCameraBit | kMindCameraBit;

    discoverAndOpen();

    EXPECT_THAT(serialsOf(CameraDeviceList), ElementsAre("hik"));
    // A driver without devices still keeps its prototype.
    EXPECT_THAT(CameraPrototypeMap.keys(), ElementsAre(kHikCameraIid, kMindCameraIid));
}

TEST_F(CameraDiscovery, OnlyTheFirstEightOfTenDevicesAreOpened)
{
    registerStandIn({kHikCameraIid, {"c1", "c2", "c3", "c4", "c5", "c6"}, {}});
    registerStandIn({kMindCameraIid, {"c7", "c8", "c9", "c10"}, {}});

    discoverAndOpen();

    EXPECT_EQ(CameraDeviceList.size(), 10);
    // All ten are listed, but only the first eight in list order are opened: six hik, then two
    // mind.
    EXPECT_THAT(serialsOf(opened), ElementsAre("c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"));
    EXPECT_EQ(opened.size(), 8);
}

TEST_F(CameraDiscovery, FailingDevicePassesItsSlotAndColourToTheNext)
{
    registerStandIn({kHikCameraIid, {"broken", "second", "third"}, {"broken"}});
    // With colorAsMono[0] set to 1, broken fails, so second takes slot 1 with its colour and third
    // takes slot 2, grey.
    params.colorAsMono[0] = 1;  // slot 1 colour, slot 2 grey

    discoverAndOpen();

    ASSERT_THAT(serialsOf(opened), ElementsAre("second", "third"));
    EXPECT_TRUE(opened.at(0)->isColor());
    EXPECT_FALSE(opened.at(1)->isColor());
    EXPECT_EQ(CameraDeviceList.size(), 3) << "the failed device stays in the list";
}

TEST_F(CameraDiscovery, CamerasAreMadeColouredThenOpened)
{
    registerStandIn({kHikCameraIid, {"only"}, {}});
    params.colorAsMono[0] = 1;

    discoverAndOpen();

    ASSERT_EQ(opened.size(), 1);
    auto *camera = dynamic_cast<TestCamera *>(opened.at(0));
    ASSERT_NE(camera, nullptr);
    // The camera is made colour before it opens, not after.
    EXPECT_THAT(camera->callTexts(), ElementsAre("setColor(true)", "openCamera()"));
}

TEST_F(CameraDiscovery, NothingOpenedGivesTwoGreySimulatedCameras)
{
    // Both devices fail to open, so no camera opens and discovery switches to simulation.
    registerStandIn({kHikCameraIid, {"a", "b"}, {"a", "b"}});

    discoverAndOpen();

    EXPECT_TRUE(simulation);
    ASSERT_EQ(CameraDeviceList.size(), 2) << "the simulated records replace the found ones";
    for (const CameraInfo &info : CameraDeviceList)
        EXPECT_EQ(info.iid, kSimulateCameraIid);
    EXPECT_EQ(CameraDeviceList.at(0).index, 0);
    EXPECT_EQ(CameraDeviceList.at(1).index, 1);
    EXPECT_TRUE(CameraPrototypeMap.contains(kSimulateCameraIid));
    ASSERT_EQ(opened.size(), 2);
    for (CameraInterface *camera : opened) {
        EXPECT_EQ(camera->cameraType(), CameraTypeSimulated);
        EXPECT_FALSE(camera->isColor());
    }
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(CameraDiscovery, NoDriverAtAllGivesTwoSimulatedCameras)
{
    // The colour asked for slot 1 is not applied to the simulated cameras.
    params.colorAsMono[0] = 1;  // simulated cameras are grey regardless

    discoverAndOpen();

    EXPECT_TRUE(simulation);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_FALSE(opened.at(0)->isColor());
}

TEST_F(CameraDiscovery, DeviceOfAnUnknownDriverDoesNotOpen)
{
    CameraInfo info = TestCamera::device(QStringLiteral("nosuchcamera_IID"), "x");
    // An iid with no registered prototype gives null instead of a camera.
    EXPECT_EQ(openCameraDevice(info, false), nullptr);
}

TEST_F(CameraDiscovery, UnknownDriverKeyIsRefused)
{
    EXPECT_FALSE(registerCameraDriver(QStringLiteral("nosuchcamera_IID"), [] {
        return static_cast<CameraInterface *>(nullptr);
    }));
}

TEST_F(CameraDiscovery, MaskCoversEveryHardwareDriver)
{
    // The expected value follows the set of hardware driver bits, so any change to those bits
    // changes this number.
    EXPECT_EQ(kAllHardwareCameras, 0x31C);
}

// Reordering alone, on device lists built by hand.
struct OrderCase {
    const char *name;
    QByteArrayList found;
    // Saved serials go one per slot, starting at slot 1. An empty text leaves that slot unused, as
    // in SlotThreeOnly.
    QByteArrayList saved;  // slot 1 first
    QByteArrayList expected;
};

// Lets gtest print a case by its name in failure output.
void PrintTo(const OrderCase &c, std::ostream *os)
{
    *os << c.name;
}

class SavedSerialOrderTest : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(SavedSerialOrderTest, PutsSavedSlotsFirst)
{
    const OrderCase &c = GetParam();
    CameraSerialTable saved;
    for (int slot = 0; slot < c.saved.size(); ++slot)
        copyTerminated(saved.text[slot], kCameraSerialBytes, c.saved.at(slot).constData(),
                       c.saved.at(slot).size());

    QList<CameraInfo> devices;
    for (int i = 0; i < c.found.size(); ++i)
        devices << TestCamera::device(kHikCameraIid, c.found.at(i), i);
    // Example: found a, b, c, d with d and b saved gives d, b, a, c. The saved devices lead in
    // slot order and the rest keep their found order.
    orderBySavedSerials(devices, saved);

    EXPECT_EQ(serialsOf(devices), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedSerialOrderTest,
    ::testing::Values(
        OrderCase{"NothingSaved", {"a", "b", "c"}, {}, {"a", "b", "c"}},
        OrderCase{"SlotsInSavedOrder", {"a", "b", "c", "d"}, {"d", "b"}, {"d", "b", "a", "c"}},
        OrderCase{"SavedButMissing", {"a", "b"}, {"x", "b"}, {"b", "a"}},
        OrderCase{"SlotThreeOnly", {"a", "b", "c"}, {"", "", "c"}, {"c", "a", "b"}},
        OrderCase{"EmptyList", {}, {"a"}, {}},
        // Whole texts are compared: a longer serial that starts alike is no match.
        OrderCase{"PrefixIsNoMatch", {"a", "dup2", "dup"}, {"dup"}, {"dup", "a", "dup2"}}),
    [](const ::testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.name); });

TEST(SavedSerialOrderDuplicates, LaterOfTwoEqualSerialsEndsInFront)
{
    CameraSerialTable saved;
    // Saved dup matches both the hik device at index 0 and the mind device at index 0.
    std::strcpy(saved.text[0], "dup");

    QList<CameraInfo> devices{TestCamera::device(kHikCameraIid, "dup", 0),
                              TestCamera::device(kHikCameraIid, "other", 1),
                              TestCamera::device(kMindCameraIid, "dup", 0)};
    orderBySavedSerials(devices, saved);

    ASSERT_EQ(devices.size(), 3);
    // The later of the two matching devices, mind, ends in front, the earlier hik dup is second,
    // and the unmatched other comes last.
    EXPECT_EQ(devices.at(0).iid, kMindCameraIid);
    EXPECT_EQ(devices.at(1).iid, kHikCameraIid);
    EXPECT_EQ(devices.at(1).serialText(), QByteArray("dup"));
    EXPECT_EQ(devices.at(2).serialText(), QByteArray("other"));
}

TEST(SavedSerialOrderBounds, UnterminatedSavedSerialIsReadWithinItsField)
{
    CameraSerialTable saved;
    // Every byte is Z with no terminator, so each slot must be read only within its field. Nothing
    // matches a, and the one device stays as it was.
    std::memset(saved.text, 'Z', sizeof saved.text);  // no NUL anywhere

    QList<CameraInfo> devices{TestCamera::device(kHikCameraIid, "a", 0)};
    orderBySavedSerials(devices, saved);

    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices.at(0).serialText(), QByteArray("a"));
}
