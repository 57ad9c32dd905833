/*
 * Builds the camera settings page and keeps it in step with the edit record gpSystemParamEdit for
 * the camera index held in camera. The five value boxes and the enable, colour, mirror and
 * automatic-shading boxes write their field as soon as they change. All but enable and colour also
 * push the new setting through the settings host, so the camera follows at once; the remaining
 * switches and the speed are written only by SaveParam. SlotChangeCamera steps camera and reloads
 * the per-camera boxes, showCameraKind relabels them for thermal cameras, and SlotChangeShowMode
 * hides the switches in the simple display.
 */
#include "settings/cameraparamwidget.h"

#include "widgets/controls/buttontextfit.h"
#include "widgets/controls/checkbox.h"
#include "widgets/controls/colorbutton.h"
#include "widgets/controls/editbox.h"
#include "settings/pageheading.h"
#include "params/paramlimits.h"
#include "settings/settingshost.h"
#include "widgets/sharedstyles.h"
#include "params/systemparam.h"
#include "base/texttable.h"
#include "widgets/dialogs/tipbox.h"
#include "settings/widgetchangecamera.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

constexpr int kShowSimpleRow = 300;   // "简易显示": offered in the full display
constexpr int kShowFullRow = 299;     // "完整显示": offered in the simple display
constexpr int kSwitchCameraRow = 163;
constexpr int kAutoExposeRow = 500;
constexpr int kRestoreRow = 526;
constexpr int kRestoreQuestionRow = 527;
constexpr int kSpeedRow = 244;
constexpr int kReorderRow = 396;
constexpr int kAutoWDRRow = 388;
constexpr int kColourAsMonoRow = 270;
constexpr int kShowAlgoDetailRow = 200;

constexpr int kButtonWidthPx = 170;
constexpr int kButtonHeightPx = 50;
constexpr int kSmallestButtonTextPx = 14;
constexpr int kEnableWidthPx = 110;
constexpr int kLabelHeightPx = 50;
constexpr int kColumnGapPx = 20;
constexpr int kLeftSpacingPx = 20;
constexpr int kRightSpacingPx = 15;
constexpr int kButtonRowIndentPx = 50;
constexpr int kSwitchIndentPx = 40;
constexpr int kOrderGapPx = 40;
constexpr int kOrderLabelGapPx = 10;
constexpr int kEndStretch = 10;

constexpr int kSpeedMax = ParamRanges::captureSpeed.max;
constexpr int kVisibleContrastMax = ParamRanges::contrast.max;
// Upper end of the fourth box's range when the camera is thermal, used in place of
// kVisibleContrastMax.
constexpr int kThermalRangeMax = 2;

// The five per-camera values: range and where they live.
struct ValueRow {
    // Label shown for a visible-light camera; thermalLabel replaces it for a thermal one. setting
    // names what pushEditedCameraSetting sends after the box changes.
    const char *visibleLabel;
    const char *thermalLabel;
    int minimum;
    int maximum;
    CameraSetting setting;
};

// Entry i becomes values[i], and a change in that box writes the i-th array of valueField. This
// order must therefore match valueField, kContrastIndex and kThermalHiddenValues.
const ValueRow kValueRows[] = {
    {QT_TRANSLATE_NOOP("CameraParamWidget", "曝光时间"), QT_TRANSLATE_NOOP("CameraParamWidget", "发射率"),
     ParamRanges::exposure.min, ParamRanges::exposure.max,
     CameraSetting::Exposure},
    {QT_TRANSLATE_NOOP("CameraParamWidget", "增益调节"), QT_TRANSLATE_NOOP("CameraParamWidget", "反射温度"),
     ParamRanges::gain.min, ParamRanges::gain.max,
     CameraSetting::Gain},
    {QT_TRANSLATE_NOOP("CameraParamWidget", "清晰度"), QT_TRANSLATE_NOOP("CameraParamWidget", "大气温度"),
     ParamRanges::sharpness.min, ParamRanges::sharpness.max,
     CameraSetting::Sharpness},
    {QT_TRANSLATE_NOOP("CameraParamWidget", "真实度"), QT_TRANSLATE_NOOP("CameraParamWidget", "温度范围"),
     ParamRanges::contrast.min, kVisibleContrastMax, CameraSetting::Contrast},
    {"Gamma", QT_TRANSLATE_NOOP("CameraParamWidget", "目标距离"),
     ParamRanges::gamma.min, ParamRanges::gamma.max, CameraSetting::Gamma},
};
// Must equal the number of kValueRows entries; the loops and the field table in valueField rely on
// it.
constexpr int kValueCount = 5;
constexpr int kContrastIndex = 3;
// Boxes a thermal camera has no use for.
constexpr int kThermalHiddenValues = 3;

