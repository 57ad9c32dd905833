#pragma once

#include "cameras/cameradriverbase.h"
#include "cameras/thermal/ironpalette.h"
#include "cameras/thermal/measureobjects.h"
#include "cameras/thermal/thermalsession.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The thermal REST camera. Frames are false-colour images of the camera's
// raw 16-bit stream (grey frames are their filtered luminance);
// temperatures are measured by the camera itself in measurement objects
// made from the temperature ROIs of the detection record, and read back
// when detection asks.
//
// The visible-light setting words take thermal meanings: exposure is the
// emissivity x 100, gain the reflected temperature, sharpness the ambient
// temperature, gamma the distance x 100.
//
// The camera's address is its serial text. Discovery probes the addresses
// of the installed pattern (MachineEnv::thermalRestAddressPattern).
class CameraFotric : public CameraDriverBase
{
public:
    // Addresses discovery probes: the pattern's third number runs 1..4.
    static constexpr int kCandidateCount = 4;
    // isConnected gives up after this many checks without a frame.
    static constexpr int kMissesBeforeLost = 2;

    explicit CameraFotric(const CameraInfo &info = CameraInfo());
    ~CameraFotric() override;

    bool openCamera() override;
    void closeCamera() override;
    bool startGrab() override;
    void stopGrab() override;
    void stopAndClose() override {}
    bool reconnect() override;
    bool isConnected() override;
    QJsonObject autoAdjust(bool start) override;
    void setExposure(int value) override;
    void setGain(int value) override;
    void setSharpness(int value) override;
    void setGamma(int value) override;
    void setSystemSettings(const SystemParam *settings) override { systemSettings = settings; }
    void setMeasureConfig(QVariant params, int flag) override;
    void queryMeasure(QVariant request, QVariant *result, int flag) override;
    QString iid() const override;
    QList<CameraInfo> enumerate() override;
    CameraInterface *create(const CameraInfo &info) override;
    int cameraType() const override { return CameraTypeThermal; }

    // Degrees Celsius at pixel (x, y) of the newest frame; NaN when unknown.
    float pixelTemperature(int x, int y) const;

    // The temperature the camera reports for ROI roi of detection position
    // detect; nothing when the camera did not answer or the ROI has no
    // measurement object (positions other than 0 and 1 have none).
    std::optional<double> roiTemperature(int detect, int roi);

private:
    static void streamCallback(int status, const struct streamsdk_frame *frame, void *camera);
    void takeRawFrame(const struct streamsdk_frame &frame);
    void changeInstrumentSetting(const char *key, const Json::Value &value);
    int distanceWordFor(const CammerSingleton &record) const;
    void dropSession();

    const ThermalEndpoint endpoint;
    const SystemParam *systemSettings = nullptr;
    std::unique_ptr<ThermalSession> session;

    // Stream thread only (sized by openCamera while no stream runs).
    std::vector<uint8_t> colourWork;
    std::vector<uint8_t> greyWork;
    bool wrongSizeLogged = false;
    const TemperatureLut *streamLut = nullptr;  // set before the stream starts

    mutable std::mutex temperatureLock;
    std::vector<float> temperatures;  // per pixel, of the newest frame

    // Set by every frame; the link's life sign for isConnected/reconnect.
    std::atomic<bool> lifeSign{false};
    int missCount = 0;
    RegionStatisticTable statistics = {};
};
