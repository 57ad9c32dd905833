// The main window's cycle step and the operations that start and stop
// detection, and what it does when the IO board's link comes and goes.
#include "mojuwizard.h"

#include "cammerwidget.h"
#include "communicatemanager.h"
#include "controlport.h"
#include "drawroiwidget.h"
#include "inputbox.h"
#include "mainwindowtexts.h"
#include "modbusserver.h"
#include "systemfunctions.h"
#include "texttable.h"
#include "tipbox.h"

#include <QTimer>

namespace {

constexpr int kEvaluatedInputs = 8;  // the cycle looks at inputs 1..8
constexpr int kMouldCloseOutput = 0;
constexpr int kEjectorOutput = 1;
constexpr int kStopLamp = 2;
constexpr int kStartLamp = 3;
constexpr int kLoginEditFlags = 1;
constexpr int kConfirmStopRow = 140;  // "确定要停止检测吗？"
constexpr int kStoppedRow = 141;      // "手动设置停止检测"
constexpr int kStartedRow = 142;      // "手动设置开始检测"

bool set(int32_t field)
{
    return field != 0;
}

}  // namespace

// One pass of the cycle step. (At this stage: the inputs are evaluated so
// the link and the status bar follow the board, every camera view takes its
// newest frame, the outputs are published and the step re-arms; the cycle
// itself comes with its own work.)
void MoJuWizard::Run()
{
    if (gpControlPort) {
        for (int n = 0; n < kEvaluatedInputs; ++n)
            gpControlPort->evalInput(n);
    }
    for (CammerWidget *view : cameras) {
        if (view)
            view->GrabFrame();
    }
    if (gpControlPort)
        gpControlPort->publishOutputs();
    pTimerRun->start(kRunIntervalMs);
    if (gpControlPort)
        gpControlPort->refreshHeartbeat();
}

// The published output word changed: the next pass follows at once.
void MoJuWizard::SlotIOChange()
{
    pTimerRun->start(kIoChangeRunMs);
}

void MoJuWizard::StartDetect()
{
    const SystemParam *p = gpSystemParam;
    if (gpControlPort) {
        gpControlPort->buildOutputWord();
        const bool blockEjector =
            p && (set(p->cutEjectorOnClose)
                  || (p->separateDetectSignal == 1 && set(p->ejectorCutAfterProductOk) && p->ejectorPulse > 0));
        if (blockEjector)
            gpControlPort->setOutputBit(kEjectorOutput, true);
        gpControlPort->publishOutputs();
    }
    screenMode = ScreenNormal;
    std::fill(std::begin(recheckLeft), std::end(recheckLeft), 0);
    recheckPending = 0;
    ResetRun();
    runState = RunDetecting;
}

void MoJuWizard::StopDetect()
{
    CommunicateManager::GetInstance()->endSession();
    if (gpControlPort) {
        gpControlPort->buildOutputWord();
        if (gpSystemParam && gpSystemParam->noCloseWhenStopped == 1)
            gpControlPort->setOutputBit(kMouldCloseOutput, true);
        gpControlPort->publishOutputs();
    }
    SetStopDetect();
}

void MoJuWizard::SetStopDetect()
{
    const int machine = gpSystemParam ? gpSystemParam->machineType : MachineStandard;
    const bool productKind = machine == MachineStandard ? currentDetect == 0 : currentDetect % 2 == 0;
    pendingCameras[productKind ? 0 : 1] = 0;
    for (int k = 0; k < qMin(DetectCount, int(kDetectPositions)); ++k) {
        if (pTimerDelay[k]->isActive()) {
            pTimerDelay[k]->stop();
            delayLeft[k] = 0;
        }
    }
    runState = RunStopped;
}

void MoJuWizard::SlotStartStop()
{
    if (pDrawROIWidget->isVisible() || screenMode == ScreenNgHold)
        return;
    if (runState == RunStopped) {
        pModbusServer->setReadData(ModbusRegisterMap::kRunStateRegister, 1);
        StartDetect();
        if (gpSystemParam && set(gpSystemParam->closeCutAfterCavityOk) && gpSystemParam->closePulse > 0) {
            gpControlPort->setOutputBit(kMouldCloseOutput, true);
            gpControlPort->publishOutputs();
        }
        InsertRecord(textRow(kStartedRow));
        writeOutput(kStartLamp, 1);
        writeOutput(kStopLamp, 0);
    } else {
        const bool passwordForStop =
            gpSystemParam && set(gpSystemParam->pswStopDetect) && !set(gpSystemParam->isPswUsed);
        if (passwordForStop) {
            inputbox login(kLoginEditFlags);
            if (login.exec() == 0 || userLevel <= UserNotLoggedIn)
                return;
        } else if (CheckUserLevel() <= UserNotLoggedIn) {
            return;
        }
        tipbox confirm(2);
        confirm.setText(textRow(kConfirmStopRow));
        if (confirm.exec() != 1 || pDrawROIWidget->isVisible())
            return;
        pModbusServer->setReadData(ModbusRegisterMap::kRunStateRegister, 0);
        StopDetect();
        InsertRecord(textRow(kStoppedRow));
        writeOutput(kStartLamp, 0);
        writeOutput(kStopLamp, 1);
    }
    update();
}

int MoJuWizard::CheckUserLevel()
{
    if (!gpSystemParam || !set(gpSystemParam->isPswUsed))
        return UserAdvanced;
    if (userLevel == UserNotLoggedIn) {
        inputbox login(kLoginEditFlags);
        login.exec();
    }
    return userLevel;
}

bool MoJuWizard::IsAdvancedUser()
{
    if (userLevel == UserAdvanced)
        return true;
    inputbox login(kLoginEditFlags);
    login.exec();
    return userLevel == UserAdvanced;
}

void MoJuWizard::TimerLogout()
{
    pTimerLogout->stop();
    userLevel = UserNotLoggedIn;
}

void MoJuWizard::SlotLinkState(bool open)
{
    switch (linkWatch.update(open)) {
    case IoLinkWatch::Change::Connected:
        qInfo("IO board link up");
        break;
    case IoLinkWatch::Change::Lost:
        qWarning("IO board link lost: inputs are unknown and outputs do not reach the machine");
        InsertRecord(mainWindowText(MainWindowText::LinkLost));
        break;
    case IoLinkWatch::Change::Restored:
        qInfo("IO board link restored");
        InsertRecord(mainWindowText(MainWindowText::LinkRestored));
        break;
    case IoLinkWatch::Change::None:
        break;
    }
}
