/*
 * Drives a thermal camera over a REST session. openCamera checks the endpoint and sizes the frame,
 * work and temperature buffers from the camera's frame size before it keeps the session, and
 * startGrab starts the stream whose callback runs takeRawFrame on the stream's thread. Each raw
 * frame becomes an iron-palette colour frame or a filtered grey one, plus per-pixel temperatures
 * from the session's lookup table, shared with pixelTemperature under temperatureLock. Setting
 * words go into the instrument configuration by read, change and write back, while
 * setMeasureConfig uploads measurement objects from a detection record and keeps each ROI's
 * statistic for roiTemperature.
 */
#include "cameras/thermal/camerafotric.h"

#include "cameras/candidateaddress.h"
#include "cameras/cameradrivers.h"
#include "cameras/thermal/falsecolour.h"
#include "detection/image/imageconvert.h"
#include "machineenv.h"
#include "cameras/measurequery.h"
#include "cameras/thermal/restconnection.h"
#include "streamsdk.h"
#include "params/systemparam.h"

#include <QDebug>

#include <opencv2/imgproc.hpp>

#include <QThread>

#include <cmath>
#include <limits>

namespace {

constexpr double kPercent = 100.0;
constexpr int kMedianAperture = 3;
constexpr int kBilateralDiameter = 3;
constexpr double kBilateralColourSigma = 50;
constexpr double kBilateralSpaceSigma = 25;
constexpr int kCloseSettleMs = 200;
// NaN marks a temperature as unknown so it cannot be mistaken for 0 degrees.
constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();

// Maps a RegionStatistic to the key of the region reply; any unlisted value reads "min", matching
// the enum's rule.
const char *statisticKey(int statistic)
{
    switch (statistic) {
    case RegionAverage:
        return "avg";
    case RegionMaximum:
        return "max";
    default:
        return "min";
    }
}

}  // namespace

// The endpoint address is the serial text, which enumerate fills with the probed address.
CameraFotric::CameraFotric(const CameraInfo &info)
    : CameraDriverBase(info), endpoint(ThermalEndpoint::withInstalledPorts(info.serialText()))
{
}

CameraFotric::~CameraFotric()
{
    dropSession();
}

// Called before every open and from the destructor, so at most one session and one stream exist
// per camera.
void CameraFotric::dropSession()
{
    // The stream thread reads this camera's buffers and the session's
    // table: it ends before either goes.
    if (session)
        session->stopStream();
    session.reset();
}

QString CameraFotric::iid() const
{
    return kFotricCameraIid;
}

// Probes candidate addresses 1 to kCandidateCount, stops at the first empty one and skips those
// that do not answer; index is found.size(), so found cameras are numbered 0, 1, 2... even when a
// probe in between fails.
QList<CameraInfo> CameraFotric::enumerate()
{
    QList<CameraInfo> found;
    const QString pattern = MachineEnv::thermalRestAddressPattern();
    if (pattern.isEmpty()) {
        qInfo("thermal REST cameras: no address pattern installed (MOULD_THERMAL_REST_ADDRESSES); none probed");
        return found;
    }
    for (int i = 1; i <= kCandidateCount; ++i) {
        const QString address = candidateAddress(pattern, i);
        if (address.isEmpty())
            break;
        ThermalSession probe(ThermalEndpoint::withInstalledPorts(address.toLatin1()));
        if (!probe.checkBootId())
            continue;
        CameraInfo info;
        info.index = found.size();
        info.number = -1;
        info.iid = kFotricCameraIid;
        info.setSerial(address.toLatin1());
        info.setExtra(address.toLatin1());
        found.append(info);
        qInfo() << "thermal REST camera found at" << address;
    }
    return found;
}

CameraInterface *CameraFotric::create(const CameraInfo &info)
{
    return new CameraFotric(info);
}

// Dropping the old session first stops any running stream before the buffers below are reassigned.
bool CameraFotric::openCamera()
{
    dropSession();
    // The new session stays local until both checks pass, so a failed open leaves no session and
    // later calls return early.
    auto opened = std::make_unique<ThermalSession>(endpoint);
    if (!opened->checkBootId()) {
        qWarning("thermal camera %s does not answer; not opened", endpoint.address.constData());
        return false;
    }
    if (opened->width() <= 0 || opened->height() <= 0) {
        qWarning("thermal camera %s did not give its frame size; not opened", endpoint.address.constData());
        return false;
    }
    opened->buildTemperatureLut();

    setFrameDimensions(opened->width(), opened->height());
    const size_t pixels = size_t(opened->width()) * size_t(opened->height());
    allocateFrameBuffer();
    // The colour buffer holds kColourBytesPerPixel bytes per pixel; the grey path also uses its
    // first plane as filter scratch.
    colourWork.assign(pixels * kColourBytesPerPixel, 0);
    greyWork.assign(pixels, 0);
    {
        std::lock_guard<std::mutex> guard(temperatureLock);
        // Filled under the lock because pixelTemperature may read from another thread; all values
        // read NaN until a frame arrives.
        temperatures.assign(pixels, kUnknown);
    }
    // Reset so each open warns at most once about a frame of the wrong size.
    wrongSizeLogged = false;
    session = std::move(opened);
    // A failed calibration-mode request only warns; the open still succeeds.
    if (!RestConnection::accepted(session->setCaliMode(false)))
        qWarning("thermal camera %s: automatic calibration could not be set", endpoint.address.constData());
    return true;
}

