#include "drawroiwidget.h"

#include "cameraviewhost.h"
#include "cammersingleton.h"
#include "cammerwidget.h"
#include "sharedstyles.h"
#include "systemparam.h"
#include "teachinghost.h"
#include "templatefiles.h"
#include "texttable.h"
#include "viewglobals.h"

#include <QDir>

namespace {

constexpr int kDeleteAllTemplatesRow = 71;  // "删除所有模板"
constexpr int kMouldCloseOutput = 0;
constexpr int kEjectorOutput = 1;
constexpr int kBreakRecheck = 2;

bool set(int32_t field)
{
    return field != 0;
}

}  // namespace

DrawROIWidget::DrawROIWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    applyDarkStyle(this, QStringLiteral("QWidget{background-color:#353D45;}"));
}

int DrawROIWidget::adjustedTeachDetect(int detect) const
{
    if (!gpSystemParam)
        return detect;
    const SystemParam &p = *gpSystemParam;
    if (p.machineType == MachineStandard) {
        if (!set(p.detectEnable[0]))
            return 1;
        return set(p.cavitySameAsProduct) ? 0 : detect;
    }
    if (detect > 1 && set(p.cavitySameAsProduct))
        detect -= 2;
    if (p.moldSide == 0 && detect > 1)
        detect -= 2;
    if (p.moldSide == 1 && detect < 2)
        detect = 2;
    if (!set(p.detectEnable[0]) && detect % 2 == 0)
        detect += 1;
    if (detect < 0 || detect >= DetectCount)
        detect = 0;
    return detect;
}

void DrawROIWidget::InitTeaching(bool)
{
    for (CammerWidget *view : qAsConst(views)) {
        if (view && view->params && view->editParams)
            view->editParams->copyFrom(*view->params);
    }
    const CameraViewState state = currentViewState();
    const bool ngHold = state.screenMode == CameraViewState::NgHold;
    const int teach = ngHold ? state.currentDetect : adjustedTeachDetect(state.currentDetect);
    if (TeachingHost *host = teachingHost())
        host->setTeachDetect(teach);
    SlotChangeSource(ngHold ? SourceLive : SourceTemplate);
}

void DrawROIWidget::SlotChangeSource(int source)
{
    ImageSource = source;
    for (CammerWidget *view : qAsConst(views)) {
        if (view)
            view->update();
    }
}

void DrawROIWidget::ExitTeaching()
{
    if (TeachingHost *host = teachingHost())
        host->setScreenMode(CameraViewState::Normal);
    ImageSource = SourceNone;
    hide();
    for (CammerWidget *view : qAsConst(views)) {
        if (view)
            view->update();
    }
}

void DrawROIWidget::SlotReCheck()
{
    privateSlotReCheck();
    const CameraViewState state = currentViewState();
    if (TeachingHost *host = teachingHost())
        host->alarmOperate(state.shownCamera, state.currentDetect, kBreakRecheck);
}

// Re-runs the held position on the newest frames of the cameras the
// operator did not release one by one, under the position's interlock.
void DrawROIWidget::privateSlotReCheck()
{
    TeachingHost *host = teachingHost();
    if (!host || !gpSystemParam)
        return;
    const SystemParam &p = *gpSystemParam;
    const CameraViewState before = currentViewState();
    const int shownAtStart = before.shownCamera;
    SlotSaveData();
    host->resetRun();

    const int detect = before.currentDetect;
    if (detect < 0 || detect >= kDetectPositions)
        return;
    const int kind = p.machineType == MachineStandard ? detect : detect % 2;
    if (kind != 0 && kind != 1)
        return;
    host->setPendingCameras(kind, 0);
    if (kind == 1) {
        if (!set(p.cutCloseOnCavityAlarm))
            host->setOutput(kMouldCloseOutput, true);
    } else if (!set(p.productNoEjectorCtrl) && !set(p.productNgPulse) && !set(p.cutEjectorOnProductAlarm)) {
        host->setOutput(kEjectorOutput, true);
    }
    host->publishOutputs();

    QList<CammerWidget *> rerun;
    int mask = 0;
    for (CammerWidget *view : qAsConst(views)) {
        if (!view || view->positionMark[detect] || !set(p.detectEnable[detect]))
            continue;
        rerun.append(view);
        mask |= 1 << view->cameraIndex;
        if (CameraViewHost *viewHost = cameraViewHost()) {
            if (viewHost->failImageState(view->cameraIndex, detect) == FailImageHeld)
                viewHost->setFailImageState(view->cameraIndex, detect, FailImageRecheck);
        }
    }
    host->setPendingCameras(kind, mask);
    for (CammerWidget *view : qAsConst(rerun))
        host->runAlgorithm(view->cameraIndex, detect);
    host->checkNg(true);

    const CameraViewState after = currentViewState();
    const bool stillHeld = after.screenMode == CameraViewState::NgHold;
    if (shownAtStart != before.cameraCount && stillHeld && ImageSource == SourceLive && !views.isEmpty()) {
        // The view moves on to the next camera that is still NG.
        const int count = views.size();
        int next = shownAtStart;
        for (int step = 0; step < count; ++step) {
            const int candidate = (shownAtStart + step) % count;
            if (views.at(candidate) && !views.at(candidate)->resultOk) {
                next = candidate;
                break;
            }
        }
        host->setShownCamera(next);
        host->changeCamera();
    }
    if (!stillHeld)
        ImageSource = SourceNone;
}

void DrawROIWidget::SlotReturn()
{
    ImageSource = SourceNone;
    hide();
    TeachingHost *host = teachingHost();
    if (host && currentViewState().screenMode != CameraViewState::NgHold)
        host->setScreenMode(CameraViewState::Normal);
    if (RoiPageLock) {
        RoiPageLock = 0;
        if (host)
            host->backTrain();
    }
}

void DrawROIWidget::SlotTempDeleteAll()
{
    const QStringList templateFiles{QStringLiteral("template*")};
    for (CammerWidget *view : qAsConst(views)) {
        if (!view)
            continue;
        for (int d = 0; d < qMin(DetectCount, int(kDetectPositions)); ++d) {
            TemplateSampleSet &set = view->templateSamples[static_cast<size_t>(d)];
            set.count = 1;
            set.shown = 0;
            for (size_t slot = 1; slot < set.present.size(); ++slot)
                set.present[slot] = false;
            QDir folder(cameraFolder(view->cameraIndex, d));
            for (const QString &file : folder.entryList(templateFiles, QDir::Files)) {
                if (!folder.remove(file))
                    qWarning("cannot delete template file %s", qUtf8Printable(folder.filePath(file)));
            }
        }
    }
    if (TeachingHost *host = teachingHost())
        host->insertRecord(textRow(kDeleteAllTemplatesRow));
}
