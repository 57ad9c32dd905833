#pragma once

#include "iolinkwatch.h"
#include "modbuswrites.h"
#include "operationlog.h"
#include "runstates.h"
#include "statuslampblink.h"
#include "systemparam.h"
#include "viewzoom.h"

#include <QDir>
#include <QList>
#include <QMetaObject>
#include <QRgb>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class DetectHost;
namespace CameraWatch {
enum class Uninspected;
}

class CameraInterface;
class CameraWgtBox;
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
class MoJuWizardHost;
class MoJuWizardSettingsHost;
class MoJuWizardDetectSink;
class SaveFialImageThread;

// The one full-screen main window and the run-time controller of the
// moulding cycle. It owns the cameras and their grid, the menu column and
// the status bar, the IO-board link, the Modbus server and the timers of
// the cycle; the rest of the program reaches it through gpMainWidget and
// reads or writes its public members.
//
// Everything here runs in the interface thread.
class MoJuWizard : public QWidget
{
    Q_OBJECT
public:
    // station: the station the parameter load derived for machine types 1
    // and 2 (kStationUnchanged keeps 0).
    explicit MoJuWizard(int loadedStation = kStationUnchanged, QWidget *parent = nullptr);
    // The program never destroys its window; tests do, and get every global
    // the window set back to empty.
    ~MoJuWizard() override;

    static constexpr int kOutcomes = 2;  // NG, OK
    static constexpr int kRunIntervalMs = 100;
    static constexpr int kFirstRunMs = 5;
    static constexpr int kIoChangeRunMs = 1;
    static constexpr int kDelayTickMs = 100;  // a detection delay counts down in tenths
    static constexpr int kShowResultMs = 2000;

    // --- what the other parts of the program use ---
    CammerWidget *cameras[kCameraSlots] = {};
    CameraWgtBox *pCameraBox = nullptr;
    DottomDockWidget *pWgtDottomDock = nullptr;
    MenuBtnWidget *pMenuBtnWidget = nullptr;
    DrawROIWidget *pDrawROIWidget = nullptr;
    ImagePickForm *pImgForm = nullptr;
    ModbusServer *pModbusServer = nullptr;
    HelpWidget *pHelpWidget = nullptr;
    FloatSlider *pZoomSlider = nullptr;

    int shownCamera = 0;  // OpenCameraCount: the grid of all cameras
    int currentDetect = 0;
    int resultDetect = 0;
    int teachDetect = 0;
    int drawMode = 0;
    bool copyAreaArmed = false;
    bool freeHandDraw = false;
    int runState = RunDetecting;
    int screenMode = ScreenNormal;
    int stepPhase = PhaseShown;
    int userLevel = UserNotLoggedIn;
    int station = 0;
    int nextDetectRequest = -1;
    int doorTriggered = 0;
    int pendingCameras[kDetectPositions] = {};
    int recheckLeft[kDetectPositions] = {};
    int recheckPending = 0;
    int manualTrigDetect = 0;
    int softTrigger = -1;
    bool inputLatched[kDetectPositions] = {};
    float delayLeft[kDetectPositions] = {};
    bool roiAlarmRaised[kMachineOutputs] = {};
    int failImageState[kCameraSlots][kDetectPositions] = {};
    bool cycleNg[kCameraSlots] = {};
    int cycleTime = 0;  // last cycle, tenths of a second
    // Last cycle start in tenths of a second since the epoch: 64 bits, as
    // the count passed 2^31 in 1976.
    qint64 cycleStamp = 0;
    bool manualSnapshot = false;
    bool lastVerdictNg = false;
    bool inCheckWarned = false;
    bool camerasOk = true;
    int screenOff = 0;
    bool saveOriginalImages = false;
    // A camera whose newest frame is older than this is NG rather than judged
    // on a picture from before the cycle (cameras deliver several frames a
    // second; the lost-camera watch looks once a second).
    qint64 staleFrameMs = kStaleFrameMs;
    QVector<int> registerValues;
    QVector<QRgb> greyTable;
    QDir alarmDirs[kCameraSlots][kDetectPositions][kOutcomes];
    QDir recordDir;
    QDir resStatisticsDir;
    ViewZoom viewZoom;
    int probeValue = 0;
    int screenWidth = 1920;
    int screenHeight = 1080;
    Edit *currentEdit = nullptr;

    QTimer *pTimerRun = nullptr;
    QTimer *pTimerCheckInput[kDetectPositions] = {};
    QTimer *pTimerDelay[kDetectPositions] = {};
    QTimer *pTimerInCheck = nullptr;
    QTimer *pTimerShow = nullptr;
    QTimer *pTimerOutNG = nullptr;
    QTimer *pTimerNotAllowClose = nullptr;
    QTimer *pTimerNotAllowThimble = nullptr;
    QTimer *pTimerAlarmPulse = nullptr;
    QTimer *pTimerOutput5[kDetectPositions] = {};
    QTimer *pTimerLogout = nullptr;
    QTimer *pTimerLCD = nullptr;
    QTimer *pTimerCheckDate = nullptr;
    QTimer *pTimerFPS = nullptr;
    QTimer *pTimerDrawHint = nullptr;
    QTimer *timerPublishState = nullptr;

