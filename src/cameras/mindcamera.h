#pragma once

#include "cameras/cameradriverbase.h"

#include <memory>
#include <vector>

// Industrial visible-light cameras through the MindVision library, the most
// complete of the three: besides the common settings it mirrors, balances
// white once, switches wide dynamic range and runs an automatic exposure
// whose result it reports. The library processes each raw frame on the host
// before the driver copies it.
class MindCamera : public CameraDriverBase
{
public:
    static constexpr int kDeviceSlots = 12;
    static constexpr float kGainStep = 0.015625f;  // 64 steps over the range
    static constexpr int kSharpnessSteps = 100;
    static constexpr int kContrastSteps = 200;
    static constexpr int kGammaSteps = 250;

    explicit MindCamera(const CameraInfo &info = CameraInfo());
    ~MindCamera() override;

    bool openCamera() override;
    void closeCamera() override;
    bool startGrab() override;
    void stopGrab() override;
    bool reconnect() override;
    QJsonObject autoAdjust(bool start) override;
    void setExposure(int milliseconds) override;
    void setGain(int value) override;
    void setSharpness(int value) override;
    void setContrast(int value) override;
    void setGamma(int value) override;
    void setAutoWDR(bool on) override;
    void whiteBalanceOnce() override;
    void setMirror(bool horizontal, bool vertical) override;
    void setFrameRate(int level) override;
    void setTrigger(bool external) override;
    void loadDefaultsAndRead(SystemParam *params, int camera) override;
    QString iid() const override;
    QList<CameraInfo> enumerate() override;
    CameraInterface *create(const CameraInfo &info) override;
    int cameraType() const override { return CameraTypeVisible; }
    bool isConnected() override { return isLinkUp(); }

    bool hasColourSensor() const { return colourSensor; }

private:
    struct Library;    // the library's records of this camera
    struct Callbacks;  // the library's frame and connection callbacks

    void applyFullResolution();
    void applyOutputFormat();
    int scaled(int value, int steps, int minimum, int maximum) const;

    int handle = 0;
    std::unique_ptr<Library> library;
    bool colourSensor = false;
    bool frameWarned = false;               // frame thread only
};
