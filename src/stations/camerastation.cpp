// The camera station: construction, frames, the snapshot the view paints and
// the engine's requests. The link and settings, the checks and the template
// files live in the camerastation*.cpp files beside this one.
#include "stations/camerastation.h"

#include "cameras/camerainfo.h"
#include "cameras/camerainterface.h"
#include "cameras/framebuffer.h"
#include "detection/engine/detectengine.h"
#include "params/parametermanager.h"
#include "stations/recordloadreport.h"
#include "stations/stationlink.h"
#include "params/systemparam.h"
#include "base/monotonicclock.h"

#include <QImage>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

// At most this many spare frame buffers wait for the next frame: the one the
// view lets go of when it takes the newest. Beside it the station's newest
// picture and the one the view paints are all a camera needs.
struct CameraStation::PicturePool {
    static constexpr size_t kSpares = 1;
    std::mutex mutex;
    std::vector<cv::Mat> spares;

    // `buffer` as a picture whose buffer comes back to `pool` (while it
    // lasts) once the last holder lets go of it.
    static StationPicture picture(const cv::Mat &buffer, const std::weak_ptr<PicturePool> &pool)
    {
        return StationPicture(new cv::Mat(buffer), [pool](const cv::Mat *done) {
            if (const std::shared_ptr<PicturePool> kept = pool.lock()) {
                const std::lock_guard<std::mutex> lock(kept->mutex);
                if (kept->spares.size() < kSpares && !done->empty())
                    kept->spares.push_back(*done);
            }
            delete done;
        });
    }
};

const cv::Mat &pixelsOf(const StationPicture &picture)
{
    static const cv::Mat none;
    return picture ? *picture : none;
}

CameraStation::CameraStation(int index, CameraInterface *cameraObject, const SystemParam &settings,
                             const RunLayout &layout)
    : camera(cameraObject)
    , systemRecord(settings)
    , positionCount(qBound(0, layout.positionCount, int(kDetectPositions)))
    , templateSlots(qMax(1, layout.templateSlots))
    , picturePool(std::make_shared<PicturePool>())
    , madeAtMs(FrameBuffer::clockMs())
{
    cameraIndex = index;
    if (camera) {
        cameraIid = camera->iid();
        const QByteArray serialText = camera->serial().toLatin1().left(kSerialChars);
        std::memcpy(serial, serialText.constData(), static_cast<size_t>(serialText.size()));
    }
    cameraOpen = camera != nullptr;

    if (camera) {
        camera->frameSize(&frameWidth, &frameHeight);
        frameWidth = qMax(0, frameWidth);
        frameHeight = qMax(0, frameHeight);
        colorFrames = camera->isColor();
        const int type = camera->cameraType();
        thermal = (type & CameraTypeThermal) != 0;
        simulated = type == CameraTypeSimulated;
    }
    pixelCount = frameWidth * frameHeight;
    frameBytes = pixelCount * (colorFrames ? 4 : 1);
    greyChannel = systemRecord.grayChannel != 0;

    if (camera) {
        // The view paints the station's frames: the driver draws nowhere.
        camera->setDisplayWindow(nullptr);
        const CameraWords words = cameraWords();
        const CameraLock lock(cameraMutex);
        applyCameraWords(words);
    }
    allocateBuffers();
    loadTemplates();
    LoadIgnoreMasks();

    committedRecord = std::make_unique<CammerSingleton>(cameraIndex);
    editRecord = std::make_unique<CammerSingleton>(cameraIndex);
    params = committedRecord.get();
    editParams = editRecord.get();
    const RecordLoadReport report =
        params->loadFromDb(ParameterManager::GetInstance()->paramQuery(), QSize(frameWidth, frameHeight), &roiMasks);
    reportRecordLoad(cameraIndex, *params, report, ParameterManager::GetInstance()->loaded().detectionSettingsTrusted());
    reportTemplateFiles(cameraIndex, *params, templateSamples, positionCount, systemRecord);
    reportIgnoreMasks(cameraIndex, *params, ignoreMaskUnusable, positionCount, systemRecord);
    detectEngine = std::make_unique<DetectEngine>(params, this, &systemRecord, this);
    engine = detectEngine.get();

    if (thermal)
        pushMeasureConfigNow();
    if (cameraUsable()) {
        grabbing = true;
        camera->startGrab();
    }
    publishResults();
    startLink();
}

CameraStation::~CameraStation() = default;

void CameraStation::setObserver(StationObserver *newObserver)
{
    const std::unique_lock<std::shared_mutex> setting(observerMutex);
    observer = newObserver;
}

CameraStation::DataLock CameraStation::lockData() const
{
    return DataLock(dataMutex);
}

