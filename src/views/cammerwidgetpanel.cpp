// The parameter panel of the selected ROI: three sliders for the tool
// parameter and the limits, the tool and half buttons, the output choice,
// the shape-part and step buttons, the next-ROI button and the move buttons.
// Every change goes straight into the edit record.
#include "views/cammerwidget.h"

#include "views/cameraviewhost.h"
#include "widgets/controls/colorbutton.h"
#include "widgets/controls/combobox.h"
#include "detection/tools/detecttool.h"
#include "widgets/dialogs/dialogarea.h"
#include "detection/image/imagegeometry.h"
#include "views/roiteach.h"
#include "widgets/controls/slider.h"
#include "base/texttable.h"

#include <QLabel>
#include <QSignalBlocker>

namespace {

enum PanelRow {
    kFuncRow = 2,          // "功能："
    kHalfRow = 3,          // "参数切换"
    kNextRoiRow = 4,       // "切换区域"
    kMoveUpRow = 5,        // "上移" .. row 8 "右移"
    kMinGreyRow = 10,      // "最小灰度"
    kMaxGreyRow = 11,      // "最大灰度"
    kHideSetRow = 12,      // "隐藏设置"
    kMinAreaRow = 13,
    kMaxAreaRow = 14,
    kSpotRow = 15,
    kReservedRow = 16,
    kIgnoreRow = 17,
    kSearchSpeedRow = 18,  // "搜索速度"
    kAccuracyRow = 19,     // "定位精度"
    kLeastMatchRow = 20,
    kPositionRow = 21,
    kFilterSizeRow = 22,
    kSensitivityRow = 23,
    kAlarmAreaRow = 24,
    kDefectRow = 25,
    kOuterRadiusRow = 26,
    kCentreRow = 27,
    kInnerRadiusRow = 28,
    kBottomRightRow = 29,
    kTopLeftRow = 30,
    kPointRow = 31,
    kAllMoveRow = 32,
    kSingleMoveRow = 34,
    kMinScoreRow = 362,
    kBlackAreaRow = 392,
    kWhiteAreaRow = 393,
    kSimilarityRow = 398,
    kWhiteCountRow = 521,
    kAlarmCountRow = 522,
    kHighTempRow = 568,
    kLowTempRow = 569,
    kTemperatureRow = 570,
    kEmissivityRow = 571,
    kCompensationRow = 573,
    kReflectionRow = 574,
    kAngleRow = 583,
    kTempTypeRow = 617,
};

constexpr char kFontFamily[] = "SimHei";
constexpr int kFuncFontPt = 30;
constexpr int kComboFontPt = 20;
constexpr int kComboItemHeightPx = 50;

constexpr int kSliderLeftPx = 400;
constexpr int kRowHeightPx = 45;
// kRowStepPx is the pitch between the panel's rows, so each row of kRowHeightPx leaves a 5 px gap
// below it.
constexpr int kRowStepPx = 50;
constexpr int kButtonWidthPx = 120;
constexpr int kJapaneseButtonWidthPx = 180;
constexpr int kSmallButtonWidthPx = 93;
constexpr int kStepButtonPitchPx = 96;
constexpr int kButtonTextPaddingPx = 16;
constexpr int kMoveButtonsFromBottomPx = 95;
constexpr int kMoveButtonWidthPx = 200;
constexpr int kMoveButtonHeightPx = 75;
// The four move buttons, in the order of pBtnMove, stand 210 px apart, so each 200 px button has
// 10 px of space before the next one.
constexpr int kMoveButtonLeftPx[4] = {300, 510, 720, 930};
constexpr int kMoveModeLeftPx = 1140;
constexpr int kMoveModeWidthPx = 220;

// panelMoveMode cycles through 0, 1 and 2 in SlotMoveAll. In mode 0 the full panel is shown. Any
// other mode leaves only the move buttons and the mode button. Mode kMoveEveryRoi makes SlotMove
// shift every ROI of the teach position together.
constexpr int kMoveModes = 3;
constexpr int kMoveEveryRoi = 2;
// Parts 0 and 1 get the +10/+1/-1/-10 captions on the step buttons. Any other part gets the X/Y
// captions, and for a circle part 2 is its centre.
constexpr int kRadiusParts = 2;  // a circle's parts 0 and 1 are its radii

// Maps a tool to the text row that captions the tool button. Any tool not listed, ToolDefect among
// them, gets the defect caption, just as setPanelSliders gives unlisted tools the defect sliders.
int toolNameRow(int tool)
{
    switch (tool) {
    case ToolSpot:
        return kSpotRow;
    case ToolIgnoreArea:
        return kIgnoreRow;
    case ToolTargetLocation:
        return kPositionRow;
    case ToolBlackSpotArea:
        return kBlackAreaRow;
    case ToolWhiteSpotArea:
        return kWhiteAreaRow;
    case ToolSimilarity:
        return kSimilarityRow;
    case ToolWhiteSpotCount:
        return kWhiteCountRow;
    case ToolTemperature:
        return kTemperatureRow;
    case ToolAngleCorrection:
        return kAngleRow;
    default:
        return kDefectRow;
    }
}

// Walks the tool values as plain integers from ToolDefect to ToolAngleCorrection and stops at the
// first one toolEnabled allows. With none allowed, LayoutRoiPanel hides both the tool button and
// its label, since there is nothing to switch to.
bool anyToolSwitch(const SystemParam &s, bool thermalCapable)
{
    for (int tool = ToolDefect; tool <= ToolAngleCorrection; ++tool) {
        if (toolEnabled(tool, s, thermalCapable))
            return true;
    }
    return false;
}

}  // namespace

