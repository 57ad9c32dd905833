/*
 * Builds and takes down the main window. The constructor wires the cycle engine to its stations
 * and to a screen, which is either the glue object itself or, when setCycleInThread was set before
 * construction, a queued screen that mirrors the engine's state. It shows a start-up notice while
 * cameras are found and opened, then builds the grid, menu column and status bar, opens the IO
 * link, the Modbus server, the logs and the result store, writes the lamps and starts the engine
 * and the timers. The destructor undoes this in dependency order and clears every global the
 * constructor set.
 */
#include "mojuwizard.h"

#include "alarmimagefiles.h"
#include "cameradiscovery.h"
#include "cameradrivers.h"
#include "camerainterface.h"
#include "cameraserials.h"
#include "cameraserialsave.h"
#include "camerastations.h"
#include "camerawgtbox.h"
#include "cammerwidget.h"
#include "communicatemanager.h"
#include "controlport.h"
#include "dialogarea.h"
#include "dialogbuttons.h"
#include "dottomdockwidget.h"
#include "drawroiwidget.h"
#include "floatslider.h"
#include "helpwidget.h"
#include "imagepickform.h"
#include "iolinksettings.h"
#include "menubtnwidget.h"
#include "modbusserver.h"
#include "mojuwizardcycleglue.h"
#include "mojuwizarddetectsink.h"
#include "mojuwizardhost.h"
#include "mojuwizardsettingshost.h"
#include "noticedisplay.h"
#include "numberinput.h"
#include "numcharinput.h"
#include "operatornotices.h"
#include "parametermanager.h"
#include "queuedcyclescreen.h"
#include "resstatisticsstore.h"
#include "savefialimagethread.h"
#include "settingsstartup.h"
#include "systemcommand.h"
#include "systemfunctions.h"
#include "temperaturechartdata.h"
#include "templatefiles.h"
#include "texttable.h"
#include "tipbox.h"
#include "cameraviewhost.h"
#include "warnbox.h"
#include "widgetresources.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

MoJuWizard *gpMainWidget = nullptr;
int StartTemplateCount = 0;
int StartNgImageKeep = 0;
int StartOkImageKeep = 0;
int StartResultStatistics = 0;
int StartComPort = 0;
int StartGrayChannel = 0;
int StartLensOptimize = 0;
Warnbox *gpNoticeBox = nullptr;
tipbox *gpPromptBox = nullptr;

namespace {

constexpr int kInitialisingRow = 133;     // "系统正在初始化，请稍后......"
constexpr int kNoCameraRow = 134;         // "没有检测到可用的摄像机，请检查连线！..."
constexpr int kCameraStartRow = 150;      // "程序启动，相机数%1"
constexpr int kCameraCountChangedRow = 360;  // "相机个数已变化，请检查连线！..."
constexpr int kResultFileErrorRow = 544;     // "结果统计文件错误，请还原\n参数组或联系供应商！"

constexpr int kProductPosition = 0;
constexpr int kCavityPosition = 1;
constexpr int kRebootSettleMs = 500;
constexpr int kCheckDateMs = 60000;
constexpr int kFpsMs = 1000;
constexpr int kPublishStateMs = 500;
constexpr int kMsPerSecond = 1000;
constexpr int kMsPerTenth = 100;
constexpr Qt::WindowFlags kPromptOnTopFlags = Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint;

constexpr int kZoomSliderWidthPx = 1000;
constexpr int kZoomSliderHeightPx = 35;
constexpr int kZoomSliderBottomGapPx = 75;
// The slider holds zoom times kZoomScale: slider 250 is zoom 2.5.
constexpr int kZoomScale = 100;
constexpr int kZoomSliderMin = 100;  // zoom 1.0
constexpr int kZoomSliderMax = 500;  // zoom 5.0

constexpr char kOriginalImageRoot[] = "./originalimage";
constexpr char kResStatisticsFolder[] = "./ResStatistics";

CameraSerialTable savedSerials()
{
    CameraSerialTable table;
    // CameraSerials must hold at least sizeof table.text bytes; the whole buffer is copied, not
    // just the text up to its end.
    std::memcpy(table.text, CameraSerials, sizeof table.text);
    return table;
}

void makeFolder(const QString &path)
{
    // mkpath also succeeds when the folder already exists, so only a real failure is logged, and
    // start-up goes on either way.
    if (!QDir().mkpath(path))
        qWarning("cannot create folder %s", qUtf8Printable(path));
}

// The result file cannot be opened even after a damaged one was set aside:
// the operator is told; the monitor goes on, its rows kept until the file
// opens. A reboot would only come back here, and a box would hold start-up
// before the outputs are driven.
void noticeResultFileError()
{
    OperatorNotices::post(textRow(kResultFileErrorRow));
}

// What the cycle takes once at start; later changes need a restart.
CycleEngine::Startup cycleStartup(const SystemParam &record)
{
    CycleEngine::Startup startup;
    startup.ngImageKeep = record.ngImageKeep;
    startup.okImageKeep = record.okImageKeep;
    startup.resultStatistics = record.resultStatistics;
    return startup;
}

}  // namespace