// Maps a box index to its per-camera array in SystemParam and returns the slot of one camera; for
// example, index 1 and camera 2 give &p.adjustPlus[2]. The index must be below kValueCount, and
// the camera must lie within the per-camera arrays.
int32_t *valueField(SystemParam &p, int index, int camera)
{
    int32_t *const fields[kValueCount] = {p.exposeTime, p.adjustPlus, p.sharp, p.contrast, p.gamma};
    return &fields[index][camera];
}

// The camera-wide switches of the first column, in layout order (the colour
// box, a per-camera flag, stands third among them).
struct SwitchRow {
    int row;
    int32_t SystemParam::*field;  // null: the colour box
};

// Each row's text row number also keys switchBox, so the numbers here must all differ. The
// null-field colour row is loaded from colorAsMono of the current camera and is skipped by
// SaveParam.
const SwitchRow kSwitchRows[] = {
    {kAutoWDRRow, &SystemParam::autoWDR},
    {337, &SystemParam::noLensOptimize},
    {kColourAsMonoRow, nullptr},
    {271, &SystemParam::grayChannel},
    {519, &SystemParam::externalTrigger},
    {kShowAlgoDetailRow, &SystemParam::showAlgoDetail},
    {196, &SystemParam::defectAlgo},
    {197, &SystemParam::spotAlgo},
    {198, &SystemParam::ignoreAreaAlgo},
    {199, &SystemParam::manualLocateArea},
    {390, &SystemParam::blackSpotArea},
    {391, &SystemParam::whiteSpotArea},
    {397, &SystemParam::similarity},
    {520, &SystemParam::whiteSpotCount},
    {570, &SystemParam::tempAlarm},
    {582, &SystemParam::matchBrightness},
    {583, &SystemParam::angleCorrection},
};

// These algorithms report figures only the details display shows.
bool needsAlgorithmDetails(const SystemParam &p)
{
    return p.spotAlgo || p.whiteSpotArea || p.blackSpotArea || p.whiteSpotCount || p.tempAlarm;
}

QString blueLabelSheet()
{
    return QStringLiteral("QLabel{color: #2687F2;background-color:transparent;}");
}

// The icon at the left in the button's padding, the text right-aligned in
// the contents beside it, so the two never overlap: a blue left border of
// 10 px, the 32 px icon and a gap of 6 px before the text.
QString buttonSheet(const QString &objectName, const QString &icon)
{
    return QStringLiteral("QPushButton#%1{background-image: url(%2);background-repeat: no-repeat;"
                          "background-origin: padding;background-position: left center;background-color: #2687F2;"
                          "border: none;border-left: 10px solid #2687F2;"
                          "font-size: 24px;text-align: right;color: #FFFFFF;font-weight: 400;padding-left: 38px;"
                          "padding-right: 10px}")
        .arg(objectName, icon);
}

// Fixed at 170 by 50; the object name ties the button to its rule in the page sheet.
ColorButton *makeButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new ColorButton(text, parent, ColorButton::kBlue);
    button->setFixedSize(kButtonWidthPx, kButtonHeightPx);
    button->setObjectName(objectName);
    return button;
}

// Clamps the host's camera count to 0..kCameraSlots, so loops over the per-camera arrays stay
// within them. Returns 0 without a host.
int camerasInUse()
{
    const SettingsHost *host = settingsHost();
    return host ? std::clamp(host->cameraCount(), 0, kCameraSlots) : 0;
}

}  // namespace

