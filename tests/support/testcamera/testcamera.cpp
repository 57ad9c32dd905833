/*
 * Implements the camera interface in memory for tests. Each call is appended to a call log under
 * `stateLock`, and its answers come from queues, replies and defaults the test scripts beforehand.
 * Frames pass through `frames`: pushFrame writes them and copyFrame takes them, and opening or
 * reconnecting sizes that buffer from the current sensor size and colour mode. Hooks let a test
 * run code in the middle of a call. Each hook is copied out under the lock and run after it is
 * released, so a hook may call back into the camera without deadlocking on the non-recursive
 * mutex.
 */
#include "testcamera.h"

#include "params/systemparam.h"

#include <QJsonDocument>

#include <stdexcept>
#include <utility>

namespace {

// Colour frames take four bytes per pixel and mono frames one, so a 640×480 colour frame is
// 640·480·4 = 1,228,800 bytes.
constexpr int kColourBytesPerPixel = 4;

// Renders one logged argument for call texts: bools as true/false, JSON objects compact, strings
// in quotes, integers plain; any other valid type as its type name in angle brackets, and an
// invalid variant as <null>.
QString argumentText(const QVariant &value)
{
    switch (int(value.type())) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QJsonObject:
        return QString::fromUtf8(
            QJsonDocument(value.toJsonObject()).toJson(QJsonDocument::Compact));
    case QMetaType::QString:
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toString();
    default:
        return value.isValid() ? QStringLiteral("<%1>").arg(QString::fromLatin1(value.typeName()))
                               : QStringLiteral("<null>");
    }
}

// Logs a pointer as its address in a qulonglong, so argumentText prints it as a plain number that
// tests can compare.
QVariant pointerArgument(const void *pointer)
{
    return QVariant::fromValue(qulonglong(reinterpret_cast<quintptr>(pointer)));
}

// A request may arrive as a QJsonObject or as a variant map; both are turned into the same JSON
// object, so they log and match alike.
QJsonObject requestObject(const QVariant &request)
{
    if (request.userType() == QMetaType::QJsonObject)
        return request.toJsonObject();
    return QJsonObject::fromVariantMap(request.toMap());
}

}  // namespace

// For example, name "setMirror" with arguments true and false gives "setMirror(true, false)".
QString TestCamera::Call::text() const
{
    QStringList parts;
    for (const QVariant &arg : args)
        parts << argumentText(arg);
    return name + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// openedSize starts equal to the sensor size. setSensorSize later changes only sensorSize, and the
// frame size follows on the next reopen.
TestCamera::TestCamera(const CameraInfo &info, const Options &options)
    : info(info), options(options), sensorSize(options.width, options.height), openedSize(sensorSize)
{
}

CameraInfo TestCamera::device(const QString &iid, const QByteArray &serial, int index)
{
    CameraInfo record;
    record.index = index;
    record.iid = iid;
    record.setSerial(serial);
    return record;
}

// Every logging method calls this first. The lock is held only for the append, never across a
// hook.
void TestCamera::record(const QString &name, const QVariantList &args) const
{
    std::lock_guard<std::mutex> guard(stateLock);
    log.append(Call{name, args});
}

void TestCamera::setDevices(const QList<CameraInfo> &list)
{
    std::lock_guard<std::mutex> guard(stateLock);
    devices = list;
}

// Replaces the whole queue. Each isConnected call pops one answer, and connectedDefault answers
// once the queue is empty.
void TestCamera::scriptIsConnected(const QList<bool> &answers)
{
    std::lock_guard<std::mutex> guard(stateLock);
    connectedAnswers.assign(answers.begin(), answers.end());
}

void TestCamera::setConnectedDefault(bool connected)
{
    std::lock_guard<std::mutex> guard(stateLock);
    connectedDefault = connected;
}

// Each reconnect pops one answer. Once the queue is empty, reconnect returns false.
void TestCamera::scriptReconnect(const QList<bool> &answers)
{
    std::lock_guard<std::mutex> guard(stateLock);
    reconnectAnswers.assign(answers.begin(), answers.end());
}

// Replies are keyed by the request's (detect, funcNO) pair, which queryMeasure reads from the
// request.
void TestCamera::scriptMeasure(int detect, int roi, const QJsonObject &reply)
{
    std::lock_guard<std::mutex> guard(stateLock);
    measureReplies.insert(qMakePair(detect, roi), reply);
}

void TestCamera::scriptAutoAdjust(const QJsonObject &reply)
{
    std::lock_guard<std::mutex> guard(stateLock);
    autoAdjustReply = reply;
}

// One-shot: the next copy throws and clears the flag, so the copy after it works again.
void TestCamera::failNextCopy()
{
    std::lock_guard<std::mutex> guard(stateLock);
    copyFails = true;
}

void TestCamera::failMeasures(bool failing)
{
    std::lock_guard<std::mutex> guard(stateLock);
    measureFails = failing;
}

void TestCamera::setMeasureHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> guard(stateLock);
    measureHook = std::move(hook);
}

