/*
 * Routes the mould cycle's camera calls to the station in each slot and runs frame grabs and
 * checks on a worker pool sized to the usable cores. takeFrames starts one grab per camera without
 * waiting for it. Every call that reads or keeps a frame first calls waitForFrames, which rethrows
 * the first grab failure. A check asked ahead waits in `pending`, one slot per camera, until
 * inspect collects it or settle drops it; only inspect and judgeUninspected hand outcomes to the
 * host. Results, marks and verdicts go straight to the stations and never wait for frames.
 */
#include "stations/camerastations.h"

#include "cameras/cameradiscovery.h"
#include "control/cycle/cyclerules.h"
#include "control/savefialimagethread.h"
#include "params/systemparam.h"

#include <QDateTime>

#include <chrono>
#include <exception>

using namespace CycleRules;

namespace {

// Camera and position are both 1-based. The timestamp carries milliseconds, so frames taken within
// one second get different names.
constexpr char kOriginalImagePattern[] = "./originalimage/cammer%1%2/template%3.bmp";
constexpr char kOriginalImageTime[] = "yyyyMMdd-hhmmss-zzz";

}  // namespace

// The pool's threads run at kCheckNice. The external-trigger flag is cached as an atomic bool so
// the cycle can read it without a lock.
CameraStations::CameraStations(const SystemParam &activeSettings, int activeLanguage, CameraStationsHost *stationsHost)
    : settings(activeSettings)
    , language(activeLanguage)
    , externalTrigger(activeSettings.externalTrigger != 0)
    , checks(usableCoreCount(), "check", kCheckNice)
    , host(stationsHost)
{
}

CameraStations::~CameraStations() = default;

// Every station's data lock is taken, in slot order, and held by `locked` until return, so no
// check on the pool reads the record while it is replaced. The language is atomic and needs none
// of them.
void CameraStations::applySettings(const SystemParam &applied, int appliedLanguage)
{
    language = appliedLanguage;
    std::vector<CameraStation::DataLock> locked;
    locked.reserve(stations.size());
    for (const std::unique_ptr<CameraStation> &s : stations) {
        if (s)
            locked.push_back(s->lockData());
    }
    settings = applied;
    externalTrigger = applied.externalTrigger != 0;
}

// Cameras beyond kCameraSlots get no station. `pending` is sized to match, while framesComing is
// sized by takeFrames.
void CameraStations::open(const QList<CameraInterface *> &cameras, const RunLayout &layout)
{
    simulationMode = layout.simulation;
    for (int i = 0; i < qMin(int(kCameraSlots), cameras.size()); ++i)
        stations.push_back(std::make_unique<CameraStation>(i, cameras.at(i), settings, layout));
    pending.resize(stations.size());
}

// The order matters: grabs end first, then each pending check is settled, then the pool drains, so
// no task still holds a station pointer when the stations are destroyed.
void CameraStations::close()
{
    waitForFrames();
    for (int c = 0; c < int(pending.size()); ++c)
        settle(c);
    checks.waitForDone();
    pending.clear();
    stations.clear();
}

CameraStation *CameraStations::station(int camera) const
{
    return camera >= 0 && camera < int(stations.size()) ? stations[static_cast<size_t>(camera)].get() : nullptr;
}