CameraParamWidget::CameraParamWidget(QWidget *parent)
    : TabParamWidget(parent)
    , dialog(parent)
{
    if (SettingsHost *host = settingsHost()) {
        // The camera area shows the selected camera alone while the dialog
        // is open.
        int shown = host->shownCamera();
        // A shown index outside the camera range falls back to camera 0, which the host is then
        // told to show.
        if (shown < 0 || shown >= host->cameraCount())
            shown = 0;
        host->showCamera(shown);
        camera = shown;
    }

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(kColumnGapPx);
    layout->addWidget(buildLeftColumn(), 1);
    layout->addWidget(buildRightColumn(), 1);

    applyDarkStyle(this, buttonSheet(QStringLiteral("pCButtonRestoreDefaultSettings"), QStringLiteral(":/Resume.png"))
                             + buttonSheet(QStringLiteral("pCButtonOpenAutoExposeTime"), QStringLiteral(":/Exposure.png"))
                             + buttonSheet(QStringLiteral("pCButtonShowMode"), QStringLiteral(":/Display.png"))
                             + buttonSheet(QStringLiteral("pCButtonCamera"), QStringLiteral(":/CameraSwitch.png")));
    // showCameraKind needs the value boxes built and camera set, so it runs after both columns.
    showCameraKind();
    SlotChangeShowMode();  // to the full display, before anyone listens

    connect(pBtnShowMode, SIGNAL(clicked()), this, SLOT(SlotChangeShowMode()));
    connect(pBtnCamera, &QPushButton::clicked, this, &CameraParamWidget::SlotChangeCamera);
    connect(pBtnAutoExpose, &QPushButton::clicked, this, &CameraParamWidget::SlotAutoExposeTime);
    connect(pBtnRestore, &QPushButton::clicked, this, &CameraParamWidget::SlotRestoreDefaultSettings);
    connect(pBtnOrder, &QPushButton::clicked, this, &CameraParamWidget::SlotTuneCamera);
    // The index is captured, so the lambda for box i writes and pushes the value of row i.
    for (int i = 0; i < kValueCount; ++i)
        connect(values[i], &EditBox::valueChanged, this, [this, i](int value) { setValue(i, value); });
    // The enable state is written live for the current camera, without a push to the host.
    connect(pEnable, &QCheckBox::stateChanged, this, [this](int state) {
        if (gpSystemParamEdit)
            gpSystemParamEdit->cameraEnable[camera] = state != 0 ? 1 : 0;
    });
    connect(pColourAsMono, &QCheckBox::stateChanged, this, [this](int state) {
        // Read once at start-up: nothing to push.
        if (gpSystemParamEdit)
            gpSystemParamEdit->colorAsMono[camera] = state != 0 ? 1 : 0;
    });
    connect(pMirrorH, &QCheckBox::stateChanged, this, [this](int state) { setMirror(state, true); });
    connect(pMirrorV, &QCheckBox::stateChanged, this, [this](int state) { setMirror(state, false); });
    connect(pAutoWDR, &QCheckBox::stateChanged, this, &CameraParamWidget::setAutoWDR);
}