// Builds every panel control hidden, as a child of this view. LayoutRoiPanel later places and
// shows them, and it does nothing until pSliderParam exists, so this must run first.
void CammerWidget::createRoiPanel()
{
    // Each slider starts with step 1 and no caption. setPanelSliders later gives it the real
    // range, value and caption of the selected ROI's tool.
    const auto slider = [this](int minimum, int maximum, int value) {
        auto *s = new Slider(minimum, maximum, 1, value, this, QString());
        s->hide();
        return s;
    };
    pSliderParam = slider(0, 10, 25);
    pSliderLower = slider(0, 255, 25);
    pSliderUpper = slider(0, 1000, 50);
    // Whatever the tool, the first slider writes toolParam, the second lowerLimit and the third
    // upperLimit of the selected ROI, whatever the slot names suggest.
    connect(pSliderParam, &Slider::valueChanged, this, &CammerWidget::SlotMinWH);
    connect(pSliderLower, &Slider::valueChanged, this, &CammerWidget::SlotSensitivity);
    connect(pSliderUpper, &Slider::valueChanged, this, &CammerWidget::SlotArea);

    pLabelFunc = new QLabel(textRow(kFuncRow), this);
    QFont funcFont(QString::fromLatin1(kFontFamily));
    funcFont.setPointSize(kFuncFontPt);
    pLabelFunc->setFont(funcFont);
    pLabelFunc->setStyleSheet(QStringLiteral("color: green;"));
    pLabelFunc->hide();
    pLabelNote = new QLabel(this);
    pLabelNote->setStyleSheet(QStringLiteral("color: #F24C3F; background-color: #1E1E1E; font-size: 18px;"));
    pLabelNote->hide();

    // Each button calls the given member slot when clicked.
    const auto button = [this](const QString &text, void (CammerWidget::*slot)()) {
        auto *b = new ColorButton(text, this);
        connect(b, &ColorButton::clicked, this, slot);
        b->hide();
        return b;
    };
    // The tool button stays without text until setPanelSliders writes the tool's name into it.
    pBtnFunc = button(QString(), &CammerWidget::SlotChangeFunc);
    pBtnHalf = button(textRow(kHalfRow), &CammerWidget::SlotChangeParaShow);

    pComboOut = new ComboBox(this);
    QFont comboFont(QString::fromLatin1(kFontFamily));
    comboFont.setPointSize(kComboFontPt);
    pComboOut->setComboFont(comboFont);
    applyComboBoxStyle(pComboOut, kComboItemHeightPx);
    // Each item carries its own index as data. SlotOutN receives the current index and stores it
    // bounded to the choices.
    for (int i = 0; i < kOutputChoices; ++i)
        pComboOut->addItem(roiOutputName(i), i);
    connect(pComboOut, QOverload<int>::of(&ComboBox::currentIndexChanged), this, &CammerWidget::SlotOutN);
    pComboOut->hide();

    pBtnPart = button(QString(), &CammerWidget::SlotChangeObject);
    // The slots are listed in the same order as stepTexts, so button i calls the step its caption
    // names. Auto repeat lets a held button keep stepping.
    void (CammerWidget::*const steps[4])() = {&CammerWidget::SlotAdd10, &CammerWidget::SlotAdd1,
                                              &CammerWidget::SlotSub1, &CammerWidget::SlotSub10};
    const char *const stepTexts[4] = {"+10", "+1", "-1", "-10"};
    for (int i = 0; i < 4; ++i) {
        pBtnStep[i] = button(QString::fromLatin1(stepTexts[i]), steps[i]);
        setButtonAutoRepeat(pBtnStep[i]);
    }
    pBtnNextRoi = button(textRow(kNextRoiRow), &CammerWidget::SlotNextROI);

    // The slots are ordered like the captions read from kMoveUpRow + i, and auto repeat lets a
    // held button keep moving the ROI.
    void (CammerWidget::*const moves[4])() = {&CammerWidget::SlotMoveT, &CammerWidget::SlotMoveB,
                                              &CammerWidget::SlotMoveL, &CammerWidget::SlotMoveR};
    for (int i = 0; i < 4; ++i) {
        pBtnMove[i] = button(textRow(kMoveUpRow + i), moves[i]);
        setButtonAutoRepeat(pBtnMove[i]);
    }
    // The mode button starts with the caption SlotMoveAll gives mode 0.
    pBtnMoveMode = button(textRow(kHideSetRow), &CammerWidget::SlotMoveAll);
}

