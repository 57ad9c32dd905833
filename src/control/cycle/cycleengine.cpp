// The cycle engine's set-up: its timers, the counters and their registers.
#include "control/cycle/cycleengine.h"

#include "control/controlport.h"
#include "control/cycle/cyclecameras.h"
#include "control/cycle/cyclerecords.h"
#include "control/cycle/cyclerules.h"
#include "control/cycle/cyclescreen.h"
#include "control/modbusserver.h"
#include "control/productioncounters.h"
#include "base/operatornotices.h"
#include "base/texttable.h"
#include "control/durablefiles.h"
#include "control/mainwindowtexts.h"
#include "control/statuslamps.h"

#include <QCoreApplication>
#include <QTimer>

using namespace CycleRules;

namespace {

constexpr int kCountClearedRow = 255;  // "检测计数已被清零"

}  // namespace

CycleEngine::CycleEngine(CycleCameras &cameras, CycleScreen &cycleScreen, CycleRecords &cycleRecords,
                         const Startup &startupCopies, const SystemParam *activeRecord, QObject *parent)
    : QObject(parent)
    , cams(cameras)
    , screen(cycleScreen)
    , records(cycleRecords)
    , startup(startupCopies)
    , settings(activeRecord ? *activeRecord : makeDefaultSystemParam())
    , language(startup.language)
{
    manualTrigDetect = positions();
    station = startup.station;
    currentDetect = startup.firstDetect;
    // The stop lamp blinks while detection runs, as this engine holds it.
    lamps = new StatusLamps([this] { return runState == RunStopped; }, this);
    createTimers();
    createStore();
}

// The writer gets what is left written (at most its exit wait) before the
// members it calls back into go.
CycleEngine::~CycleEngine()
{
    store.reset();
}

void CycleEngine::attach(ControlPort *link, ModbusServer *server)
{
    port = link;
    modbus = server;
    // The IO thread's word on a release it did not send comes through the
    // link, in the link's thread (the engine's).
    if (port)
        connect(port, &ControlPort::sigReleaseVoided, this, &CycleEngine::releaseVoided, Qt::UniqueConnection);
}

const SystemParam &CycleEngine::params() const
{
    return settings;
}

void CycleEngine::applyParams(const SystemParam &applied, int newStation, int newLanguage)
{
    settings = applied;
    language = newLanguage;
    if (port)
        port->applyParams(applied);
    if (newStation != kStationUnchanged)
        station = newStation;
}

int CycleEngine::positions() const
{
    return qBound(0, startup.detectCount, int(kDetectPositions));
}

QString CycleEngine::text(int row) const
{
    return textRow(row, language);
}

QString CycleEngine::text(MainWindowText which) const
{
    return mainWindowText(which, language);
}

quint32 CycleEngine::runningDelays() const
{
    quint32 running = 0;
    for (int k = 0; k < kDetectPositions; ++k) {
        if (pTimerDelay[k] && pTimerDelay[k]->isActive())
            running |= 1u << k;
    }
    return running;
}

int CycleEngine::cameraCount() const
{
    return qBound(0, cams.count(), int(kCameraSlots));
}

std::optional<int> CycleEngine::runningPeriod(StepTimer timer, int n) const
{
    const QTimer *running = nullptr;
    switch (timer) {
    case StepTimer::NextPass:
        running = pTimerRun;
        break;
    case StepTimer::InputConfirm:
        running = n >= 0 && n < kDetectPositions ? pTimerCheckInput[n] : nullptr;
        break;
    case StepTimer::InputWatchdog:
        running = pTimerInCheck;
        break;
    }
    if (!running || !running->isActive())
        return std::nullopt;
    return running->interval();
}