void CameraFotric::closeCamera()
{
    // Without a session there is nothing to drop, and the settle wait is skipped.
    if (!session)
        return;
    dropSession();
    // Give the camera time to drop the stream before anything reconnects.
    QThread::msleep(kCloseSettleMs);
}

bool CameraFotric::startGrab()
{
    // The isStreaming check stops a repeated call from starting a second stream, and streamLut is
    // set before startStream so the stream thread finds it. The call reports success even without
    // a session.
    if (session && !session->isStreaming()) {
        streamLut = &session->temperatureLut();
        session->startStream(&CameraFotric::streamCallback, this);
    }
    return true;
}

void CameraFotric::stopGrab()
{
    if (session)
        session->stopStream();
}

bool CameraFotric::reconnect()
{
    // Does not reopen anything: it reports whether frames have come, and resets missCount only
    // when they have.
    const bool alive = lifeSign.load();
    if (alive)
        missCount = 0;
    return alive;
}

bool CameraFotric::isConnected()
{
    // From missCount 0, the first and second calls leave lifeSign alone, and the third (missCount
    // 3 > 2) clears it. Only reconnect resets the count.
    if (++missCount > kMissesBeforeLost)
        lifeSign = false;
    return lifeSign.load();
}

QJsonObject CameraFotric::autoAdjust(bool start)
{
    // Calibration is requested only on start; the result is always an empty object, since this
    // camera reports no exposure outcome.
    if (start && session && !RestConnection::accepted(session->calibrate()))
        qWarning("thermal camera %s: calibration was not accepted", endpoint.address.constData());
    return QJsonObject();
}

void CameraFotric::changeInstrumentSetting(const char *key, const Json::Value &value)
{
    if (!session)
        return;
    Json::Value settings;
    // Writing back a partial object would reset what it lacks; only a whole
    // object read just now goes back.
    if (!RestConnection::answered(session->getInstrumentConfig(&settings)) || !settings.isObject()) {
        qWarning("thermal camera %s: settings unreadable, %s not changed", endpoint.address.constData(), key);
        return;
    }
    // Only the one key changes; every other value goes back exactly as read.
    settings[key] = value;
    if (!RestConnection::accepted(session->putInstrumentConfig(settings)))
        qWarning("thermal camera %s: %s not accepted", endpoint.address.constData(), key);
}

void CameraFotric::setExposure(int value)
{
    // Exposure 95 is sent as emissivity 0.95.
    changeInstrumentSetting("emissivity", value / kPercent);
}

void CameraFotric::setGain(int value)
{
    changeInstrumentSetting("reflect-t", value);
}

void CameraFotric::setSharpness(int value)
{
    changeInstrumentSetting("ambient-t", value);
}

void CameraFotric::setGamma(int value)
{
    // Gamma 250 is sent as a distance of 2.5 metres.
    changeInstrumentSetting("distance", thermalDistanceMetres(value));
}

int CameraFotric::distanceWordFor(const CammerSingleton &record) const
{
    // The record belongs to the camera's view, whose slot is the camera's.
    const int slot = record.cameraIndex;
    // The distance comes from the system settings' gamma word of the record's camera slot; with no
    // settings or a slot out of range, 0 metres is used.
    if (!systemSettings || slot < 0 || slot >= kCameraSlots) {
        qWarning("thermal camera %s: no distance setting for camera slot %d; 0 used",
                 endpoint.address.constData(), slot);
        return 0;
    }
    return systemSettings->gamma[slot];
}

void CameraFotric::setMeasureConfig(QVariant params, int flag)
{
    // Only flag 0 carries a record, passed as a CammerSingleton pointer in the QVariant.
    if (flag != 0 || !session || !params.canConvert<CammerSingleton *>())
        return;
    const CammerSingleton *record = params.value<CammerSingleton *>();
    if (!record)
        return;
    // measureObjectsOf rewrites the whole statistics table, so each call forgets the statistics of
    // earlier records.
    const QList<MeasureObject> objects = measureObjectsOf(*record, distanceWordFor(*record), statistics);
    for (const MeasureObject &object : objects) {
        // Objects are sent one by one; a rejected object is logged and the rest are still sent.
        const int status = session->putMeasureObject(object.body, object.type);
        if (!RestConnection::accepted(status))
            qWarning("thermal camera %s: measurement object %s not accepted (%d)", endpoint.address.constData(),
                     object.body["label"].asCString(), status);
    }
}

