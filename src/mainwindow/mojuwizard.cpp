/*
 * Builds the single full-screen main window. The machine side is created in the member
 * initialisers: the cycle glue first, because the machine reports through it. The constructor then
 * shows a start-up notice, creates the timers and keypads, opens the cameras and the camera grid,
 * adds the menu column and bottom dock to that grid's layout, handles a changed camera count, and
 * only then starts the machine. The globals gpMainWidget, gpNoticeBox and gpPromptBox are set here
 * and emptied by the destructor. The destructor stops the cycle thread before tearing down the
 * views and then the machine.
 */
#include "mainwindow/mojuwizard.h"

#include "cameras/cameradiscovery.h"
#include "cameras/cameradrivers.h"
#include "cameras/camerainterface.h"
#include "views/cameraserialsave.h"
#include "stations/camerastations.h"
#include "views/camerawgtbox.h"
#include "views/cammerwidget.h"
#include "control/controlport.h"
#include "widgets/dialogs/dialogarea.h"
#include "widgets/dialogs/dialogbuttons.h"
#include "mainwindow/dottomdockwidget.h"
#include "views/drawroiwidget.h"
#include "widgets/controls/floatslider.h"
#include "settings/helpwidget.h"
#include "views/imagepickform.h"
#include "mainwindow/menubtnwidget.h"
#include "control/modbusserver.h"
#include "mainwindow/mojuwizardcycleglue.h"
#include "mainwindow/mojuwizardhost.h"
#include "mainwindow/mojuwizardsettingshost.h"
#include "mainwindow/noticedisplay.h"
#include "widgets/keypads/numberinput.h"
#include "widgets/keypads/numcharinput.h"
#include "params/parametermanager.h"
#include "settings/settingsstartup.h"
#include "systemcommand.h"
#include "app/systemfunctions.h"
#include "base/texttable.h"
#include "widgets/dialogs/tipbox.h"
#include "views/cameraviewhost.h"
#include "widgets/dialogs/warnbox.h"
#include "widgets/widgetresources.h"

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


// Set at the start of the constructor; the destructor empties it only while it still points at
// that window.
MoJuWizard *gpMainWidget = nullptr;
Warnbox *gpNoticeBox = nullptr;
tipbox *gpPromptBox = nullptr;

namespace {

constexpr int kInitialisingRow = 133;     // "系统正在初始化，请稍后......"
constexpr int kNoCameraRow = 134;         // "没有检测到可用的摄像机，请检查连线！..."
constexpr int kCameraStartRow = 150;      // "程序启动，相机数%1"
constexpr int kCameraCountChangedRow = 360;  // "相机个数已变化，请检查连线！..."

constexpr int kRebootSettleMs = 500;
constexpr int kCheckDateMs = 60000;
constexpr int kMsPerSecond = 1000;
constexpr Qt::WindowFlags kPromptOnTopFlags = Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint;

constexpr int kZoomSliderWidthPx = 1000;
constexpr int kZoomSliderHeightPx = 35;
constexpr int kZoomSliderBottomGapPx = 75;
constexpr int kZoomScale = 100;
constexpr int kZoomSliderMin = 100;  // zoom 1.0
constexpr int kZoomSliderMax = 500;  // zoom 5.0

}  // namespace

namespace {

// Read only while a window's machine is being constructed; a later change does not affect windows
// that already exist.
bool cycleThreadForNewWindows = false;

}  // namespace

void MoJuWizard::setCycleInThread(bool on)
{
    cycleThreadForNewWindows = on;
}

const SystemParam &MoJuWizard::params() const
{
    return machine->params();
}

MoJuWizard::MoJuWizard(int loadedStation, QWidget *parent)
    : MoJuWizard(loadedStation, nullptr, parent)
{
}

