#pragma once

#include "cameras/cameradriverbase.h"

#include <memory>
#include <vector>

// Industrial visible-light cameras through the Hikrobot machine-vision
// library. Features go by their GenICam names; settings arrive on the scales
// of the system parameters and are mapped onto the camera's ranges; a lost
// camera is found again by its serial number.
class HikCamera : public CameraDriverBase
{
public:
    // Share of the highest frame rate per acquisition-speed level.
    static constexpr float FrameRateFactors[] = {1.0f, 0.66f, 0.5f, 0.33f, 0.25f, 0.125f};
    // Gain runs over its range in 64 steps.
    static constexpr float kGainStep = 0.015625f;
    static constexpr int kSharpnessSteps = 100;
    static constexpr int kGammaSteps = 250;

    explicit HikCamera(const CameraInfo &info = CameraInfo());
    ~HikCamera() override;

    bool openCamera() override;
    void closeCamera() override;
    bool startGrab() override;
    void stopGrab() override;
    bool reconnect() override;
    void setExposure(int milliseconds) override;
    void setGain(int value) override;
    void setSharpness(int value) override;
    void setGamma(int value) override;
    void setFrameRate(int level) override;
    void setTrigger(bool external) override;
    void loadDefaultsAndRead(SystemParam *params, int camera) override;
    QString iid() const override;
    QList<CameraInfo> enumerate() override;
    CameraInterface *create(const CameraInfo &info) override;
    int cameraType() const override { return CameraTypeVisible; }
    bool isConnected() override { return isLinkUp(); }

    // The opened device's model name does not end in "M".
    bool hasColourSensor() const { return colourSensor; }

private:
    struct DeviceRecord;  // the library's record of the chosen device
    struct Callbacks;     // the library's frame and exception callbacks

    bool openHandle(const DeviceRecord &record);
    void releaseHandle();

    void *handle = nullptr;
    std::unique_ptr<DeviceRecord> device;  // null: no device matched at create
    bool colourSensor = false;
    bool frameWarned = false;               // frame thread only
};
