#pragma once

#include "cyclecameras.h"
#include "cyclerecords.h"
#include "cyclescreen.h"

class CammerWidget;
class MoJuWizard;
struct DetectOutcome;

// The main window's side of the cycle engine: the cameras as the views
// hold them, the screen, and the publishing link and result store. The
// engine decides; this only carries out.
class MoJuWizardCycleGlue : public CycleCameras, public CycleScreen, public CycleRecords
{
public:
    explicit MoJuWizardCycleGlue(MoJuWizard &main);

    // CycleCameras
    int count() const override;
    bool exists(int camera) const override;
    void takeFrames() override;
    void whiteBalance() override;
    CameraWatch::Uninspected whyUninspected(int camera, qint64 staleFrameMs) const override;
    int uninspectable() const override;
    bool inspect(int camera, int detect) override;
    void judgeUninspected(int camera, int detect) override;
    void pass(int camera, int detect) override;
    Verdict verdict(int camera) const override;
    void resetResults(int positions) override;
    void markNg(int camera) override;
    QVector<int> failedRoiOutputs(int camera, int detect) const override;
    bool positionMark(int camera, int detect) const override;
    void setPositionMark(int camera, int detect) override;
    void clearPositionMark(int camera, int detect) override;
    void clearPositionMarks(int camera) override;
    bool sampleDue(int camera, int detect) const override;
    void takeSample(int camera, int detect) override;
    void startSampling(int camera, quint32 enabled) override;
    void takeUpdateSample(int camera, int detect) override;
    void retrain(int camera, int detect) override;
    void saveResultImage(int camera, int detect, bool ok) override;
    void updateResultImage(int camera, int detect, bool ok) override;
    void handOverResultImages(int camera, int detect, bool ng, bool ok) override;
    void storeRecentNg(int camera, int detect) override;
    void saveRawFrame(int camera, int detect) override;
    void triggerSimulated() override;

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
    // The view shows the detection's outcome; the rest of it goes on.
    void deliver(CammerWidget &view, const DetectOutcome &outcome);

    MoJuWizard &main;
};