void TestCamera::setCopyHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> guard(stateLock);
    copyHook = std::move(hook);
}

void TestCamera::setSettingHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> guard(stateLock);
    settingHook = std::move(hook);
}

void TestCamera::setReconnectHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> guard(stateLock);
    reconnectHook = std::move(hook);
}

void TestCamera::scriptDefaults(const Defaults &values)
{
    std::lock_guard<std::mutex> guard(stateLock);
    defaults = values;
}

// The scene is kept only when the buffer accepted the write, so a still scene is always a frame
// that was actually delivered.
bool TestCamera::pushFrame(const QByteArray &frame)
{
    if (!frames.write(frame.constData(), frame.size()))
        return false;
    std::lock_guard<std::mutex> guard(stateLock);
    scene = frame;
    return true;
}

// Fills a whole frame with one byte value. Fails when no buffer is allocated (size 0), as before
// openCamera or after closeCamera.
bool TestCamera::pushFrame(uchar value)
{
    const qsizetype bytes = frames.size();
    return bytes > 0 && pushFrame(QByteArray(int(bytes), char(value)));
}

// Uses the opened size and the current colour mode, so a setColor takes effect in the buffer size
// only on the next reopen.
qsizetype TestCamera::frameBytes() const
{
    std::lock_guard<std::mutex> guard(stateLock);
    return qsizetype(openedSize.width()) * openedSize.height() * (colour ? kColourBytesPerPixel : 1);
}

QList<TestCamera::Call> TestCamera::calls() const
{
    std::lock_guard<std::mutex> guard(stateLock);
    return log;
}

// An empty filter keeps every call.
QStringList TestCamera::callTexts(const QStringList &only) const
{
    QStringList texts;
    for (const Call &call : calls()) {
        if (only.isEmpty() || only.contains(call.name))
            texts << call.text();
    }
    return texts;
}

int TestCamera::callCount(const QString &name) const
{
    int count = 0;
    for (const Call &call : calls())
        count += call.name == name ? 1 : 0;
    return count;
}

void TestCamera::clearCalls()
{
    std::lock_guard<std::mutex> guard(stateLock);
    log.clear();
}

bool TestCamera::isGrabbing() const
{
    std::lock_guard<std::mutex> guard(stateLock);
    return grabbing;
}

// A camera whose serial is listed in failingSerials fails to open and allocates nothing.
bool TestCamera::openCamera()
{
    record(QStringLiteral("openCamera"));
    if (options.failingSerials.contains(info.serialText()))
        return false;
    reopen();
    return true;
}

// The lock is released before frameBytes runs, because frameBytes takes the same non-recursive
// mutex itself.
void TestCamera::reopen()
{
    {
        std::lock_guard<std::mutex> guard(stateLock);
        openedSize = sensorSize;
    }
    frames.allocate(frameBytes());
}

void TestCamera::setSensorSize(int width, int height)
{
    std::lock_guard<std::mutex> guard(stateLock);
    sensorSize = QSize(width, height);
}

void TestCamera::closeCamera()
{
    record(QStringLiteral("closeCamera"));
    frames.release();
}

// Grabbing follows options.startSucceeds, so a failed start leaves the camera not grabbing.
bool TestCamera::startGrab()
{
    record(QStringLiteral("startGrab"));
    std::lock_guard<std::mutex> guard(stateLock);
    grabbing = options.startSucceeds;
    return options.startSucceeds;
}