int CammerWidget::DefaultToolType() const
{
    // Without an edit record there is no position or ROI to judge from, so the defect tool is the
    // default.
    if (!editParams)
        return ToolDefect;
    return defaultToolType(*editParams, teachPosition(), cameraStation.systemSettings(), thermalCapable());
}

// The sliders of a tool: ranges, values and captions.
void CammerWidget::setPanelSliders(int tool)
{
    // Reads the selected ROI's three words from the edit record at the teach position. The caller
    // must have an edit record and a valid selection; LayoutRoiPanel checks both before calling.
    const int d = teachPosition();
    const int k = selectedRoi;
    const CammerSingleton &rec = *editParams;
    const int param = rec.toolParam[d][k];
    const int lower = rec.lowerLimit[d][k];
    const int upper = rec.upperLimit[d][k];
    const QString reserved = textRow(kReservedRow);
    // A tool with no setup for a slider leaves that slider as it was. LayoutRoiPanel hides exactly
    // those sliders: the param slider for black spot area, white spot area and similarity, and the
    // upper slider for similarity.
    switch (tool) {
    case ToolSpot:
        // The spot tool keeps two grey values as bytes of its param word. Byte 0, the minimum
        // grey, is shown first, and SlotChangeParaShow switches the slider to byte 1.
        pSliderParam->setup(0, 255, 1, byteOf(param, 0), textRow(kMinGreyRow));
        pSliderLower->setup(0, 99999, 1, lower, textRow(kMinAreaRow));
        pSliderUpper->setup(0, 99999, 1, upper, textRow(kMaxAreaRow));
        break;
    case ToolIgnoreArea:
        pSliderParam->setup(0, 255, 1, param, reserved);
        pSliderLower->setup(0, 255, 1, lower, reserved);
        pSliderUpper->setup(0, 255, 1, upper, reserved);
        break;
    case ToolTargetLocation:
        // The lower and upper values are the ROI's search speed and
        // accuracy, as the operation log names them.
        pSliderParam->setup(1, 100, 1, param, textRow(kLeastMatchRow));
        pSliderLower->setup(1, 32, 1, lower, textRow(kSearchSpeedRow));
        pSliderUpper->setup(1, 100, 1, upper, textRow(kAccuracyRow));
        break;
    case ToolBlackSpotArea:
        pSliderLower->setup(0, 255, 1, lower, textRow(kMaxGreyRow));
        pSliderUpper->setup(0, 50000, 1, upper, textRow(kAlarmAreaRow));
        break;
    case ToolWhiteSpotArea:
        pSliderLower->setup(0, 255, 1, lower, textRow(kMinGreyRow));
        pSliderUpper->setup(0, 50000, 1, upper, textRow(kAlarmAreaRow));
        break;
    case ToolSimilarity:
        pSliderLower->setup(0, 100, 1, lower, textRow(kMinScoreRow));
        break;
    case ToolWhiteSpotCount:
        pSliderParam->setup(1, 100, 1, param, textRow(kFilterSizeRow));
        pSliderLower->setup(0, 255, 1, lower, textRow(kMinGreyRow));
        pSliderUpper->setup(0, 100, 1, upper, textRow(kAlarmCountRow));
        break;
    case ToolTemperature:
        // Each temperature word holds two values. The low halves are shown here, and
        // SlotChangeParaShow shows the high halves.
        pSliderParam->setup(0, 100, 1, lowHalf(param), textRow(kEmissivityRow));
        pSliderLower->setup(-40, 600, 1, lowHalf(lower), textRow(kLowTempRow));
        pSliderUpper->setup(-40, 600, 1, lowHalf(upper), textRow(kHighTempRow));
        break;
    case ToolAngleCorrection:
        pSliderParam->setup(1, 2, 1, param, textRow(kLeastMatchRow));
        pSliderLower->setup(1, 2, 1, lower, reserved);
        pSliderUpper->setup(1, 2, 1, upper, reserved);
        break;
    default:
        pSliderParam->setup(1, 10, 1, param, textRow(kFilterSizeRow));
        pSliderLower->setup(0, 255, 1, lower, textRow(kSensitivityRow));
        pSliderUpper->setup(0, 1000, 1, upper, textRow(kAlarmAreaRow));
        break;
    }
    // The tool button's caption comes from the same tool that chose the sliders, so the two always
    // agree.
    pBtnFunc->setText(textRow(toolNameRow(tool)));
}

