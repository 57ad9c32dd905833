#pragma once

#include "control/cycle/cycleengine.h"
#include "machine/monitormachine.h"
#include "control/modbuswrites.h"
#include "control/productioncounters.h"
#include "control/runstates.h"
#include "params/systemparam.h"
#include "control/viewzoom.h"

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QMetaObject>
#include <QRgb>
#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>


class CameraInterface;
class CameraStations;
class CameraWgtBox;
class ControlPort;
class CammerWidget;
class DottomDockWidget;
class DrawROIWidget;
class Edit;
class FloatSlider;
class HelpWidget;
class ImagePickForm;
class MenuBtnWidget;
class ModbusServer;
class QTimer;
class MoJuWizardCycleGlue;
class MoJuWizardHost;
class MoJuWizardSettingsHost;
class SaveFialImageThread;
class ControlPort;

// The one full-screen main window. It owns the machine side (MonitorMachine:
// the cameras, the IO-board link, the Modbus server and the cycle engine,
// which runs the moulding cycle and alone drives the machine's outputs),
// the camera grid on its stations, the menu column and the status bar; the
// window shows the cycle's state and sends it the operator's commands. The
// rest of the program reaches it through gpMainWidget. The cycle's state is
// the engine's: the window reads the copy the engine last published
// (cycleHere) and changes it only through the engine's commands (inCycle).
class MoJuWizard : public QWidget
{
    Q_OBJECT
public:
    // station: the station the parameter load derived for machine types 1
    // and 2 (kStationUnchanged keeps 0).
    explicit MoJuWizard(int loadedStation = kStationUnchanged, QWidget *parent = nullptr);
    // As above, on the IO link the program started before the window
    // (its IO thread already talking to the board, on gpSystemParam).
    MoJuWizard(int loadedStation, std::unique_ptr<ControlPort> startedLink, QWidget *parent = nullptr);
    // The program never destroys its window; tests do, and get every global
    // the window set back to empty.
    ~MoJuWizard() override;

    static constexpr int kOutcomes = MonitorMachine::kOutcomes;

    // The active parameter record, as published when the window was made
    // (the defaults when none was).
    const SystemParam &params() const;
    // What the run was started with (cameras, positions, template slots,
    // simulation), as the machine fixed it.
    const RunLayout &runLayout() const { return machine->runLayout(); }

    // Windows made from now on run the cycle engine and the IO link in a
    // thread of their own (the program's); otherwise both stay in the
    // interface thread (tests that drive the cycle step by step).
    static void setCycleInThread(bool on);
    bool cycleInOwnThread() const { return machine->cycleInOwnThread(); }
    MonitorMachine &monitorMachine() { return *machine; }
    // Starts the IO thread, with the cycle thread first where the engine
    // runs in one. Every input change starts a pass of the cycle.
    void startIoLink();
    // Runs a command of the cycle engine in the engine's thread and waits
    // for it; the state the window shows follows it.
    void inCycle(const std::function<void()> &command);
    // As above, the command given the engine to call.
    void inCycle(const std::function<void(CycleEngine &)> &command);
    // Mould close blocked on the board before the program ends (in the
    // engine's thread).
    bool holdForExit();
    // The cycle's state as the calling thread may read it: the engine's own
    // in the engine's thread, else what the window shows.
    const CycleState &cycleHere() const;
    // The production counters and the running detection delays (a bit per
    // trigger), read the same way.
    const ProductionCounters &countersHere() const;
    quint32 runningDelaysHere() const;

private:
    // The window's screen, made first: the machine reports to it.
    std::unique_ptr<MoJuWizardCycleGlue> cycleGlue;
    // The views on its stations are deleted before it.
    std::unique_ptr<MonitorMachine> machine;
    // Commands only, run through inCycle; what is shown is cycleHere().
    CycleEngine *const engine;

public:
    // --- what the other parts of the program use ---
    // The opened cameras' stations and their views, slot by slot.
    CameraStations &cameraStations() const { return machine->cameraStations(); }
    CammerWidget *cameras[kCameraSlots] = {};
    CameraWgtBox *pCameraBox = nullptr;
    DottomDockWidget *pWgtDottomDock = nullptr;
    MenuBtnWidget *pMenuBtnWidget = nullptr;
    DrawROIWidget *pDrawROIWidget = nullptr;
    ImagePickForm *pImgForm = nullptr;
    ModbusServer *pModbusServer = nullptr;
    HelpWidget *pHelpWidget = nullptr;
    FloatSlider *pZoomSlider = nullptr;