// cycleGlue has to be made before machine, which takes a reference to it, and engine reads from
// machine. The header declares the members in that order, which fixes the order in which they are
// initialised.
MoJuWizard::MoJuWizard(int loadedStation, std::unique_ptr<ControlPort> startedLink, QWidget *parent)
    : QWidget(parent)
    , cycleGlue(std::make_unique<MoJuWizardCycleGlue>(*this))
    , machine(std::make_unique<MonitorMachine>(gpSystemParam, cycleThreadForNewWindows, loadedStation, *cycleGlue,
                                               std::move(startedLink)))
    , engine(&machine->cycle())
{
    gpMainWidget = this;
    host = std::make_unique<MoJuWizardHost>(*this);
    settingsHost = std::make_unique<MoJuWizardSettingsHost>(*this);
    DialogAreaWidth = kDefaultDialogAreaWidth;
    DialogAreaHeight = kDefaultDialogAreaHeight;
    initWidgetResources();

    // With no primary screen the header's defaults of 1920×1080 are kept.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        screenWidth = screen->geometry().width();
        screenHeight = screen->geometry().height();
    }
    setFixedSize(screenWidth, screenHeight);

    // Discovery and opening can take seconds; the operator sees why.
    gpNoticeBox = new Warnbox;
    gpNoticeBox->setText(textRow(kInitialisingRow));
    setDialogFlags(gpNoticeBox, false);
    gpNoticeBox->show();
    // Lets the notice paint before the blocking camera work that follows.
    QCoreApplication::processEvents();

    createTimers();

    gpPromptBox = new tipbox(2);
    gpPromptBox->hide();
    createKeypads();

    // Has to come before buildScreen, which fetches the layout made here and its first item.
    openCamerasAndGrid();
    buildScreen();
    // The saved camera order stays as it is: only the operator's answer to
    // the camera prompts below clears it.
    askAboutCameras();

    pHelpWidget = new HelpWidget(this);
    prepareSettingsScreens(runLayout().cameraCount);
    createZoomSlider();
    UpdateCameraLayout();
    recordDir = QDir(QString::fromLatin1(OperationLog::kArchiveFolder));
    resStatisticsDir = QDir(QStringLiteral("./ResStatistics"));

    // The status lamps lit, serving, detecting (without releasing anything),
    // and a stored hold in force again before the IO thread sends its first
    // word.
    machine->start();
    pModbusServer = machine->modbusServer();
    connect(machine.get(), &MonitorMachine::paramGroupRequested, this, [this](int group) { SwitchParamGroup(group); });

    // The window filters its own events through eventFilter.
    installEventFilter(this);
    gpNoticeBox->hide();
    // Faults found while loading are shown once the window runs.
    new NoticeDisplay(this);
    // Checks the date once a minute.
    pTimerCheckDate->start(kCheckDateMs);

    InsertRecord(textRow(kCameraStartRow).arg(runLayout().cameraCount));
    // screenOffTime is in seconds: 300 starts a 300000 ms timer, and 0 or a negative value leaves
    // the screen timer stopped.
    if (params().screenOffTime > 0)
        pTimerLCD->start(params().screenOffTime * kMsPerSecond);

    gpPromptBox->setWindowFlags(gpPromptBox->windowFlags() | kPromptOnTopFlags);
    // The keypads become children of the window; the destroyed watches set up in createKeypads
    // then apply to them.
    if (gpNumberInput)
        gpNumberInput->setParent(this);
    if (gpNumCharInput)
        gpNumCharInput->setParent(this);

    // Borrowed from the machine, not made by the window.
    timerPublishState = machine->publishStateTimer();
}

MoJuWizard::~MoJuWizard()
{
    // The engine and the link come back to this thread before the screen
    // they report to goes.
    machine->stopCycleThread();
    // The server belongs to the machine; only the pointer is cleared.
    pModbusServer = nullptr;
    settingsHost.reset();
    host.reset();
    // Without this, deleting the keypads along with the window would make keepNumberInput and
    // keepNumCharInput create new ones during teardown.
    disconnect(numberInputWatch);
    disconnect(numCharInputWatch);
    // The views refer to the stations and the stations to the cameras, so
    // they go first; the machine closes the rest.
    delete pCameraBox;
    pCameraBox = nullptr;
    // These pointers pointed at views owned by pCameraBox, which has just been deleted.
    std::fill(std::begin(cameras), std::end(cameras), nullptr);
    machine.reset();
    // pImgForm has no parent, so it has to be deleted here.
    delete pImgForm;
    delete gpNoticeBox;
    gpNoticeBox = nullptr;
    delete gpPromptBox;
    gpPromptBox = nullptr;
    if (gpMainWidget == this)
        gpMainWidget = nullptr;
}

void MoJuWizard::createTimers()
{
    // All four timers are children of the window; the constructor starts only the date and
    // screen-off timers.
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
}

