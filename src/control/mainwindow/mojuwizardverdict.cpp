// The verdict of a detection position over every camera: Modbus result
// registers, interlock and alarm outputs, release, automatic re-check or NG
// hold, the result display, counting, the result images for the alarm-image
// writer, and the output timers that end the timed outputs.
#include "mojuwizard.h"

#include "cameradiscovery.h"
#include "cammerwidget.h"
#include "communicatemanager.h"
#include "controlport.h"
#include "cyclerules.h"
#include "drawroiwidget.h"
#include "helpwidget.h"
#include "imagepickform.h"
#include "modbusserver.h"
#include "productioncounters.h"
#include "resstatisticsstore.h"
#include "resultimages.h"
#include "systemfunctions.h"
#include "texttable.h"
#include "viewglobals.h"
#include "warnbox.h"

#include <QMutexLocker>
#include <QTime>
#include <QTimer>

using namespace CycleRules;

namespace {

constexpr int kAlarmBlinkMs = 1000;
constexpr int kNgCameraRow = 151;  // "%1号相机、"
constexpr int kNgAlarmRow = 152;   // " 报警"
// Status lamps (GPIO channels).
constexpr int kOkLamp = 1;
constexpr int kNgLamp = 0;
// roiAlarmRaised index (a ROI's output index) -> output, from 0. Output 3
// is the alarm and never used; the tenth entry is output 1 again.
constexpr int kRoiAlarmOutput[kMachineOutputs] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 0};

bool linkUp()
{
    return gpControlPort && gpControlPort->isLinkOpen();
}

}  // namespace

void MoJuWizard::CheckNG()
{
    CheckNG(false);
}

