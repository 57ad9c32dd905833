#pragma once

#include "cameras/camerainterface.h"
#include "cameras/framebuffer.h"

#include <QByteArrayList>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSize>
#include <QStringList>
#include <QVariantList>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

// A camera for tests. It records every call made on it with its arguments,
// hands pushed frames over through the same frame buffer the drivers use
// (each frame at most once, the newest wins, like a driver callback), and
// answers isConnected, reconnect, queryMeasure, autoAdjust and
// loadDefaultsAndRead as a test scripts them.
//
//   TestCamera camera;             // 64 x 48, visible light
//   camera.setColor(true);
//   camera.openCamera();
//   camera.pushFrame(0x40);        // any thread, like a library callback
//   camera.copyFrame(buffer);      // true once, then false
//   camera.callTexts({"setExposure"})  -> {"setExposure(12)"}
//
// As a stand-in prototype for discovery: set iid in Options, give it devices
// with setDevices, and the cameras made by create open unless their serial is
// in Options::failingSerials.
struct TestCameraOptions {
    QString iid = QStringLiteral("testcamera_IID");
    int width = 64;
    int height = 48;
    int cameraType = CameraTypeVisible;
    bool startSucceeds = true;
    QByteArrayList failingSerials;  // openCamera fails for these devices
    // A free-running camera before a still scene: every take while it grabs
    // (and its link is up: setConnectedDefault) is a new frame of the last
    // frame pushed, taken at that moment, dark before the first. Off:
    // only the frames a test pushes come, each at most once.
    bool stillScene = false;
};

class TestCamera : public CameraInterface
{
public:
    using Options = TestCameraOptions;

    struct Call {
        QString name;
        QVariantList args;
        // "setMirror(true, false)", "queryMeasure({"detect":1,"funcNO":2}, 0)"
        QString text() const;
    };

    struct Defaults {
        int exposure = 0;
        int gain = 0;
        int sharpness = 0;
        int contrast = 0;
        int gamma = 0;
    };

    explicit TestCamera(const CameraInfo &info = CameraInfo(), const Options &options = Options());
    explicit TestCamera(const Options &options) : TestCamera(CameraInfo(), options) {}

    // A device record of this kind of camera.
    static CameraInfo device(const QString &iid, const QByteArray &serial, int index = 0);

    // --- what the test sets up ---
    void setDevices(const QList<CameraInfo> &devices);
    // Answers in order; once used up, connectedDefault / false.
    void scriptIsConnected(const QList<bool> &answers);
    void setConnectedDefault(bool connected);
    void scriptReconnect(const QList<bool> &answers);
    // The reply to a query for (detect, funcNO); unscripted queries leave
    // the result untouched.
    void scriptMeasure(int detect, int roi, const QJsonObject &reply);
    void scriptAutoAdjust(const QJsonObject &reply);
    void scriptDefaults(const Defaults &defaults);
    // A library that fails inside a call: the next copyFrame throws, and
    // every queryMeasure throws while failing is set.
    void failNextCopy();
    void failMeasures(bool failing);
    // Runs at every queryMeasure before it answers, in the caller's thread:
    // a test holds a check there.
    void setMeasureHook(std::function<void()> hook);
    // Runs at every copyFrame before it copies, in the caller's thread: a
    // test holds a frame there.
    void setCopyHook(std::function<void()> hook);
    // Runs at every setExposure, in the caller's thread: a test keeps the
    // driver busy there, as a slow setting or reconnection does.
    void setSettingHook(std::function<void()> hook);
    // Runs at every reconnect before it answers, in the caller's thread: a
    // test holds a reconnection there, as a silent network does.
    void setReconnectHook(std::function<void()> hook);
    // The size the camera comes back at from its next openCamera or
    // successful reconnect on (a camera replaced or set to another
    // resolution); frameSize reports the size it was opened at.
    void setSensorSize(int width, int height);

    // --- frames, from any thread ---
    // false when the camera is not open or the frame has another length.
    bool pushFrame(const QByteArray &frame);
    // A frame whose every byte is value.
    bool pushFrame(uchar value);
    qsizetype frameBytes() const;

    // --- what the code under test did ---
    QList<Call> calls() const;
    // Texts of the calls, only those named in `only` when it is not empty.
    QStringList callTexts(const QStringList &only = QStringList()) const;
    int callCount(const QString &name) const;
    void clearCalls();
    bool isOpen() const { return frames.isAllocated(); }
    bool isGrabbing() const;

    // --- CameraInterface ---
    bool openCamera() override;
    void closeCamera() override;
    bool startGrab() override;
    void stopGrab() override;
    void stopAndClose() override;
    bool reconnect() override;
    QJsonObject autoAdjust(bool start) override;
    void setExposure(int value) override;
    void setGain(int value) override;
    void setSharpness(int value) override;
    void setContrast(int value) override;
    void setGamma(int value) override;
    void setAutoWDR(bool on) override;
    void whiteBalanceOnce() override;
    void setAutoExposure(bool on) override;
    void setColor(bool colour) override;
    void setDisplayWindow(QWidget *view) override;
    void setMirror(bool horizontal, bool vertical) override;
    void setFrameRate(int level) override;
    void setMeasureConfig(QVariant params, int flag) override;
    void queryMeasure(QVariant request, QVariant *result, int flag) override;
    bool frameDelta(int *frames) override;
    qint64 lastFrameDeliveredMs() const override;
    void setTrigger(bool external) override;
    void softTrigger() override;
    bool isColor() const override;
    void frameSize(int *width, int *height) const override;
    QString iid() const override;
    QString serial() const override;
    bool copyFrame(void *dst) override;
    bool copyFrameStamped(void *dst, qint64 *capturedUs) override;
    qint64 framePeriodUs() const override { return frames.framePeriodUs(); }
    void loadDefaultsAndRead(SystemParam *params, int camera) override;
    QList<CameraInfo> enumerate() override;
    CameraInterface *create(const CameraInfo &info) override;
    int cameraType() const override;
    bool isConnected() override;

private:
    void record(const QString &name, const QVariantList &args = QVariantList()) const;
    // Opens at the sensor's size: a frame buffer of that size, no frame yet.
    void reopen();

    const CameraInfo info;
    const Options options;
    FrameBuffer frames;

    mutable std::mutex stateLock;  // guards everything below
    mutable QList<Call> log;
    bool colour = false;
    bool grabbing = false;
    QList<CameraInfo> devices;
    std::deque<bool> connectedAnswers;
    bool connectedDefault = true;
    std::deque<bool> reconnectAnswers;
    QHash<QPair<int, int>, QJsonObject> measureReplies;
    QJsonObject autoAdjustReply;
    std::optional<Defaults> defaults;
    bool copyFails = false;
    bool measureFails = false;
    std::function<void()> measureHook;
    std::function<void()> copyHook;
    std::function<void()> settingHook;
    std::function<void()> reconnectHook;
    QSize sensorSize;
    QSize openedSize;
    QByteArray scene;  // the last frame pushed (still scene)
};
