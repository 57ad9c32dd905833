#pragma once

#include "cameras/camerainfo.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class QWidget;
struct SystemParam;

// The one abstract camera every driver implements; the rest of the program
// uses cameras only through these operations. A driver that lacks a feature
// implements the operation as doing nothing.
//
// Frames are polled, never pushed: the driver's frame source (a library
// callback thread or a decoding thread) overwrites the frame buffer under the
// camera's own lock and raises a new-frame flag; the station takes the frame
// with copyFrame and counts frames with frameDelta; lastFrameDeliveredMs
// tells when the newest one came. Every other call comes from one thread at
// a time: discovery's, then the camera's station, which serialises its
// callers (its link thread, which makes the control calls, and the check
// threads' frame copies and measurements). Cameras reconnect side by side,
// each in its station's link thread.
//
// Lifecycle of a working camera: create (on a prototype) -> setColor ->
// openCamera -> settings -> startGrab -> copyFrame / frameDelta ... ->
// stopGrab -> closeCamera. A prototype, built with the driver's default
// constructor, is used only for iid, enumerate and create.
class CameraInterface : public QObject
{
    Q_OBJECT
public:
    ~CameraInterface() override = default;

    // Connects to the device chosen at create, reads its frame size and
    // allocates the frame buffer for the current colour flag. false: the
    // camera is unusable.
    virtual bool openCamera() = 0;
    virtual void closeCamera() = 0;
    // Starting a running camera and stopping a stopped one are harmless.
    virtual bool startGrab() = 0;
    virtual void stopGrab() = 0;
    // The link is lost: stop and release the device so reconnect can start over.
    virtual void stopAndClose() = 0;
    // One attempt to bring a lost camera back; true when frames flow again.
    virtual bool reconnect() = 0;
    // Starts (true) or ends (false) the automatic adjustment; on end a driver
    // that measured values returns them.
    virtual QJsonObject autoAdjust(bool start) = 0;
    // The camera's words of the system-parameter record (thermal cameras give
    // them thermal meanings).
    virtual void setExposure(int value) = 0;
    virtual void setGain(int value) = 0;
    virtual void setSharpness(int value) = 0;
    virtual void setContrast(int value) = 0;
    virtual void setGamma(int value) = 0;
    virtual void setAutoWDR(bool on) = 0;
    virtual void whiteBalanceOnce() = 0;
    virtual void setAutoExposure(bool on) = 0;
    // 4-byte colour frames (true) or 1-byte grey frames (false); takes effect
    // at openCamera, which sizes the frame buffer by it.
    virtual void setColor(bool colour) = 0;
    virtual void setDisplayWindow(QWidget *view) = 0;
    // The active parameter record, for a driver whose device takes settings
    // of its slot that no call here carries (a thermal camera's range and
    // distance); given before openCamera and outliving the camera. Null:
    // none, the device keeps its own.
    virtual void setSystemSettings(const SystemParam *settings) { (void)settings; }
    virtual void setMirror(bool horizontal, bool vertical) = 0;
    virtual void setFrameRate(int level) = 0;
    // Thermal cameras: params holds the camera's detection record; with flag 0
    // the measurement regions are built from its temperature ROIs.
    virtual void setMeasureConfig(QVariant params, int flag) = 0;
    // Thermal cameras, flag 0: request is {"detect", "funcNO"}; *result gets
    // {"value"[, "point_x", "point_y"]} or stays untouched.
    virtual void queryMeasure(QVariant request, QVariant *result, int flag) = 0;
    // *frames := frames written since the previous call; true when not 0.
    virtual bool frameDelta(int *frames) = 0;
    // When the frame source last delivered a frame, whether anybody took it
    // or not, in milliseconds of FrameBuffer::clockMs(); 0 when none came
    // yet. Any thread: it tells whether the camera still delivers without
    // taking a frame or disturbing frameDelta.
    virtual qint64 lastFrameDeliveredMs() const = 0;
    virtual void setTrigger(bool external) = 0;
    virtual void softTrigger() = 0;
    virtual bool isColor() const = 0;
    virtual void frameSize(int *width, int *height) const = 0;
    virtual QString iid() const = 0;
    virtual QString serial() const = 0;
    // Copies the newest frame into dst (room for width x height x (4 colour,
    // 1 grey) bytes) once: true when a new frame was copied; false leaves dst
    // untouched and the caller keeps its previous frame.
    virtual bool copyFrame(void *dst) = 0;
    // copyFrame, telling also when the copied frame's exposure began, at
    // the latest, in monotonicUs() (src/base/monotonicclock.h): a check
    // judges only a frame begun after its trigger. *capturedUs is left
    // alone when no new frame was copied.
    virtual bool copyFrameStamped(void *dst, qint64 *capturedUs) = 0;
    // The time between the camera's last two frames, in microseconds; 0
    // while it is not known. How long a check waits for a frame follows it.
    virtual qint64 framePeriodUs() const = 0;
    // Reloads the device's factory settings and reads exposure, gain,
    // sharpness, contrast and gamma back into params for the camera slot.
    virtual void loadDefaultsAndRead(SystemParam *params, int camera) = 0;
    // On a prototype: one record per reachable device, in the driver's order.
    virtual QList<CameraInfo> enumerate() = 0;
    // On a prototype: a new camera of the same driver bound to info's device,
    // with its own frame lock; never null.
    virtual CameraInterface *create(const CameraInfo &info) = 0;
    virtual int cameraType() const = 0;
    // false when the link is known to be lost.
    virtual bool isConnected() = 0;
    // The maker's library has reported the link lost: cheap (no call into
    // the library), from any thread, so a watch may ask it often. False for
    // a driver whose library reports no loss (isConnected then tells).
    virtual bool linkReportedLost() const { return false; }
};