void CameraStation::allocateBuffers()
{
    if (pixelCount <= 0)
        return;
    const FrameFormat format = frameFormat();
    const cv::Size size = format.size();
    if (colorFrames)
        greyFrame = cv::Mat::zeros(size, CV_8UC1);
    rawFrame = cv::Mat::zeros(size, format.cvType());
    detectMove.drop();
    detectFrame = cv::Mat::zeros(size, format.cvType());
    // A colour frame is never turned or moved: its aligned frame is the raw
    // one (DetectEngine::alignFrame).
    alignedFrame = colorFrames ? rawFrame : cv::Mat::zeros(size, format.cvType());
    defectMap = cv::Mat::zeros(size, CV_8UC1);
    resultOk = true;
    // The view's first picture: black, as the buffers are; its buffer serves
    // a later picture.
    const std::lock_guard<std::mutex> lock(shownMutex);
    shown.frame = PicturePool::picture(cv::Mat::zeros(size, format.cvType()), picturePool);
}

FrameFormat CameraStation::frameFormat() const
{
    return FrameFormat{frameWidth, frameHeight, colorFrames};
}

bool CameraStation::GrabFrame()
{
    bool changed = false;
    bool fresh = false;
    {
        const DataLock data = lockData();
        // Each pass takes in the recent NG frames compressed meanwhile.
        recentNg.adoptCompressed();
        if (!cameraUsable() || rawFrame.empty())
            return false;
        // A frame of another size than the buffers would be copied past
        // their end (a larger one) or leave part of the old picture (a
        // smaller one).
        if (!noteFrameFit(frameFitsView()))
            return false;
        {
            // A look never waits for the driver: the link watch holds it
            // for seconds while it tries to reach a lost camera, and a
            // check waiting behind it would give no verdict meanwhile. The
            // check looks again until its bound.
            const std::unique_lock<std::recursive_mutex> lock(cameraMutex, std::try_to_lock);
            if (!lock.owns_lock())
                return false;
            qint64 capturedUs = 0;
            fresh = camera->copyFrameStamped(rawFrame.data, &capturedUs);
            if (fresh)
                rawFrameCapturedUs = capturedUs;
        }
        if (fresh) {
            ++framesGrabbed;
            framesMissing = false;
        }
        // With an external trigger the picture changes only with a
        // detection; while teaching the panel chooses what is shown.
        if (systemRecord.externalTrigger == 0 && liveFramesShown()) {
            // Without a new frame the picture only needs publishing when
            // something else was shown since the last one. The simulated
            // camera refreshes the buffer without reporting a new frame, so
            // it is always published.
            if (fresh || !rawShown || simulated) {
                publishFrame(rawFrame, true);
                changed = true;
            }
        } else if (rawShown) {
            rawShown = false;
            const std::lock_guard<std::mutex> lock(shownMutex);
            shown.frameIsRaw = false;
        }
    }
    if (changed)
        notifyChanged();
    return fresh;
}

qint64 CameraStation::msSinceNewFrame() const
{
    // The camera's own delivery time, not when a frame was last taken: a
    // pass that takes no frame does not age a camera that delivers, and
    // taking frames does not hide one that stopped.
    const qint64 delivered = camera ? camera->lastFrameDeliveredMs() : 0;
    return FrameBuffer::clockMs() - qMax(madeAtMs, delivered);
}

qint64 CameraStation::freshFrameWaitUs() const
{
    qint64 period = camera ? camera->framePeriodUs() : 0;
    if (period <= 0)
        period = kAssumedFramePeriodUs;
    return qMax(kFreshFrameFloorUs, kFreshFramePeriods * period);
}

bool CameraStation::awaitFrameSince(qint64 sinceUs)
{
    if (simulated)
        return true;
    constexpr auto kPoll = std::chrono::milliseconds(1);
    const qint64 deadlineUs = qMax(monotonicUs(), sinceUs) + freshFrameWaitUs();
    // A check thread that a busy machine kept from running past the bound
    // takes one more look: a frame begun after the trigger may be waiting
    // for it, and is as current as one taken at once.
    bool lastLook = false;
    for (;;) {
        {
            const DataLock data = lockData();
            if (rawFrameCapturedUs > sinceUs && !rawFrame.empty())
                return true;
        }
        if (lastLook || !cameraUsable() || !connected)
            break;
        lastLook = monotonicUs() > deadlineUs;
        if (!GrabFrame() && !lastLook)
            std::this_thread::sleep_for(kPoll);
    }
    qint64 newestUs = 0;
    {
        const DataLock data = lockData();
        newestUs = rawFrameCapturedUs;
    }
    if (!framesMissing.exchange(true)) {
        qWarning("camera %d delivered no frame begun after the check's trigger within %lld ms (its newest began "
                 "%lld ms before the trigger): it counts as lost",
                 cameraIndex + 1, static_cast<long long>(freshFrameWaitUs() / 1000),
                 static_cast<long long>((sinceUs - newestUs) / 1000));
    }
    notifyChanged();
    return false;
}

void CameraStation::ShowDetectionFrame(bool inspectedFrame)
{
    {
        const DataLock data = lockData();
        if (!inspectedFrame || detectFrame.empty()) {
            publishFrame(rawFrame, true);
        } else {
            completeDetectFrame();
            publishFrame(detectFrame, false);
        }
    }
    notifyChanged();
}