void CammerWidget::LayoutRoiPanel()
{
    if (!pSliderParam)
        return;
    // Any relayout ends a running preview first. Every slider or tool change calls previewSelected
    // again, so a new preview starts after the panel is laid out.
    cameraStation.endPreview();
    QWidget *const controls[] = {pSliderParam, pSliderLower, pSliderUpper, pLabelFunc, pBtnFunc,   pBtnHalf,
                                 pComboOut,    pBtnPart,     pBtnStep[0],  pBtnStep[1], pBtnStep[2], pBtnStep[3],
                                 pBtnNextRoi,  pBtnMove[0],  pBtnMove[1],  pBtnMove[2], pBtnMove[3], pBtnMoveMode};
    // With nothing to edit, every control is hidden and the move mode and shape part go back to 0.
    // The next selection then opens the full panel on its first part.
    if (!editParams || !selectionValid() || currentViewState().imageSource != SourceTemplate) {
        for (QWidget *w : controls)
            w->hide();
        pLabelNote->hide();
        panelMoveMode = 0;
        sizePart = 0;
        pBtnMoveMode->setText(textRow(kHideSetRow));
        update();
        return;
    }
    const SystemParam &s = cameraStation.systemSettings();
    const bool detail = s.showAlgoDetail != 0;
    const int d = teachPosition();
    ROIInterface *shape = editShape(selectedRoi);
    const int tool = editParams->toolType[d][selectedRoi];

    // Rows stack down from t. Without detail, lower slider at t, buttons at t+50, note at t+100.
    // With detail and t = 200: lower at 200, upper at 250, param at 300, button row at 350, note
    // at 400.
    int t = roiPanelTop(shape->bounds, viewScaleY, DialogAreaHeight, detail);
    const int sliderWidth = DialogAreaWidth / 2 + 45;
    // b is the width of the half, next-ROI and later buttons, and it is wider for Japanese
    // captions.
    const int b = Language == LangJapanese ? kJapaneseButtonWidthPx : kButtonWidthPx;
    pSliderLower->setGeometry(kSliderLeftPx, t, sliderWidth, kRowHeightPx);
    if (detail) {
        pSliderUpper->setGeometry(kSliderLeftPx, t + kRowStepPx, sliderWidth, kRowHeightPx);
        pSliderParam->setGeometry(kSliderLeftPx, t + 2 * kRowStepPx, sliderWidth, kRowHeightPx);
        t += 2 * kRowStepPx;
    }
    t += kRowStepPx;
    pLabelNote->setGeometry(kSliderLeftPx, t + kRowStepPx, sliderWidth, kRowHeightPx);
    const int moveTop = DialogAreaHeight - kMoveButtonsFromBottomPx;
    for (int i = 0; i < 4; ++i)
        pBtnMove[i]->setGeometry(kMoveButtonLeftPx[i], moveTop, kMoveButtonWidthPx, kMoveButtonHeightPx);
    pBtnMoveMode->setGeometry(kMoveModeLeftPx, moveTop, kMoveModeWidthPx, kMoveButtonHeightPx);

    // setPanelSliders shows the first half (byte 0 or the low halves), so the flag must say so
    // too. Otherwise the next slider move would write into the other half.
    paramHalf = false;
    {
        // Showing a ROI's values must not write them back.
        const QSignalBlocker b1(pSliderParam), b2(pSliderLower), b3(pSliderUpper), b4(pComboOut);
        setPanelSliders(tool);
        // The output index is kept per ROI, not per position, and only position 0 offers it;
        // SlotOutN refuses the other positions in the same way.
        if (d == 0)
            pComboOut->setCurrentIndex(qBound(0, editParams->outputIndex[selectedRoi], kOutputChoices - 1));
    }

    // The tool's name sets the tool button's width (some languages name a
    // tool at length: "White spot area"); the buttons after it move along.
    pBtnFunc->ensurePolished();
    pBtnPart->ensurePolished();
    // Example: a caption 150 px wide gives funcWidth 166 and funcGrowth 46, so the half button
    // starts at 652. With b = 120 and a 120 px half button, the combo starts at 775, next ROI at
    // 833 and the part button at 956.
    const int funcWidth = qMax(kButtonWidthPx, pBtnFunc->fontMetrics().horizontalAdvance(pBtnFunc->text())
                                                   + kButtonTextPaddingPx);
    const int funcGrowth = funcWidth - kButtonWidthPx;
    pBtnHalf->ensurePolished();
    const int halfWidth = qMax(b, pBtnHalf->fontMetrics().horizontalAdvance(pBtnHalf->text()) + kButtonTextPaddingPx);
    const int funcGrowthAfterHalf = funcGrowth + halfWidth - b;
    pLabelFunc->setGeometry(kSliderLeftPx, t, 80, kRowHeightPx);
    pBtnFunc->setGeometry(483, t, funcWidth, kRowHeightPx);
    pBtnHalf->setGeometry(606 + funcGrowth, t, halfWidth, kRowHeightPx);
    pComboOut->setGeometry(609 + b + funcGrowthAfterHalf, t, 55, kRowHeightPx);
    pBtnNextRoi->setGeometry(667 + b + funcGrowthAfterHalf, t, b, kRowHeightPx);
    const int partLeft = 670 + 2 * b + funcGrowthAfterHalf;

    for (int i = 0; i < 4; ++i)
        pBtnMove[i]->show();
    pBtnMoveMode->show();
    const bool halves = tool == ToolSpot || tool == ToolTemperature;
    // In either move mode only the four move buttons and the mode button stay, so a tap cannot
    // change a value while the ROI is being moved.
    if (panelMoveMode != 0) {
        for (QWidget *w : {static_cast<QWidget *>(pSliderParam), static_cast<QWidget *>(pSliderLower),
                           static_cast<QWidget *>(pSliderUpper), static_cast<QWidget *>(pLabelFunc),
                           static_cast<QWidget *>(pBtnFunc), static_cast<QWidget *>(pBtnHalf),
                           static_cast<QWidget *>(pBtnPart), static_cast<QWidget *>(pBtnStep[0]),
                           static_cast<QWidget *>(pBtnStep[1]), static_cast<QWidget *>(pBtnStep[2]),
                           static_cast<QWidget *>(pBtnStep[3]), static_cast<QWidget *>(pBtnNextRoi),
                           static_cast<QWidget *>(pComboOut), static_cast<QWidget *>(pLabelNote)})
            w->hide();
    } else {
        const bool paramShown = detail && tool != ToolBlackSpotArea && tool != ToolWhiteSpotArea && tool != ToolSimilarity;
        const bool upperShown = detail && tool != ToolSimilarity;
        pSliderParam->setVisible(paramShown);
        pSliderUpper->setVisible(upperShown);
        pBtnHalf->setVisible(halves);
        const bool funcShown = anyToolSwitch(s, thermalCapable());
        pBtnFunc->setVisible(funcShown);
        pLabelFunc->setVisible(funcShown);
        pSliderLower->show();
        pBtnPart->show();
        for (int i = 0; i < 4; ++i)
            pBtnStep[i]->show();
        pBtnNextRoi->show();
        // The output choice appears only at position 0, and only when the product NG pulse setting
        // is on.
        pComboOut->setVisible(d == 0 && s.productNgPulse != 0);
        // The note is shown only while SlotChangeFunc has left text in it.
        pLabelNote->setVisible(!pLabelNote->text().isEmpty());
    }

    // A circle's radius parts are stepped by size. Any other part is a point, so its step buttons
    // are captioned by axis and direction.
    const bool radius = shape->type() == RoiShapeCircle && sizePart < kRadiusParts;
    const char *const radiusTexts[4] = {"+10", "+1", "-1", "-10"};
    const char *const pointTexts[4] = {"Y -1", "X -1", "Y +1", "X +1"};
    for (int i = 0; i < 4; ++i)
        pBtnStep[i]->setText(QString::fromLatin1(radius ? radiusTexts[i] : pointTexts[i]));
    switch (shape->type()) {
    case RoiShapeCircle:
        // For a circle, part 1 is the outer radius, part 2 the centre and part 0 the inner radius.
        // A polygon's caption numbers its point from 1. Other shapes show the bottom-right corner
        // for part 1 and the top-left corner otherwise.
        pBtnPart->setText(textRow(sizePart == 1 ? kOuterRadiusRow : sizePart == 2 ? kCentreRow : kInnerRadiusRow));
        break;
    case RoiShapePolygon:
        pBtnPart->setText(textRow(kPointRow).arg(sizePart + 1));
        break;
    default:
        pBtnPart->setText(textRow(sizePart == 1 ? kBottomRightRow : kTopLeftRow));
        break;
    }
    // Some languages name the part at length: the button grows with its
    // text and the step buttons move along.
    const int partWidth = qMax(kSmallButtonWidthPx, pBtnPart->fontMetrics().horizontalAdvance(pBtnPart->text())
                                                        + kButtonTextPaddingPx);
    pBtnPart->setGeometry(partLeft, t, partWidth, kRowHeightPx);
    // The first step button starts 3 px after the part button ends, and the others follow at a 96
    // px pitch. Example: a 93 px part button puts the steps at partLeft + 96, 192, 288 and 384.
    for (int i = 0; i < 4; ++i)
        pBtnStep[i]->setGeometry(partLeft + partWidth - kSmallButtonWidthPx + (i + 1) * kStepButtonPitchPx, t,
                                 kSmallButtonWidthPx, kRowHeightPx);
    update();
}