namespace {

// Read only by the constructor, so setCycleInThread affects windows built after the call, not one
// that already exists.
bool cycleThreadForNewWindows = false;

}  // namespace

void MoJuWizard::setCycleInThread(bool on)
{
    cycleThreadForNewWindows = on;
}

const SystemParam &MoJuWizard::params() const
{
    static const SystemParam defaults = makeDefaultSystemParam();
    // With no record (gpSystemParam was null at construction) the defaults are returned; the
    // static is built once, on the first call.
    return record ? *record : defaults;
}

// Each initialiser uses the ones before it: the stations and the engine take cycleGlue; the engine
// takes queuedScreen when the cycle runs in a thread and cycleGlue otherwise; shownCycle is then
// the mirrored state or the engine's own state.
MoJuWizard::MoJuWizard(int loadedStation, QWidget *parent)
    : QWidget(parent)
    , record(gpSystemParam)
    , cycleInThread(cycleThreadForNewWindows)
    , cycleGlue(std::make_unique<MoJuWizardCycleGlue>(*this))
    , stations(std::make_unique<CameraStations>(params(), cycleGlue.get()))
    , queuedScreen(cycleInThread ? std::make_unique<QueuedCycleScreen>(*cycleGlue, *cycleGlue, *this, mirroredCycle)
                                 : nullptr)
    , engine(std::make_unique<CycleEngine>(*stations, queuedScreen ? static_cast<CycleScreen &>(*queuedScreen) : *cycleGlue,
                                           queuedScreen ? static_cast<CycleRecords &>(*queuedScreen) : *cycleGlue,
                                           cycleStartup(params()), record))
    , shownCycle(cycleInThread ? mirroredCycle : engine->state())
{
    // The queued screen is built before the engine, so it learns its source only here.
    if (queuedScreen)
        queuedScreen->setSource(engine.get());
    // Set up in this thread; the engine moves to its own with startIoLink().
    if (loadedStation != kStationUnchanged)
        engine->station = loadedStation;

    gpMainWidget = this;
    host = std::make_unique<MoJuWizardHost>(*this);
    settingsHost = std::make_unique<MoJuWizardSettingsHost>(*this);
    detectSink = std::make_unique<MoJuWizardDetectSink>(*this);
    DialogAreaWidth = kDefaultDialogAreaWidth;
    DialogAreaHeight = kDefaultDialogAreaHeight;
    initWidgetResources();

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        screenWidth = screen->geometry().width();
        screenHeight = screen->geometry().height();
    }
    // With no primary screen the size stays at the 1920 by 1080 the header sets.
    setFixedSize(screenWidth, screenHeight);

    // Discovery and opening can take seconds; the operator sees why.
    gpNoticeBox = new Warnbox;
    gpNoticeBox->setText(textRow(kInitialisingRow));
    setDialogFlags(gpNoticeBox, false);
    gpNoticeBox->show();
    // Lets the notice paint before camera discovery and opening block the event loop.
    QCoreApplication::processEvents();

    CameraSdkMask = kAllHardwareCameras;
    createTimers();
    startOperationLog();

    StartResultStatistics = params().resultStatistics;
    StartTemplateCount = params().templateCount;
    StartNgImageKeep = params().ngImageKeep;
    StartOkImageKeep = params().okImageKeep;
    StartComPort = params().comPort;
    StartGrayChannel = params().grayChannel;
    // Example: noLensOptimize 0 gives StartLensOptimize 1, and 1 gives 0.
    StartLensOptimize = 1 - params().noLensOptimize;
    // productDetect 1 selects the product position (0); any other value selects the cavity
    // position (1).
    engine->currentDetect = params().productDetect != 1 ? kCavityPosition : kProductPosition;

    enumerateCameras(savedSerials());
    gpPromptBox = new tipbox(2);
    gpPromptBox->hide();
    createKeypads();

    // The link keeps mould close blocked from its first word until the cycle
    // releases it after a check.
    link = std::make_unique<ControlPort>(IoLinkSettings::forComPort(StartComPort), record);
    gpControlPort = link.get();
    // Attached first without the Modbus server, which does not exist yet; it is attached again
    // with the server once that is made.
    engine->attach(link.get(), nullptr);

    TemplateCount = StartTemplateCount;
    openCamerasAndGrid();
    buildScreen();
    // The saved camera order stays as it is: only the operator's answer to
    // the camera prompts below clears it.
    askAboutCameras();

    // With Serving::Later it answers nothing until startServing at the end of the constructor,
    // after its registers are filled.
    pModbusServer = new ModbusServer(this, ModbusServer::Serving::Later);
    engine->attach(link.get(), pModbusServer);
    connect(pModbusServer, &ModbusServer::sigWriteChange, this,
            [this](ModbusWrittenRegisters written) { SlotModbusDataChange(written); });
    pHelpWidget = new HelpWidget(this);
    prepareSettingsScreens(OpenCameraCount);
    createZoomSlider();
    UpdateCameraLayout();
    createImageFolders();
    createImageWriter();

    recordDir = QDir(QString::fromLatin1(OperationLog::kArchiveFolder));
    resStatisticsDir = QDir(QString::fromLatin1(kResStatisticsFolder));
    // Both folders are made before the log loads today's date and before the first date check
    // runs.
    makeFolder(recordDir.path());
    makeFolder(resStatisticsDir.path());
    recordLog.loadDate(QDate::currentDate());
    SlotCheckDate();

    gpResStatisticsStore = new ResStatisticsStore(OpenCameraCount, DetectCount, ResultFiles(), systemResultClock(),
                                                  TemperatureChartData::GetInstance());
    // A result store that fails to open is reported, but start-up goes on.
    if (!gpResStatisticsStore->databaseOpened())
        noticeResultFileError();
    gpResStatisticsStore->CheckDate();

    // Every lamp is written at level 1 before the engine starts, from the highest index down to 0.
    for (int lamp = kLampCount - 1; lamp >= 0; --lamp)
        writeOutput(lamp, 1);

    // Detection starts without releasing anything (interlock.cpp); the
    // first pass follows at once.
    engine->start();

    installEventFilter(this);
    gpNoticeBox->hide();
    // Faults found while loading are shown once the window runs.
    new NoticeDisplay(this);
    // The link talks to the engine straight, in whatever thread both run.
    connect(link.get(), &ControlPort::sigIOChange, engine.get(), &CycleEngine::ioChanged, Qt::QueuedConnection);
    connect(link.get(), &ControlPort::sigLinkState, engine.get(), &CycleEngine::linkState);
    pTimerCheckDate->start(kCheckDateMs);

    InsertRecord(textRow(kCameraStartRow).arg(OpenCameraCount));
    pTimerFPS->start(kFpsMs);
    engine->cycleTime = 0;
    // Tenths of a second since the epoch: 1,700,000,000,123 ms gives 17,000,000,001.
    engine->cycleStamp = QDateTime::currentMSecsSinceEpoch() / kMsPerTenth;
    CountRead();
    for (CammerWidget *view : cameras) {
        if (view)
            view->RestartGrab(0);
    }
    // screenOffTime is in seconds: 60 starts the LCD timer at 60000 ms, and 0 or less leaves it
    // stopped.
    if (params().screenOffTime > 0)
        pTimerLCD->start(params().screenOffTime * kMsPerSecond);

    gpPromptBox->setWindowFlags(gpPromptBox->windowFlags() | kPromptOnTopFlags);
    // The keypads become children of the window; if one is destroyed, its watch makes a new one.
    if (gpNumberInput)
        gpNumberInput->setParent(this);
    if (gpNumCharInput)
        gpNumCharInput->setParent(this);

    pModbusServer->setReadData(ModbusRegisterMap::kRunStateRegister, 1);
    pModbusServer->setReadData(ModbusRegisterMap::kParamGroupRegister, static_cast<quint16>(params().paramGroup));
    WriteCountRegisters();
    pModbusServer->startServing();
    timerPublishState->start(kPublishStateMs);
    // A hold the last run ended in is in force again before the IO thread
    // sends its first word.
    engine->restoreNgHold();
}