void MoJuWizard::CheckNG(bool isClearNG)
{
    if (RoiPageLock)
        return;
    const SystemParam &p = params();
    const int kind = positionKind(currentDetect);
    const bool pulseMode = isSet(p.okNgPulse);

    // Every camera's result to the Modbus master; an NG camera blinks.
    ModbusVerdicts verdicts;
    bool verdictNg = false;
    bool temperatureNg = false;
    for (int c = 0; c < CycleRules::cameras(); ++c) {
        CammerWidget *view = cameras[c];
        ModbusVerdicts::Camera camera;
        camera.ok = view && view->resultOk;
        camera.visualOk = view && view->visualOk;
        camera.temperatureOk = view && view->temperatureOk;
        if (!camera.ok) {
            verdictNg = true;
            if (view)
                view->alarmTimer->start(kAlarmBlinkMs);
        }
        verdicts.anyNg |= !camera.ok;
        verdicts.anyVisualNg |= !camera.visualOk;
        verdicts.anyTemperatureNg |= !camera.temperatureOk;
        temperatureNg |= !camera.temperatureOk;
        verdicts.cameras.append(camera);
    }
    if (pModbusServer)
        pModbusServer->registers().setVerdicts(verdicts);
    lastVerdictNg = verdictNg;
    const bool verdictOk = !verdictNg;
    qInfo("verdict of position %d (%s): %s", currentDetect + 1, kind == kProductKind ? "product" : "cavity",
          verdictOk ? "OK" : "NG");

    if (verdictOk) {
        setOutput(CycleOutput::kDelayed, false);
        publishOutputs();
    }

    bool display = false;
    if (pulseMode) {
        // Pulses, never a hold or a re-check.
        setOutput(CycleOutput::kMouldClose, verdictNg);
        setOutput(CycleOutput::kEjector, verdictOk);
        setOutput(CycleOutput::kAlarm, verdictNg);
        publishOutputs();
        if (p.closePulse > 0)
            pTimerNotAllowClose->start(timerMs(p.closePulse, kMsPerTenth));
        display = true;
    } else if (verdictOk) {
        // A verdict reached while the board cannot be told leaves the
        // interlocks as they are: the link's return must not release them.
        const bool release = linkUp() && !linkInterrupted;
        if (!release)
            qWarning("OK verdict while the IO link is down or was interrupted during the cycle: the interlocks stay "
                     "set and the machine is held");
        if (kind == kProductKind) {
            if (release && !isSet(p.productNoEjectorCtrl) && !isSet(p.productNgPulse))
                setOutput(CycleOutput::kEjector, false);
        } else if (release && !RetrainAll) {
            setOutput(CycleOutput::kMouldClose, false);
        }
        recheckPending = 0;
        publishOutputs();
        if (screenMode == ScreenNgHold && (p.productNgPulse == 0 || kind != kProductKind)) {
            forgetStoredNgHold();
            if (linkHoldNoticeShown && gpNoticeBox) {
                gpNoticeBox->hide();
                linkHoldNoticeShown = false;
            }
            if (pModbusServer)
                pModbusServer->setReadData(ModbusRegisterMap::kNgHoldRegister, 0);
            pDrawROIWidget->ExitTeaching();
            ApplyScreenMode(ScreenNormal);
            if (kind == kProductKind) {
                setOutput(CycleOutput::kAlarm, false);
                if (release)
                    setOutput(CycleOutput::kEjector, false);
                publishOutputs();
                screenMode = ScreenNormal;
                ResetRun();
                runState = RunDetecting;
                if (p.machineType == MachineStandard && !isSet(p.semiAutomatic)) {
                    // The cavity detection follows with its own delay.
                    softTrigger = 1;
                    nextDetectRequest = 1;
                }
            } else {
                StartDetect();
                // The idle word StartDetect builds allows mould close; made
                // while the board is unreachable, it must not reach the
                // board when the link returns.
                if (!release) {
                    setOutput(CycleOutput::kMouldClose, true);
                    publishOutputs();
                }
            }
        }
        display = true;
    } else if (kind == kProductKind && isSet(p.productNgPulse)) {
        display = true;
    } else if (screenMode == ScreenNgHold) {
        // Still held.
    } else if (recheckLeft[kind] > 0) {
        recheckPending = 1;
    } else {
        enterNgHold(kind);
    }

    if (verdictOk && isSet(p.tempAlarmNoStop) && temperatureNg) {
        setOutput(CycleOutput::kAlarm, true);
        publishOutputs();
        pTimerAlarmPulse->start(timerMs(p.alarmDuration, kMsPerTenth));
    }

    bool skipEjectorCut = false;
    if (display && screenMode != ScreenNgHold && screenMode != ScreenEditPage) {
        screenMode = ScreenShowResult;
        pTimerShow->start(kShowResultMs);
        resultDetect = currentDetect;
        update();
        if (pulseMode && verdictNg) {
            writeOutput(kOkLamp, 0);
            writeOutput(kNgLamp, 1);
            skipEjectorCut = true;
        } else {
            writeOutput(kOkLamp, 1);
            writeOutput(kNgLamp, 0);
        }
    }

    if (!skipEjectorCut && verdictOk && kind == kCavityKind && isSet(p.detectEnable[0]) && isSet(p.cutEjectorOnClose)
        && !isSet(p.productNoEjectorCtrl) && !isSet(p.productNgPulse)) {
        setOutput(CycleOutput::kEjector, true);
        publishOutputs();
    }

    countVerdict(kind, verdictOk, isClearNG);
    pulseAfterVerdict(kind, verdictOk);
    decideResultImages(kind, verdictOk, pulseMode);
    manualSnapshot = false;
    // Whatever led here (a detection, a re-check, the operator's decision),
    // every panel now shows this verdict.
    UpdateReportForms();
    // A good check that cannot release because the link broke (it is down
    // after having worked, or was down while the cycle ran) holds the machine
    // instead of leaving it blocked unsaid. Before the link ever worked the
    // verdict only leaves mould close blocked: the link's first word says so.
    const bool linkBroken = linkInterrupted || (!linkUp() && linkWatch.everOpened());
    if (verdictOk && !pulseMode && !isClearNG && linkBroken && screenMode != ScreenNgHold)
        holdForInterruptedLink();
}