void TestCamera::stopGrab()
{
    record(QStringLiteral("stopGrab"));
    std::lock_guard<std::mutex> guard(stateLock);
    grabbing = false;
}

void TestCamera::stopAndClose()
{
    record(QStringLiteral("stopAndClose"));
    {
        std::lock_guard<std::mutex> guard(stateLock);
        grabbing = false;
    }
    frames.release();
}

// The hook runs before an answer is popped, so it may script answers or call into the camera. An
// empty queue returns false and leaves grabbing as it was.
bool TestCamera::reconnect()
{
    record(QStringLiteral("reconnect"));
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        hook = reconnectHook;
    }
    if (hook)
        hook();
    bool answer = false;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        if (reconnectAnswers.empty())
            return false;
        answer = reconnectAnswers.front();
        reconnectAnswers.pop_front();
        grabbing = answer;
    }
    // Back like a driver brings a camera back: opened again, at the size the
    // sensor has now.
    if (answer)
        reopen();
    return answer;
}

// Starting always answers an empty object; stopping returns the scripted reply.
QJsonObject TestCamera::autoAdjust(bool start)
{
    record(QStringLiteral("autoAdjust"), {start});
    std::lock_guard<std::mutex> guard(stateLock);
    return start ? QJsonObject() : autoAdjustReply;
}

// The only setter that runs a hook, letting a test act while a setting is applied.
void TestCamera::setExposure(int value)
{
    record(QStringLiteral("setExposure"), {value});
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        hook = settingHook;
    }
    if (hook)
        hook();
}

void TestCamera::setGain(int value) { record(QStringLiteral("setGain"), {value}); }
void TestCamera::setSharpness(int value) { record(QStringLiteral("setSharpness"), {value}); }
void TestCamera::setContrast(int value) { record(QStringLiteral("setContrast"), {value}); }
void TestCamera::setGamma(int value) { record(QStringLiteral("setGamma"), {value}); }
void TestCamera::setAutoWDR(bool on) { record(QStringLiteral("setAutoWDR"), {on}); }
void TestCamera::whiteBalanceOnce() { record(QStringLiteral("whiteBalanceOnce")); }
void TestCamera::setAutoExposure(bool on) { record(QStringLiteral("setAutoExposure"), {on}); }

void TestCamera::setColor(bool wanted)
{
    record(QStringLiteral("setColor"), {wanted});
    std::lock_guard<std::mutex> guard(stateLock);
    colour = wanted;
}

void TestCamera::setDisplayWindow(QWidget *view)
{
    record(QStringLiteral("setDisplayWindow"), {pointerArgument(view)});
}

void TestCamera::setMirror(bool horizontal, bool vertical)
{
    record(QStringLiteral("setMirror"), {horizontal, vertical});
}

void TestCamera::setFrameRate(int level) { record(QStringLiteral("setFrameRate"), {level}); }

void TestCamera::setMeasureConfig(QVariant params, int flag)
{
    record(QStringLiteral("setMeasureConfig"), {params, flag});
}

// A missing detect or funcNO field reads as 0. A failure throws only after the hook has run.
// Without a scripted reply, *result is left untouched.
void TestCamera::queryMeasure(QVariant request, QVariant *result, int flag)
{
    record(QStringLiteral("queryMeasure"), {requestObject(request), flag});
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        hook = measureHook;
    }
    if (hook)
        hook();
    const QJsonObject query = requestObject(request);
    const auto key = qMakePair(query.value(QStringLiteral("detect")).toInt(),
                               query.value(QStringLiteral("funcNO")).toInt());
    std::lock_guard<std::mutex> guard(stateLock);
    if (measureFails)
        throw std::runtime_error("test camera: measurement failed");
    const auto reply = measureReplies.constFind(key);
    if (result && reply != measureReplies.constEnd())
        *result = QVariant(reply.value());
}

// Reports true when frames arrived since the last call, passing their count on.
bool TestCamera::frameDelta(int *framesOut)
{
    record(QStringLiteral("frameDelta"));
    const int delta = frames.takeFrameDelta();
    if (framesOut)
        *framesOut = delta;
    return delta != 0;
}