    int shownCamera = 0;  // the camera count: the grid of all cameras
    int teachDetect = 0;
    int drawMode = 0;
    bool copyAreaArmed = false;
    bool freeHandDraw = false;
    int userLevel = UserNotLoggedIn;
    int screenOff = 0;
    QDir (&alarmDirs)[kCameraSlots][kDetectPositions][kOutcomes] = machine->alarmDirs;
    QDir recordDir;
    QDir resStatisticsDir;
    ViewZoom viewZoom;
    int probeValue = 0;
    int screenWidth = 1920;
    int screenHeight = 1080;
    Edit *currentEdit = nullptr;

    QTimer *pTimerLogout = nullptr;
    QTimer *pTimerLCD = nullptr;
    QTimer *pTimerCheckDate = nullptr;
    QTimer *pTimerDrawHint = nullptr;
    QTimer *timerPublishState = nullptr;

    // The cameras opened at start-up, in slot order; owned by the window.
    const QList<CameraInterface *> &openedCameras() const { return machine->openedCameras(); }
    // The writer of the result pictures the verdict hands over.
    const SaveFialImageThread &alarmImageWriter() const { return machine->alarmImageWriter(); }
    // The user-level name stored with every operation-log line.
    static QString userLevelName(int level);

    // Operator operations that return a value.
    int CheckUserLevel();

    // View control.
    void SetZoomSliderVisible(bool visible);
    void ApplyScreenMode(int mode);
    void UpdateCameraLayout();
    void RestartCameras();
    void CloseCameras();
    void PanImage(int x, int y);

    // Restarts the program on parameter group `index`; false (nothing
    // changed) when the group cannot be put in place.
    bool SwitchParamGroup(int index);
    // Writes the counters, closes the databases and has the program stop in
    // order and start anew in place once the event loop is left.
    void restartMonitor();

    // Every camera panel shows its camera's latest verdict: the badge, the
    // result table and the ROI labels (after each verdict and reset).
    void UpdateReportForms();
    // What the window shows of the cycle's run state follows the state the
    // engine last published (after each command and each report of the
    // cycle); only what changed is repainted.
    void showCycleState();

public slots:
    void MScaleSetToMin();
    void ChangeCammer();
    void SlotCheckDate();
    void SlotDrawHint();
    void TimerLogout();
    void TimerLCD();
    void InsertRecord(QString s);
    void ClearRecord();
    void SlotReTrain();
    void SlotStartStop();
    void SlotAdjustArea();
    void SlotManualTrig(int detect);
    void SlotSystemPara();
    void SlotTemperatureChart();
    void SlotReturn();
    void FLushAll();
    void SlotShowStatisticsWidget();

    void TimerPublishState();
    void onZoomChanged(float z);
    void onRecentNgImg(QString imgInfo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class MoJuWizardCycleGlue;

    void createTimers();
    void createKeypads();
    void keepNumberInput();
    void keepNumCharInput();
    void openCamerasAndGrid();
    void buildScreen();
    void askAboutCameras();
    void createZoomSlider();
    // False, after telling the operator, while a result screen is switched
    // off or the result store has not loaded today's results.
    bool resultScreenAllowed(bool enabled, const QString &disabledText);
    // A stop of detection: the login the settings ask for, then the
    // operator's confirmation.
    bool stopConfirmed();
    // After the last template sample: the login and the teaching page.
    void finishLearning();
    // The screen's side of an NG hold: the NG cameras on the teaching
    // panel's live picture, and back.
    void showNgHold();
    void leaveNgHold();
    void applyZoomToViews();
    void applyZoomSliderRule();

    std::unique_ptr<MoJuWizardHost> host;
    std::unique_ptr<MoJuWizardSettingsHost> settingsHost;
    QMetaObject::Connection numberInputWatch;
    QMetaObject::Connection numCharInputWatch;
};

// The main window; null until its constructor begins.
extern MoJuWizard *gpMainWidget;

class Warnbox;
class tipbox;
// The start-up notice, reused for the camera-lost and no-input warnings.
extern Warnbox *gpNoticeBox;
// A hidden two-button prompt used by the settings windows.
extern tipbox *gpPromptBox;
