#include "machine/monitormachine.h"

#include "control/alarmimagefiles.h"
#include "cameras/cameradiscovery.h"
#include "cameras/cameradrivers.h"
#include "cameras/camerainterface.h"
#include "params/cameraserials.h"
#include "stations/camerastation.h"
#include "stations/camerastations.h"
#include "publish/communicatemanager.h"
#include "control/controlport.h"
#include "control/iolinksettings.h"
#include "machine/machinecycleglue.h"
#include "machine/machinescreen.h"
#include "control/modbusregistermap.h"
#include "control/modbusserver.h"
#include "base/operatornotices.h"
#include "control/cycle/queuedcyclescreen.h"
#include "results/resstatisticsstore.h"
#include "control/runstates.h"
#include "control/savefialimagethread.h"
#include "stations/templatefiles.h"
#include "results/temperaturechartdata.h"
#include "base/texttable.h"
#include "base/wallclock.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QTime>

#include <cstring>

namespace {

constexpr int kProductPosition = 0;
constexpr int kCavityPosition = 1;
constexpr int kPublishStateMs = 500;
constexpr int kRecordRetryMs = 1000;
constexpr int kResultFileErrorRow = 544;  // "结果统计文件错误，请还原\n参数组或联系供应商！"
constexpr char kOriginalImageRoot[] = "./originalimage";
constexpr char kResStatisticsFolder[] = "./ResStatistics";
constexpr char kRecordType[] = "operator";

// What the cycle takes once at start; later changes need a restart.
CycleEngine::Startup cycleStartup(const SystemParam &record, int loadedStation, const RunLayout &layout)
{
    CycleEngine::Startup startup;
    if (loadedStation != kStationUnchanged)
        startup.station = loadedStation;
    startup.firstDetect = record.productDetect != 1 ? kCavityPosition : kProductPosition;
    startup.detectCount = layout.positionCount;
    startup.ngImageKeep = record.ngImageKeep;
    startup.okImageKeep = record.okImageKeep;
    // Read here, in the interface thread that writes it.
    startup.language = Language;
    return startup;
}

CameraSerialTable savedSerials()
{
    CameraSerialTable table;
    std::memcpy(table.text, CameraSerials, sizeof table.text);
    return table;
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        qWarning("cannot create folder %s", qUtf8Printable(path));
}

const SystemParam &paramsOrDefaults(const SystemParam *record)
{
    static const SystemParam defaults = makeDefaultSystemParam();
    return record ? *record : defaults;
}

}  // namespace

MonitorMachine::MonitorMachine(const SystemParam *record, bool ownThread, int loadedStation, MachineScreen &shown,
                               std::unique_ptr<ControlPort> startedLink)
    : recordParams(record)
    , cycleInThread(ownThread)
    , countingResults(paramsOrDefaults(record).resultStatistics != 0)
    , layout(RunLayout::of(paramsOrDefaults(record)))
    , screen(shown)
    , glue(std::make_unique<MachineCycleGlue>(*this, shown))
    , stations(std::make_unique<CameraStations>(params(), Language, glue.get()))
    , queuedScreen(cycleInThread ? std::make_unique<QueuedCycleScreen>(shown, *glue, *this, mirroredCycle) : nullptr)
    , engine(std::make_unique<CycleEngine>(*stations, queuedScreen ? static_cast<CycleScreen &>(*queuedScreen) : shown,
                                           queuedScreen ? static_cast<CycleRecords &>(*queuedScreen) : *glue,
                                           cycleStartup(params(), loadedStation, layout), record))
    , shownCycle(cycleInThread ? mirroredCycle : engine->state())
{
    if (queuedScreen)
        queuedScreen->setSource(engine.get());

    if (!QFile::exists(QString::fromLatin1(OperationLog::kDatabaseFile)))
        OperationLog::createDatabase();
    recordLog.open();

    // The link keeps mould close blocked from its first word until the cycle
    // releases it after a check.
    link = startedLink ? std::move(startedLink)
                       : std::make_unique<ControlPort>(IoLinkSettings::forComPort(params().comPort), record);
    gpControlPort = link.get();
    engine->attach(link.get(), nullptr);
}