void CameraStation::publishFrame(const cv::Mat &source, bool raw)
{
    // A buffer nobody holds any more (handed back when the last holder let
    // go of it), else a new one: never one a paint may still read.
    cv::Mat buffer;
    {
        const std::lock_guard<std::mutex> lock(picturePool->mutex);
        std::vector<cv::Mat> &spares = picturePool->spares;
        const int type = colorFrames ? CV_8UC4 : source.type();
        const auto fits = std::find_if(spares.begin(), spares.end(), [&](const cv::Mat &spare) {
            return spare.size() == source.size() && spare.type() == type;
        });
        if (fits != spares.end()) {
            buffer = *fits;
            spares.erase(fits);
        }
    }
    if (source.empty())
        buffer = cv::Mat();
    else if (colorFrames)
        cv::bitwise_or(source, cv::Scalar(0, 0, 0, 255), buffer);  // opaque, painted as it is
    else
        source.copyTo(buffer);
    const StationPicture picture = PicturePool::picture(buffer, picturePool);
    buffer.release();
    rawShown = raw;
    StationPicture replaced;
    {
        const std::lock_guard<std::mutex> lock(shownMutex);
        replaced = std::move(shown.frame);
        shown.frame = picture;
        shown.frameIsRaw = raw;
        ++shown.frameSerial;
    }
}

void CameraStation::publishResults()
{
    publish(WithDefectMap | WithIgnoreMasks);
}

void CameraStation::publish(int pictures)
{
    {
        const DataLock data = lockData();
        // Copies: the station goes on writing its own buffers.
        StationPicture defects;
        if ((pictures & WithDefectMap) != 0 && !defectMap.empty())
            defects = std::make_shared<const cv::Mat>(defectMap.clone());
        std::array<StationPicture, kDetectPositions> masks;
        if ((pictures & WithIgnoreMasks) != 0) {
            for (size_t d = 0; d < masks.size(); ++d) {
                if (!ignoreMask[d].empty())
                    masks[d] = std::make_shared<const cv::Mat>(ignoreMask[d].clone());
            }
        }
        const std::lock_guard<std::mutex> lock(shownMutex);
        shown.resultOk = resultOk;
        shown.visualOk = visualOk;
        shown.temperatureOk = temperatureOk;
        shown.verdictDetect = verdictDetect;
        shown.checks = checks;
        shown.located = located;
        std::memcpy(shown.roiOk, roiOk, sizeof roiOk);
        std::memcpy(shown.roiValue, roiValue, sizeof roiValue);
        for (int d = 0; d < kDetectPositions; ++d) {
            for (int k = 0; k < kMaxRois; ++k)
                shown.spot[d][k] = ngBoxes[d][k][0];
            shown.recentNgCount[d] = recentNg.counter[d];
        }
        if ((pictures & WithDefectMap) != 0)
            shown.defectMap.swap(defects);
        if ((pictures & WithIgnoreMasks) != 0)
            shown.ignoreMask.swap(masks);
        shown.previewActive = previewActive;
    }
    notifyChanged();
}

StationSnapshot CameraStation::snapshot() const
{
    const std::lock_guard<std::mutex> lock(shownMutex);
    return shown;
}

bool CameraStation::shownOk() const
{
    const std::lock_guard<std::mutex> lock(shownMutex);
    return shown.resultOk;
}

void CameraStation::notifyChanged()
{
    const std::shared_lock<std::shared_mutex> calling(observerMutex);
    if (observer)
        observer->stationChanged();
}

bool CameraStation::saveRawFrame(const QString &file, FileWrite write) const
{
    QImage image;
    {
        const DataLock data = lockData();
        if (rawFrame.empty())
            return false;
        // A copy: the frame changes with the next one, the file is written
        // outside the lock.
        image = QImage(rawFrame.data, rawFrame.cols, rawFrame.rows, int(rawFrame.step),
                       colorFrames ? QImage::Format_RGB32 : QImage::Format_Indexed8)
                    .copy();
    }
    if (!colorFrames)
        image.setColorTable(greyColourTable());
    return writeFile(write, [image, file] {
               if (image.save(file))
                   return true;
               qWarning("cannot save the original image %s", qUtf8Printable(file));
               return false;
           })
           || write == FileWrite::Queued;
}

// --- the temperature probe and the log ---

std::optional<QJsonObject> CameraStation::queryTemperature(int detect, int roi)
{
    const QJsonObject reply = QueryTemperature(detect, roi);
    if (reply.isEmpty())
        return std::nullopt;
    return reply;
}

void CameraStation::insertRecord(const QString &text)
{
    const std::shared_lock<std::shared_mutex> calling(observerMutex);
    if (observer)
        observer->stationRecord(text);
    else
        qInfo("%s", qUtf8Printable(text));
}