// The selected ROI is marked unchecked before the preview starts. Outside the template, roiShade
// then shows it unjudged rather than with the last check's verdict, which the preview's value
// overwrites.
void CammerWidget::previewSelected()
{
    // The preview writes its value over the ROI's result of the last check.
    std::bitset<kMaxRois> previewed;
    // With no valid selection the set stays empty, so markUnchecked marks no ROI.
    if (selectedRoi >= 0 && selectedRoi < kMaxRois)
        previewed.set(size_t(selectedRoi));
    markUnchecked(teachPosition(), previewed, false);
    cameraStation.previewRoi(teachPosition(), selectedRoi);
}

namespace {

// Where a slider's value goes in a tool's word: a byte of the blob's grey
// range, a half of a temperature word, or the whole word.
int storeSliderValue(int tool, int word, int value, bool otherHalf, bool *whole)
{
    *whole = false;
    // For the spot tool, the other half means byte 1 (the maximum grey) and otherwise byte 0,
    // matching the captions of SlotChangeParaShow. Temperature writes the high or the low 16-bit
    // half. Every other tool replaces the whole word, which the whole flag reports.
    if (tool == ToolSpot)
        return withByte(word, otherHalf ? 1 : 0, value);
    if (tool == ToolTemperature)
        return otherHalf ? withHighHalf(word, value) : withLowHalf(word, value);
    *whole = true;
    return value;
}

}  // namespace