MoJuWizard::~MoJuWizard()
{
    // The engine and the link come back to this thread, which ends them.
    if (cycleThread.running()) {
        QThread *home = thread();
        // moveToThread must be called from the object's current thread, so both moves run inside
        // the cycle thread before it stops.
        cycleThread.call([this, home] {
            engine->moveToThread(home);
            link->moveToThread(home);
        });
        cycleThread.stop();
    }
    // The NG pictures still waiting are written before the window goes.
    stations->setImageWriter(nullptr);
    // Reset only after the stations have let go of it, so no station hands a picture to a writer
    // that is being destroyed.
    imageWriter.reset();
    delete pModbusServer;
    pModbusServer = nullptr;
    settingsHost.reset();
    host.reset();
    detectSink.reset();
    // The watches go before ~QWidget deletes the children; otherwise a keypad destroyed with the
    // window would be made again at once.
    disconnect(numberInputWatch);
    disconnect(numCharInputWatch);
    // The views refer to the stations and the stations to the cameras, so
    // they go first.
    delete pCameraBox;
    pCameraBox = nullptr;
    // These pointed into the box just deleted.
    std::fill(std::begin(cameras), std::end(cameras), nullptr);
    stations->close();
    // Each camera stops grabbing before it is closed; the list then deletes them and is emptied.
    for (CameraInterface *camera : cameraList) {
        camera->stopGrab();
        camera->closeCamera();
    }
    qDeleteAll(cameraList);
    cameraList.clear();
    delete pImgForm;
    delete gpNoticeBox;
    gpNoticeBox = nullptr;
    delete gpPromptBox;
    gpPromptBox = nullptr;
    delete gpResStatisticsStore;
    gpResStatisticsStore = nullptr;
    // Cleared only if it still points here, so a pointer to a newer window is left as it is.
    if (gpMainWidget == this)
        gpMainWidget = nullptr;
}