    // The cameras opened at start-up, in slot order; owned by the window.
    const QList<CameraInterface *> &openedCameras() const { return cameraList; }
    const IoLinkWatch &ioLinkWatch() const { return linkWatch; }
    // The user-level name stored with every operation-log line.
    static QString userLevelName(int level);

    // Operator operations that return a value.
    int CheckUserLevel();
    bool IsAdvancedUser();

    // View control.
    void SetZoomSliderVisible(bool visible);
    void ApplyScreenMode(int mode);
    void UpdateCameraLayout();
    void RestartCameras();
    void CloseCameras();
    void PanImage(int x, int y);

    // Makes "RECORD.db" with its table and first row.
    void CreateRecordDB();

    // Modbus registers: the production counters, and the temperatures of
    // the current detection position (collected by AppendRegisterValue).
    void WriteCountRegisters();
    // Every counter 0 on screen, in the registers and in "count.txt", with
    // its operation-log line; the Modbus master and the settings share it.
    void ClearCounters();
    // Restarts the program on parameter group `index`; false (nothing
    // changed) when the group cannot be put in place.
    bool SwitchParamGroup(int index);
    // Holds the machine, writes the counters, closes the databases, frees
    // the devices and starts the program anew; returns never.
    [[noreturn]] void restartMonitor();
    // Mould close blocked and confirmed by the board, then the IO link,
    // the Modbus port and the cameras closed, so a new instance can open
    // them.
    void freeForNextInstance();
    void WriteListRegisters();
    void AppendRegisterValue(int value);

    // Every camera panel shows its camera's latest verdict: the badge, the
    // result table and the ROI labels (after each verdict and reset).
    void UpdateReportForms();
    // Interlock and alarm outputs (n from 0: output n+1) and their
    // publication to the IO board; nothing without a link.
    void setOutput(int n, bool on);
    void publishOutputs();
    // Where the camera views' detections report to.
    DetectHost *detectionSink();

    // Passes of the cycle step between start-up (or a camera's return) and
    // the one-shot white balance.
    static constexpr int kWhiteBalancePass = 50;
    static constexpr int kCameraLostRunMs = 500;
    static constexpr qint64 kStaleFrameMs = 3000;

public slots:
    void MScaleSetToMin();
    void Run();
    void ChangeCammer();
    void ResetRun();
    void StartDetect();
    void StopDetect();
    void SetStopDetect();
    void RunAlgorithm(int camera, int detect);
    void InCheck();
    void SlotCheckDate();
    void TimerUp(int value);
    void CheckNG(bool isClearNG);
    void CheckNG();
    void TimerShow();
    void SlotDrawHint();
    void OutTimerOutNG();
    void OutTimerNotAllowClose();
    void OutTimerNotAllowThimble();
    void TimerLogout();
    void TimerLCD();
    void TimerCheckInput0() { checkInput(0); }
    void TimerCheckInput1() { checkInput(1); }
    void TimerCheckInput2() { checkInput(2); }
    void TimerCheckInput3() { checkInput(3); }
    void TimerCheckInput4() { checkInput(4); }
    void TimerCheckInput5() { checkInput(5); }
    void TimerCheckInput6() { checkInput(6); }
    void TimerCheckInput7() { checkInput(7); }
    void InsertRecord(QString s);
    void ClearRecord();
    void SlotReTrain();
    void SlotStartStop();
    void SlotAdjustArea();
    void SlotManualTrig(int detect);
    void SlotSystemPara();
    void SlotTemperatureChart();
    void SlotReturn();
    void SlotFPS();
    void FLushAll();
    void CountRead();
    void CountWrite();
    void BackTrain();
    void SlotShowStatisticsWidget();
    void SlotModbusDataChange(const ModbusWrittenRegisters &written);

