#pragma once

#include "cameras/cameradriverbase.h"
#include "cameras/infrared/irthermometry.h"

#include <QByteArray>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class HKHotCameraThread;
struct IrDisplayInfo;

// The infrared network camera. A device may carry a thermal and a visible
// channel; each is a camera of its own ("IRCamera", "RGBCamera"). The
// network library delivers the encoded stream, the play library decodes it
// into YV12 pictures, and the camera's own thread converts the newest one
// into the frame every 30 ms. The thermal channel measures temperatures
// itself in rules made from the detection record's temperature ROIs.
//
// Discovery logs in to one address per local adapter, built from the
// installed pattern (MachineEnv::infraredAddressPattern) with the adapter's
// third number.
class HikIRCamera : public CameraDriverBase
{
public:
    static constexpr int kVisibleChannel = 1;
    static constexpr int kThermalChannel = 2;

    explicit HikIRCamera(const CameraInfo &info = CameraInfo());
    ~HikIRCamera() override;

    bool openCamera() override;
    void closeCamera() override;
    bool startGrab() override;
    void stopGrab() override;
    void stopAndClose() override {}
    bool reconnect() override { return isLinkUp(); }
    bool isConnected() override { return isLinkUp(); }
    QJsonObject autoAdjust(bool start) override;
    void setExposure(int value) override { setBasicParam(0, value); }
    void setGain(int value) override { setBasicParam(1, value); }
    void setSharpness(int value) override { setBasicParam(2, value); }
    void setContrast(int value) override { setBasicParam(3, value); }
    void setGamma(int value) override { setBasicParam(4, value); }
    void setSystemSettings(const SystemParam *settings) override { systemSettings = settings; }
    void setMeasureConfig(QVariant params, int flag) override;
    void queryMeasure(QVariant request, QVariant *result, int flag) override;
    QString iid() const override;
    QList<CameraInfo> enumerate() override;
    CameraInterface *create(const CameraInfo &info) override;
    int cameraType() const override { return channelKind; }

    // Conversion thread: the waiting picture, if any, into the frame.
    void convertPendingPicture();
    bool isDecodingThreadRunning() const;
    int channelNumber() const { return channel; }

    // The thermometry parameter record: index 3 (contrast) sets the
    // temperature range, the others read and write it unchanged. The
    // visible channel only reads its image parameters.
    void setBasicParam(int index, int value);
    void setMeasureRules(const CammerSingleton &record);
    std::optional<QJsonObject> measureRuleValue(int detect, int roi);

    // Width x height of a resolution code of the library; empty when unknown.
    static QSize resolutionOfCode(uint32_t code);

private:
    static void realDataCallback(int32_t realHandle, uint32_t dataType, uint8_t *buffer, uint32_t size,
                                 void *user);
    static void displayCallback(const IrDisplayInfo *info);
    static void thermometryCallback(uint32_t type, void *buffer, uint32_t size, void *user);
    static void linkCallback(uint32_t type, int32_t userId, int32_t handle, void *user);

    void openPlayer(const uint8_t *header, uint32_t size);
    void storePicture(const IrDisplayInfo &info);
    void onLinkEvent(uint32_t type);
    void startRealtimeThermometry();
    void configureThermometry();
    void readFrameSize();
    bool readWriteRecord(uint32_t getCommand, uint32_t setCommand, uint32_t bytes,
                         const std::function<void(uint8_t *)> &change);
    int32_t stdGet(uint32_t command, const std::vector<uint8_t> &condition, std::vector<uint8_t> *record);
    int32_t stdSet(uint32_t command, const std::vector<uint8_t> &condition, std::vector<uint8_t> *record);
    void forgetPlayPort();

    const QByteArray address;
    const QString channelName;
    int32_t loginId = -2;
    int32_t realHandle = -1;
    int32_t remoteHandle = -1;
    std::atomic<int32_t> playPort{-1};  // set on the library's stream thread
    int channel = 1;
    int channelKind = kThermalChannel;
    int cameraSlot = -1;  // learnt from the detection record
    const SystemParam *systemSettings = nullptr;

    std::mutex pictureLock;  // guards picture and picturePending
    std::vector<uint8_t> picture;
    std::atomic<bool> picturePending{false};
    std::vector<uint8_t> pictureWork;  // conversion thread only
    std::atomic<bool> wrongPictureLogged{false};
    HKHotCameraThread *thread = nullptr;  // child of this camera

    std::vector<char> statusBuffer;
    IrRuleResults results;
    IrMeasureTables tables;
};
