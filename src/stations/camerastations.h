#pragma once

#include "stations/camerastation.h"
#include "control/cycle/cyclecameras.h"
#include "base/poolresult.h"
#include "base/workerpool.h"
#include "params/systemparam.h"

#include <QList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class CameraInterface;
class SaveFialImageThread;

// What the stations ask of the side that shows them: where a check's
// outcome goes beyond its station (log lines, registers, the publishing
// entry, the result row), and the result tables to show a reset. Called in
// the cycle's thread, which is not the interface thread when the cycle runs
// in one of its own: the host carries what belongs to the interface there.
class CameraStationsHost
{
public:
    virtual ~CameraStationsHost() = default;
    // A check's outcome, already shown by its station, handed on; called in
    // the order of the cameras.
    virtual void detected(const DetectOutcome &outcome) = 0;
    // Every camera's results were reset: the tables follow.
    virtual void resultsReset() = 0;
};

// The stations of the opened cameras, slot by slot, as the mould cycle asks
// them. Each call goes to its station, which takes its own locks; nothing
// here needs the interface thread, so the cycle may ask from its own. The
// calls come from one thread at a time (the cycle's).
//
// Frames are taken and checks run on a pool of threads sized to the cores
// the program may run on (usableCoreCount), never in the caller's thread:
// the cameras asked ahead are checked side by side, and inspect() hands
// each outcome on in the caller's order. What
// reads or keeps a frame (a check, a sample, a result picture, the camera's
// state) first waits for the frames takeFrames() started taking; the
// results and marks the cycle reads and resets do not, as a frame never
// touches them, so the output word an input edge asks for never waits for
// frames.
class CameraStations : public CycleCameras
{
public:
    // `settings`: the active parameter record, copied for the stations and
    // the camera questions, and `language` the interface language of the
    // texts drawn into result pictures; applySettings() replaces both.
    CameraStations(const SystemParam &settings, int language, CameraStationsHost *host = nullptr);
    ~CameraStations() override;

    // Settings applied (a group switched or stored in the interface thread,
    // the operator's settings in the cycle's command that applies them):
    // the stations follow `applied`. A check reads the record on the pool
    // under its station's data lock, so the copy changes with every
    // station's lock held.
    void applySettings(const SystemParam &applied, int language);

    // A station for each camera, in slot order (a null camera makes an
    // empty station), with the positions and template slots of `layout`.
    // Called once, before the views are made on them. `layout.simulation`:
    // the cameras are the simulation's (discovery found no real one), whose
    // checked frame is shown.
    void open(const QList<CameraInterface *> &cameras, const RunLayout &layout);
    // The stations go (before their cameras do).
    void close();
    // Where handed-over result pictures go (null: nowhere). Set while the
    // cycle does not run.
    void setImageWriter(SaveFialImageThread *writer) { imageWriter = writer; }
    // The detection's raw frame kept for every check (a setting).
    void setSaveRawFrames(bool on) { saveRawFrames = on; }
    bool savesRawFrames() const { return saveRawFrames; }

    // Null when there is none in that slot.
    CameraStation *station(int camera) const;
    // Every station's link thread watches its camera from now on
    // (CameraStation::startLinkWatch).
    void startLinkWatches();
    QList<CameraStation *> all() const;

    // CycleCameras
    int count() const override;
    bool exists(int camera) const override;
    void takeFrames() override;
    void waitForFrames() const override;
    void waitForFrames(const std::function<bool()> &giveUp) const override;
    void whiteBalance() override;
    CameraWatch::Uninspected whyUninspected(int camera, qint64 staleFrameMs) const override;
    int uninspectable() const override;
    void checkFramesFrom(qint64 triggeredUs) override { framesFromUs = triggeredUs; }
    bool inspect(int camera, int detect) override;
    void checkAhead(quint32 cameras, int detect) override;
    void judgeUninspected(int camera, int detect) override;
    void pass(int camera, int detect) override;
    void showCheck(int detect, quint32 checked, quint32 uninspected) override;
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
    void saveResultImage(int camera, int detect, bool ok, bool doorCheck) override;
    bool updateResultImage(int camera, int detect, bool ok, const QString &releaseLine) override;
    void handOverResultImages(int camera, int detect, bool ng, bool ok) override;
    void storeRecentNg(int camera, int detect) override;
    void saveRawFrame(int camera, int detect) override;
    void triggerSimulated() override;

    // Threads the checks run on.
    int checkThreads() const { return checks.threadCount(); }
    // The checks' threads are less nice than ordinary processes, so a busy
    // panel does not hold the verdict back, yet below the real-time cycle
    // and IO threads and below the nice value those fall back to without
    // the privilege (-10).
    static constexpr int kCheckNice = -5;

private:
    using Outcome = std::optional<DetectOutcome>;
    // A check started on the pool whose outcome was not handed on yet.
    struct PendingCheck {
        int detect = -1;
        PoolResult<Outcome> outcome;
    };
    void startCheck(int camera, int detect);
    // A camera's pending check ended and its outcome dropped.
    void settle(int camera);

    // The stations' record: changed by applySettings() alone.
    SystemParam settings;
    // Its external trigger, as the cycle's thread asks without a lock.
    std::atomic<bool> externalTrigger;
    // The language of the texts drawn into result pictures, which the
    // cycle's thread paints; never the interface's own.
    std::atomic<int> language;
    std::vector<std::unique_ptr<CameraStation>> stations;
    std::vector<PendingCheck> pending;
    // The frames takeFrames() started taking, one slot per camera.
    mutable std::vector<PoolResult<bool>> framesComing;
    // After the stations: it goes first, waiting for the checks it runs.
    WorkerPool checks;
    CameraStationsHost *const host;
    SaveFialImageThread *imageWriter = nullptr;
    std::atomic<bool> saveRawFrames{false};
    bool simulationMode = false;  // fixed by open()
    // Checks and samples judge frames begun after this (checkFramesFrom).
    qint64 framesFromUs = 0;
};