void MoJuWizard::createTimers()
{
    // Each timer is a child of the window and is deleted with it; a null slot gives a timer with
    // no connection.
    auto makeTimer = [this](const char *slot) {
        auto *timer = new QTimer(this);
        if (slot)
            connect(timer, SIGNAL(timeout()), this, slot);
        return timer;
    };
    pTimerLogout = makeTimer(SLOT(TimerLogout()));
    pTimerLCD = makeTimer(SLOT(TimerLCD()));
    pTimerDrawHint = makeTimer(SLOT(SlotDrawHint()));
    pTimerCheckDate = makeTimer(SLOT(SlotCheckDate()));
    pTimerFPS = makeTimer(SLOT(SlotFPS()));
    timerPublishState = makeTimer(SLOT(TimerPublishState()));
}

void MoJuWizard::startOperationLog()
{
    // The database is created only when its file is missing; it is opened in either case.
    if (!QFile::exists(QString::fromLatin1(OperationLog::kDatabaseFile)))
        CreateRecordDB();
    recordLog.open();
}

void MoJuWizard::openCamerasAndGrid()
{
    // Dereferences gpSystemParam, so unlike params() this needs the global to be set.
    cameraList = openCameras(*gpSystemParam);

    // The window's top layout: a vertical box whose first item is the horizontal row, which
    // buildScreen later finds through itemAt(0).
    auto *vertical = new QVBoxLayout(this);
    vertical->setContentsMargins(0, 0, 0, 0);
    vertical->setSpacing(0);
    auto *horizontal = new QHBoxLayout;
    horizontal->setContentsMargins(0, 0, 0, 0);
    horizontal->setSpacing(0);

    stations->open(cameraList);
    pCameraBox = new CameraWgtBox(stations->all(), this);
    // Only slots that have a camera get a view; with 3 cameras opened, slots 0 to 2 are set and
    // the rest stay null.
    for (int i = 0; i < qMin(int(kCameraSlots), cameraList.size()); ++i)
        cameras[i] = pCameraBox->cammerWidget(i);
    connect(pCameraBox, &CameraWgtBox::shownCameraChanged, this, [this](int shown) { shownCamera = shown; });
    horizontal->addWidget(pCameraBox, 1);
    vertical->addLayout(horizontal, 1);
}