void MoJuWizard::openCamerasAndGrid()
{
    // Has to run first: openedCameras() decides how many slots of cameras are filled below.
    machine->openCameras();

    // This vertical layout becomes the window's layout. Its first item is the horizontal row that
    // buildScreen later finds and extends with the menu column.
    auto *vertical = new QVBoxLayout(this);
    vertical->setContentsMargins(0, 0, 0, 0);
    vertical->setSpacing(0);
    auto *horizontal = new QHBoxLayout;
    horizontal->setContentsMargins(0, 0, 0, 0);
    horizontal->setSpacing(0);

    pCameraBox = new CameraWgtBox(cameraStations().all(), this);
    // Filled up to the smaller of kCameraSlots and the number of opened cameras; any further slots
    // stay null.
    for (int i = 0; i < qMin(int(kCameraSlots), openedCameras().size()); ++i)
        cameras[i] = pCameraBox->cammerWidget(i);
    // Keeps shownCamera in step with the camera that the grid is showing.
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
    for (int c = 0; c < qMin(int(kCameraSlots), openedCameras().size()); ++c)
        views.append(cameras[c]);
    pDrawROIWidget->setViews(views);
    connect(pDrawROIWidget, &DrawROIWidget::recentNgImg, this, &MoJuWizard::onRecentNgImg);
    connectImageBrowser(pImgForm, pDrawROIWidget);
    // Both casts depend on the layout built by openCamerasAndGrid.
    auto *vertical = static_cast<QVBoxLayout *>(layout());
    auto *horizontal = static_cast<QHBoxLayout *>(vertical->itemAt(0)->layout());
    horizontal->addWidget(pMenuBtnWidget);

    pWgtDottomDock = new DottomDockWidget(gpControlPort, this);
    pWgtDottomDock->setObjectName(QStringLiteral("pWgtDottomDock"));
    vertical->addWidget(pWgtDottomDock);
}

void MoJuWizard::askAboutCameras()
{
    // In simulation the no-camera prompt is shown; an answer of 1 clears the saved serials, and
    // start-up continues either way.
    if (runLayout().simulation) {
        tipbox prompt(2, nullptr, screenWidth, screenHeight);
        prompt.setText(textRow(kNoCameraRow));
        if (prompt.exec() == 1)
            saveCameraSerials(true, {}, [this](const QString &line) { InsertRecord(line); });
        return;
    }
    const int found = CameraDeviceList.size();
    // No stored count, or a matching count, needs no prompt. Example: 4 stored and 3 found shows
    // the prompt.
    if (params().cameraCount <= 0 || found == params().cameraCount)
        return;
    tipbox prompt(2);
    prompt.setText(textRow(kCameraCountChangedRow));
    // Only an answer of 1 clears the serials and reboots; any other answer keeps the stored order
    // and continues.
    if (prompt.exec() != 1)
        return;
    qWarning("camera count changed (%d stored, %d found): serials cleared, rebooting", params().cameraCount, found);
    saveCameraSerials(true, {}, [this](const QString &line) { InsertRecord(line); });
    // The database and records are closed, then after a 500 ms pause the system reboots; the
    // constructor does not go on past this point.
    ParameterManager::GetInstance()->CloseDatabase();
    machine->closeRecords();
    QThread::msleep(kRebootSettleMs);
    SystemCommand::reboot();
}

void MoJuWizard::createZoomSlider()
{
    pZoomSlider = new FloatSlider(this);
    pZoomSlider->setFixedSize(kZoomSliderWidthPx, kZoomSliderHeightPx);
    // Centred horizontally in the dialog area: with a width of 1920 the slider sits at x = 460.
    pZoomSlider->move((DialogAreaWidth - kZoomSliderWidthPx) / 2, DialogAreaHeight - kZoomSliderBottomGapPx);
    // With a scale of 100, slider positions 100 to 500 become zoom values 1.0 to 5.0 for
    // onZoomChanged.
    pZoomSlider->scale = kZoomScale;
    pZoomSlider->slider->setRange(kZoomSliderMin, kZoomSliderMax);
    connect(pZoomSlider, &FloatSlider::updateValue, this, &MoJuWizard::onZoomChanged);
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
    if (!gpNumberInput)
        gpNumberInput = new NumberInput;
    // Each call stores the watch on the newest keypad, replacing the handle from the previous
    // call; the destructor disconnects the handle stored here.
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
    // Any other value, unknown levels included, gets the not-logged-in name.
    switch (level) {
    case UserAdvanced:
        return textRow(kAdvancedRow);
    case UserPrimary:
        return textRow(kPrimaryRow);
    default:
        return textRow(kNotLoggedInRow);
    }
}