void CameraStations::startLinkWatches()
{
    for (const auto &s : stations)
        s->startLinkWatch();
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
    return qBound(0, int(stations.size()), int(kCameraSlots));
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
    // an input edge asks for, for many milliseconds. A camera whose last
    // frame is still coming skips this pass rather than hold it.
    framesComing.resize(stations.size());
    // Keeps the first exception of an earlier grab while grabs for the later cameras still start.
    std::exception_ptr failure;
    for (int c = 0; c < int(stations.size()); ++c) {
        // A check asked ahead works on the frame it was asked on.
        if (pending[static_cast<size_t>(c)].outcome.valid())
            continue;
        // If this slot's previous grab is still running it is left alone and the camera skips the
        // pass. If it has finished, get() is called on it so its exception is not lost.
        PoolResult<bool> &frame = framesComing[static_cast<size_t>(c)];
        if (frame.valid()) {
            if (!frame.waitFor(std::chrono::seconds(0)))
                continue;
            try {
                frame.get();
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        CameraStation *s = station(c);
        // The task holds a raw station pointer; close() waits for the pool before the stations go.
        // Only a grab's exception is used, and its bool result is dropped by get().
        frame = PoolResult<bool>::start(checks, [s] { return s->GrabFrame(); });
    }
    // A failed frame goes on to the cycle (which blocks mould close for
    // it); the other cameras' frames are already on their way.
    if (failure)
        std::rethrow_exception(failure);
}

void CameraStations::waitForFrames() const
{
    // An overload that never gives up.
    waitForFrames([] { return false; });
}

// Waits for each grab in slices of kFrameWaitSliceUs and asks giveUp only after a slice times out.
// Once giveUp returns true, every remaining frame is left unwaited for a later call, and any
// failure collected so far is still rethrown.
void CameraStations::waitForFrames(const std::function<bool()> &giveUp) const
{
    // Every frame is in before a failed one's exception goes on to the
    // cycle (which blocks mould close for it).
    std::exception_ptr failure;
    bool givenUp = false;
    for (PoolResult<bool> &frame : framesComing) {
        if (!frame.valid())
            continue;
        while (!givenUp && !frame.waitFor(std::chrono::microseconds(kFrameWaitSliceUs)))
            givenUp = giveUp();
        if (givenUp)
            break;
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
    // Posted to each camera's link thread: the cycle never waits for a
    // driver.
    for (const auto &s : stations)
        s->WhiteBalanceOnce();
}

// Waits for the frames so the facts reflect finished grabs. Simulated or externally triggered
// cameras do not count as delivering frames continuously, so a gap between their frames is not
// judged on its own.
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
    facts.framesContinuous = !s->simulated && !externalTrigger;
    facts.msSinceNewFrame = s->msSinceNewFrame();
    facts.staleFrameMs = staleFrameMs;
    facts.freshFramesMissing = s->framesMissing;
    return CameraWatch::whyUninspected(facts);
}

// Bit c is set for each present camera that cannot inspect. For example, cameras 0 and 2 give
// 0b101.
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

// Overwrites the camera's slot, so callers settle it first. The simulation flag and the trigger
// time are copied into the task. An empty Outcome means no frame arrived after the trigger or the
// check failed.
void CameraStations::startCheck(int camera, int detect)
{
    CameraStation *s = station(camera);
    PendingCheck &check = pending[static_cast<size_t>(camera)];
    check.detect = detect;
    const bool showInspectedFrame = simulationMode;
    const qint64 sinceUs = framesFromUs;
    check.outcome = PoolResult<Outcome>::start(checks, [s, detect, showInspectedFrame, sinceUs] {
        try {
            // Side by side with the other cameras' waits: the slowest
            // camera's next frame, not the sum of them.
            if (!s->awaitFrameSince(sinceUs))
                return Outcome();
            return s->inspect(detect, showInspectedFrame);
        } catch (...) {
            // The station catches what its engine throws; whatever else
            // fails leaves the camera uninspected, hence NG.
            qCritical("check of camera %d at position %d failed: NG", s->cameraIndex + 1, detect + 1);
        }
        return Outcome();
    });
}

// Blocks until a running check ends and then discards it; detect returns to -1.
void CameraStations::settle(int camera)
{
    PendingCheck &check = pending[static_cast<size_t>(camera)];
    if (check.outcome.valid())
        check.outcome.wait();
    check = PendingCheck();
}

// Each set bit whose camera has a station gets a fresh check; any earlier one is dropped. For
// example, 0b0110 checks cameras 1 and 2.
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

// A check asked ahead for the same position is reused; otherwise one starts now. get() blocks
// until it ends. Only an inspected outcome reaches the host, and false means nothing was
// inspected.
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
    // The station's verdict for the unchecked position reaches the host just as an inspected one
    // does.
    const DetectOutcome outcome = station(camera)->judgeUninspected(detect);
    if (host)
        host->detected(outcome);
}

// The masks are cut to cameras with stations. All checks start before any is collected, so they
// run side by side. A checked camera that yields nothing is judged uninspected, as is every camera
// in `uninspected`. For example, checked 0b011 and uninspected 0b100 with camera 1 yielding
// nothing judges cameras 1 and 2.
void CameraStations::showCheck(int detect, quint32 checked, quint32 uninspected)
{
    waitForFrames();
    quint32 present = 0;
    for (int c = 0; c < int(stations.size()); ++c) {
        if (station(c))
            present |= 1u << c;
    }
    checked &= present;
    uninspected &= present;
    for (int c = 0; c < int(stations.size()); ++c) {
        if ((checked & (1u << c)) == 0)
            continue;
        settle(c);
        startCheck(c, detect);
    }
    // The outcomes stay with their stations, which show them: the host hears
    // of none.
    for (int c = 0; c < int(stations.size()); ++c) {
        PendingCheck &check = pending[static_cast<size_t>(c)];
        if ((checked & (1u << c)) != 0) {
            const bool inspected = check.outcome.get().has_value();
            check = PendingCheck();
            if (inspected)
                continue;
        } else if ((uninspected & (1u << c)) == 0) {
            continue;
        }
        // For a camera only in `uninspected`, this ends any check asked ahead before judging.
        settle(c);
        station(c)->judgeUninspected(detect);
    }
}

void CameraStations::pass(int camera, int detect)
{
    station(camera)->pass(detect);
}

CycleCameras::Verdict CameraStations::verdict(int camera) const
{
    const CameraStation *s = station(camera);
    // Reads the three flags under one lock, so they come from the same verdict.
    const CameraStation::DataLock data = s->lockData();
    return {s->resultOk, s->visualOk, s->temperatureOk};
}

void CameraStations::resetResults(int positions)
{
    for (const auto &s : stations)
        s->resetResults(positions);
    if (host)
        host->resultsReset();
}

void CameraStations::markNg(int camera)
{
    station(camera)->markNg();
}

QVector<int> CameraStations::failedRoiOutputs(int camera, int detect) const
{
    return station(camera)->failedRoiOutputs(detect);
}

bool CameraStations::positionMark(int camera, int detect) const
{
    const CameraStation *s = station(camera);
    return s->positionMark[static_cast<size_t>(detect)];
}

void CameraStations::setPositionMark(int camera, int detect)
{
    if (CameraStation *s = station(camera))
        s->positionMark[static_cast<size_t>(detect)] = true;
}

void CameraStations::clearPositionMark(int camera, int detect)
{
    if (CameraStation *s = station(camera))
        s->positionMark[static_cast<size_t>(detect)] = false;
}

void CameraStations::clearPositionMarks(int camera)
{
    if (CameraStation *s = station(camera)) {
        for (std::atomic<bool> &mark : s->positionMark)
            mark = false;
    }
}

// An absent camera never has a sample due.
bool CameraStations::sampleDue(int camera, int detect) const
{
    const CameraStation *s = station(camera);
    if (!s)
        return false;
    const CameraStation::DataLock data = s->lockData();
    return s->sampleDue[detect];
}

void CameraStations::takeSample(int camera, int detect)
{
    waitForFrames();
    CameraStation *s = station(camera);
    // A sample of the mould before its trigger would teach the wrong scene:
    // without a frame begun after it the sample stays due.
    if (!s->awaitFrameSince(framesFromUs)) {
        qWarning("camera %d: no frame begun after the trigger, the template sample of position %d stays due",
                 camera + 1, detect + 1);
        return;
    }
    s->takeSample(detect);
}

void CameraStations::startSampling(int camera, quint32 enabled)
{
    waitForFrames();
    if (CameraStation *s = station(camera))
        s->startSampling(enabled, s->positions());
}

void CameraStations::takeUpdateSample(int camera, int detect)
{
    waitForFrames();
    if (CameraStation *s = station(camera))
        s->SaveReTrainImage(detect, CameraStation::FileWrite::Queued);
}

// Only a station with an engine retrains.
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
        s->saveResultImage(detect, ok, doorCheck, language);
}