void MoJuWizard::buildScreen()
{
    pImgForm = new ImagePickForm(params());
    pImgForm->setObjectName(QStringLiteral("pImgForm"));
    pImgForm->hide();

    pMenuBtnWidget = new MenuBtnWidget(this);
    pDrawROIWidget = pMenuBtnWidget->roiPanel();
    QList<CammerWidget *> views;
    for (int c = 0; c < qMin(int(kCameraSlots), cameraList.size()); ++c)
        views.append(cameras[c]);
    pDrawROIWidget->setViews(views);
    connect(pDrawROIWidget, &DrawROIWidget::recentNgImg, this, &MoJuWizard::onRecentNgImg);
    connectImageBrowser(pImgForm, pDrawROIWidget);
    // The casts depend on openCamerasAndGrid having run first, since it built these two layouts.
    auto *vertical = static_cast<QVBoxLayout *>(layout());
    auto *horizontal = static_cast<QHBoxLayout *>(vertical->itemAt(0)->layout());
    horizontal->addWidget(pMenuBtnWidget);

    // Reads gpControlPort, which the constructor has already pointed at the link.
    pWgtDottomDock = new DottomDockWidget(gpControlPort, this);
    pWgtDottomDock->setObjectName(QStringLiteral("pWgtDottomDock"));
    vertical->addWidget(pWgtDottomDock);
}

void MoJuWizard::askAboutCameras()
{
    // In simulation mode the answer 1 clears the saved serials, and there is no reboot.
    if (SimulationMode) {
        tipbox prompt(2, nullptr, screenWidth, screenHeight);
        prompt.setText(textRow(kNoCameraRow));
        if (prompt.exec() == 1)
            saveCameraSerials(true, {}, [this](const QString &line) { InsertRecord(line); });
        return;
    }
    const int found = CameraDeviceList.size();
    // There is no prompt when no count is stored (0 or less) or the found count matches; 4 stored
    // and 3 found asks.
    if (params().cameraCount <= 0 || found == params().cameraCount)
        return;
    tipbox prompt(2);
    prompt.setText(textRow(kCameraCountChangedRow));
    if (prompt.exec() != 1)
        return;
    qWarning("camera count changed (%d stored, %d found): serials cleared, rebooting", params().cameraCount, found);
    saveCameraSerials(true, {}, [this](const QString &line) { InsertRecord(line); });
    // The parameter database and the operation log are closed, followed by a short pause, before
    // the reboot.
    ParameterManager::GetInstance()->CloseDatabase();
    recordLog.close();
    QThread::msleep(kRebootSettleMs);
    SystemCommand::reboot();
}

