/*
 * Runs camera discovery and opening with the built-in drivers limited to the two thermal ones,
 * against IrStandin devices and a ThermalSim process on loopback. The fixture swaps in its own
 * CameraSdkMask and SystemParam and restores them afterwards. It resets discovery and IrStandin on
 * both sides so no test sees another's devices. Addresses are probed only from the
 * MOULD_THERMAL_REST_ADDRESSES and MOULD_INFRARED_ADDRESSES patterns, whose %1 is filled in to
 * form each address.
 */
#include "cameras/cameradiscovery.h"
#include "cameras/cameradrivers.h"
#include "cameras/camerainterface.h"
#include "irstandincontrol.h"
#include "messagecapture.h"
#include "params/systemparam.h"
#include "thermalsim.h"

#include <gtest/gtest.h>

namespace {

// Discovery with the built-in drivers, the infrared camera's stand-in and
// the fake thermal REST camera; only loopback addresses are probed.
class ThermalDiscovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The built-in drivers are restored first, so registrations left by other tests are gone;
        // the mask then limits discovery to the two thermal drivers.
        restoreCameraDrivers();
        resetCameraDiscovery();
        savedMask = CameraSdkMask;
        CameraSdkMask = kHikIrCameraBit | kFotricCameraBit;
        params = makeDefaultSystemParam();
        // The global points at this fixture's params, and TearDown puts the old pointer back.
        savedParams = gpSystemParam;
        gpSystemParam = &params;
        IrStandin::reset();
    }

    void TearDown() override
    {
        // Deletes every camera openCameras returned, then resets discovery and restores the
        // globals.
        qDeleteAll(opened);
        resetCameraDiscovery();
        CameraSdkMask = savedMask;
        gpSystemParam = savedParams;
        IrStandin::reset();
    }

    int savedMask = 0;
    SystemParam params{};
    SystemParam *savedParams = nullptr;
    // Owned by the fixture: filled from openCameras and deleted in TearDown.
    QList<CameraInterface *> opened;
};

}  // namespace

TEST_F(ThermalDiscovery, BothThermalDriversAreBuiltIn)
{
    QStringList builtIn;
    for (const CameraDriverEntry &driver : cameraDrivers()) {
        if (driver.iid == kHikIrCameraIid || driver.iid == kFotricCameraIid) {
            // Each thermal driver must have a prototype factory whose camera reports the driver's
            // iid.
            ASSERT_TRUE(bool(driver.makePrototype)) << driver.iid.toStdString();
            std::unique_ptr<CameraInterface> prototype(driver.makePrototype());
            EXPECT_EQ(prototype->iid(), driver.iid);
            builtIn << driver.iid;
        }
    }
    // Each of the two thermal drivers appears once, in this order, in the driver list.
    EXPECT_EQ(builtIn, (QStringList{kHikIrCameraIid, kFotricCameraIid}));
}

TEST_F(ThermalDiscovery, FindsTheInfraredCamerasFirstThenTheRestCameras)
{
    ThermalSim sim;
    // The simulator serves an 8 x 6 frame on a loopback address that the REST pattern produces.
    ASSERT_TRUE(sim.start({"--width", "8", "--height", "6"}, QStringLiteral("127.0.2.1")));
    sim.exportPorts();
    qputenv("MOULD_THERMAL_REST_ADDRESSES", "127.0.%1.1");
    qputenv("MOULD_INFRARED_ADDRESSES", "127.0.%1.64");
    IrStandin::setAdapters({"127.0.3.10"});
    IrStandin::Device device;
    device.address = "127.0.3.64";
    device.serial = "DS-IR0042";
    // One device with two channels becomes two list entries, IRCamera and RGBCamera.
    device.channels = 2;
    IrStandin::addDevice(device);

    // Infrared devices are listed before REST cameras, so the REST camera lands at position 2 with
    // index 0 and its address as serial and extra text.
    enumerateCameras(CameraSerialTable());
    ASSERT_EQ(CameraDeviceList.size(), 3);
    EXPECT_EQ(CameraDeviceList[0].iid, kHikIrCameraIid);
    EXPECT_EQ(CameraDeviceList[0].name, "IRCamera");
    EXPECT_EQ(CameraDeviceList[1].name, "RGBCamera");
    EXPECT_EQ(CameraDeviceList[2].iid, kFotricCameraIid);
    EXPECT_EQ(CameraDeviceList[2].serialText(), "127.0.2.1");
    EXPECT_EQ(CameraDeviceList[2].extraText(), "127.0.2.1");
    EXPECT_EQ(CameraDeviceList[2].index, 0);

    const OpenedCameras result = openCameras(params);
    opened = result.cameras;
    ASSERT_EQ(opened.size(), 3);
    // Real cameras opened, so no simulated ones replace them.
    EXPECT_FALSE(result.simulation);
    EXPECT_EQ(opened[0]->cameraType(), CameraTypeThermal);
    EXPECT_EQ(opened[1]->cameraType(), CameraTypeVisible);
    EXPECT_EQ(opened[2]->serial(), "127.0.2.1");
}

TEST_F(ThermalDiscovery, WithoutInstalledPatternsNoAddressIsProbed)
{
    qunsetenv("MOULD_THERMAL_REST_ADDRESSES");
    qunsetenv("MOULD_INFRARED_ADDRESSES");
    IrStandin::Device device;
    device.address = "127.0.0.64";
    // A device is registered, but with no pattern nothing reaches it, and each kind of camera logs
    // why.
    IrStandin::addDevice(device);
    MessageCapture log;
    enumerateCameras(CameraSerialTable());
    EXPECT_TRUE(CameraDeviceList.isEmpty());
    EXPECT_TRUE(log.contains("thermal REST cameras: no address pattern installed"));
    EXPECT_TRUE(log.contains("infrared cameras: no address pattern installed"));
}

TEST_F(ThermalDiscovery, APatternThatMakesNoAddressProbesNothing)
{
    // A pattern that names a host is rejected rather than resolved.
    qputenv("MOULD_THERMAL_REST_ADDRESSES", "camera-%1.example");
    MessageCapture log;
    enumerateCameras(CameraSerialTable());
    EXPECT_TRUE(CameraDeviceList.isEmpty());
    EXPECT_TRUE(log.contains("not an IPv4 address"));
}
