/*
 * Builds the title bars that sit in a camera panel's title stack. The base constructor finds the
 * owning panel by walking up the parents and creates the camera label, the camera buttons and the
 * status label; each subclass then lays those pieces out beside its own. The running form adds the
 * counters and an OK/NG badge, the teaching form an image information label and a browser toggle
 * on a press of the camera label. A camera button click goes out through the panel's
 * sigChangeCameraLayout, so the grid applies it to every panel.
 */
#include "views/camerawgttitle.h"

#include "views/cameraviewhost.h"
#include "views/camerawgtbox.h"
#include "views/camerawgtdatawidget.h"
#include "views/cammerwidget.h"
#include "widgets/controls/labeltextfit.h"
#include "widgets/controls/multiplebtngroup.h"
#include "widgets/sharedstyles.h"
#include "params/systemparam.h"
#include "views/titlestatus.h"
#include "widgets/dialogs/warnbox.h"

#include <QButtonGroup>
#include <QColor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVariant>

namespace {

constexpr int kTitleSpacingPx = 10;
constexpr int kResultMinWidthPx = 100;
constexpr int kResultMinHeightPx = 50;
constexpr int kSmallestTextPx = 12;
constexpr char kIsOkProperty[] = "isok";
constexpr char kIsCheckedProperty[] = "ischecked";
constexpr char kTitleBackground[] = "QWidget{background-color:#353D45;outline:0px;border:none;}";
constexpr char kResultOwnStyle[] = "QLabel{color:white;background-color:#4CAF50;font-size:45px}";
constexpr char kResultRules[] =
    "QLabel#%1{color:white;background-color:#4CAF50;font-size:45px;text-align:center;}"
    "QLabel#%1[isok = false]{color:white;background-color:#F44336;font-size:45px;text-align:center;}";
constexpr char kResultOkStyle[] =
    "QLabel#_lab_result{color:white;background-color:#4CAF50;font-size:45px;text-align:center;}";
constexpr char kResultNgStyle[] =
    "QLabel#_lab_result{color:white;background-color:#F44336;font-size:45px;text-align:center;}";
// A camera whose checked ROIs changed since its last check shows no verdict.
constexpr char kResultNoneStyle[] =
    "QLabel#_lab_result{color:white;background-color:#616161;font-size:45px;text-align:center;}";
constexpr char kResultNoneText[] = "—";

// Shared last step of both title forms, run once their layouts are built.
void finishTitle(QWidget *title, const QString &extra)
{
    applyDarkStyle(title, extra);
    // Without this attribute a plain QWidget subclass does not paint the style sheet's background
    // colour.
    title->setAttribute(Qt::WA_StyledBackground);
    title->setWindowFlags(title->windowFlags() | Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
}

}  // namespace

CameraWgt_DataWidget_Title::CameraWgt_DataWidget_Title(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(kHeightPx);
    // The title lives in the panel's title stack; the panel is its
    // grandparent once the stack has taken it, its parent while building.
    for (QWidget *up = parent; up && !panel; up = up->parentWidget())
        panel = qobject_cast<CameraWgt_DataWidget *>(up);
    // Without a panel the title stays empty and cameraIndex stays -1; the subclass constructors
    // return on the same check.
    if (!panel)
        return;
    cameraIndex = panel->cameraIndex;
    // The label shows the camera number counted from one: index 0 shows 1.
    cameraLabel = new QLabel(tr("相机%1").arg(cameraIndex + 1), this);
    cameraLabel->setObjectName(QStringLiteral("cameraLabel"));
    // The filter routes the label's events through eventFilter, which only the teaching form
    // overrides.
    cameraLabel->installEventFilter(this);
    // One button per camera of the grid, none when the panel has no grid.
    cameraButtons = new MultipleBtnGroup(panel->box ? panel->box->cameraCount() : 0, this);
    cameraButtons->setObjectName(QStringLiteral("_pBtnGroup"));
    cameraButtons->disableButton(cameraIndex);
    // The grid form until one camera is shown alone: eight cameras' buttons
    // would otherwise widen every panel of the grid.
    cameraButtons->hide();
    // The button group is looked up by object name; when none is found, no click is connected.
    if (auto *group = cameraButtons->findChild<QButtonGroup *>(QStringLiteral("btnGroup")))
        connect(group, &QButtonGroup::idClicked, this, &CameraWgt_DataWidget_Title::onCameraButton);
    runStatus = new QLabel(this);
    runStatus->setObjectName(QStringLiteral("_lab_runstatus"));
    // Three panels share a row on eight cameras: the texts give way (a
    // smaller face) rather than push the panel wider than its cell.
    runStatus->setMinimumWidth(1);
}

void CameraWgt_DataWidget_Title::updateInfo()
{
    if (!runStatus)
        return;
    const CammerWidget *view = panel ? panel->view : nullptr;
    // A title without a view reports no fault text.
    const QString fault = view ? view->faultText() : QString();
    // The machine type is the camera station's record; a title outside a
    // camera panel names the positions of a standard machine.
    const int machineType = view ? view->station().systemSettings().machineType : int(MachineStandard);
    // The status text and its colour come from titleStatus, given the current view state, this
    // camera, the machine type and the fault.
    const TitleStatus status = titleStatus(currentViewState(), cameraIndex, machineType, fault);
    runStatus->setText(colorText(status.colour, status.text));
    fitLabelText(runStatus, kSmallestTextPx);
}

void CameraWgt_DataWidget_Title::showCameraButtons(bool show)
{
    if (!cameraLabel)
        return;
    // Label and buttons swap: exactly one of them is visible after this call.
    cameraLabel->setVisible(!show);
    cameraButtons->setVisible(show);
    update();
}

void CameraWgt_DataWidget_Title::onCameraButton(int id)
{
    if (!panel)
        return;
    // A negative id is taken as the choice to show all cameras.
    if (id < 0) {
        emit panel->sigChangeCameraLayout(-1);
    } else if (panel->box && !panel->box->isCameraEnabled(id)) {
        // A disabled camera is refused with a modal warning and no layout change.
        Warnbox box;
        box.setText(tr("此相机未启用！"));
        box.exec();
    } else {
        // Also reached when the panel has no grid, since no enabled check can be made then.
        emit panel->sigChangeCameraLayout(id);
    }
    update();
}

CameraWgt_DataWidget_Title_Normal::CameraWgt_DataWidget_Title_Normal(QWidget *parent)
    : CameraWgt_DataWidget_Title(parent)
{
    if (!panel)
        return;
    detectReport = new QLabel(this);
    detectReport->setObjectName(QStringLiteral("_lab_detectreport"));
    detectReport->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    detectReport->setMinimumWidth(1);
    result = new QLabel(this);
    result->setObjectName(QStringLiteral("_lab_result"));
    result->setMinimumSize(kResultMinWidthPx, kResultMinHeightPx);
    result->setAlignment(Qt::AlignCenter);
    // Starts with isok false, which the title's rules would paint red; the label's own style
    // sheet, which Qt prefers over inherited rules, keeps it green until the first showVerdict.
    result->setProperty(kIsOkProperty, false);
    result->setStyleSheet(QString::fromLatin1(kResultOwnStyle));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kTitleSpacingPx);
    layout->addWidget(cameraLabel);
    // Top-aligned so the button group is not stretched to the title's height.
    layout->addWidget(cameraButtons, 0, Qt::AlignTop);
    layout->addWidget(detectReport);
    layout->addWidget(runStatus);
    layout->addWidget(result);
    // The title's rules key the badge colour on the isok property.
    finishTitle(this, QString::fromLatin1(kTitleBackground)
                          + QString::fromLatin1(kResultRules).arg(QStringLiteral("_lab_result")));
}

