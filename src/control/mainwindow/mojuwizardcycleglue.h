#pragma once

#include "camerastations.h"
#include "cyclerecords.h"
#include "cyclescreen.h"

class MoJuWizard;

// The main window's side of the cycle engine: the screen, the publishing
// link and result store, and where the camera stations' outcomes go. The
// engine decides; this only carries out.
class MoJuWizardCycleGlue : public CameraStationsHost, public CycleScreen, public CycleRecords
{
public:
    explicit MoJuWizardCycleGlue(MoJuWizard &main);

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
    MoJuWizard &main;
};