QWidget *CameraParamWidget::buildLeftColumn()
{
    auto *column = new QWidget(this);
    pLabTitle = new QLabel(column);
    pLabTitle->setFixedHeight(kLabelHeightPx);
    pLabTitle->setStyleSheet(blueLabelSheet());

    pEnable = new CheckBox(column, tr("启用"));
    pEnable->setFixedWidth(kEnableWidthPx);
    pBtnShowMode = makeButton(textRow(kShowSimpleRow), QStringLiteral("pCButtonShowMode"), column);
    pBtnCamera = makeButton(textRow(kSwitchCameraRow), QStringLiteral("pCButtonCamera"), column);
    pBtnAutoExpose = makeButton(textRow(kAutoExposeRow), QStringLiteral("pCButtonOpenAutoExposeTime"), column);
    pBtnRestore = makeButton(textRow(kRestoreRow), QStringLiteral("pCButtonRestoreDefaultSettings"), column);
    pBtnOrder = new ColorButton(tr("排序"), column, ColorButton::kBlue);
    pBtnOrder->setFixedSize(kButtonWidthPx, kButtonHeightPx);
    pBtnOrder->setObjectName(QStringLiteral("pCButtonOrder"));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(kButtonRowIndentPx, 0, 0, 0);
    // The casts give the braced list a single element type across CheckBox and ColorButton
    // pointers.
    for (QWidget *w : {static_cast<QWidget *>(pEnable), static_cast<QWidget *>(pBtnRestore),
                       static_cast<QWidget *>(pBtnAutoExpose), static_cast<QWidget *>(pBtnShowMode),
                       static_cast<QWidget *>(pBtnCamera)})
        buttons->addWidget(w);

    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(kLeftSpacingPx);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pLabTitle);
    layout->addLayout(buttons);
    // Boxes start with the visible-light labels and are appended to values in table order;
    // showCameraKind swaps the labels for a thermal camera.
    for (const ValueRow &row : kValueRows) {
        auto *box = new EditBox(row.minimum, row.maximum, column, tr(row.visibleLabel), QString());
        values << box;
        layout->addWidget(box);
    }
    // pSpeed is connected to nothing here, so a change in it reaches the record only through
    // SaveParam.
    pSpeed = new EditBox(0, kSpeedMax, column, textRow(kSpeedRow), QString());
    layout->addWidget(pSpeed);
    layout->addSpacing(kOrderGapPx);

    pLabOrder = new QLabel(textRow(kReorderRow), column);
    pLabOrder->setFixedHeight(kLabelHeightPx);
    auto *order = new QHBoxLayout;
    order->addStretch();
    order->addWidget(pLabOrder);
    order->addSpacing(kOrderLabelGapPx);
    order->addWidget(pBtnOrder);
    layout->addLayout(order);
    layout->addStretch(kEndStretch);
    return column;
}

QWidget *CameraParamWidget::buildRightColumn()
{
    auto *column = new QWidget(this);
    pLabSwitches = makePageHeading(tr("参数开关"), column);
    pLabSwitches->setStyleSheet(blueLabelSheet());

    auto *first = new QVBoxLayout;
    first->setSpacing(kRightSpacingPx);
    first->setContentsMargins(kSwitchIndentPx, 0, 0, 0);
    for (const SwitchRow &row : kSwitchRows) {
        auto *box = new CheckBox(column, textRow(row.row));
        // Pairs each box with its text row for switchBox; the list keeps the layout order.
        switches.append({row.row, box});
        first->addWidget(box);
    }
    // All three rows are in kSwitchRows, so none of these lookups returns null.
    pAutoWDR = switchBox(kAutoWDRRow);
    pColourAsMono = switchBox(kColourAsMonoRow);
    pShowAlgoDetail = switchBox(kShowAlgoDetailRow);

    pMirrorH = new CheckBox(column, tr("水平镜像"));
    pMirrorV = new CheckBox(column, tr("垂直镜像"));
    // SlotChangeShowMode does not hide this box, so unlike the mirror boxes it stays visible in
    // the simple display.
    pContinuousCapture = new CheckBox(column, tr("连续采集定时检测"));
    auto *second = new QVBoxLayout;
    second->setSpacing(kRightSpacingPx);
    second->setContentsMargins(kSwitchIndentPx, 0, 0, 0);
    second->addWidget(pMirrorH);
    second->addWidget(pMirrorV);
    second->addWidget(pContinuousCapture);
    second->addStretch();

    auto *both = new QHBoxLayout;
    both->addLayout(first);
    both->addLayout(second);

    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(kRightSpacingPx);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pLabSwitches);
    layout->addLayout(both);
    layout->addStretch(kEndStretch);
    return column;
}

// Linear search over switches by text row; returns null for a row not in kSwitchRows.
CheckBox *CameraParamWidget::switchBox(int row) const
{
    for (const auto &entry : switches) {
        if (entry.first == row)
            return entry.second;
    }
    return nullptr;
}