void CameraWgt_DataWidget_Title_Normal::updateInfo()
{
    // The base runs first, so the status line is rebuilt before the counters.
    CameraWgt_DataWidget_Title::updateInfo();
    if (!panel || !panel->view)
        return;
    CammerWidget *view = panel->view;
    CameraViewHost *host = cameraViewHost();
    const QString white = QColor(Qt::white).name();
    const QString cyan = QColor(Qt::cyan).name();
    // Without a host both counters read 0.
    const int total = host ? host->cameraTotal(cameraIndex) : 0;
    const int ng = host ? host->cameraNg(cameraIndex) : 0;
    // Frame rate, NG count and total, each label in white and each value in cyan.
    detectReport->setText(colorText(white, tr("帧率 ")) + colorText(cyan, QString::number(view->station().framesPerSecond))
                          + QLatin1Char(' ') + colorText(white, tr("NG数 ")) + colorText(cyan, QString::number(ng))
                          + QLatin1Char(' ') + colorText(white, tr("总数 ")) + colorText(cyan, QString::number(total))
                          + QLatin1Char(' '));
    fitLabelText(detectReport, kSmallestTextPx);
    // Each status refresh also reapplies the verdict so the badge and table keep up with the view.
    panel->showVerdict();
}

void CameraWgt_DataWidget_Title_Normal::showVerdict(bool ok, bool checked)
{
    if (!result)
        return;
    // The first call always sets the label: an NG at the very first refresh
    // would otherwise leave it blank.
    if (resultShown && result->property(kIsOkProperty).toBool() == ok
        && result->property(kIsCheckedProperty).toBool() == checked)
        return;
    resultShown = true;
    // Unchecked wins over ok: the badge turns grey with a dash whatever ok says.
    if (!checked) {
        result->setStyleSheet(QString::fromLatin1(kResultNoneStyle));
        result->setText(QString::fromUtf8(kResultNoneText));
    } else {
        result->setStyleSheet(QString::fromLatin1(ok ? kResultOkStyle : kResultNgStyle));
        result->setText(ok ? QStringLiteral("OK") : QStringLiteral("NG"));
    }
    // Stored after drawing so the next call can skip when nothing changed.
    result->setProperty(kIsOkProperty, ok);
    result->setProperty(kIsCheckedProperty, checked);
    result->update();
}