bool CameraStations::updateResultImage(int camera, int detect, bool ok, const QString &releaseLine)
{
    waitForFrames();
    CameraStation *s = station(camera);
    return s && s->markResultImage(detect, ok, releaseLine);
}

// Takes the staged NG and/or OK picture, each stamped with the same handover time. With no writer,
// both stay staged. When both exist they are marked as a recheck pair, and the OK picture takes
// the NG picture's first failing ROI.
void CameraStations::handOverResultImages(int camera, int detect, bool ng, bool ok)
{
    waitForFrames();
    CameraStation *s = station(camera);
    if (!s || !imageWriter)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    // A picture not wanted leaves the stage untouched and yields a null picture, which is skipped
    // below.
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
    // With raw-frame saving off, only the frame wait happens.
    if (!saveRawFrames)
        return;
    const QString file = QString::fromLatin1(kOriginalImagePattern)
                             .arg(camera + 1)
                             .arg(detect + 1)
                             .arg(QDateTime::currentDateTime().toString(QString::fromLatin1(kOriginalImageTime)));
    // Written by the stations' file writer: the cycle asks for it.
    station(camera)->saveRawFrame(file, CameraStation::FileWrite::Queued);
}

void CameraStations::triggerSimulated()
{
    waitForFrames();
    for (const auto &s : stations)
        s->triggerSimulated();
}
