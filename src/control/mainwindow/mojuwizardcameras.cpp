// Cameras whose frames cannot be judged: a camera that is lost, delivers
// frames of another size, stopped delivering or has no engine is NG with its
// result row, and a camera that is gone makes the detections it still owes
// NG at once rather than when it comes back.
#include "mojuwizard.h"

#include "camerawatch.h"
#include "cammerwidget.h"
#include "controlport.h"
#include "cyclerules.h"
#include "temperaturechartdata.h"
#include "texttable.h"
#include "uninspected.h"
#include "viewglobals.h"
#include "warnbox.h"

#include <QTimer>

#include <algorithm>
#include <iterator>

using namespace CycleRules;

namespace {

constexpr int kCameraLostRow = 39;  // "警告：相机丢失，请检查连线！"

}  // namespace

CameraWatch::Uninspected MoJuWizard::whyUninspected(int camera) const
{
    const CammerWidget *view = camera >= 0 && camera < kCameraSlots ? cameras[camera] : nullptr;
    if (!view)
        return CameraWatch::Uninspected::NoEngine;
    CameraWatch::CameraFacts facts;
    facts.hasEngine = view->engine != nullptr;
    facts.connected = view->connected;
    facts.frameSizeFits = view->frameFitsView();
    facts.framesContinuous = !view->simulated && params().externalTrigger == 0;
    facts.msSinceNewFrame = view->msSinceNewFrame();
    facts.staleFrameMs = staleFrameMs;
    return CameraWatch::whyUninspected(facts);
}

int MoJuWizard::uninspectableCameras() const
{
    int mask = 0;
    for (int c = 0; c < CycleRules::cameras(); ++c) {
        if (cameras[c] && !cameras[c]->inspectable())
            mask |= 1 << c;
    }
    return mask;
}

bool MoJuWizard::anyCameraLost() const
{
    return uninspectableCameras() != 0;
}

// The result row belongs to this camera (the cycle set its start).
void MoJuWizard::stampRoundCamera(int camera)
{
    TemperatureChartData *store = TemperatureChartData::GetInstance();
    RoundRecord record = store->roundRecord();
    record.camera = camera;
    store->setRoundRecord(record);
}

void MoJuWizard::judgeWithoutInspection(int camera, int detect)
{
    CammerWidget *view = cameras[camera];
    if (!view->params) {
        view->resultOk = false;
        view->visualOk = false;
        return;
    }
    stampRoundCamera(camera);
    judgeUninspected(*view->params, *view, view, detect);
}

// A pass while a camera cannot be inspected: mould close stays blocked and
// the operator is told; no cycle starts, but nothing waits for the camera
// either. What it still owes in this cycle is NG now, and the release of an
// NG hold, a pending re-check, the door's detection and a manual snapshot
// run as usual, their check answering NG for the camera at once.
void MoJuWizard::cameraLostPass(int uninspectable)
{
    whiteBalancePasses = 0;
    setOutput(CycleOutput::kMouldClose, true);
    publishOutputs();
    if (gpNoticeBox) {
        gpNoticeBox->setText(textRow(kCameraLostRow));
        gpNoticeBox->show();
    }
    pTimerInCheck->stop();
    camerasOk = false;

    judgePendingAtOnce(uninspectable);
    if (screenMode == ScreenNgHold) {
        releaseNgHold();
    } else if (recheckPending) {
        runPendingRecheck();
    } else {
        if (isSet(params().doorTriggersDetect) && runState != RunStopped)
            detectOnDoor();
        if (runState == RunDetecting && !learningPromptPending && screenMode != ScreenNgHold)
            takeManualSnapshot();
    }

    pTimerRun->start(kCameraLostRunMs);
    if (gpControlPort)
        gpControlPort->refreshHeartbeat();
}

void MoJuWizard::judgePendingAtOnce(int uninspectable)
{
    if (runState != RunDetecting || screenMode == ScreenNgHold || screenMode == ScreenEditPage || RoiPageLock)
        return;
    for (int kind : CameraWatch::kindsJudgedAtOnce(pendingCameras, uninspectable)) {
        // A hold on the product stops the cycle: the cavity is not reached.
        if (runState != RunDetecting)
            return;
        judgePositionWithout(kind, uninspectable);
    }
}

// The position of this kind is decided now: the cameras that cannot be
// inspected are NG with their rows; the others are not asked (the moment
// for their picture has not come) and count as passed, without a row or an
// image. A re-check would only ask the missing camera again.
void MoJuWizard::judgePositionWithout(int kind, int uninspectable)
{
    const int k = kind;  // the trigger of the kind's position
    pTimerDelay[k]->stop();
    delayLeft[k] = 0;
    currentDetect = positionOfTrigger(k);
    recheckLeft[kind] = 0;
    qWarning("cameras 0x%x cannot be inspected: position %d is judged now", unsigned(uninspectable),
             currentDetect + 1);
    registerValues.clear();
    for (int c = 0; c < CycleRules::cameras(); ++c) {
        CammerWidget *view = cameras[c];
        if (!view)
            continue;
        if (uninspectable & (1 << c)) {
            RunAlgorithm(c, currentDetect);
            continue;
        }
        pendingCameras[kind] &= ~(1 << c);
        failImageState[c][currentDetect] = FailImageNone;
        view->resultOk = true;
        view->visualOk = true;
        view->temperatureOk = true;
        std::fill(std::begin(view->roiOk[currentDetect]), std::end(view->roiOk[currentDetect]), true);
        std::fill(std::begin(view->roiValue[currentDetect]), std::end(view->roiValue[currentDetect]), 0);
        view->verdictDetect = currentDetect;
    }
    WriteListRegisters();
    CheckNG(false);
    UpdateReportForms();
    stepPhase = PhaseDetected;
}