CameraWgt_DataWidget_Title_SetROI::CameraWgt_DataWidget_Title_SetROI(QWidget *parent)
    : CameraWgt_DataWidget_Title(parent)
{
    if (!panel)
        return;
    imageInfo = new QLabel(tr("图片信息"), this);
    imageInfo->setAlignment(Qt::AlignCenter);
    imageInfo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    imageInfo->setMinimumWidth(1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kTitleSpacingPx);
    layout->addWidget(cameraLabel);
    layout->addWidget(imageInfo);
    layout->addWidget(runStatus);
    // The teaching form never places the camera buttons in its layout and keeps them hidden.
    cameraButtons->hide();
    finishTitle(this, QString::fromLatin1(kTitleBackground));
}

void CameraWgt_DataWidget_Title_SetROI::setImageInfo(const QString &text)
{
    if (!imageInfo)
        return;
    imageInfo->setText(text);
    // Refitted on every new text, with 12 px as the smallest face.
    fitLabelText(imageInfo, kSmallestTextPx);
}

void CameraWgt_DataWidget_Title_SetROI::showCameraButtons(bool)
{
    if (!cameraLabel)
        return;
    // The argument is ignored: the teaching title always shows the camera name, which is also its
    // browser toggle.
    cameraLabel->show();
    cameraButtons->hide();
}

bool CameraWgt_DataWidget_Title_SetROI::eventFilter(QObject *object, QEvent *event)
{
    if (object == cameraLabel && event->type() == QEvent::MouseButtonPress) {
        CameraViewHost *host = cameraViewHost();
        if (QWidget *browser = host ? host->imageBrowser() : nullptr) {
            if (browser->isVisible()) {
                browser->hide();
            } else {
                // Moved to x 0 and y equal to the title's height, 60 pixels.
                browser->move(0, height());
                // Window-modal, so while open it blocks input to the window it belongs to.
                browser->setWindowModality(Qt::WindowModal);
                browser->show();
            }
        }
    }
    // The base filter's result is returned, so the press is not swallowed here.
    return CameraWgt_DataWidget_Title::eventFilter(object, event);
}
