/*
 * Builds the first settings page in two columns and copies its values between the controls and the
 * edit copy of the settings. LoadParam and SaveParam move each delay, count and switch one to one,
 * except motion correction, whose stored 0 or -1 is turned into a check state and back. The reset,
 * language and power controls never touch the edit copy: they call the maintenance actions at
 * once. The power button reaches them through the parent dialog, the language selector through the
 * dialog window.
 */
#include "settings/systemparamwidget.h"

#include "widgets/controls/checkbox.h"
#include "widgets/controls/colorbutton.h"
#include "widgets/controls/combobox.h"
#include "widgets/controls/editbox.h"
#include "settings/maintenanceactions.h"
#include "settings/pageheading.h"
#include "params/paramlimits.h"
#include "params/systemparam.h"
#include "settings/systemparamdialog.h"
#include "base/texttable.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kColumnSpacingPx = 20;
constexpr int kSwitchSpacingPx = 30;
constexpr int kIndentPx = 40;
constexpr int kRightMarginPx = 20;
constexpr int kButtonGapPx = 10;
constexpr int kButtonWidthPx = 150;
// The edit boxes take their limits from ParamRanges, so the page allows the same ranges the
// parameter limits define.
constexpr int kDelayMax = ParamRanges::detectDelay.max;
constexpr int kRecheckMax = ParamRanges::cavityRecheck.max;
constexpr int kFilterSizeMin = ParamRanges::filterSize.min;
constexpr int kFilterSizeMax = ParamRanges::filterSize.max;
constexpr int kAlarmAreaMax = ParamRanges::alarmArea.max;
constexpr int kTenths = 10;
constexpr int kDecimalDisplay = 2;
constexpr int kEndStretch = 10;

// Motion correction is stored as 0 on and -1 off.
constexpr int kMotionCorrectionOn = 0;
constexpr int kMotionCorrectionOff = -1;

}  // namespace

// Only layout and connections are set up here. The controls are filled later, when the dialog
// calls LoadParam.
SystemParamWidget::SystemParamWidget(QWidget *parent)
    : TabParamWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(kColumnSpacingPx);
    layout->addWidget(buildLeftColumn());
    layout->addWidget(buildRightColumn());

    connect(pBtnResetTotal, &QPushButton::clicked, this, &SystemParamWidget::ResetTotal);
    // Every index change, whether by the operator or in code, calls SlotChangeLan. That is why
    // LoadParam and SlotChangeLan set the index with signals blocked.
    connect(pComboLanguage, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SystemParamWidget::SlotChangeLan);
    // The power button acts only when the parent really is the settings dialog; with any other
    // parent a click does nothing.
    connect(pBtnPowerOff, &QPushButton::clicked, this, [parent] {
        if (auto *dialog = qobject_cast<SystemParamDialog *>(parent))
            dialog->PowerOffSystem();
    });
}

QWidget *SystemParamWidget::buildLeftColumn()
{
    auto *column = new QWidget(this);
    // The four delays are built with kDecimalDisplay and kTenths and share the seconds unit. The
    // re-check count, filter size and alarm area take only their range and label.
    const QString seconds = tr("秒");
    pProductDelay = new EditBox(0, kDelayMax, column, tr("成品延時"), seconds, kDecimalDisplay, kTenths);
    pCavityDelay = new EditBox(0, kDelayMax, column, tr("模腔延时"), seconds, kDecimalDisplay, kTenths);
    pFirstDelay = new EditBox(0, kDelayMax, column, tr("一次延时"), seconds, kDecimalDisplay, kTenths);
    pSecondDelay = new EditBox(0, kDelayMax, column, tr("二次延时"), seconds, kDecimalDisplay, kTenths);
    pCavityRecheck = new EditBox(0, kRecheckMax, column, tr("模腔重检"), QString());
    // Unlike the other boxes, the filter size has its own lower bound instead of 0.
    pFilterSize = new EditBox(kFilterSizeMin, kFilterSizeMax, column, tr("过滤尺寸"), QString());
    pAlarmArea = new EditBox(0, kAlarmAreaMax, column, tr("报警面积"), QString());

    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(kColumnSpacingPx);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makePageHeading(tr("延时参数"), column));
    layout->addWidget(pProductDelay);
    layout->addWidget(pCavityDelay);
    layout->addWidget(pFirstDelay);
    layout->addWidget(pSecondDelay);
    layout->addWidget(makePageHeading(tr("NG时自动重检次数"), column));
    layout->addWidget(pCavityRecheck);
    layout->addWidget(makePageHeading(tr("功能设置"), column));
    layout->addWidget(pFilterSize);
    layout->addWidget(pAlarmArea);
    layout->addStretch(kEndStretch);
    return column;
}