// For a thermal camera, the first kThermalHiddenValues boxes are hidden, the other two take their
// thermal labels, the fourth box's range narrows to 0..2 and the speed box is hidden. Without a
// host, the camera counts as visible-light and the fourth box keeps 0..kVisibleContrastMax.
void CameraParamWidget::showCameraKind()
{
    const SettingsHost *host = settingsHost();
    const bool thermal = host && host->isThermalCamera(camera);
    for (int i = 0; i < kValueCount; ++i) {
        const ValueRow &row = kValueRows[i];
        values[i]->setText(tr(thermal ? row.thermalLabel : row.visibleLabel));
        values[i]->setVisible(!thermal || i >= kThermalHiddenValues);
    }
    values[kContrastIndex]->setRange(0, thermal ? kThermalRangeMax : kVisibleContrastMax);
    pSpeed->setVisible(!thermal);
}

// gpSystemParamEdit must be set. The value boxes and the speed box are blocked while they load, so
// loading them pushes nothing and writes nothing back. The blockers end with the inner block,
// before the check boxes are set.
void CameraParamWidget::LoadParam()
{
    const SystemParam &p = *gpSystemParamEdit;
    {
        std::vector<QSignalBlocker> quiet;
        quiet.reserve(kValueCount + 1);
        for (EditBox *box : qAsConst(values))
            quiet.emplace_back(box);
        quiet.emplace_back(pSpeed);
        pLabTitle->setText(tr("%1 号相机").arg(camera + 1));
        pEnable->setValue(p.cameraEnable[camera]);
        for (int i = 0; i < kValueCount; ++i)
            values[i]->setValue(*valueField(*gpSystemParamEdit, i, camera));
        pSpeed->setValue(p.captureSpeed);
    }
    // Check boxes run their change steps: the per-camera ones write the same
    // value back, automatic shading goes to every camera.
    for (const SwitchRow &row : kSwitchRows)
        switchBox(row.row)->setValue(row.field ? p.*row.field : p.colorAsMono[camera]);
    // Each mirror box whose state changes pushes a mirror setting for the current camera.
    pMirrorH->setValue(p.mirrorH[camera]);
    pMirrorV->setValue(p.mirrorV[camera]);
    pContinuousCapture->setValue(p.continuousCapture);
}

// Writes the speed and every switch with a field except showAlgoDetail, which is decided last.
// When any algorithm checked by needsAlgorithmDetails is on, the details box is ticked before it
// is read; for example, spotAlgo = 1 stores showAlgoDetail = 1 whatever the operator left. The
// value, mirror, enable and colour fields were already written as they changed.
void CameraParamWidget::SaveParam()
{
    SystemParam &p = *gpSystemParamEdit;
    p.captureSpeed = pSpeed->value();
    for (const SwitchRow &row : kSwitchRows) {
        if (row.field && row.field != &SystemParam::showAlgoDetail)
            p.*row.field = switchBox(row.row)->value();
    }
    p.continuousCapture = pContinuousCapture->value();
    if (needsAlgorithmDetails(p))
        pShowAlgoDetail->setChecked(true);
    p.showAlgoDetail = pShowAlgoDetail->value();
}

// Writes the box value to the current camera's field, then has the host push that one setting so
// the camera follows the box at once.
void CameraParamWidget::setValue(int index, int value)
{
    if (!gpSystemParamEdit)
        return;
    *valueField(*gpSystemParamEdit, index, camera) = value;
    if (SettingsHost *host = settingsHost())
        host->pushEditedCameraSetting(camera, kValueRows[index].setting);
}

// checked is Qt's check state; any nonzero value stores 1.
void CameraParamWidget::setMirror(int checked, bool horizontal)
{
    if (!gpSystemParamEdit)
        return;
    int32_t *mirror = horizontal ? gpSystemParamEdit->mirrorH : gpSystemParamEdit->mirrorV;
    mirror[camera] = checked != 0 ? 1 : 0;
    if (SettingsHost *host = settingsHost())
        host->pushEditedCameraSetting(camera, CameraSetting::Mirror);
}

// Shading is camera-wide, so the push goes to every camera in use, not only the shown one.
void CameraParamWidget::setAutoWDR(int state)
{
    if (!gpSystemParamEdit)
        return;
    // Qt's check state (2 checked) until SaveParam stores 1 or 0.
    gpSystemParamEdit->autoWDR = state;
    if (SettingsHost *host = settingsHost()) {
        for (int c = 0; c < camerasInUse(); ++c)
            host->pushEditedCameraSetting(c, CameraSetting::AutoWDR);
    }
}

