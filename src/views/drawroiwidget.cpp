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
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kDeleteAllTemplatesRow = 71;  // "删除所有模板"
constexpr int kMouldCloseOutput = 0;
constexpr int kEjectorOutput = 1;
constexpr int kBreakRecheck = 2;

constexpr int kButtonMinHeightPx = 72;
constexpr int kButtonSpacingPx = 4;
constexpr int kBottomMarginPx = 10;
constexpr char kPanelStyle[] = "QWidget{background-color:#353D45;outline:0px;border:none;}";
// The icon on top, the text at the bottom; the re-check button is red.
constexpr char kButtonStyle[] =
    "QPushButton#%1,QPushButton#%1:!hover{padding-top:5px;padding-bottom:4px;background-image:url(%2);"
    "background-repeat:no-repeat;background-origin:content;background-position:top;background-color:%3;"
    "font-size:16px;text-align:bottom;color:#FFFFFF;font-weight:400;}"
    "QPushButton#%1:pressed{padding-top:5px;padding-bottom:4px;background-image:url(%2);"
    "background-repeat:no-repeat;background-origin:content;background-position:top;background-color:#2687F2;"
    "font-size:16px;text-align:bottom;color:#FFFFFF;font-weight:400;}";
constexpr char kButtonColour[] = "#4F5963";
constexpr char kReCheckColour[] = "#F24C3F";

bool set(int32_t field)
{
    return field != 0;
}

}  // namespace

DrawROIWidget::DrawROIWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setWindowFlags(Qt::CustomizeWindowHint | Qt::FramelessWindowHint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, kBottomMarginPx);
    layout->setSpacing(kButtonSpacingPx);
    QString sheet = QString::fromLatin1(kPanelStyle);
    const auto makeButton = [&](const char *name, const QString &text, const char *icon, const char *colour) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setMinimumHeight(kButtonMinHeightPx);
        sheet += QString::fromLatin1(kButtonStyle)
                     .arg(button->objectName(), QString::fromLatin1(icon), QString::fromLatin1(colour));
        return button;
    };
    pCButtonReturn = makeButton("pCButtonReturn", tr("完成设定"), ":/SetSystem.png", kButtonColour);
    pCButtonReCheck = makeButton("pCButtonReCheck", tr("重新检测"), ":/Retest.png", kReCheckColour);
    layout->addWidget(pCButtonReturn);
    layout->addStretch();
    layout->addWidget(pCButtonReCheck);
    connect(pCButtonReturn, &QPushButton::clicked, this, &DrawROIWidget::SlotReturn);
    connect(pCButtonReCheck, &QPushButton::clicked, this, &DrawROIWidget::SlotReCheck);
    applyDarkStyle(this, sheet);
    showButtons();
}

void DrawROIWidget::showButtons()
{
    const bool heldLive =
        currentViewState().screenMode == CameraViewState::NgHold && ImageSource == SourceLive;
    // Held on the live picture the operator answers the NG; otherwise the
    // page can be left.
    pCButtonReturn->setVisible(ImageSource != SourceNone && !heldLive);
    pCButtonReCheck->setVisible(heldLive);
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
    showButtons();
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
    showButtons();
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
    SlotSaveData();
    TeachingHost *host = teachingHost();
    if (currentViewState().screenMode == CameraViewState::NgHold) {
        // The hold goes on: the panel stays, on the live picture.
        SlotChangeSource(SourceLive);
    } else {
        ImageSource = SourceNone;
        showButtons();
        if (host)
            host->setScreenMode(CameraViewState::Normal);
        hide();
        if (RoiPageLock) {
            RoiPageLock = 0;
            if (host)
                host->backTrain();
        }
    }
    // The menu and the status bar follow the screen mode now reached.
    if (host)
        host->applyScreenMode(currentViewState().screenMode);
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
