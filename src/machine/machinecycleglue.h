#pragma once

#include "stations/camerastations.h"
#include "control/cycle/cyclerecords.h"
#include "control/cycle/cyclescreen.h"

class MachineScreen;
class MonitorMachine;

// Where the cycle engine's and the camera stations' events go: the
// operation log, the publishing link and the result store are the
// machine's; the rest is the screen's. The engine decides; this only
// carries out. Its CycleScreen and CycleRecords sides run in the machine's
// thread (a cycle in its own thread reaches them queued); a station's
// outcome may come from the cycle's thread and is split here.
class MachineCycleGlue : public CameraStationsHost, public CycleScreen, public CycleRecords
{
public:
    MachineCycleGlue(MonitorMachine &machine, MachineScreen &screen);

    // CameraStationsHost
    void detected(const DetectOutcome &outcome) override;
    void resultsReset() override;
    // CycleScreen
    void record(const QString &line) override;
    void showNotice(const QString &text) override;
    void hideNotice() override;
    void holdEntered() override;
    void holdLeft() override;
    void recheckHold() override;
    void learningEnded() override;
    void verdictShown(quint32 ngCameras) override;
    void viewsChanged() override;
    void setVerdictLamps(int ok, int ng) override;
    void wake() override;
    // CycleRecords
    void cycleBegan(qint64 startSecs) override;
    void cycleEnded() override;
    void cycleCounted() override;
    void checkResultDate() override;
    void hourlyResult(int hour, bool ok, int camera, int detect) override;

private:
    MonitorMachine &machine;
    MachineScreen &screen;
};
