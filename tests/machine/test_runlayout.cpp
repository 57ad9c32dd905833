// What a machine was started with (the cameras it opened, the positions
// its record's machine type has, the template slots of its record) is its
// own: the cycle, the stations and the screens get it from the machine,
// not from the process, so two machines in one process never see each
// other's.
#include "machinefixture.h"

namespace {

struct Started {
    int machineType;
    int cameras;
    int templateCount;
    int positions;  // expected
};

class RunLayoutTest : public MachineTest
{
protected:
    // A machine on `record` that finds `cameras` test cameras, put together
    // up to its stations.
    std::unique_ptr<MonitorMachine> openOn(const SystemParam &record, int cameras, RecordingScreen &shown)
    {
        resetCameraDiscovery();
        clearCameraDrivers();
        registerTestCameras(cameras, "SN-LAYOUT-", false);
        auto made = std::make_unique<MonitorMachine>(&record, false, kStationUnchanged, shown);
        made->openCameras();
        return made;
    }

    static SystemParam recordFor(const Started &started)
    {
        SystemParam record = *gpSystemParam;
        record.machineType = started.machineType;
        record.moldSide = 2;  // both stations where there are two
        record.templateCount = started.templateCount;
        record.cameraCount = 0;  // no stored order to compare with
        applyRunFields(&record);
        return record;
    }
};

TEST_F(RunLayoutTest, TwoMachinesInOneProcessKeepTheirOwnCamerasPositionsAndTemplateSlots)
{
    const Started cases[] = {
        {MachineStandard, 1, 3, 2},
        {MachineTwoColour, 3, 6, 4},
    };
    // Records and screens outlive their machines.
    SystemParam records[2] = {recordFor(cases[0]), recordFor(cases[1])};
    RecordingScreen screens[2];
    std::unique_ptr<MonitorMachine> machines[2];
    for (int m = 0; m < 2; ++m)
        machines[m] = openOn(records[m], cases[m].cameras, screens[m]);

    for (int m = 0; m < 2; ++m) {
        const Started &want = cases[m];
        const MonitorMachine &machine = *machines[m];
        SCOPED_TRACE(m);
        const RunLayout &layout = machine.runLayout();
        EXPECT_EQ(layout.cameraCount, want.cameras);
        EXPECT_FALSE(layout.simulation);
        EXPECT_EQ(layout.positionCount, want.positions);
        EXPECT_EQ(layout.templateSlots, want.templateCount);
        EXPECT_EQ(machine.openedCameras().size(), want.cameras);
        int stations = 0;
        for (const CameraStation *station : machine.cameraStations().all()) {
            if (!station)
                continue;
            ++stations;
            EXPECT_EQ(station->positions(), want.positions);
            EXPECT_EQ(station->templateSampleSlots(), want.templateCount);
        }
        EXPECT_EQ(stations, want.cameras);
        // No snapshot asked: the cycle's "none" is its own position count.
        EXPECT_EQ(machine.cycleHere().manualTrigDetect, want.positions);
    }
}

TEST_F(RunLayoutTest, WithoutACameraTheMachineSaysTheSimulatedOnesStandIn)
{
    SystemParam record = recordFor({MachineStandard, 0, 1, 2});
    RecordingScreen shown;
    const std::unique_ptr<MonitorMachine> machine = openOn(record, 0, shown);
    EXPECT_TRUE(machine->runLayout().simulation);
    EXPECT_EQ(machine->runLayout().cameraCount, machine->openedCameras().size());
    EXPECT_GT(machine->runLayout().cameraCount, 0);
}

}  // namespace
