#pragma once

#include "camerastation.h"
#include "cyclecameras.h"

#include <QList>

#include <memory>
#include <vector>

class CameraInterface;

// What the stations still ask of the interface side: where a check's
// outcome goes beyond its station (log lines, registers, the publishing
// entry, the result row), the annotated result pictures (drawn by the
// views) and the result tables. The pictures and tables are interface
// thread only for now: a check that moves to a thread of its own must hand
// these over to it.
class CameraStationsHost
{
public:
    virtual ~CameraStationsHost() = default;
    // A check's outcome, already shown by its station, handed on.
    virtual void detected(const DetectOutcome &outcome) = 0;
    // The verdict's result picture stored, marked with the latest release,
    // handed to the alarm-image writer.
    virtual void saveResultImage(int camera, int detect, bool ok) = 0;
    virtual void updateResultImage(int camera, int detect, bool ok) = 0;
    virtual void handOverResultImages(int camera, int detect, bool ng, bool ok) = 0;
    // Every camera's results were reset: the tables follow.
    virtual void resultsReset() = 0;
};

// The stations of the opened cameras, slot by slot, as the mould cycle asks
// them. Each call goes to its station, which takes its own locks; nothing
// here needs the interface thread except the host's calls.
class CameraStations : public CycleCameras
{
public:
    explicit CameraStations(CameraStationsHost *host = nullptr);
    ~CameraStations() override;

    // A station for each camera, in slot order (a null camera makes an
    // empty station). Called once, before the views are made on them.
    void open(const QList<CameraInterface *> &cameras);
    // The stations go (before their cameras do).
    void close();
    void setHost(CameraStationsHost *host);
    // The detection's raw frame kept for every check (a setting).
    void setSaveRawFrames(bool on) { saveRawFrames = on; }
    bool savesRawFrames() const { return saveRawFrames; }

    // Null when there is none in that slot.
    CameraStation *station(int camera) const;
    QList<CameraStation *> all() const;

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

private:
    std::vector<std::unique_ptr<CameraStation>> stations;
    CameraStationsHost *host = nullptr;
    std::atomic<bool> saveRawFrames{false};
};