    void SlotIOChange();
    void TimerPublishState();
    void onZoomChanged(float z);
    void onRecentNgImg(QString imgInfo);
    void OutTimerAlarmPulse();
    void OutTimerOutput5(int index);
    // The IO board's port opened (true) or was lost (false).
    void SlotLinkState(bool open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // StartDetect's idle word with mould close released (the operator's
    // start, the end of a hold after a good check) or still blocked (the
    // program's own start, before anything was checked).
    enum class MouldClose { Release, KeepBlocked };
    void startDetecting(MouldClose mouldClose);
    void createTimers();
    void createKeypads();
    void keepNumberInput();
    void keepNumCharInput();
    void openCamerasAndGrid();
    void buildScreen();
    void askAboutCameras();
    void createZoomSlider();
    void createImageFolders();
    void startOperationLog();
    void createResultImages();
    void checkInput(int n);
    // False, after telling the operator, while a result screen is switched
    // off or the result store has not loaded today's results.
    bool resultScreenAllowed(bool enabled, const QString &disabledText);

    // The cycle step (see the cycle's source for the order of a pass).
    void runPass();
    void endPass();
    // An exception escaped a step of the cycle: the mould stays blocked and
    // the alarm is raised, whatever the step was doing.
    void stepFault(const char *where, const char *what);
    // Runs a part of the cycle; an exception leaving it ends in stepFault.
    void runGuarded(const char *where, const std::function<void()> &work);
    bool delayRunning() const;
    // Cameras that cannot be inspected now, and why one is not inspected at
    // a detection (mojuwizardcameras.cpp).
    bool anyCameraLost() const;
    int uninspectableCameras() const;
    CameraWatch::Uninspected whyUninspected(int camera) const;
    void cameraLostPass(int uninspectable);
    void judgePendingAtOnce(int uninspectable);
    void judgePositionWithout(int kind, int uninspectable);
    void judgeWithoutInspection(int camera, int detect);
    void stampRoundCamera(int camera);
    // The detection position trigger k runs now (by machine and station).
    int positionOfTrigger(int k) const;
    void releaseNgHold();
    void runPendingRecheck();
    void detectOnDoor();
    void followStationWhileStopped();
    // true when the pass must end here (the snapshot left the window held).
    bool takeManualSnapshot();
    void delayOutput5();
    bool startsCycle(int n) const;
    void startCycle(int n);
    bool rearmsCavity(int n, int *newStation) const;
    void rearmCavity(int n);
    // false when a detection run at once stopped the cycle.
    bool runTriggers(int n);
    void markCycleStart();
    // Position kind of a detection position: 0 product, 1 cavity.
    int positionKind(int detect) const;
    bool samplesStillDue() const;
    // After the last template sample: the login and the teaching page,
    // outside the cycle step.
    void finishLearning();
    // The parts of the verdict.
    void enterNgHold(int kind);
    // The hold in "nghold.json": stored when it begins, forgotten when it
    // ends, restored by the constructor.
    void storeNgHold(int kind, quint32 ngCameras);
    // A cycle the IO link interrupted ends here: mould close and the alarm
    // on, the reason on screen, an NG hold of the cavity.
    void holdForInterruptedLink();
    // The reason of such a hold, on the notice until the hold ends.
    void showLinkHoldReason();
    void forgetStoredNgHold();
    void restoreNgHold();
    void countVerdict(int kind, bool verdictOk, bool isClearNG);
    void pulseAfterVerdict(int kind, bool verdictOk);
    void decideResultImages(int kind, bool verdictOk, bool pulseMode);
    void applyZoomToViews();
    void applyZoomSliderRule();

    std::unique_ptr<MoJuWizardHost> host;
    std::unique_ptr<MoJuWizardSettingsHost> settingsHost;
    std::unique_ptr<MoJuWizardDetectSink> detectSink;
    int whiteBalancePasses = 0;
    int delayAccumulator = 0;  // tenths of a second, the delay of the latest trigger
    // A pass of the cycle step is running: a prompt inside it runs the event
    // loop, which must not start another pass.
    bool inStep = false;
    // The re-check of a released NG hold waits for the event loop.
    bool recheckQueued = false;
    // Template learning ended; the login waits for the event loop, and no
    // cycle runs meanwhile.
    bool learningPromptPending = false;
    // "nghold.json" holds the hold in force.
    bool holdStored = false;
    // The constructor puts a stored hold back in force: no second alarm
    // line for it.
    bool restoringHold = false;
    // The link stopped working while the cycle ran; the hold follows when
    // it returns (or at once, when a verdict cannot release meanwhile).
    bool linkInterrupted = false;
    bool linkHoldNoticeShown = false;
    QList<CameraInterface *> cameraList;
    OperationLog recordLog;
    std::unique_ptr<SaveFialImageThread> imageWriter;
    IoLinkWatch linkWatch;
    StatusLampBlink runLamp;
    QMetaObject::Connection numberInputWatch;
    QMetaObject::Connection numCharInputWatch;
};

// The main window; null until its constructor begins.
extern MoJuWizard *gpMainWidget;

// Set by the return from teaching: every enabled position is retrained
// when the result display ends.
extern bool RetrainAll;
// Set after an automatic template update.
extern bool TemplateAutoUpdated;

// Copies of parameters taken when the main window is built; later changes
// take effect at the next start.
extern int StartTemplateCount;
extern int StartNgImageKeep;
extern int StartOkImageKeep;
extern int StartResultStatistics;
extern int StartComPort;
extern int StartGrayChannel;
extern int StartLensOptimize;

class Warnbox;
class tipbox;
// The start-up notice, reused for the camera-lost and no-input warnings.
extern Warnbox *gpNoticeBox;
// A hidden two-button prompt used by the settings windows.
extern tipbox *gpPromptBox;