QWidget *SystemParamWidget::buildRightColumn()
{
    auto *column = new QWidget(this);
    pProductDetect = new CheckBox(column, tr("启用成品检测"));
    pSemiAutomatic = new CheckBox(column, tr("半自动"));
    pMotionCorrection = new CheckBox(column, tr("运动矫正"));
    pCavitySameAsProduct = new CheckBox(column, tr("模腔参数同步成品参数"));
    pPasswordUsed = new CheckBox(column, tr("启用密码保护"));
    pTemplateAutoUpdate = new CheckBox(column, tr("模板自动更新"));

    auto *switches = new QVBoxLayout;
    switches->setSpacing(kSwitchSpacingPx);
    switches->setContentsMargins(kIndentPx, 0, 0, 0);
    for (CheckBox *box : {pProductDetect, pSemiAutomatic, pMotionCorrection, pCavitySameAsProduct, pPasswordUsed,
                          pTemplateAutoUpdate})
        switches->addWidget(box);

    // Row labels have the same fixed height as the button and the selector, so each label lines up
    // with its control.
    auto rowLabel = [column](const QString &text) {
        auto *label = new QLabel(text, column);
        label->setFixedHeight(kPageRowHeightPx);
        return label;
    };
    pBtnResetTotal = new ColorButton(tr("清零"), column, ColorButton::kBlue);
    pBtnResetTotal->setFixedSize(kButtonWidthPx, kPageRowHeightPx);
    // The list position of each language is its index. LoadParam and SlotChangeLan select it by
    // Language, and changeLanguage receives it, so the order 0 Simplified Chinese, 1 English, 2
    // Traditional Chinese, 3 Japanese must not change.
    pComboLanguage = new ComboBox(column);
    // Each language is named in its own words, untranslated, so whoever
    // reads it finds the one they read ("日文" is Chinese for Japanese).
    const QStringList languages = {QStringLiteral("简体中文"), QStringLiteral("English"), QStringLiteral("繁體中文"),
                                   QStringLiteral("日本語")};
    // Each item also carries its index as item data.
    for (int i = 0; i < languages.size(); ++i)
        pComboLanguage->addItem(languages.at(i), i);
    pComboLanguage->setFixedSize(kPageComboWidthPx, kPageRowHeightPx);
    pComboLanguage->setComboFont(QFont(QStringLiteral("SimHei"), kPageComboFontPt));
    applyComboBoxStyle(pComboLanguage, kPageRowHeightPx);

    // The reset button sits to the left and the language selector is pushed to the right by the
    // stretch, both indented like the switches.
    auto *manage = new QHBoxLayout;
    manage->setContentsMargins(kIndentPx, 0, kRightMarginPx, 0);
    manage->addWidget(rowLabel(tr("计数清零")));
    manage->addSpacing(kButtonGapPx);
    manage->addWidget(pBtnResetTotal);
    manage->addStretch();
    manage->addWidget(rowLabel(tr("系统语言")));
    manage->addSpacing(kButtonGapPx);
    manage->addWidget(pComboLanguage);

    pBtnPowerOff = new ColorButton(tr("关闭电源"), column, ColorButton::kRed);
    pBtnPowerOff->setFixedSize(kButtonWidthPx, kPageRowHeightPx);
    auto *power = new QHBoxLayout;
    power->setContentsMargins(kIndentPx, 0, 0, 0);
    power->setAlignment(Qt::AlignLeft);
    power->addWidget(rowLabel(tr("电源管理")));
    power->addSpacing(kButtonGapPx);
    power->addWidget(pBtnPowerOff);

    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(kColumnSpacingPx);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makePageHeading(tr("参数开关"), column));
    layout->addLayout(switches);
    layout->addWidget(makePageHeading(tr("参数管理"), column));
    layout->addLayout(manage);
    layout->addSpacing(kColumnSpacingPx);
    layout->addLayout(power);
    layout->addStretch(kEndStretch);
    return column;
}

