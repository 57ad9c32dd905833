#pragma once

#include "cyclecameras.h"

#include <QVector>

#include <array>
#include <atomic>

// Cameras for the cycle without views or frames: every camera is there,
// inspectable and OK unless a test says otherwise; the checks are counted.
class FakeCycleCameras : public CycleCameras
{
public:
    explicit FakeCycleCameras(int cameras = 1) : cameraCount(cameras) {}

    // The verdict the next checks of `camera` give.
    void setOk(int camera, bool ok) { verdicts[static_cast<size_t>(camera)].ok = verdicts[static_cast<size_t>(camera)].visualOk = ok; }
    int checks() const { return checkCount.load(); }

    int count() const override { return cameraCount; }
    bool exists(int camera) const override { return camera >= 0 && camera < cameraCount; }
    void takeFrames() override {}
    void whiteBalance() override {}
    CameraWatch::Uninspected whyUninspected(int, qint64) const override { return CameraWatch::Uninspected::None; }
    int uninspectable() const override { return 0; }
    bool inspect(int camera, int) override
    {
        ++checkCount;
        shown[static_cast<size_t>(camera)] = verdicts[static_cast<size_t>(camera)];
        return true;
    }
    void judgeUninspected(int camera, int) override { shown[static_cast<size_t>(camera)] = {false, false, true}; }
    void pass(int camera, int) override { shown[static_cast<size_t>(camera)] = {}; }
    Verdict verdict(int camera) const override { return shown[static_cast<size_t>(camera)]; }
    void resetResults(int) override { shown.fill({}); }
    void markNg(int camera) override { shown[static_cast<size_t>(camera)] = {false, false, true}; }
    QVector<int> failedRoiOutputs(int, int) const override { return {}; }
    bool positionMark(int camera, int detect) const override { return marks[static_cast<size_t>(camera)][static_cast<size_t>(detect)]; }
    void setPositionMark(int camera, int detect) override { marks[static_cast<size_t>(camera)][static_cast<size_t>(detect)] = true; }
    void clearPositionMark(int camera, int detect) override { marks[static_cast<size_t>(camera)][static_cast<size_t>(detect)] = false; }
    void clearPositionMarks(int camera) override { marks[static_cast<size_t>(camera)].fill(false); }
    bool sampleDue(int, int) const override { return false; }
    void takeSample(int, int) override {}
    void startSampling(int, quint32) override {}
    void takeUpdateSample(int, int) override {}
    void retrain(int, int) override {}
    void saveResultImage(int, int, bool) override {}
    void updateResultImage(int, int, bool) override {}
    void handOverResultImages(int, int, bool, bool) override {}
    void storeRecentNg(int, int) override {}
    void saveRawFrame(int, int) override {}
    void triggerSimulated() override {}

private:
    const int cameraCount;
    std::array<Verdict, kCameraSlots> verdicts{};
    std::array<Verdict, kCameraSlots> shown{};
    std::array<std::array<bool, kDetectPositions>, kCameraSlots> marks{};
    std::atomic<int> checkCount{0};
};
