#pragma once

#include "camerastations.h"
#include "cyclerecords.h"
#include "cyclescreen.h"

class MoJuWizard;

// The main window's side of the cycle engine: the screen, the publishing
// link and result store, and what the camera stations still ask of the
// interface (the result pictures the views draw). The engine decides; this
// only carries out.
class MoJuWizardCycleGlue : public CameraStationsHost, public CycleScreen, public CycleRecords
{
public:
    explicit MoJuWizardCycleGlue(MoJuWizard &main);

    // CameraStationsHost
    void detected(const DetectOutcome &outcome) override;
    void saveResultImage(int camera, int detect, bool ok) override;
    void updateResultImage(int camera, int detect, bool ok) override;
    void handOverResultImages(int camera, int detect, bool ng, bool ok) override;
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