// The edit copy is dereferenced without a check; the dialog only calls this when gpSystemParamEdit
// is set.
void SystemParamWidget::LoadParam()
{
    const SystemParam &p = *gpSystemParamEdit;
    // trigInDelay[0] holds the product delay and trigInDelay[1] the cavity delay; SaveParam writes
    // the same slots back.
    pProductDelay->setValue(p.trigInDelay[0]);
    pCavityDelay->setValue(p.trigInDelay[1]);
    pFirstDelay->setValue(p.firstDelay);
    pSecondDelay->setValue(p.secondDelay);
    pCavityRecheck->setValue(p.cavityRecheck);
    pFilterSize->setValue(p.filterSize);
    pAlarmArea->setValue(p.alarmArea);

    pProductDetect->setValue(p.productDetect);
    pSemiAutomatic->setValue(p.semiAutomatic);
    // Stored 0 becomes 1 (checked) and -1 becomes 0 (unchecked).
    pMotionCorrection->setValue(p.motionCorrection - kMotionCorrectionOff);
    pCavitySameAsProduct->setValue(p.cavitySameAsProduct);
    pPasswordUsed->setValue(p.isPswUsed);
    pTemplateAutoUpdate->setValue(p.templateAutoUpdate);

    // Showing the current language must not start a language change.
    const QSignalBlocker quiet(pComboLanguage);
    // The selector shows the language in use, not a value from the edit copy; SaveParam stores no
    // language.
    pComboLanguage->setCurrentIndex(Language);
}

// Only the edit copy is written. The active record changes later, when the dialog's apply step
// runs after every page has saved.
void SystemParamWidget::SaveParam()
{
    SystemParam &p = *gpSystemParamEdit;
    p.trigInDelay[0] = pProductDelay->value();
    p.trigInDelay[1] = pCavityDelay->value();
    p.firstDelay = pFirstDelay->value();
    p.secondDelay = pSecondDelay->value();
    p.cavityRecheck = pCavityRecheck->value();
    p.filterSize = pFilterSize->value();
    p.alarmArea = pAlarmArea->value();

    p.productDetect = pProductDetect->value();
    p.semiAutomatic = pSemiAutomatic->value();
    // A checked box stores 0 and an unchecked box stores -1, the reverse of LoadParam's mapping.
    p.motionCorrection = pMotionCorrection->value() ? kMotionCorrectionOn : kMotionCorrectionOff;
    p.cavitySameAsProduct = pCavitySameAsProduct->value();
    p.isPswUsed = pPasswordUsed->value();
    p.templateAutoUpdate = pTemplateAutoUpdate->value();
}

void SystemParamWidget::ResetTotal()
{
    Maintenance::resetCounters(this);
}

// index is the selector's new position, in the language order built above.
void SystemParamWidget::SlotChangeLan(int index)
{
    // window() is the top-level dialog that holds the page; if it is not a SystemParamDialog, the
    // change is undone below.
    auto *dialog = qobject_cast<SystemParamDialog *>(window());
    // When changeLanguage accepts, the selector keeps the new index.
    if (dialog && Maintenance::changeLanguage(*dialog, index))
        return;
    // Declined: the selector shows the language still in use.
    const QSignalBlocker quiet(pComboLanguage);
    pComboLanguage->setCurrentIndex(Language);
}