void MoJuWizard::createZoomSlider()
{
    pZoomSlider = new FloatSlider(this);
    pZoomSlider->setFixedSize(kZoomSliderWidthPx, kZoomSliderHeightPx);
    // Centred in the dialog area: a width of 1920 would put its left edge at (1920 - 1000) / 2 =
    // 460.
    pZoomSlider->move((DialogAreaWidth - kZoomSliderWidthPx) / 2, DialogAreaHeight - kZoomSliderBottomGapPx);
    pZoomSlider->scale = kZoomScale;
    pZoomSlider->slider->setRange(kZoomSliderMin, kZoomSliderMax);
    connect(pZoomSlider, &FloatSlider::updateValue, this, &MoJuWizard::onZoomChanged);
}

void MoJuWizard::createImageFolders()
{
    // Folder names count from 1 and the arrays from 0: camera 2, position 3 makes cammer23 under
    // the original-image root and fills alarmDirs[1][2].
    for (int c = 1; c <= qMin(int(kCameraSlots), OpenCameraCount); ++c) {
        for (int d = 1; d <= kDetectPositions; ++d) {
            QDir &ng = alarmDirs[c - 1][d - 1][0];
            QDir &ok = alarmDirs[c - 1][d - 1][1];
            ng = QDir(AlarmImageFiles::folder(QString::fromLatin1(AlarmImageFiles::kRoot), c - 1, d - 1, false));
            ok = QDir(AlarmImageFiles::folder(QString::fromLatin1(AlarmImageFiles::kRoot), c - 1, d - 1, true));
            for (const QString &folder :
                 {ng.path(), ok.path(), cameraFolder(c - 1, d - 1),
                  QStringLiteral("%1/cammer%2%3").arg(QString::fromLatin1(kOriginalImageRoot)).arg(c).arg(d)})
                makeFolder(folder);
            failImageState[c - 1][d - 1] = 0;
        }
    }
}

// The thread that writes the annotated result pictures the verdict hands
// over into the alarm-image folders.
void MoJuWizard::createImageWriter()
{
    AlarmImageWriterSettings settings;
    settings.ngKeep = StartNgImageKeep;
    settings.okKeep = StartOkImageKeep;
    settings.root = QString::fromLatin1(AlarmImageFiles::kRoot);
    // Made here, in the interface thread: the writer thread only uses it.
    CommunicateManager *publisher = CommunicateManager::GetInstance();
    // Runs in the writer thread and only passes each saved picture on to the publisher.
    settings.published = [publisher](int camera, int position, bool ok, const QString &path) {
        publisher->detectPicture(camera, position, ok, path);
    };
    imageWriter = std::make_unique<SaveFialImageThread>(std::move(settings));
    imageWriter->start(QThread::InheritPriority);
    // The stations get the writer only after its thread has started.
    stations->setImageWriter(imageWriter.get());
}

void MoJuWizard::createKeypads()
{
    keepNumberInput();
    keepNumCharInput();
}

// A keypad that is destroyed (its parent went away) is made again at once:
// every edit field expects one to exist.
void MoJuWizard::keepNumberInput()
{
    // A keypad is made only when none exists. The new watch replaces the old one, so each
    // destroyed signal leads to one new keypad and one new watch.
    if (!gpNumberInput)
        gpNumberInput = new NumberInput;
    numberInputWatch = connect(gpNumberInput, &QObject::destroyed, this, [this] { keepNumberInput(); });
}

void MoJuWizard::keepNumCharInput()
{
    if (!gpNumCharInput)
        gpNumCharInput = new NumCharInput;
    numCharInputWatch = connect(gpNumCharInput, &QObject::destroyed, this, [this] { keepNumCharInput(); });
}

QString MoJuWizard::userLevelName(int level)
{
    constexpr int kAdvancedRow = 154;
    constexpr int kPrimaryRow = 155;
    constexpr int kNotLoggedInRow = 156;
    // Any level other than advanced or primary reads as not logged in.
    switch (level) {
    case UserAdvanced:
        return textRow(kAdvancedRow);
    case UserPrimary:
        return textRow(kPrimaryRow);
    default:
        return textRow(kNotLoggedInRow);
    }
}
