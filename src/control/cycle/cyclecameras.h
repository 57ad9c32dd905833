#pragma once

#include "control/camerawatch.h"

#include <QString>
#include <QtGlobal>

#include <functional>

// What the cycle asks of the cameras, and all it asks: their state, a
// check of one position, what the check left (the camera's verdict, its
// ROIs), and the pictures and samples that go with a verdict. The camera
// side keeps each camera's latest results; the cycle reads them as values.
class CycleCameras
{
public:
    virtual ~CycleCameras() = default;

    // The latest verdict of a camera, as the cycle reads it.
    struct Verdict {
        bool ok = true;
        bool visualOk = true;
        bool temperatureOk = true;
    };

    // Cameras the cycle checks: slots 0..count()-1 (a slot may be empty:
    // exists() says so).
    virtual int count() const = 0;
    virtual bool exists(int camera) const = 0;

    // One pass of the cycle: every camera's newest frame taken (a camera
    // whose last frame is still coming skips the pass). The frames may
    // still be coming when this returns: the output word of the pass does
    // not wait for them. What reads a frame or the camera's state
    // (inspect, checkAhead, whyUninspected, samples, result pictures)
    // waits for them, and so does waitForFrames(); count(), exists(),
    // uninspectable() and the results and marks (verdict, pass,
    // resetResults, markNg, failedRoiOutputs, the position marks,
    // sampleDue) do not.
    virtual void takeFrames() = 0;
    virtual void waitForFrames() const = 0;
    // The same, given up (the frames still coming left to whatever waits
    // next) as soon as `giveUp` says so; it is asked about every
    // kFrameWaitSliceUs while frames are coming.
    virtual void waitForFrames(const std::function<bool()> &giveUp) const = 0;
    static constexpr int kFrameWaitSliceUs = 500;
    // The one-shot white balance of every camera.
    virtual void whiteBalance() = 0;
    // Why a camera's frame cannot be judged now (None: it can).
    virtual CameraWatch::Uninspected whyUninspected(int camera, qint64 staleFrameMs) const = 0;
    // Cameras that cannot be inspected now (link lost, another frame size),
    // as a bit mask.
    virtual int uninspectable() const = 0;

    // The checks and template samples asked from now on judge only frames
    // whose exposure began after `triggeredUs` (monotonicUs(), the moment
    // their trigger came); each waits a few of its camera's frame periods
    // for one, and a camera that delivers none in that time is lost for
    // the check (inspect() false, whyUninspected() NoFreshFrame).
    virtual void checkFramesFrom(qint64 triggeredUs) = 0;
    // Checks position `detect` on a camera: its frame aligned, the target
    // located, every ROI inspected; the verdict and ROI results stay with
    // the camera, and what the check found goes on (log lines, registers,
    // the row). False when the check could not inspect (an exception of the
    // engine; logged): the caller then judges the camera uninspected.
    virtual bool inspect(int camera, int detect) = 0;
    // The checks of position `detect` on the cameras of `cameras` (a bit
    // each) start at once, side by side; inspect() of each camera then hands
    // its outcome on (waiting for it if need be), so what the checks found
    // goes on in the order the cycle asks, whatever order they end in. A
    // camera asked ahead is then either inspected or judged uninspected at
    // that position.
    virtual void checkAhead(quint32 cameras, int detect) = 0;
    // A camera whose frame cannot be judged: NG at `detect` with its result
    // row, every ROI NG.
    virtual void judgeUninspected(int camera, int detect) = 0;
    // A camera not asked at `detect` (its moment has not come) counts as
    // passed there, without a row.
    virtual void pass(int camera, int detect) = 0;
    // Position `detect` checked for the operator to look at, and for nothing
    // else: the cameras of `checked` (a bit each) are inspected side by side
    // and those of `uninspected` judged NG without a check, their results
    // (verdict, ROIs, location) shown as inspect() shows them; nothing goes
    // on (no log line, register, publishing entry or result row).
    virtual void showCheck(int detect, quint32 checked, quint32 uninspected) = 0;
    virtual Verdict verdict(int camera) const = 0;
    // Every camera OK, every ROI of the first `positions` positions OK with
    // value 0.
    virtual void resetResults(int positions) = 0;
    // A stored hold: the camera shown NG again.
    virtual void markNg(int camera) = 0;
    // The outputs (0..9) the failed ROIs of position `detect` name (product
    // pulse mode raises them).
    virtual QVector<int> failedRoiOutputs(int camera, int detect) const = 0;

    // Positions a camera was released from one by one (a hold's re-check
    // leaves them out).
    virtual bool positionMark(int camera, int detect) const = 0;
    virtual void setPositionMark(int camera, int detect) = 0;
    virtual void clearPositionMark(int camera, int detect) = 0;
    virtual void clearPositionMarks(int camera) = 0;

    // Template learning: samples still due, taking one, starting over.
    virtual bool sampleDue(int camera, int detect) const = 0;
    virtual void takeSample(int camera, int detect) = 0;
    // Samples due at every position in `enabled` (bit per position), the
    // old samples and ignore masks gone.
    virtual void startSampling(int camera, quint32 enabled) = 0;
    // The picture of an OK cavity becomes a template sample (automatic
    // template update).
    virtual void takeUpdateSample(int camera, int detect) = 0;
    // The models learn the position's templates again.
    virtual void retrain(int camera, int detect) = 0;

    // Result pictures: stored for the verdict (ok or NG; `doorCheck`: the
    // door's detection, which the picture says), given the alarm-release
    // line `releaseLine` (false when no picture of that outcome waits),
    // handed to the alarm-image writer. An NG picture handed over with an
    // OK one is the NG the OK re-check passed: the two go together, the NG
    // first.
    virtual void saveResultImage(int camera, int detect, bool ok, bool doorCheck) = 0;
    virtual bool updateResultImage(int camera, int detect, bool ok, const QString &releaseLine) = 0;
    virtual void handOverResultImages(int camera, int detect, bool ng, bool ok) = 0;
    virtual void storeRecentNg(int camera, int detect) = 0;
    // The detection's raw frame kept (the settings switch it on).
    virtual void saveRawFrame(int camera, int detect) = 0;

    // A simulated camera makes its next frame now (a manual snapshot).
    virtual void triggerSimulated() = 0;
};
