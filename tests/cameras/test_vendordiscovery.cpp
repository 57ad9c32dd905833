/*
 * Runs discovery and opening of the three visible-light drivers against emulated cameras from
 * EmulatedCameraTest. The fixture registers the drivers itself, in an order that differs from the
 * emulated list. It sets CameraSdkMask to all hardware and points gpSystemParam at its own params,
 * restoring both in TearDown. Tests vary saved serials, the mask and open failures injected
 * through TestControl. They then check CameraDeviceList, the opened cameras and their order, and
 * whether simulated cameras took over.
 */
#include "cameras/cameradiscovery.h"
#include "cameralists.h"
#include "cameras/cameradrivers.h"
#include "cameras/do3thinkcamera.h"
#include "emulatedcameras.h"
#include "cameras/hikcamera.h"
#include "cameras/mindcamera.h"
#include "params/systemparam.h"

#include <gmock/gmock.h>

#include <cstring>

using ::testing::ElementsAre;
using namespace camcore;

namespace {

// Lists each camera's iid in list order, for ordered comparisons.
QStringList iidsOf(const QList<CameraInterface *> &cameras)
{
    QStringList iids;
    for (const CameraInterface *camera : cameras)
        iids << camera->iid();
    return iids;
}

// Discovery with the three visible-light drivers on emulated cameras of
// all three makers, listed in the emulated order MIND, DVP, HIK, HIK so the
// result's order is the drivers' and not the list's.
class VendorDiscovery : public EmulatedCameraTest
{
protected:
    void SetUp() override
    {
        EmulatedCameraTest::SetUp();
        savedParams = gpSystemParam;
        gpSystemParam = &params;
        savedMask = CameraSdkMask;
        CameraSdkMask = kAllHardwareCameras;
        // Only the three drivers registered below take part, and their registration order is the
        // order in which unsaved cameras are listed and opened.
        clearCameraDrivers();
        registerCameraDriver(kHikCameraIid, [] { return new HikCamera; });
        registerCameraDriver(kMindCameraIid, [] { return new MindCamera; });
        registerCameraDriver(kDo3thinkCameraIid, [] { return new Do3thinkCamera; });
        resetCameraDiscovery();
        use({cameraSetup(Vendor::MindVision, "MIND-DISC-01"), cameraSetup(Vendor::Do3think, "DVP-DISC-01"),
             cameraSetup(Vendor::Hikrobot, "HIK-DISC-001"), cameraSetup(Vendor::Hikrobot, "HIK-DISC-002")});
    }

    void TearDown() override
    {
        // Opened cameras are handed to adopt before the base TearDown runs.
        for (CameraInterface *camera : opened)
            adopt(camera);
        opened.clear();
        EmulatedCameraTest::TearDown();
        resetCameraDiscovery();
        CameraSdkMask = savedMask;
        gpSystemParam = savedParams;
    }

    // Copies serial into the saved table at slot, bounded by kCameraSerialBytes.
    void saveSerial(int slot, const QByteArray &serial)
    {
        copyTerminated(saved.text[slot], kCameraSerialBytes, serial.constData(), serial.size());
    }

    // Enumerates with the saved serial table, opens against params, and keeps the cameras and the
    // simulation flag for the checks.
    void discoverAndOpen()
    {
        enumerateCameras(saved);
        const OpenedCameras result = openCameras(params);
        opened = result.cameras;
        simulation = result.simulation;
    }

    SystemParam params{};
    // Serials saved per slot, filled through saveSerial before discoverAndOpen.
    CameraSerialTable saved;
    QList<CameraInterface *> opened;
    bool simulation = false;

private:
    SystemParam *savedParams = nullptr;
    int savedMask = 0;
};

}  // namespace

TEST_F(VendorDiscovery, UnsavedCamerasFollowTheDriverOrder)
{
    discoverAndOpen();
    EXPECT_THAT(serialsOf(CameraDeviceList), ElementsAre("HIK-DISC-001", "HIK-DISC-002", "MIND-DISC-01", "DVP-DISC-01"));
    EXPECT_THAT(iidsOf(opened), ElementsAre(kHikCameraIid, kHikCameraIid, kMindCameraIid, kDo3thinkCameraIid));
    // The key order of the prototype map differs from the registration order, and each asked
    // driver has one entry.
    EXPECT_THAT(CameraPrototypeMap.keys(), ElementsAre(kDo3thinkCameraIid, kHikCameraIid, kMindCameraIid));
    EXPECT_EQ(opened.size(), 4);
    EXPECT_FALSE(simulation);
}

TEST_F(VendorDiscovery, SavedSerialsTakeTheFirstSlotsAcrossMakers)
{
    saveSerial(0, "DVP-DISC-01");
    saveSerial(1, "HIK-DISC-002");
    saveSerial(2, "MIND-DISC-01");
    discoverAndOpen();
    // Saved serials fill slots 0 to 2 in saved order whatever the maker, and the one unsaved
    // camera follows.
    EXPECT_THAT(serialsOf(opened), ElementsAre("DVP-DISC-01", "HIK-DISC-002", "MIND-DISC-01", "HIK-DISC-001"));
}

TEST_F(VendorDiscovery, CameraThatFailsToOpenPassesItsSlotAndColourOn)
{
    params.colorAsMono[0] = 1;
    params.colorAsMono[1] = 0;
    // With that open call failing, the first-listed camera drops out and every later camera moves
    // up a slot.
    TestControl::failCall("MV_CC_OpenDevice", 1);
    discoverAndOpen();
    ASSERT_THAT(serialsOf(opened), ElementsAre("HIK-DISC-002", "MIND-DISC-01", "DVP-DISC-01"));
    EXPECT_TRUE(opened[0]->isColor());
    // The colorAsMono settings for slots 0 and 1 reach whichever cameras took those slots.
    EXPECT_FALSE(opened[1]->isColor());
    EXPECT_EQ(CameraDeviceList.size(), 4) << "the failed device stays listed";
}

TEST_F(VendorDiscovery, OnlyTheMakersInTheMaskAreAsked)
{
    // With only two makers' bits set, the first registered driver is never asked.
    CameraSdkMask = kMindCameraBit | kDo3thinkCameraBit;
    discoverAndOpen();
    EXPECT_THAT(serialsOf(CameraDeviceList), ElementsAre("MIND-DISC-01", "DVP-DISC-01"));
}

TEST_F(VendorDiscovery, WhenNoCameraOpensTwoSimulatedCamerasStandIn)
{
    // Every maker's open call fails, so no real camera opens.
    TestControl::failCall("MV_CC_OpenDevice", -1);
    TestControl::failCall("CameraInit", -1);
    TestControl::failCall("dvpOpenByName", -1);
    discoverAndOpen();
    EXPECT_TRUE(simulation);
    // The device list is replaced by the two simulated records.
    EXPECT_EQ(CameraDeviceList.size(), 2);
    EXPECT_THAT(iidsOf(opened), ElementsAre(kSimulateCameraIid, kSimulateCameraIid));
    EXPECT_TRUE(CameraPrototypeMap.contains(kSimulateCameraIid));
    EXPECT_TRUE(CameraPrototypeMap.contains(kHikCameraIid)) << "every asked driver keeps its prototype";
}

TEST_F(VendorDiscovery, WithoutAnyCameraTheSimulatedOnesStandIn)
{
    // An empty emulated list leads to the same fallback as failing opens.
    use({});
    discoverAndOpen();
    EXPECT_TRUE(simulation);
    EXPECT_THAT(iidsOf(opened), ElementsAre(kSimulateCameraIid, kSimulateCameraIid));
}