qint64 TestCamera::lastFrameDeliveredMs() const
{
    record(QStringLiteral("lastFrameDeliveredMs"));
    return frames.lastWriteMs();
}

void TestCamera::setTrigger(bool external) { record(QStringLiteral("setTrigger"), {external}); }
void TestCamera::softTrigger() { record(QStringLiteral("softTrigger")); }

bool TestCamera::isColor() const
{
    record(QStringLiteral("isColor"));
    std::lock_guard<std::mutex> guard(stateLock);
    return colour;
}

void TestCamera::frameSize(int *width, int *height) const
{
    record(QStringLiteral("frameSize"));
    std::lock_guard<std::mutex> guard(stateLock);
    if (width)
        *width = openedSize.width();
    if (height)
        *height = openedSize.height();
}

QString TestCamera::iid() const
{
    record(QStringLiteral("iid"));
    return options.iid;
}

QString TestCamera::serial() const
{
    record(QStringLiteral("serial"));
    return QString::fromLatin1(info.serialText());
}

bool TestCamera::copyFrame(void *dst)
{
    return copyFrameStamped(dst, nullptr);
}

// With a still scene, while grabbing and with connectedDefault set, the last pushed scene is
// written again before taking, so each copy finds a fresh frame. Scripted isConnected answers do
// not count here. The steps run in order: still write, log, failure check, hook, take.
bool TestCamera::copyFrameStamped(void *dst, qint64 *capturedUs)
{
    QByteArray still;
    bool stillWanted = false;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        // A camera whose link is down sends nothing.
        stillWanted = options.stillScene && grabbing && connectedDefault;
        if (stillWanted)
            still = scene;
    }
    // The camera runs on before its still scene (dark until a frame is
    // pushed): a frame of it now.
    const qsizetype bytes = frames.size();
    if (stillWanted && bytes > 0) {
        // No scene pushed yet, or a size change since, gives a zero-filled frame of the current
        // size.
        if (still.size() != bytes)
            still = QByteArray(int(bytes), '\0');
        frames.write(still.constData(), still.size());
    }
    record(QStringLiteral("copyFrame"));
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        // std::exchange both reads the flag and clears it, so exactly one copy throws.
        if (std::exchange(copyFails, false))
            throw std::runtime_error("test camera: frame copy failed");
        hook = copyHook;
    }
    if (hook)
        hook();
    return frames.take(dst, capturedUs);
}

// Does nothing unless defaults were scripted, params is given and camera lies in [0,
// kCameraSlots).
void TestCamera::loadDefaultsAndRead(SystemParam *params, int camera)
{
    record(QStringLiteral("loadDefaultsAndRead"), {pointerArgument(params), camera});
    std::lock_guard<std::mutex> guard(stateLock);
    if (!params || !defaults || camera < 0 || camera >= kCameraSlots)
        return;
    params->exposeTime[camera] = defaults->exposure;
    params->adjustPlus[camera] = defaults->gain;
    params->sharp[camera] = defaults->sharpness;
    params->contrast[camera] = defaults->contrast;
    params->gamma[camera] = defaults->gamma;
}

QList<CameraInfo> TestCamera::enumerate()
{
    record(QStringLiteral("enumerate"));
    std::lock_guard<std::mutex> guard(stateLock);
    return devices;
}

// The new camera shares only info and options. Its log, scripts, hooks and frames start empty, and
// the caller receives a new heap object.
CameraInterface *TestCamera::create(const CameraInfo &device)
{
    record(QStringLiteral("create"), {QString::fromLatin1(device.serialText())});
    return new TestCamera(device, options);
}

int TestCamera::cameraType() const
{
    record(QStringLiteral("cameraType"));
    return options.cameraType;
}

// Scripted answers take priority over connectedDefault until they run out.
bool TestCamera::isConnected()
{
    record(QStringLiteral("isConnected"));
    std::lock_guard<std::mutex> guard(stateLock);
    if (connectedAnswers.empty())
        return connectedDefault;
    const bool answer = connectedAnswers.front();
    connectedAnswers.pop_front();
    return answer;
}