void MoJuWizard::enterNgHold(int kind)
{
    const SystemParam &p = params();
    if (doorTriggered) {
        setOutput(CycleOutput::kMouldClose, true);
        publishOutputs();
    }
    if (screenOff) {
        setBacklight(1);
        if (p.screenOffTime > 0)
            pTimerLCD->start(timerMs(p.screenOffTime, kMsPerSecond));
    }
    if (pModbusServer)
        pModbusServer->setReadData(ModbusRegisterMap::kNgHoldRegister, static_cast<quint16>(kind + 1));
    SetStopDetect();
    shownCamera = OpenCameraCount == 1 ? 0 : OpenCameraCount;
    if (pHelpWidget)
        pHelpWidget->hide();
    screenMode = ScreenNgHold;
    pImgForm->selectSource(SourceLive);
    pImgForm->selectCamera(shownCamera);
    pDrawROIWidget->InitTeaching(false);
    ApplyScreenMode(ScreenNgHold);
    recheckPending = 0;
    writeOutput(kOkLamp, 0);
    writeOutput(kNgLamp, 1);

    QString line;
    quint32 ngCameras = 0;
    for (int c = 0; c < CycleRules::cameras(); ++c) {
        if (!cameras[c] || !cameras[c]->resultOk) {
            line += textRow(kNgCameraRow).arg(c + 1);
            ngCameras |= 1u << c;
        }
    }
    storeNgHold(kind, ngCameras);
    // A restored hold had its alarm line from the run that began it; a hold
    // of the link has its reason written by its caller.
    if (restoringHold || ngCameras == 0)
        return;
    line.chop(1);
    line += textRow(kNgAlarmRow);
    InsertRecord(line);
}

void MoJuWizard::countVerdict(int kind, bool verdictOk, bool isClearNG)
{
    if (!(recheckLeft[kind] == 0 || verdictOk) || isClearNG || manualSnapshot)
        return;
    for (int c = 0; c < CycleRules::cameras(); ++c) {
        if (!cameras[c] || !cameras[c]->resultOk)
            cycleNg[c] = true;
    }
    if (kind != kCavityKind)
        return;
    bool anyNg = false;
    for (int c = 0; c < CycleRules::cameras(); ++c) {
        countUp(Counters.cameraTotal[c]);
        if (cycleNg[c]) {
            countUp(Counters.cameraNg[c]);
            anyNg = true;
        }
    }
    if (anyNg)
        countUp(Counters.ng);
    countUp(Counters.total);
    // Stored before anything else happens: an NG hold may wait for hours,
    // and a monitor that dies meanwhile must not lose the cycle.
    CountWrite();
    CommunicateManager::GetInstance()->publishResult();
    WriteCountRegisters();
}

void MoJuWizard::pulseAfterVerdict(int kind, bool verdictOk)
{
    const SystemParam &p = params();
    if (isSet(p.productNgPulse) && kind == kProductKind && !verdictOk) {
        for (int i = 0; i < kMachineOutputs; ++i) {
            if (roiAlarmRaised[i])
                setOutput(kRoiAlarmOutput[i], true);
        }
        if (!isSet(p.productNoEjectorCtrl))
            setOutput(CycleOutput::kEjector, true);
        publishOutputs();
        if (p.ejectorPulse > 0)
            pTimerOutNG->start(timerMs(p.ejectorPulse, kMsPerTenth));
        return;
    }
    if (!verdictOk)
        return;
    if (isSet(p.closeCutAfterCavityOk) && kind == kCavityKind && p.closePulse > 0)
        pTimerNotAllowClose->start(timerMs(p.closePulse, kMsPerTenth));
    if (isSet(p.ejectorCutAfterProductOk) && kind == kProductKind && p.ejectorPulse > 0)
        pTimerNotAllowThimble->start(timerMs(p.ejectorPulse, kMsPerTenth));
}