void CammerWidget::SlotMinWH(int value)
{
    // Only a whole-word change restarts the host's draw hint. Byte and half edits skip it, but
    // every change still previews the ROI.
    if (!editParams || !selectionValid())
        return;
    const int d = teachPosition();
    const int k = selectedRoi;
    bool whole = false;
    int &word = editParams->toolParam[d][k];
    word = storeSliderValue(editParams->toolType[d][k], word, value, paramHalf, &whole);
    if (whole) {
        if (CameraViewHost *host = cameraViewHost())
            host->restartDrawHint();
    }
    previewSelected();
}

void CammerWidget::SlotSensitivity(int value)
{
    if (!editParams || !selectionValid())
        return;
    // The lower limit goes through storeLimit, which decides between a half and the whole word.
    storeLimit(editParams->lowerLimit[teachPosition()][selectedRoi], value);
}

void CammerWidget::SlotArea(int value)
{
    if (!editParams || !selectionValid())
        return;
    storeLimit(editParams->upperLimit[teachPosition()][selectedRoi], value);
}

// word refers into the edit record, so the assignment changes the ROI directly. The tool is read
// again here because both limit slots share this path.
void CammerWidget::storeLimit(int &word, int value)
{
    // Only the temperature tool packs its limits, one per 16-bit half.
    if (editParams->toolType[teachPosition()][selectedRoi] == ToolTemperature) {
        word = paramHalf ? withHighHalf(word, value) : withLowHalf(word, value);
    } else {
        word = value;
        if (CameraViewHost *host = cameraViewHost())
            host->restartDrawHint();
    }
    previewSelected();
}