void CycleEngine::createTimers()
{
    // Every timer here switches an output or leads to a verdict, and so
    // never fires early: Qt's default (coarse) timers may come up to 5 %
    // before their time, which would cut an ejector pulse or a detection
    // delay short.
    auto makeTimer = [this](bool singleShot, std::function<void()> fire) {
        auto *timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(singleShot);
        connect(timer, &QTimer::timeout, this, std::move(fire));
        return timer;
    };
    for (int n = 0; n < kDetectPositions; ++n)
        pTimerCheckInput[n] = makeTimer(false, [this, n] { checkInput(n); });
    pTimerRun = makeTimer(true, [this] { Run(); });
    pTimerInCheck = makeTimer(false, [this] { InCheck(); });
    for (int k = 0; k < kDetectPositions; ++k) {
        pTimerDelay[k] = makeTimer(false, [this, k] { TimerUp(k); });
        pTimerDelay[k]->setInterval(kDelayTickMs);
    }
    pTimerShow = makeTimer(false, [this] { TimerShow(); });
    pTimerShow->setInterval(kShowResultMs);
    pTimerOutNG = makeTimer(false, [this] { OutTimerOutNG(); });
    pTimerNotAllowClose = makeTimer(false, [this] { OutTimerNotAllowClose(); });
    pTimerNotAllowThimble = makeTimer(false, [this] { OutTimerNotAllowThimble(); });
    for (int i = 0; i < kDetectPositions; ++i)
        pTimerOutput5[i] = makeTimer(false, [this, i] { OutTimerOutput5(i); });
    pTimerAlarmPulse = makeTimer(true, [this] { OutTimerAlarmPulse(); });
}

void CycleEngine::checkInput(int n)
{
    pTimerCheckInput[n]->stop();
    inputLatched[n] = port && port->readIoBit(ControlPort::kInputKind, n);
}

void CycleEngine::ioChanged()
{
    pTimerRun->start(kIoChangeRunMs);
}

int CycleEngine::positionKind(int detect) const
{
    if (params().machineType == MachineStandard)
        return detect == kProductKind ? kProductKind : kCavityKind;
    return detect % 2;
}

int CycleEngine::positionOfTrigger(int k) const
{
    if (twoStations(params()))
        return (k < 2 ? k : k - 2) + (station == 0 ? 2 : 0);
    return k;
}

void CycleEngine::CountRead()
{
    cycleCounters = takeCountFile();
    // The last run counted cycles it could not write into "count.txt" (a
    // read-only or full working folder): they were kept beside it and count
    // on here, and go into the file as soon as it takes them.
    const QString spare = spareCountFile();
    if (spare.isEmpty())
        return;
    const std::optional<QByteArray> missed = DurableFiles::takeSpare(QString::fromLatin1(kCountFile), spare);
    if (!missed)
        return;
    const QString problem = ProductionCounters::problemOf(*missed);
    if (!problem.isEmpty()) {
        qCritical("the spare copy %s of %s is damaged (%s) and not taken", qUtf8Printable(spare), kCountFile,
                  qUtf8Printable(problem));
        return;
    }
    // The spare holds what was last kept, every count the registers showed
    // among it; a cycle counted in the last moments before a power cut may
    // not have been kept, and the operator is told so.
    cycleCounters = ProductionCounters::fromText(*missed);
    qWarning("%s missed the last run's counts: the counts last kept (total %d, NG %d) taken from %s; a cycle counted "
             "after them and never shown is not among them",
             kCountFile, cycleCounters.total, cycleCounters.ng, qUtf8Printable(spare));
    OperatorNotices::post(
        QCoreApplication::translate("CycleEngine",
                                    "%1 未能保存上次运行的计数，已从备份恢复最后保存的计数（总数 %2，NG %3）；"
                                    "其后尚未保存的周期（Modbus 未显示）不在其中")
            .arg(QLatin1String(kCountFile))
            .arg(cycleCounters.total)
            .arg(cycleCounters.ng));
    storeCounts();
}

void CycleEngine::AppendRegisterValue(int value)
{
    registerValues.append(value);
}

void CycleEngine::WriteListRegisters()
{
    if (modbus)
        modbus->registers().setTemperatures(registerValues);
}

void CycleEngine::clearCounters()
{
    cycleCounters = ProductionCounters{};
    // Counts still on their way to the disk are never shown after the clear.
    countsOnTheirWay.clear();
    WriteCountRegisters();
    records.record(text(kCountClearedRow));
    storeCounts();
}