MonitorMachine::~MonitorMachine()
{
    stopCycleThread();
    // The NG pictures still waiting are written before the machine goes.
    stations->setImageWriter(nullptr);
    imageWriter.reset();
    delete modbus;
    modbus = nullptr;
    stations->close();
    for (CameraInterface *camera : cameraList) {
        camera->stopGrab();
        camera->closeCamera();
    }
    qDeleteAll(cameraList);
    cameraList.clear();
    if (gpResStatisticsStore == resultStore.get())
        gpResStatisticsStore = nullptr;
    resultStore.reset();
    // The link (and its IO thread) ends before the engine it feeds.
    link.reset();
    engine.reset();
}

void MonitorMachine::onOwnerThread(std::function<void()> work)
{
    if (!queuedScreen || QThread::currentThread() == thread())
        work();
    else
        queuedScreen->carry(std::move(work));
}

const SystemParam &MonitorMachine::params() const
{
    return paramsOrDefaults(recordParams);
}

void MonitorMachine::openCameras()
{
    CameraSdkMask = kAllHardwareCameras;
    enumerateCameras(savedSerials());
    const OpenedCameras opened = ::openCameras(params());
    cameraList = opened.cameras;
    layout.cameraCount = opened.count();
    layout.simulation = opened.simulation;
    stations->open(cameraList, layout);
}

void MonitorMachine::start()
{
    modbus = new ModbusServer(this, ModbusServer::Serving::Later);
    engine->attach(link.get(), modbus);
    connect(modbus, &ModbusServer::sigWriteChange, this,
            [this](const ModbusWrittenRegisters &written) { modbusWritten(written); });
    createImageFolders();
    createImageWriter();

    makeFolder(QString::fromLatin1(OperationLog::kArchiveFolder));
    makeFolder(QString::fromLatin1(kResStatisticsFolder));
    recordLog.loadDate(wallClockToday());
    checkRecordDate();

    resultStore = std::make_unique<ResStatisticsStore>(layout.cameraCount, layout.positionCount, ResultFiles(),
                                                       systemResultClock(), TemperatureChartData::GetInstance());
    gpResStatisticsStore = resultStore.get();
    // The result file cannot be opened even after a damaged one was set
    // aside: the operator is told; the monitor goes on, its rows kept until
    // the file opens. A reboot would only come back here.
    if (!resultStore->databaseOpened())
        OperatorNotices::post(textRow(kResultFileErrorRow));
    resultStore->CheckDate();

    // Detection starts without releasing anything (interlock.cpp); the
    // first pass follows at once.
    engine->start();
    // The link talks to the engine straight, in whatever thread both run.
    // Its changed outputs are the engine's own doing: they start no pass.
    connect(link.get(), &ControlPort::sigLinkState, engine.get(), &CycleEngine::linkState);
    // A link started before the engine may have come up already; its later
    // losses must find the engine knowing it was up.
    if (link->isLinkOpen())
        engine->linkState(true);

    engine->CountRead();
    restartGrabbing();

    modbus->setReadData(ModbusRegisterMap::kRunStateRegister, 1);
    modbus->setReadData(ModbusRegisterMap::kParamGroupRegister, static_cast<quint16>(params().paramGroup));
    engine->WriteCountRegisters();
    modbus->startServing();
    // A hold the last run ended in is in force again before the IO thread
    // sends its first word.
    engine->restoreNgHold();
    publishTimer = new QTimer(this);
    connect(publishTimer, &QTimer::timeout, this, &MonitorMachine::publishState);
    publishTimer->start(kPublishStateMs);
    // A lost camera is noticed, and blocks mould close, whether or not a
    // screen shows it. Each camera's link thread watches it: a reconnection
    // holds that thread for seconds, and neither the screen nor the cycle
    // nor another camera may wait meanwhile.
    stations->startLinkWatches();
    // Operation-log rows the disk did not take go in once it does.
    recordRetry = new QTimer(this);
    connect(recordRetry, &QTimer::timeout, this, [this] {
        if (recordLog.waiting() > 0)
            recordLog.retry();
    });
    recordRetry->start(kRecordRetryMs);
}