// Only position 0 stores an output, as the combo is shown only there. The index is bounded, so a
// -1 from a cleared combo is stored as 0.
void CammerWidget::SlotOutN(int index)
{
    if (!editParams || !selectionValid() || teachPosition() != 0)
        return;
    editParams->outputIndex[selectedRoi] = qBound(0, index, kOutputChoices - 1);
}

void CammerWidget::SlotChangeFunc()
{
    if (!editParams || !selectionValid())
        return;
    const int d = teachPosition();
    const int k = selectedRoi;
    const SystemParam &s = cameraStation.systemSettings();
    const int current = editParams->toolType[d][k];
    // Moves to the next enabled tool. Example: from the defect tool, when temperature comes next
    // but this ROI cannot be measured, the note is set and the tool after temperature is taken. If
    // that is temperature again, the tool stays unchanged.
    int next = nextEnabledTool(current, s, thermalCapable());
    // Clearing the note on every press removes an old temperature warning; LayoutRoiPanel then
    // shows the note only if it has text.
    pLabelNote->clear();
    if (next == ToolTemperature && !temperatureRoiMeasurable(d, k)) {
        pLabelNote->setText(temperatureLimitText());
        const int after = nextEnabledTool(ToolTemperature, s, thermalCapable());
        next = after == ToolTemperature ? current : after;
    }
    if (next != current) {
        editParams->toolType[d][k] = next;
        // The lower limit is always reset for the new tool. The param and upper limit are reset
        // only when the defaults supply them, so otherwise the old values stay.
        const RoiToolValues v = switchedToolDefaults(next, s);
        if (v.hasParam)
            editParams->toolParam[d][k] = v.param;
        editParams->lowerLimit[d][k] = v.lower;
        if (v.hasUpper)
            editParams->upperLimit[d][k] = v.upper;
    }
    LayoutRoiPanel();
    paramHalf = false;
}

void CammerWidget::SlotChangeParaShow()
{
    // Switches the sliders between a tool's two halves, with signals blocked so that showing
    // values writes none back. Only spot and temperature have halves; for other tools the flag
    // flips but no slider changes, and their half button is hidden anyway.
    if (!editParams || !selectionValid())
        return;
    paramHalf = !paramHalf;
    const int d = teachPosition();
    const int k = selectedRoi;
    const int tool = editParams->toolType[d][k];
    const int param = editParams->toolParam[d][k];
    const int lower = editParams->lowerLimit[d][k];
    const int upper = editParams->upperLimit[d][k];
    const QSignalBlocker b1(pSliderParam), b2(pSliderLower), b3(pSliderUpper);
    if (tool == ToolSpot) {
        pSliderParam->setup(0, 255, 1, byteOf(param, paramHalf ? 1 : 0), textRow(paramHalf ? kMaxGreyRow : kMinGreyRow));
    } else if (tool == ToolTemperature) {
        if (paramHalf) {
            // The high halves are the temperature type (1 to 3), the reflection and the
            // compensation. Switching back goes through setPanelSliders, which shows the low
            // halves again.
            pSliderLower->setup(1, 3, 1, highHalf(lower), textRow(kTempTypeRow));
            pSliderUpper->setup(-100, 100, 1, highHalf(upper), textRow(kReflectionRow));
            pSliderParam->setup(-100, 100, 1, highHalf(param), textRow(kCompensationRow));
        } else {
            setPanelSliders(tool);
        }
    }
    update();
}