// Used after a camera change and after defaults are read. Each box whose value changes runs
// setValue, which writes the same value back and pushes it to the current camera.
void CameraParamWidget::setValuesFromEditCopy()
{
    // Not blocked: every box pushes its value to the camera.
    for (int i = 0; i < kValueCount; ++i)
        values[i]->setValue(*valueField(*gpSystemParamEdit, i, camera));
}

// Needs a host and the edit record. Steps camera cyclically over the cameras in use: with 3
// cameras, camera 2 goes to 0, and with none it stays 0.
void CameraParamWidget::SlotChangeCamera()
{
    SettingsHost *host = settingsHost();
    if (!host || !gpSystemParamEdit)
        return;
    const int count = camerasInUse();
    camera = count > 0 ? (camera + 1) % count : 0;
    host->showCamera(camera);
    pLabTitle->setText(tr("%1 号相机").arg(camera + 1));
    // The range first: a thermal camera's value must not be clamped to the
    // visible camera's range or the other way round.
    showCameraKind();
    setValuesFromEditCopy();
    const SystemParam &p = *gpSystemParamEdit;
    // The enable and colour boxes write their state back to the new camera's slot; the mirror
    // boxes also push the mirror setting.
    pEnable->setValue(p.cameraEnable[camera]);
    pMirrorH->setValue(p.mirrorH[camera]);
    pMirrorV->setValue(p.mirrorV[camera]);
    pColourAsMono->setValue(p.colorAsMono[camera]);
    update();
}

void CameraParamWidget::SlotAutoExposeTime()
{
    if (SettingsHost *host = settingsHost())
        host->autoAdjustCamera(camera);
}

void CameraParamWidget::SlotRestoreDefaultSettings()
{
    tipbox question(2, nullptr, tipbox::kDefaultWidthPx, tipbox::kDefaultHeightPx);
    question.setText(textRow(kRestoreQuestionRow));
    // Defaults are read only after the operator accepts and while the edit record exists.
    if (question.exec() != QDialog::Accepted || !gpSystemParamEdit)
        return;
    SettingsHost *host = settingsHost();
    if (!host)
        return;
    // The camera answers in its own time; the page shows what it read then,
    // unless it was closed or turned to another camera meanwhile.
    const QPointer<CameraParamWidget> page(this);
    const int asked = camera;
    host->readCameraDefaults(asked, [page, asked] {
        if (!page || page->camera != asked || !gpSystemParamEdit)
            return;
        page->setValuesFromEditCopy();
        page->pSpeed->setValue(gpSystemParamEdit->captureSpeed);
    });
}

void CameraParamWidget::SlotTuneCamera()
{
    // Runs WidgetChangeCamera modally with the settings dialog as parent and returns when it
    // closes.
    WidgetChangeCamera order(dialog);
    order.exec();
}

void CameraParamWidget::fitButtonRow()
{
    // Longer languages' texts take a smaller face, the same in the row.
    fitButtonTexts({pBtnRestore, pBtnAutoExpose, pBtnShowMode, pBtnCamera}, kSmallestButtonTextPx);
}

// Each call flips the mode. The title turns transparent instead of hidden, so it keeps its place
// and the rows below do not move up. The signal carries 1 for the simple display and 0 for the
// full one.
void CameraParamWidget::SlotChangeShowMode()
{
    simpleDisplay = !simpleDisplay;
    pBtnShowMode->setText(textRow(simpleDisplay ? kShowFullRow : kShowSimpleRow));
    fitButtonRow();
    const bool full = !simpleDisplay;
    for (const auto &entry : qAsConst(switches))
        entry.second->setVisible(full);
    pMirrorH->setVisible(full);
    pMirrorV->setVisible(full);
    pLabTitle->setStyleSheet(full ? blueLabelSheet()
                                  : QStringLiteral("QLabel{color: transparent;background-color:transparent;}"));
    pLabSwitches->setVisible(full);
    pBtnOrder->setVisible(full);
    pLabOrder->setVisible(full);
    emit showModeChange(simpleDisplay ? 1 : 0);
}