void MonitorMachine::publishState()
{
    const CycleState &shown = cycleHere();
    CommunicateManager::GetInstance()->setStats(
        BeanStats{publishedRunState(shown.runState, shown.screenMode), countersHere().total, countersHere().ng});
}

void MonitorMachine::createImageFolders()
{
    for (int c = 1; c <= qMin(int(kCameraSlots), layout.cameraCount); ++c) {
        for (int d = 1; d <= kDetectPositions; ++d) {
            QDir &ng = alarmDirs[c - 1][d - 1][0];
            QDir &ok = alarmDirs[c - 1][d - 1][1];
            ng = QDir(AlarmImageFiles::folder(QString::fromLatin1(AlarmImageFiles::kRoot), c - 1, d - 1, false));
            ok = QDir(AlarmImageFiles::folder(QString::fromLatin1(AlarmImageFiles::kRoot), c - 1, d - 1, true));
            for (const QString &folder :
                 {ng.path(), ok.path(), cameraFolder(c - 1, d - 1),
                  QStringLiteral("%1/cammer%2%3").arg(QString::fromLatin1(kOriginalImageRoot)).arg(c).arg(d)})
                makeFolder(folder);
        }
    }
}

// The thread that writes the annotated result pictures the verdict hands
// over into the alarm-image folders.
void MonitorMachine::createImageWriter()
{
    AlarmImageWriterSettings settings;
    settings.ngKeep = params().ngImageKeep;
    settings.okKeep = params().okImageKeep;
    settings.root = QString::fromLatin1(AlarmImageFiles::kRoot);
    // Made here, in the machine's thread: the writer thread only uses it.
    CommunicateManager *publisher = CommunicateManager::GetInstance();
    settings.published = [publisher](int camera, int position, bool ok, const QString &path) {
        publisher->detectPicture(camera, position, ok, path);
    };
    imageWriter = std::make_unique<SaveFialImageThread>(std::move(settings));
    imageWriter->start(QThread::InheritPriority);
    stations->setImageWriter(imageWriter.get());
}

void MonitorMachine::startIoLink()
{
    if (!cycleInThread) {
        link->startIoThread(engine.get(), &CycleEngine::Run);
        return;
    }
    cycleThread.adopt(*engine);
    cycleThread.adopt(*link);
    cycleThread.start(true);
    // Connected before the IO thread runs, so no input change is missed; an
    // input change reaches the engine in its own thread.
    QueuedCycleScreen::Snapshot copy;
    cycleThread.call([this, &copy] {
        link->startIoThread(engine.get(), &CycleEngine::Run);
        copy = queuedScreen->snapshot();
    });
    queuedScreen->apply(copy);
}

void MonitorMachine::stopCycleThread()
{
    if (!cycleThread.running())
        return;
    // The engine and the link come back to this thread, which ends them.
    // Their timers stop first, in their thread: Qt hands a running timer to
    // an object's new thread by a queued call, which the machine's end never
    // lets run, and the list of timers that call carries would be lost.
    QThread *home = thread();
    cycleThread.call([this, home] {
        for (QObject *moved : {static_cast<QObject *>(engine.get()), static_cast<QObject *>(link.get())}) {
            for (QTimer *timer : moved->findChildren<QTimer *>())
                timer->stop();
        }
        engine->moveToThread(home);
        link->moveToThread(home);
    });
    cycleThread.stop();
}

void MonitorMachine::inCycle(const std::function<void()> &command)
{
    if (!cycleThread.running() || cycleThread.isCurrent()) {
        command();
        return;
    }
    QueuedCycleScreen::Snapshot copy;
    cycleThread.call([this, &command, &copy] {
        command();
        copy = queuedScreen->snapshot();
    });
    queuedScreen->apply(copy);
}

const CycleState &MonitorMachine::cycleHere() const
{
    return !queuedScreen || cycleThread.isCurrent() ? engine->state() : mirroredCycle;
}

