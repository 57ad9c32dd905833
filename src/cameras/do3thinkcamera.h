#pragma once

#include "cameras/cameradriverbase.h"

#include <atomic>
#include <memory>
#include <vector>

// Industrial visible-light cameras through the Do3think DVP library. Unlike
// the other two it passes the settings to the library unscaled, and it slows
// the frame rate down by taking only one frame in (skip level + 1).
class Do3thinkCamera : public CameraDriverBase
{
public:
    static constexpr unsigned kMaxDevices = 16;

    explicit Do3thinkCamera(const CameraInfo &info = CameraInfo());
    ~Do3thinkCamera() override;

    bool openCamera() override;
    void closeCamera() override;
    bool startGrab() override;
    void stopGrab() override;
    bool reconnect() override;
    void setExposure(int milliseconds) override;
    void setGain(int value) override;
    void setSharpness(int value) override;
    void setContrast(int value) override;
    void setGamma(int value) override;
    void setAutoWDR(bool on) override;
    void setFrameRate(int level) override;
    void setTrigger(bool external) override;
    void loadDefaultsAndRead(SystemParam *params, int camera) override;
    QString iid() const override;
    QList<CameraInfo> enumerate() override;
    CameraInterface *create(const CameraInfo &info) override;
    int cameraType() const override { return CameraTypeVisible; }
    bool isConnected() override { return isLinkUp(); }

    bool hasColourSensor() const { return colourSensor; }
    int skipLevel() const { return skip.load(std::memory_order_relaxed); }

private:
    struct Library;    // the library's records of this camera
    struct Callbacks;  // the library's stream and event callbacks

    void applyImageSettings();

    unsigned handle = 0;
    std::unique_ptr<Library> library;
    bool colourSensor = false;
    // Written by the station's link thread, read by the stream callback.
    std::atomic<int> skip{0};
    int skipCounter = 0;                    // stream thread only
    bool frameWarned = false;               // stream thread only
};
