#include "camerastations.h"

#include "cameradiscovery.h"
#include "cyclerules.h"
#include "systemparam.h"
#include "viewsettings.h"

#include <QDateTime>

using namespace CycleRules;

namespace {

constexpr char kOriginalImagePattern[] = "./originalimage/cammer%1%2/template%3.bmp";
constexpr char kOriginalImageTime[] = "yyyyMMdd-hhmmss-zzz";

}  // namespace

CameraStations::CameraStations(CameraStationsHost *stationsHost)
    : host(stationsHost)
{
}

CameraStations::~CameraStations() = default;

void CameraStations::open(const QList<CameraInterface *> &cameras)
{
    for (int i = 0; i < qMin(int(kCameraSlots), cameras.size()); ++i)
        stations.push_back(std::make_unique<CameraStation>(i, cameras.at(i)));
}

void CameraStations::close()
{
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
    for (const auto &s : stations)
        s->GrabFrame();
}

void CameraStations::whiteBalance()
{
    for (const auto &s : stations)
        s->WhiteBalanceOnce();
}

CameraWatch::Uninspected CameraStations::whyUninspected(int camera, qint64 staleFrameMs) const
{
    const CameraStation *s = station(camera);
    if (!s)
        return CameraWatch::Uninspected::NoEngine;
    CameraWatch::CameraFacts facts;
    facts.hasEngine = s->engine != nullptr;
    facts.connected = s->connected;
    facts.frameSizeFits = s->frameFitsView();
    facts.framesContinuous = !s->simulated && viewSettings().externalTrigger == 0;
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

bool CameraStations::inspect(int camera, int detect)
{
    const std::optional<DetectOutcome> outcome = station(camera)->inspect(detect, SimulationMode);
    if (outcome && host)
        host->detected(*outcome);
    return outcome.has_value();
}

void CameraStations::judgeUninspected(int camera, int detect)
{
    const DetectOutcome outcome = station(camera)->judgeUninspected(detect);
    if (host)
        host->detected(outcome);
}

void CameraStations::pass(int camera, int detect)
{
    station(camera)->pass(detect);
}

CycleCameras::Verdict CameraStations::verdict(int camera) const
{
    const CameraStation *s = station(camera);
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
    const CameraStation::DataLock data = s->lockData();
    return s->positionMark[detect];
}

void CameraStations::setPositionMark(int camera, int detect)
{
    if (CameraStation *s = station(camera)) {
        const CameraStation::DataLock data = s->lockData();
        s->positionMark[detect] = true;
    }
}

void CameraStations::clearPositionMark(int camera, int detect)
{
    if (CameraStation *s = station(camera)) {
        const CameraStation::DataLock data = s->lockData();
        s->positionMark[detect] = false;
    }
}

void CameraStations::clearPositionMarks(int camera)
{
    if (CameraStation *s = station(camera)) {
        const CameraStation::DataLock data = s->lockData();
        std::fill(std::begin(s->positionMark), std::end(s->positionMark), false);
    }
}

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
    station(camera)->takeSample(detect);
}

void CameraStations::startSampling(int camera, quint32 enabled)
{
    if (CameraStation *s = station(camera))
        s->startSampling(enabled, positions());
}

void CameraStations::takeUpdateSample(int camera, int detect)
{
    if (CameraStation *s = station(camera))
        s->SaveReTrainImage(detect);
}

void CameraStations::retrain(int camera, int detect)
{
    CameraStation *s = station(camera);
    if (s && s->engine)
        s->retrain(detect);
}

void CameraStations::saveResultImage(int camera, int detect, bool ok)
{
    if (host)
        host->saveResultImage(camera, detect, ok);
}

void CameraStations::updateResultImage(int camera, int detect, bool ok)
{
    if (host)
        host->updateResultImage(camera, detect, ok);
}

void CameraStations::handOverResultImages(int camera, int detect, bool ng, bool ok)
{
    if (host)
        host->handOverResultImages(camera, detect, ng, ok);
}

void CameraStations::storeRecentNg(int camera, int detect)
{
    station(camera)->StoreRecentNg(detect);
}

void CameraStations::saveRawFrame(int camera, int detect)
{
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
    for (const auto &s : stations)
        s->triggerSimulated();
}