std::optional<double> CameraFotric::roiTemperature(int detect, int roi)
{
    if (detect < 0 || detect >= kMeasuredPositions || roi < 0 || roi >= kMaxRois) {
        qWarning("thermal camera %s: position %d ROI %d has no measurement object; no temperature",
                 endpoint.address.constData(), detect, roi);
        return std::nullopt;
    }
    if (!session)
        return std::nullopt;
    Json::Value reply;
    const Json::Value *value = nullptr;
    // Position 0 objects are points whose reply holds "t" directly; position 1 objects are regions
    // whose reply holds one object per statistic, read with the ROI's stored key. Before any
    // setMeasureConfig the zeroed table reads "min".
    if (detect == 0) {
        if (!RestConnection::answered(
                session->getObjectValue(&reply, ThermalSession::PointObject, QStringLiteral("P%1").arg(roi))))
            return std::nullopt;
        value = reply.isObject() ? &reply["t"] : nullptr;
    } else {
        if (!RestConnection::answered(
                session->getObjectValue(&reply, ThermalSession::RegionObject, QStringLiteral("R%1").arg(roi))))
            return std::nullopt;
        const char *key = statisticKey(statistics[detect][roi]);
        value = reply.isObject() && reply[key].isObject() ? &reply[key]["t"] : nullptr;
    }
    // An answer without a temperature is not 0 degrees.
    if (!value || !value->isNumeric() || !std::isfinite(value->asDouble())) {
        qWarning("thermal camera %s: position %d ROI %d: the reply carries no temperature",
                 endpoint.address.constData(), detect, roi);
        return std::nullopt;
    }
    return double(value->asFloat());
}

void CameraFotric::queryMeasure(QVariant request, QVariant *result, int flag)
{
    // The query yields {"value": degrees}, or nothing when roiTemperature has no temperature.
    answerMeasureQuery(request, result, flag, [this](const MeasureQuery &query) -> std::optional<QJsonObject> {
        const std::optional<double> celsius = roiTemperature(query.detect, query.roi);
        if (!celsius)
            return std::nullopt;
        return QJsonObject{{QStringLiteral("value"), *celsius}};
    });
}

float CameraFotric::pixelTemperature(int x, int y) const
{
    int width = 0, height = 0;
    frameSize(&width, &height);
    std::lock_guard<std::mutex> guard(temperatureLock);
    // The size check also covers the time before the first open, when the table is empty and every
    // pixel reads NaN.
    if (x < 0 || y < 0 || x >= width || y >= height || temperatures.size() != size_t(width) * size_t(height))
        return kUnknown;
    // Row-major: (x 3, y 2) in a 640-wide frame is entry 1283.
    return temperatures[size_t(y) * size_t(width) + size_t(x)];
}

// Static trampoline: camera is the this pointer passed to startStream, and statuses other than a
// frame are ignored.
void CameraFotric::streamCallback(int status, const streamsdk_frame *frame, void *camera)
{
    if (status != STREAMSDK_FRAME || !frame || !frame->pixels || !camera)
        return;
    static_cast<CameraFotric *>(camera)->takeRawFrame(*frame);
}

void CameraFotric::takeRawFrame(const streamsdk_frame &frame)
{
    int width = 0, height = 0;
    frameSize(&width, &height);
    // Frames whose size differs from the one set at open are dropped, since every buffer was sized
    // for that one.
    if (frame.width != width || frame.height != height) {
        if (!wrongSizeLogged)
            qWarning("thermal camera %s: a %dx%d frame dropped, the camera said %dx%d",
                     endpoint.address.constData(), frame.width, frame.height, width, height);
        wrongSizeLogged = true;
        return;
    }
    const int pixels = width * height;
    // Each frame is stretched over its own coldest-to-warmest range, so colours compare only
    // within one frame.
    colourRawFrame(frame.pixels, pixels, ironPalette(), colourWork.data());
    bool delivered = false;
    if (isColor()) {
        delivered = frameBuffer().write(colourWork.data(), qsizetype(colourWork.size()));
    } else {
        rgb32ToGray(greyWork.data(), colourWork.data(), width, height);
        // Filter in place through the colour work buffer's first plane.
        cv::Mat grey(height, width, CV_8UC1, greyWork.data());
        // bilateralFilter cannot filter in place, so the median result goes to the colour buffer's
        // first width x height bytes and the bilateral pass writes back into greyWork.
        cv::Mat median(height, width, CV_8UC1, colourWork.data());
        cv::medianBlur(grey, median, kMedianAperture);
        cv::bilateralFilter(median, grey, kBilateralDiameter, kBilateralColourSigma, kBilateralSpaceSigma,
                            cv::BORDER_DEFAULT);
        delivered = frameBuffer().write(greyWork.data(), qsizetype(greyWork.size()));
    }
    const TemperatureLut *lut = streamLut;
    {
        std::lock_guard<std::mutex> guard(temperatureLock);
        // Temperatures come from the raw values, not the filtered image; without a valid table
        // every pixel reads NaN.
        for (int i = 0; i < pixels && size_t(i) < temperatures.size(); ++i)
            temperatures[size_t(i)] = lut && lut->valid ? lut->at(frame.pixels[i]) : kUnknown;
    }
    // Only a frame the buffer accepted counts as a life sign.
    if (delivered)
        lifeSign = true;
}
