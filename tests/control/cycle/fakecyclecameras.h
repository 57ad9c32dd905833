/*
 * Stands in for the cycle's cameras with fixed answers. A test sets, per camera, whether it is
 * inspected and what verdict it gives, and the fake logs each check request in checkLog and each
 * frame moment in frameMoments. Inspecting copies the verdict set by setOk into the shown verdict,
 * judging an uninspected camera or marking it NG shows a fixed NG verdict, and verdict reads back
 * what is shown. Frames, views, samples and result images do nothing. Per-camera state lives in
 * arrays of kCameraSlots entries indexed by camera, with position marks kept per camera and detect
 * position.
 */
#pragma once

#include "control/cycle/cyclecameras.h"

#include <QStringList>
#include <QVector>

#include <array>
#include <atomic>

// Cameras for the cycle without views or frames: every camera is there,
// inspectable and OK unless a test says otherwise; the checks are counted.
class FakeCycleCameras : public CycleCameras
{
public:
    // Only the count is set here; every per-camera array starts value-initialised.
    explicit FakeCycleCameras(int cameras = 1) : cameraCount(cameras) {}

    // Why `camera` cannot be inspected from now on (None: it can).
    void setUninspected(int camera, CameraWatch::Uninspected why) { whys[static_cast<size_t>(camera)] = why; }
    // What the cycle asked of the checks, in order: "ahead <mask> at <position>",
    // "inspect <camera> at <position>", "judge <camera> at <position>".
    QStringList checkLog;
    // The moments the checks were told to judge frames from, in order.
    QVector<qint64> frameMoments;

    // The verdict the next checks of `camera` give.
    void setOk(int camera, bool ok) { verdicts[static_cast<size_t>(camera)].ok = verdicts[static_cast<size_t>(camera)].visualOk = ok; }
    // Counts inspect calls only; judged and passed cameras add nothing.
    int checks() const { return checkCount.load(); }

    int count() const override { return cameraCount; }
    bool exists(int camera) const override { return camera >= 0 && camera < cameraCount; }
    void takeFrames() override {}
    void waitForFrames() const override {}
    void waitForFrames(const std::function<bool()> &) const override {}
    void whiteBalance() override {}
    CameraWatch::Uninspected whyUninspected(int camera, qint64) const override
    {
        return whys[static_cast<size_t>(camera)];
    }
    // Always 0, whatever setUninspected was given; only whyUninspected reports those causes.
    int uninspectable() const override { return 0; }
    bool inspect(int camera, int detect) override
    {
        checkLog << QStringLiteral("inspect %1 at %2").arg(camera).arg(detect);
        ++checkCount;
        // The shown verdict is a copy, so a later setOk does not change what this check showed
        // until the camera is inspected again.
        shown[static_cast<size_t>(camera)] = verdicts[static_cast<size_t>(camera)];
        // Every inspection reports true whatever the verdict; NG is seen only through verdict().
        return true;
    }
    void checkFramesFrom(qint64 triggeredUs) override { frameMoments << triggeredUs; }
    void checkAhead(quint32 cameras, int detect) override
    {
        checkLog << QStringLiteral("ahead %1 at %2").arg(cameras).arg(detect);
    }
    void judgeUninspected(int camera, int detect) override
    {
        checkLog << QStringLiteral("judge %1 at %2").arg(camera).arg(detect);
        // Judging shows the same verdict that markNg sets.
        shown[static_cast<size_t>(camera)] = {false, false, true};
    }
    // Passing clears the camera's shown verdict to a default Verdict.
    void pass(int camera, int) override { shown[static_cast<size_t>(camera)] = {}; }
    void showCheck(int detect, quint32 checked, quint32 uninspected) override
    {
        checkLog << QStringLiteral("show %1 and %2 at %3").arg(checked).arg(uninspected).arg(detect);
    }
    Verdict verdict(int camera) const override { return shown[static_cast<size_t>(camera)]; }
    // Clears the shown verdict of every camera, whatever the argument.
    void resetResults(int) override { shown.fill({}); }
    void markNg(int camera) override { shown[static_cast<size_t>(camera)] = {false, false, true}; }
    QVector<int> failedRoiOutputs(int, int) const override { return {}; }
    // Marks are kept per camera and detect position, and all start false.
    bool positionMark(int camera, int detect) const override { return marks[static_cast<size_t>(camera)][static_cast<size_t>(detect)]; }
    void setPositionMark(int camera, int detect) override { marks[static_cast<size_t>(camera)][static_cast<size_t>(detect)] = true; }
    void clearPositionMark(int camera, int detect) override { marks[static_cast<size_t>(camera)][static_cast<size_t>(detect)] = false; }
    void clearPositionMarks(int camera) override { marks[static_cast<size_t>(camera)].fill(false); }
    bool sampleDue(int, int) const override { return false; }
    void takeSample(int, int) override {}
    void startSampling(int, quint32) override {}
    void takeUpdateSample(int, int) override {}
    void retrain(int, int) override {}
    void saveResultImage(int, int, bool, bool) override {}
    bool updateResultImage(int, int, bool, const QString &) override { return false; }
    void handOverResultImages(int, int, bool, bool) override {}
    void storeRecentNg(int, int) override {}
    void saveRawFrame(int, int) override {}
    void triggerSimulated() override {}

private:
    const int cameraCount;
    std::array<Verdict, kCameraSlots> verdicts{};
    std::array<CameraWatch::Uninspected, kCameraSlots> whys{};
    std::array<Verdict, kCameraSlots> shown{};
    std::array<std::array<bool, kDetectPositions>, kCameraSlots> marks{};
    std::atomic<int> checkCount{0};
};