void MoJuWizard::decideResultImages(int kind, bool verdictOk, bool pulseMode)
{
    const SystemParam &p = params();
    const int d = currentDetect;
    if (d < 0 || d >= kDetectPositions)
        return;
    const int hour = QTime::currentTime().hour();
    for (int c = 0; c < CycleRules::cameras(); ++c) {
        CammerWidget *view = cameras[c];
        if (!view)
            continue;
        int &state = failImageState[c][d];
        const bool cameraOk = view->resultOk;
        if (state == FailImageDue) {
            bool counted = false;
            if (!cameraOk) {
                if (StartNgImageKeep == 0) {
                    state = FailImageNone;
                } else if (recheckLeft[kind] == 0) {
                    state = pulseMode || (kind == kProductKind && isSet(p.productNgPulse)) ? FailImageNgReady
                                                                                            : FailImageHeld;
                    view->SaveFailImage(d, kResultImageNg);
                    counted = true;
                }
            } else if (StartOkImageKeep == 0) {
                state = FailImageNone;
            } else {
                state = FailImageOkReady;
                view->SaveFailImage(d, kResultImageOk);
                counted = true;
            }
            if (counted && StartResultStatistics && gpResStatisticsStore)
                gpResStatisticsStore->AddResult(hour, cameraOk, c, d);
        }
        if (state >= FailImageDontDetect && state <= FailImageRecheckToCavity) {
            view->UpdateFailImage(d, kResultImageNg);
        } else if (state == FailImageRecheck) {
            if (cameraOk) {
                view->UpdateFailImage(d, kResultImageNg);
                view->SaveFailImage(d, kResultImageOk);
                view->UpdateFailImage(d, kResultImageOk);
            } else {
                state = FailImageHeld;
            }
        }
    }

    if (!verdictOk && !pulseMode)
        return;
    for (int c = 0; c < CycleRules::cameras(); ++c) {
        for (int j = 0; j < positions(); ++j) {
            int &state = failImageState[c][j];
            const bool okReady = state == FailImageOkReady || state == FailImageNgAndOkReady;
            const bool ngReady = state == FailImageNgReady || state == FailImageNgAndOkReady;
            if (!okReady && !ngReady)
                continue;
            if (okReady)
                raiseResultImage(c, j, kResultImageOk);
            if (ngReady)
                raiseResultImage(c, j, kResultImageNg);
            state = FailImageNone;
        }
    }
}

void MoJuWizard::OutTimerOutNG()
{
    pTimerOutNG->stop();
    const SystemParam &p = params();
    if (!isSet(p.productNoEjectorCtrl))
        setOutput(CycleOutput::kEjector, false);
    if (isSet(p.productNgPulse)) {
        for (int i = 0; i < kMachineOutputs; ++i) {
            if (roiAlarmRaised[i])
                setOutput(kRoiAlarmOutput[i], false);
        }
    }
    publishOutputs();
}

void MoJuWizard::OutTimerNotAllowClose()
{
    pTimerNotAllowClose->stop();
    if (isSet(params().okNgPulse)) {
        setOutput(CycleOutput::kMouldClose, false);
        setOutput(CycleOutput::kEjector, false);
        setOutput(CycleOutput::kAlarm, false);
    } else if (runState != RunStopped) {
        setOutput(CycleOutput::kMouldClose, true);
    } else {
        return;
    }
    publishOutputs();
}

void MoJuWizard::OutTimerNotAllowThimble()
{
    pTimerNotAllowThimble->stop();
    if (isSet(params().okNgPulse)) {
        setOutput(CycleOutput::kMouldClose, false);
        setOutput(CycleOutput::kEjector, false);
    } else if (runState != RunStopped) {
        setOutput(CycleOutput::kEjector, true);
    } else {
        return;
    }
    publishOutputs();
}

void MoJuWizard::OutTimerAlarmPulse()
{
    // A temperature pulse that ends during an NG hold leaves the hold's
    // alarm on.
    if (screenMode == ScreenNgHold)
        return;
    setOutput(CycleOutput::kAlarm, false);
    publishOutputs();
}

void MoJuWizard::OutTimerOutput5(int index)
{
    if (index < 0 || index >= kDetectPositions)
        return;
    setOutput(CycleOutput::kDelayed, true);
    publishOutputs();
    pTimerOutput5[index]->stop();
}
