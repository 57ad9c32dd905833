// The detection positions: the delay tick of a position, one camera's
// detection (or template sample while learning), the reset of the results
// and the per-ROI result tables.
#include "mojuwizard.h"

#include "cameradiscovery.h"
#include "camerawatch.h"
#include "camerawgtbox.h"
#include "camerawgtdatawidget.h"
#include "cammerwidget.h"
#include "cyclerules.h"
#include "detectengine.h"
#include "drawroiwidget.h"
#include "viewglobals.h"

#include <QDateTime>
#include <QImage>
#include <QTimer>

#include <exception>

using namespace CycleRules;

namespace {

// A delay has run out when at most this much is left (float tenths).
constexpr float kDelayDone = 0.11f;
// Each delay tick takes 0.1 off delayLeft, and kDelayDone absorbs float drift: 0.2 becomes about
// 0.1 after one tick, which is at most 0.11, so the position fires on the next tick.
constexpr float kTickSeconds = 0.1f;
// With preCutClose 3, the interlock goes on once delayLeft times ten is at most 3.01, so a
// delayLeft of 0.3 that drifted slightly above still counts.
constexpr float kPreCutSlack = 0.01f;
constexpr int kPreCutMax = 99;
constexpr int kTenths = 10;
// Where the countdown is drawn on a view, in view pixels before scaling.
constexpr int kCountdownX = 520;
constexpr int kCountdownY = 5;
constexpr int kCountdownWidth = 130;
constexpr int kCountdownHeight = 36;
// %1 is the camera plus one, %2 the position plus one and %3 the time stamp, so camera 0 at
// position 1 writes under cammer12.
constexpr char kOriginalImagePattern[] = "./originalimage/cammer%1%2/template%3.bmp";
constexpr char kOriginalImageTime[] = "yyyyMMdd-hhmmss-zzz";

}  // namespace

void MoJuWizard::ResetRun()
{
    // Every view is made OK at every position and each countdown is zeroed, so no NG or running
    // delay from the last cycle carries over.
    for (CammerWidget *view : cameras) {
        if (!view)
            continue;
        view->resultOk = true;
        view->visualOk = true;
        view->temperatureOk = true;
        for (int d = 0; d < positions(); ++d) {
            std::fill(std::begin(view->roiOk[d]), std::end(view->roiOk[d]), true);
            std::fill(std::begin(view->roiValue[d]), std::end(view->roiValue[d]), 0);
        }
    }
    std::fill(delayLeft, delayLeft + positions(), 0.0f);
    UpdateReportForms();
}

void MoJuWizard::TimerUp(int value)
{
    // value is the trigger, not the position; out-of-range triggers are ignored, and
    // positionOfTrigger maps the rest.
    if (value < 0 || value >= kDetectPositions)
        return;
    runGuarded("detection position", [this, value] {
        const SystemParam &p = params();
        const int k = value;
        // The mould-close interlock goes on preCutClose tenths before the
        // cavity detection.
        if (k == 1 && p.preCutClose >= 1 && p.preCutClose <= kPreCutMax
            && delayLeft[1] * kTenths <= p.preCutClose + kPreCutSlack && !isSet(p.okNgPulse)) {
            // Only trigger 1 closes the mould early, with preCutClose from 1 to 99 and okNgPulse
            // off; the close is set again on each tick the condition holds.
            setOutput(CycleOutput::kMouldClose, true);
            publishOutputs();
        }
        currentDetect = positionOfTrigger(k);

        if (delayLeft[k] > kDelayDone) {
            delayLeft[k] -= kTickSeconds;
            for (CammerWidget *view : cameras) {
                if (view)
                    view->update(QRect(int(kCountdownX * view->viewScaleX), int(kCountdownY * view->viewScaleY),
                                       kCountdownWidth, kCountdownHeight));
            }
            return;
        }

        pTimerDelay[k]->stop();
        registerValues.clear();
        for (int c = 0; c < CycleRules::cameras(); ++c)
            RunAlgorithm(c, currentDetect);
        WriteListRegisters();
        bool allOk = true;
        for (int c = 0; c < CycleRules::cameras(); ++c) {
            if (cameras[c] && !cameras[c]->resultOk)
                allOk = false;
        }
        CheckNG(false);
        UpdateReportForms();
        stepPhase = PhaseDetected;
        // Samples are saved only after trigger 1 passed on every camera, outside an NG hold and
        // with no re-check pending; each view saves at position index 1.
        if (screenMode != ScreenNgHold && allOk && k == 1 && !recheckPending && isSet(p.templateAutoUpdate)) {
            TemplateAutoUpdated = true;
            for (CammerWidget *view : cameras) {
                if (view)
                    view->SaveReTrainImage(1);
            }
        }
    });
}