const ProductionCounters &MonitorMachine::countersHere() const
{
    return !queuedScreen || cycleThread.isCurrent() ? engine->counters() : queuedScreen->counters();
}

quint32 MonitorMachine::runningDelaysHere() const
{
    return !queuedScreen || cycleThread.isCurrent() ? engine->runningDelays() : queuedScreen->runningDelays();
}

void MonitorMachine::applyParams(const SystemParam &record, int station)
{
    // Copies the cycle's thread takes over: the caller's record and the
    // interface language go on being edited in this thread.
    const SystemParam applied = record;
    const int language = Language;
    stations->applySettings(applied, language);
    inCycle([this, &applied, station, language] { engine->applyParams(applied, station, language); });
}

QString MonitorMachine::applySettings(const SystemParam &record, int station)
{
    const SystemParam applied = record;
    const int language = Language;
    QString refusal;
    // One command: no hold can begin between the engine's answer and the
    // stations following it.
    inCycle([this, &applied, station, language, &refusal] {
        refusal = engine->applySettings(applied, station, language);
        if (refusal.isEmpty())
            stations->applySettings(applied, language);
    });
    return refusal;
}

bool MonitorMachine::holdForExit()
{
    bool held = false;
    inCycle([this, &held] { held = engine->holdForExit(); });
    // Held: the wait for the disk is this thread's, never the cycle's.
    engine->settleStore();
    return held;
}

void MonitorMachine::storeCountsBeforeEnd()
{
    inCycle([this] { engine->CountWrite(); });
    engine->settleStore();
}

void MonitorMachine::restartGrabbing()
{
    for (CameraStation *station : stations->all()) {
        if (station)
            station->RestartGrab();
    }
}

void MonitorMachine::readCameraDefaults(int camera, const SystemParam &edited,
                                        std::function<void(const SystemParam &)> done)
{
    CameraStation *station = stations->station(camera);
    if (!station)
        return;
    station->ReadCameraDefaults(edited, [this, done = std::move(done)](const SystemParam &read) {
        ownerCalls.post([done, read] { done(read); });
    });
}

void MonitorMachine::closeCameras()
{
    for (CameraStation *station : stations->all()) {
        if (!station)
            continue;
        station->StopGrab();
        station->CloseCamera();
    }
}

bool MonitorMachine::holdAndEndIoLink()
{
    bool held = false;
    // One command of the cycle: no pass of it comes between the hold and
    // the IO thread's end to send another word.
    inCycle([this, &held] {
        held = engine->holdForExit();
        if (link->ioThread())
            link->ioThread()->stop();
    });
    engine->settleStore();
    return held;
}

void MonitorMachine::record(const QString &line)
{
    // Published and kept even while the file takes no row: the log keeps it
    // until the disk does.
    const QString user = screen.operatorName();
    CommunicateManager::GetInstance()->recordOperate(user, line, QString::fromLatin1(kRecordType));
    recordLog.append(wallClockNow().time().toString(QString::fromLatin1(OperationLog::kTimeFormat)), user, line);
}

void MonitorMachine::countResult(const QDateTime &stamp, bool ok, int camera, int position)
{
    if (countingResults && resultStore)
        resultStore->AddResult(stamp, ok, camera, position);
}

void MonitorMachine::checkRecordDate()
{
    recordLog.checkDate(wallClockToday());
}

void MonitorMachine::closeRecords()
{
    recordLog.close();
}

void MonitorMachine::modbusWritten(const ModbusWrittenRegisters &written)
{
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        if (it.key() == ModbusRegisterMap::kClearCountersRegister) {
            qInfo("clear count");
            inCycle([this] { engine->clearCounters(); });
        } else if (it.key() == ModbusRegisterMap::kSwitchGroupRegister) {
            qInfo("change paramgroup");
            // The value this write carried: a later write may already have
            // replaced it in the table.
            const quint16 group = it.value();
            if (group == params().paramGroup) {
                qInfo("paramgroup index is same, index is %d", int(group));
                continue;
            }
            emit paramGroupRequested(group);
        }
    }
}
