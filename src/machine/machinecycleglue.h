#pragma once

#include "stations/camerastations.h"
#include "control/cycle/cyclerecords.h"

class MachineScreen;
class MonitorMachine;

// Where the cycle engine's and the camera stations' records go: the
// operation log, the publishing link and the result store (what is shown
// goes from the engine to the screen itself). The engine decides; this only
// carries out. Its CycleRecords side runs in the machine's thread (a cycle
// in its own thread reaches it queued); a station's outcome may come from
// the cycle's thread and is split here.
class MachineCycleGlue : public CameraStationsHost, public CycleRecords
{
public:
    MachineCycleGlue(MonitorMachine &machine, MachineScreen &screen);

    // CameraStationsHost
    void detected(const DetectOutcome &outcome) override;
    void resultsReset() override;
    // CycleRecords
    void record(const QString &line) override;
    void cycleBegan(qint64 startSecs) override;
    void cycleEnded() override;
    void cycleCounted() override;
    void checkResultDate() override;

private:
    MonitorMachine &machine;
    MachineScreen &screen;
};