int MoJuWizard::positionOfTrigger(int k) const
{
    // With two stations, triggers 2 and 3 fold onto 0 and 1, and station 0 adds 2: trigger 3 on
    // station 0 gives position 3, and trigger 1 on station 1 gives 1.
    if (twoStations(params()))
        return (k < 2 ? k : k - 2) + (station == 0 ? 2 : 0);
    return k;
}

bool MoJuWizard::samplesStillDue() const
{
    const SystemParam &p = params();
    for (const CammerWidget *view : cameras) {
        if (!view)
            continue;
        for (int j = 0; j < positions(); ++j) {
            if (view->sampleDue[j] && isSet(p.detectEnable[j]))
                return true;
        }
    }
    return false;
}

void MoJuWizard::RunAlgorithm(int camera, int detect)
{
    if (camera < 0 || camera >= kCameraSlots || detect < 0 || detect >= kDetectPositions)
        return;
    const SystemParam &p = params();
    // Even positions are kind 0 and odd ones kind 1, so position 3 is kind 1; the camera's bit is
    // cleared even when its view is empty, so nothing waits for it.
    const int kind = detect % 2;
    pendingCameras[kind] &= ~(1 << camera);
    CammerWidget *view = cameras[camera];
    if (!view)
        return;

    if (saveOriginalImages && !view->rawFrame.empty()) {
        const cv::Mat &raw = view->rawFrame;
        // The QImage wraps rawFrame's buffer with its row stride, and the grey table gives the
        // 8-bit indexed frames their greys.
        QImage image(raw.data, raw.cols, raw.rows, int(raw.step),
                     view->colorFrames ? QImage::Format_RGB32 : QImage::Format_Indexed8);
        if (!view->colorFrames)
            image.setColorTable(greyTable);
        const QString file = QString::fromLatin1(kOriginalImagePattern)
                                 .arg(camera + 1)
                                 .arg(detect + 1)
                                 .arg(QDateTime::currentDateTime().toString(QString::fromLatin1(kOriginalImageTime)));
        if (!image.save(file))
            qWarning("cannot save the original image %s", qUtf8Printable(file));
    }

    if (runState == RunLearning) {
        // While learning, each camera gives one sample per due position; the due flag is cleared
        // even when the position is disabled and nothing is saved.
        if (!view->sampleDue[detect])
            return;
        if (isSet(p.detectEnable[detect]))
            view->SaveReTrainImage(detect);
        view->sampleDue[detect] = false;
        view->resultOk = true;
        if (samplesStillDue())
            return;
        // Once the last sample is in, StartDetect runs and runState is then set back to
        // RunLearning, so the cycle stays in learning until finishLearning decides.
        StartDetect();
        if (!isSet(p.okNgPulse)) {
            setOutput(CycleOutput::kMouldClose, true);
            publishOutputs();
        }
        runState = RunLearning;
        // Verdicts wait for the operator; the login runs from the event
        // loop, not inside the cycle step, and no cycle starts meanwhile.
        RoiPageLock = 1;
        learningPromptPending = true;
        QTimer::singleShot(0, this, [this] { runGuarded("end of template learning", [this] { finishLearning(); }); });
        return;
    }

    // A camera that cannot be asked, or whose detection fails in any way,
    // is NG with its result row: nothing here ever passes a position it did
    // not see.
    view->verdictDetect = detect;
    const CameraWatch::Uninspected why = whyUninspected(camera);
    bool inspected = false;
    if (why != CameraWatch::Uninspected::None) {
        qWarning("camera %d %s (%lld ms since its last frame): NG at position %d", camera + 1,
                 CameraWatch::describe(why), view->msSinceNewFrame(), detect + 1);
    } else {
        // inspected becomes true only after runDetect returns, so an exception in alignment,
        // location or detection leaves it false and the camera goes to judgeWithoutInspection.
        try {
            view->engine->alignAngle(detect);
            view->engine->locateTarget(detect);
            view->ShowDetectionFrame(SimulationMode);
            stampRoundCamera(camera);
            view->engine->runDetect(detect);
            inspected = true;
        } catch (const std::exception &error) {
            qCritical("detection of camera %d at position %d failed (%s): NG", camera + 1, detect + 1, error.what());
        } catch (...) {
            qCritical("detection of camera %d at position %d failed: NG", camera + 1, detect + 1);
        }
    }
    if (!inspected)
        judgeWithoutInspection(camera, detect);

    if (!view->resultOk) {
        // With okNgPulse set, no output is raised here. Otherwise an NG product raises the ejector
        // unless productNoEjectorCtrl or productNgPulse is set, and an NG cavity closes the mould
        // without pre-cut or once no re-check is left. The alarm waits for the kind's last
        // re-check.
        if (!isSet(p.okNgPulse)) {
            if (kind == kProductKind) {
                if (!isSet(p.productNoEjectorCtrl) && !isSet(p.productNgPulse)) {
                    setOutput(CycleOutput::kEjector, true);
                    if (p.preCutClose == 0 && p.cutCloseOnCavityAlarm == 0 && p.separateDetectSignal == 0)
                        setOutput(CycleOutput::kMouldClose, true);
                }
            } else if (p.preCutClose == 0 || recheckLeft[kCavityKind] == 0) {
                setOutput(CycleOutput::kMouldClose, true);
            }
            if (!(kind == kProductKind && isSet(p.productNgPulse)) && recheckLeft[kind] == 0)
                setOutput(CycleOutput::kAlarm, true);
        }
        if (kind == kProductKind && isSet(p.productNgPulse) && view->params) {
            // ROI alarms read position 0's ROI count and results, clamped to 0..kMaxRois, and
            // output indexes outside the machine outputs are skipped.
            const int rois = qBound(0, view->params->roiCount[0], int(kMaxRois));
            for (int r = 0; r < rois; ++r) {
                const int output = view->params->outputIndex[r];
                if (!view->roiOk[0][r] && output >= 0 && output < kMachineOutputs)
                    roiAlarmRaised[output] = true;
            }
        }
        // The NG image is kept only when one is due and this was the last try of its kind.
        if (failImageState[camera][detect] == FailImageDue && recheckLeft[kind] == 0)
            view->StoreRecentNg(detect);
    }
    publishOutputs();
}

void MoJuWizard::finishLearning()
{
    const int level = CheckUserLevel();
    learningPromptPending = false;
    if (level == UserNotLoggedIn) {
        // Nobody to teach: detection resumes on the new samples.
        RoiPageLock = 0;
        BackTrain();
        return;
    }
    screenMode = ScreenEditPage;
    pDrawROIWidget->InitTeaching(false);
    ApplyScreenMode(ScreenEditPage);
}

void MoJuWizard::UpdateReportForms()
{
    if (!pCameraBox)
        return;
    for (int c = 0; c < CycleRules::cameras(); ++c) {
        if (CameraWgt_DataWidget *panel = pCameraBox->dataWidget(c))
            panel->showVerdict();
    }
}
