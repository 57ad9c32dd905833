#include "stations/camerastations.h"

#include "cameras/cameradiscovery.h"
#include "control/cycle/cyclerules.h"
#include "control/savefialimagethread.h"
#include "params/systemparam.h"

#include <QDateTime>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

using namespace CycleRules;

namespace {

constexpr char kOriginalImagePattern[] = "./originalimage/cammer%1%2/template%3.bmp";
constexpr char kOriginalImageTime[] = "yyyyMMdd-hhmmss-zzz";

// `work` runs on `pool`; the future gives its result (or what it threw).
// Waiting on it never runs the work in the waiting thread.
//
// The outcome comes over through a std::mutex, and what the work threw
// moves to the waiting thread whole. A packaged task would leave the pool
// thread a share of it, and whichever share goes last frees it, maybe in
// the pool thread after the waiter read it: ordered only by the C++
// runtime's own counting, which ThreadSanitizer cannot see.
template <typename Work>
auto onPool(WorkerPool &pool, Work work) -> std::future<decltype(work())>
{
    using Result = decltype(work());
    struct HandOver {
        std::mutex lock;  // guards everything below
        std::condition_variable came;
        bool done = false;
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    const auto handOver = std::make_shared<HandOver>();
    pool.start([handOver, work = std::move(work)]() mutable {
        std::optional<Result> value;
        std::exception_ptr failure;
        try {
            value.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> locker(handOver->lock);
        handOver->value = std::move(value);
        handOver->failure = std::move(failure);
        handOver->done = true;
        handOver->came.notify_all();
    });
    return std::async(std::launch::deferred, [handOver]() -> Result {
        std::unique_lock<std::mutex> locker(handOver->lock);
        handOver->came.wait(locker, [&] { return handOver->done; });
        if (handOver->failure)
            std::rethrow_exception(std::exchange(handOver->failure, nullptr));
        return std::move(*handOver->value);
    });
}

}  // namespace

CameraStations::CameraStations(const SystemParam &activeSettings, CameraStationsHost *stationsHost)
    : settings(activeSettings)
    , checks(QThread::idealThreadCount())
    , host(stationsHost)
{
}

CameraStations::~CameraStations() = default;

void CameraStations::open(const QList<CameraInterface *> &cameras)
{
    for (int i = 0; i < qMin(int(kCameraSlots), cameras.size()); ++i)
        stations.push_back(std::make_unique<CameraStation>(i, cameras.at(i), settings));
    pending.resize(stations.size());
}

void CameraStations::close()
{
    waitForFrames();
    for (int c = 0; c < int(pending.size()); ++c)
        settle(c);
    checks.waitForDone();
    pending.clear();
    stations.clear();
}

void CameraStations::setHost(CameraStationsHost *stationsHost)
{
    host = stationsHost;
}

CameraStation *CameraStations::station(int camera) const
{
    return camera >= 0 && camera < int(stations.size()) ? stations[static_cast<size_t>(camera)].get() : nullptr;
}

QList<CameraStation *> CameraStations::all() const
{
    QList<CameraStation *> list;
    for (const auto &s : stations)
        list.append(s.get());
    return list;
}

int CameraStations::count() const
{
    return qBound(0, OpenCameraCount, int(kCameraSlots));
}

bool CameraStations::exists(int camera) const
{
    return station(camera) != nullptr;
}

void CameraStations::takeFrames()
{
    // Side by side on the pool, and not waited for here: a full colour
    // frame is copied twice (from the driver, and into the picture the view
    // paints), and eight of them would hold the pass, and the output word
    // an input edge asks for, for many milliseconds.
    waitForFrames();
    for (int c = 0; c < int(stations.size()); ++c) {
        settle(c);
        CameraStation *s = station(c);
        framesComing.push_back(onPool(checks, [s] { return s->GrabFrame(); }));
    }
}

void CameraStations::waitForFrames() const
{
    // Every frame is in before a failed one's exception goes on to the
    // cycle (which blocks mould close for it).
    std::vector<std::future<bool>> coming;
    coming.swap(framesComing);
    std::exception_ptr failure;
    for (std::future<bool> &frame : coming) {
        try {
            frame.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void CameraStations::whiteBalance()
{
    waitForFrames();
    for (const auto &s : stations)
        s->WhiteBalanceOnce();
}

CameraWatch::Uninspected CameraStations::whyUninspected(int camera, qint64 staleFrameMs) const
{
    waitForFrames();
    const CameraStation *s = station(camera);
    if (!s)
        return CameraWatch::Uninspected::NoEngine;
    CameraWatch::CameraFacts facts;
    facts.hasEngine = s->engine != nullptr;
    facts.connected = s->connected;
    facts.frameSizeFits = s->frameFitsView();
    facts.framesContinuous = !s->simulated && settings.externalTrigger == 0;
    facts.msSinceNewFrame = s->msSinceNewFrame();
    facts.staleFrameMs = staleFrameMs;
    return CameraWatch::whyUninspected(facts);
}

int CameraStations::uninspectable() const
{
    int mask = 0;
    for (int c = 0; c < count(); ++c) {
        const CameraStation *s = station(c);
        if (s && !s->inspectable())
            mask |= 1 << c;
    }
    return mask;
}

void CameraStations::startCheck(int camera, int detect)
{
    CameraStation *s = station(camera);
    PendingCheck &check = pending[static_cast<size_t>(camera)];
    check.detect = detect;
    const bool showInspectedFrame = SimulationMode;
    check.outcome = onPool(checks, [s, detect, showInspectedFrame] {
        try {
            return s->inspect(detect, showInspectedFrame);
        } catch (...) {
            // The station catches what its engine throws; whatever else
            // fails leaves the camera uninspected, hence NG.
            qCritical("check of camera %d at position %d failed: NG", s->cameraIndex + 1, detect + 1);
        }
        return Outcome();
    });
}

void CameraStations::settle(int camera)
{
    PendingCheck &check = pending[static_cast<size_t>(camera)];
    if (check.outcome.valid())
        check.outcome.wait();
    check = PendingCheck();
}

void CameraStations::checkAhead(quint32 cameras, int detect)
{
    waitForFrames();
    for (int c = 0; c < int(stations.size()); ++c) {
        if ((cameras & (1u << c)) == 0 || !station(c))
            continue;
        settle(c);
        startCheck(c, detect);
    }
}

bool CameraStations::inspect(int camera, int detect)
{
    waitForFrames();
    PendingCheck &check = pending[static_cast<size_t>(camera)];
    if (!check.outcome.valid() || check.detect != detect) {
        settle(camera);
        startCheck(camera, detect);
    }
    const Outcome outcome = check.outcome.get();
    check = PendingCheck();
    if (outcome && host)
        host->detected(*outcome);
    return outcome.has_value();
}

void CameraStations::judgeUninspected(int camera, int detect)
{
    waitForFrames();
    // A check asked ahead ends first: its results must not follow these.
    settle(camera);
    const DetectOutcome outcome = station(camera)->judgeUninspected(detect);
    if (host)
        host->detected(outcome);
}

void CameraStations::pass(int camera, int detect)
{
    waitForFrames();
    station(camera)->pass(detect);
}

CycleCameras::Verdict CameraStations::verdict(int camera) const
{
    waitForFrames();
    const CameraStation *s = station(camera);
    const CameraStation::DataLock data = s->lockData();
    return {s->resultOk, s->visualOk, s->temperatureOk};
}

void CameraStations::resetResults(int positions)
{
    waitForFrames();
    for (const auto &s : stations)
        s->resetResults(positions);
    if (host)
        host->resultsReset();
}

void CameraStations::markNg(int camera)
{
    waitForFrames();
    station(camera)->markNg();
}

QVector<int> CameraStations::failedRoiOutputs(int camera, int detect) const
{
    waitForFrames();
    return station(camera)->failedRoiOutputs(detect);
}

bool CameraStations::positionMark(int camera, int detect) const
{
    waitForFrames();
    const CameraStation *s = station(camera);
    const CameraStation::DataLock data = s->lockData();
    return s->positionMark[detect];
}

void CameraStations::setPositionMark(int camera, int detect)
{
    waitForFrames();
    if (CameraStation *s = station(camera)) {
        const CameraStation::DataLock data = s->lockData();
        s->positionMark[detect] = true;
    }
}

void CameraStations::clearPositionMark(int camera, int detect)
{
    waitForFrames();
    if (CameraStation *s = station(camera)) {
        const CameraStation::DataLock data = s->lockData();
        s->positionMark[detect] = false;
    }
}

void CameraStations::clearPositionMarks(int camera)
{
    waitForFrames();
    if (CameraStation *s = station(camera)) {
        const CameraStation::DataLock data = s->lockData();
        std::fill(std::begin(s->positionMark), std::end(s->positionMark), false);
    }
}

bool CameraStations::sampleDue(int camera, int detect) const
{
    waitForFrames();
    const CameraStation *s = station(camera);
    if (!s)
        return false;
    const CameraStation::DataLock data = s->lockData();
    return s->sampleDue[detect];
}

void CameraStations::takeSample(int camera, int detect)
{
    waitForFrames();
    station(camera)->takeSample(detect);
}

void CameraStations::startSampling(int camera, quint32 enabled)
{
    waitForFrames();
    if (CameraStation *s = station(camera))
        s->startSampling(enabled, positions());
}

void CameraStations::takeUpdateSample(int camera, int detect)
{
    waitForFrames();
    if (CameraStation *s = station(camera))
        s->SaveReTrainImage(detect);
}

void CameraStations::retrain(int camera, int detect)
{
    waitForFrames();
    CameraStation *s = station(camera);
    if (s && s->engine)
        s->retrain(detect);
}

void CameraStations::saveResultImage(int camera, int detect, bool ok, bool doorCheck)
{
    waitForFrames();
    if (CameraStation *s = station(camera))
        s->saveResultImage(detect, ok, doorCheck);
}

bool CameraStations::updateResultImage(int camera, int detect, bool ok, const QString &releaseLine)
{
    waitForFrames();
    CameraStation *s = station(camera);
    return s && s->markResultImage(detect, ok, releaseLine);
}

void CameraStations::handOverResultImages(int camera, int detect, bool ng, bool ok)
{
    waitForFrames();
    CameraStation *s = station(camera);
    if (!s || !imageWriter)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const auto take = [&](bool wanted, bool okPicture) {
        AlarmImage image;
        if (!wanted)
            return image;
        ResultImageStage::Entry entry = s->takeResultImage(detect, okPicture);
        image.camera = camera;
        image.position = detect;
        image.ok = okPicture;
        image.firstNgRoi = entry.firstNgRoi;
        image.picture = std::move(entry.picture);
        image.handedOver = now;
        return image;
    };
    AlarmImage ngImage = take(ng, false);
    AlarmImage okImage = take(ok, true);
    if (!ngImage.picture.isNull() && !okImage.picture.isNull()) {
        ngImage.recheckPair = okImage.recheckPair = true;
        okImage.firstNgRoi = ngImage.firstNgRoi;
    }
    // A position whose picture was never painted has nothing to write.
    for (AlarmImage *image : {&ngImage, &okImage}) {
        if (!image->picture.isNull())
            imageWriter->hand(std::move(*image));
    }
}

void CameraStations::storeRecentNg(int camera, int detect)
{
    waitForFrames();
    station(camera)->StoreRecentNg(detect);
}

void CameraStations::saveRawFrame(int camera, int detect)
{
    waitForFrames();
    if (!saveRawFrames)
        return;
    const QString file = QString::fromLatin1(kOriginalImagePattern)
                             .arg(camera + 1)
                             .arg(detect + 1)
                             .arg(QDateTime::currentDateTime().toString(QString::fromLatin1(kOriginalImageTime)));
    const CameraStation *s = station(camera);
    const CameraStation::DataLock data = s->lockData();
    if (s->rawFrame.empty())
        return;
    if (!s->saveRawFrame(file))
        qWarning("cannot save the original image %s", qUtf8Printable(file));
}

void CameraStations::triggerSimulated()
{
    waitForFrames();
    for (const auto &s : stations)
        s->triggerSimulated();
}