void CammerWidget::SlotChangeObject()
{
    ROIInterface *shape = editShape(selectedRoi);
    if (!shape)
        return;
    // Cycles through the shape's parts and wraps to 0. Example: a circle with three parts goes 0,
    // 1, 2, 0, and LayoutRoiPanel then updates the part caption and the step captions.
    ++sizePart;
    if (sizePart >= shape->partCount())
        sizePart = 0;
    LayoutRoiPanel();
}

void CammerWidget::SlotSize(int code)
{
    ROIInterface *shape = editShape(selectedRoi);
    if (!shape)
        return;
    // Changes only the part the panel shows, within the frame's size. The bounds and the edit mask
    // are refreshed after it, and the panel follows the shape without a full relayout.
    shape->nudge(sizePart, code, frameWidth, frameHeight);
    shape->updateBounds();
    storeEditMask(teachPosition(), selectedRoi);
    placePanelAt(shape);
    update();
}

void CammerWidget::SlotMove(int dx, int dy)
{
    if (!selectionValid())
        return;
    const int d = teachPosition();
    // Each moved ROI is kept inside the frame, gets its mask stored again and has the panel placed
    // at it.
    const auto moveOne = [&](int k) {
        ROIInterface *shape = editShape(k);
        shape->move(dx, dy, frameWidth, frameHeight);
        clampRectToImage(shape->bounds, frameWidth, frameHeight, true);
        shape->updateBounds();
        storeEditMask(d, k);
        placePanelAt(shape);
    };
    // moveOne places the panel at each ROI in turn, so after moving them all it is placed back at
    // the selected one.
    if (panelMoveMode == kMoveEveryRoi) {
        for (int k = 0; k < editRoiCount(); ++k)
            moveOne(k);
        placePanelAt(editShape(selectedRoi));
    } else {
        moveOne(selectedRoi);
    }
    LayoutRoiPanel();
    update();
}

void CammerWidget::SlotMoveAll()
{
    if (selectionValid()) {
        // Cycles the mode 0, 1, 2, 0 and captions the button from the text table for the new mode.
        // The layout that follows runs even without a valid selection, and then hides the panel.
        panelMoveMode = (panelMoveMode + 1) % kMoveModes;
        pBtnMoveMode->setText(textRow(panelMoveMode == 1   ? kAllMoveRow
                                          : panelMoveMode == 2 ? kSingleMoveRow
                                                               : kHideSetRow));
    }
    LayoutRoiPanel();
}

void CammerWidget::SlotNextROI()
{
    // Looks for the next ROI, after the selected one and wrapping around, that contains
    // panelAnchor or has a handle there. This cycles through ROIs that overlap at that point.
    const int count = editRoiCount();
    if (count == 0)
        return;
    // Example: with 3 ROIs and ROI 2 selected, the search tries 0, 1 and then 2 itself. With
    // nothing selected it tries 0, 1, 2.
    const int start = selectionValid() ? selectedRoi : -1;
    for (int step = 1; step <= count; ++step) {
        const int k = ((start + step) % count + count) % count;
        ROIInterface *shape = editShape(k);
        int handle = -1;
        if (!shape->hitTest(panelAnchor) && !shape->handleAt(panelAnchor, &handle))
            continue;
        // The anchor is kept across DeselectRoi, so the panel stays at the point the search used.
        const QPoint anchor = panelAnchor;
        DeselectRoi();
        panelAnchor = anchor;
        selectedRoi = k;
        shape->setSelected(true);
        placePanelAt(shape);
        break;
    }
    LayoutRoiPanel();
    update();
}
