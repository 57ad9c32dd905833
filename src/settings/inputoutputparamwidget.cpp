/*
 * Builds the third settings page in two columns and moves its values between the widgets and the
 * shared edit copy *gpSystemParamEdit. The left column holds the timing edit boxes and the
 * spare-IO and idle-level combos. The right column holds the switch boxes, laid out from
 * kSwitches, and the machine type, mould side and port combos. LoadParam fills every widget from
 * the edit copy and SaveParam writes them back; both walk switches and kSwitches by the same
 * index, so the two lists must keep one order. A combo's position is the stored value itself,
 * since makeCombo numbers its items from zero.
 */
#include "settings/inputoutputparamwidget.h"

#include "widgets/controls/checkbox.h"
#include "widgets/controls/combobox.h"
#include "widgets/controls/editbox.h"
#include "settings/pageheading.h"
#include "params/paramlimits.h"
#include "params/systemparam.h"
#include "base/texttable.h"

#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

constexpr int kLeftSpacingPx = 17;
constexpr int kColumnSpacingPx = 20;
constexpr int kIndentPx = 40;
constexpr int kEndStretch = 10;
constexpr int kTenths = 10;
constexpr int kDecimalDisplay = 2;
constexpr int kLabelWidthPx = 150;
constexpr int kIdleLabelWidthPx = 250;

constexpr int kSecondsRow = 540;    // "秒"
constexpr int kDelayHeadingRow = 219;  // "延时参数"
constexpr int kOutputNRow = 496;    // "输出%1初始状态"
constexpr int kOutput5 = 5;
constexpr int kIdleBoxes = 5;       // outputs 1 to 5 have their own box
// One entry for each stored port number from 0 to comPort.max, so stored value 0 shows as COM1 and
// each value n shows as COM(n+1).
constexpr int kComPorts = ParamRanges::comPort.max + 1;

// The edited idle level of output 5 stands for outputs 6 to 10 as well.
constexpr int kIdleCopiedFirst = 5;

// Machine types that have a mould side.
bool hasMouldSide(int machineType)
{
    // Only these two types show the mould-side box; for any other type the box is hidden but its
    // value is kept.
    return machineType == MachineTwoColour || machineType == MachineRotaryTable;
}

// The thirteen switches, in layout order: text row (or a literal through
// the page's translation when 0) and the field.
struct Switch {
    int row;
    const char *literal;
    // Pointer to a member of SystemParam, read and written as p.*field, so one table serves both
    // LoadParam and SaveParam.
    int32_t SystemParam::*field;
};
// Entry i drives the box switches[i]; moving an entry here moves both the box on screen and the
// field it stores.
const Switch kSwitches[] = {
    {179, nullptr, &SystemParam::noCloseWhenStopped},
    {178, nullptr, &SystemParam::cutEjectorOnClose},
    {192, nullptr, &SystemParam::productNoEjectorCtrl},
    {190, nullptr, &SystemParam::productNgPulse},
    {202, nullptr, &SystemParam::okNgPulse},
    {193, nullptr, &SystemParam::closeCutAfterCavityOk},
    {513, nullptr, &SystemParam::ejectorCutAfterProductOk},
    {265, nullptr, &SystemParam::doorTriggersDetect},
    {195, nullptr, &SystemParam::doorClearsAlarm},
    {515, nullptr, &SystemParam::cutEjectorOnProductAlarm},
    {562, nullptr, &SystemParam::cutCloseOnCavityAlarm},
    {0, QT_TRANSLATE_NOOP("InputOutputParamWidget", "检测信号分离"), &SystemParam::separateDetectSignal},
    {0, QT_TRANSLATE_NOOP("InputOutputParamWidget", "温度检测报警不停机"), &SystemParam::tempAlarmNoStop},
};
// The first eleven entries, the ones with text rows, fill the first column; the last two fill the
// second.
constexpr int kFirstColumnSwitches = 11;

// Room for the two switch columns beside each other, right of their indent,
// in the right half of the dialog; the check mark and its gap take
// kCheckRoomPx of each box. Switch texts (long in English) shrink from the
// shared size until both columns fit.
constexpr int kSwitchAreaWidthPx = 800;
constexpr int kCheckRoomPx = 40;
constexpr int kSwitchFontPx = 26;
constexpr int kSmallestSwitchFontPx = 16;

// Gives the widest box text at these metrics in pixels, or 0 for an empty list.
int widestText(const QFontMetrics &metrics, const QList<CheckBox *> &boxes)
{
    int widest = 0;
    for (const CheckBox *box : boxes)
        widest = std::max(widest, metrics.horizontalAdvance(box->text()));
    return widest;
}

// Tries sizes from kSwitchFontPx down to one above kSmallestSwitchFontPx. It returns the first
// size at which both widest texts, two check rooms and the column gap fit in kSwitchAreaWidthPx.
// For example, widest texts of 340 and 300 px give 340+300+80+20 = 740, which fits at 26. When no
// larger size fits, the smallest size is returned without being measured. The first list must not
// be empty.
int fittingSwitchFontPx(const QList<CheckBox *> &first, const QList<CheckBox *> &second)
{
    // Only the pixel size changes between tries; the family and style come from the first box.
    QFont font = first.first()->font();
    for (int px = kSwitchFontPx; px > kSmallestSwitchFontPx; --px) {
        font.setPixelSize(px);
        const QFontMetrics metrics(font);
        if (widestText(metrics, first) + widestText(metrics, second) + 2 * kCheckRoomPx + kColumnSpacingPx
            <= kSwitchAreaWidthPx)
            return px;
    }
    return kSmallestSwitchFontPx;
}

void fitSwitchColumns(const QList<CheckBox *> &first, const QList<CheckBox *> &second)
{
    // Guards the first.first() call in fittingSwitchFontPx against an empty list.
    if (first.isEmpty())
        return;
    const int px = fittingSwitchFontPx(first, second);
    // When the full size fits, no sheet is set, so the boxes keep the dialog's shared style.
    if (px == kSwitchFontPx)
        return;
    // The box's own sheet wins over the dialog's shared one.
    const QString sheet = QStringLiteral("QCheckBox{font-size:%1px;}").arg(px);
    for (CheckBox *box : first + second)
        box->setStyleSheet(sheet);
}

// A box that shows none of its items (the stored value has no entry, say
// a mould side of 3 or a port above COM9) leaves the stored value as it was.
void storeIndex(int32_t &field, const ComboBox *combo)
{
    if (combo->currentIndex() >= 0)
        field = combo->currentIndex();
}

// Looks up each text row in order, so a row's position in the list becomes its combo index.
QStringList rows(std::initializer_list<int> rowNumbers)
{
    QStringList texts;
    for (int row : rowNumbers)
        texts << textRow(row);
    return texts;
}

}  // namespace

// The machine type combo exists only after buildRightColumn has run, so the connection must come
// after both columns are built.
InputOutputParamWidget::InputOutputParamWidget(QWidget *parent)
    : TabParamWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(kColumnSpacingPx);
    layout->addWidget(buildLeftColumn());
    layout->addWidget(buildRightColumn());

    connect(pComboMachineType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &InputOutputParamWidget::showMouldSideFor);
}

// Each item's data is its position, so index 0 is the first text given. The size and font come
// from the page-wide constants.
ComboBox *InputOutputParamWidget::makeCombo(QWidget *parent, const QStringList &items)
{
    auto *combo = new ComboBox(parent);
    for (int i = 0; i < items.size(); ++i)
        combo->addItem(items.at(i), i);
    combo->setFixedSize(kPageComboWidthPx, kPageRowHeightPx);
    combo->setComboFont(QFont(QStringLiteral("SimHei"), kPageComboFontPt));
    applyComboBoxStyle(combo, kPageRowHeightPx);
    return combo;
}

QWidget *InputOutputParamWidget::buildLeftColumn()
{
    auto *column = new QWidget(this);
    const QString seconds = textRow(kSecondsRow);
    using namespace ParamRanges;
    // Each box is limited to the min and max of its ParamRanges entry. All six share the seconds
    // unit, and the last five also take kDecimalDisplay and kTenths.
    pInputTimeout = new EditBox(inputTimeout.min, inputTimeout.max, column, textRow(336), seconds);
    pEjectorPulse =
        new EditBox(outputPulse.min, outputPulse.max, column, textRow(168), seconds, kDecimalDisplay, kTenths);
    pClosePulse =
        new EditBox(outputPulse.min, outputPulse.max, column, textRow(169), seconds, kDecimalDisplay, kTenths);
    pPreCutClose =
        new EditBox(preCutClose.min, preCutClose.max, column, textRow(166), seconds, kDecimalDisplay, kTenths);
    pDebounceTime =
        new EditBox(debounceTime.min, debounceTime.max, column, textRow(524), seconds, kDecimalDisplay, kTenths);
    pAlarmDuration = new EditBox(alarmDuration.min, alarmDuration.max, column, tr("报警时长"), seconds,
                                 kDecimalDisplay, kTenths);

    pComboSpareInput = makeCombo(column, rows({455, 404, 405, 406}));
    pComboSpareOutput = makeCombo(column, rows({455, 407, 408, 409}));
    // Exactly kIdleBoxes combos are made, and the pair rows below index them 0 to 4, so the two
    // counts must change together.
    for (int i = 0; i < kIdleBoxes; ++i)
        pComboIdleLevel << makeCombo(column, rows({204, 211}));

    auto label = [column](const QString &text) {
        auto *l = new QLabel(text, column);
        l->setFixedSize(kIdleLabelWidthPx, kPageRowHeightPx);
        l->setFont(QFont(QStringLiteral("SimHei"), kPageComboFontPt));
        return l;
    };
    // A row of label and combo pairs: each label left of its box, then a stretch.
    auto pairRow = [&label](int leftMargin, const QList<QPair<QString, ComboBox *>> &pairs) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(leftMargin, 0, 0, 0);
        for (const auto &pair : pairs) {
            row->addWidget(label(pair.first), 0, Qt::AlignLeft);
            row->addWidget(pair.second, 0, Qt::AlignRight);
        }
        row->addStretch();
        return row;
    };

    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(kLeftSpacingPx);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makePageHeading(textRow(kDelayHeadingRow), column));
    for (EditBox *box : {pInputTimeout, pEjectorPulse, pClosePulse, pPreCutClose, pDebounceTime, pAlarmDuration})
        layout->addWidget(box);
    // The spare inputs and outputs and the idle levels: a section of its
    // own, not a second one of delays.
    layout->addWidget(makePageHeading(tr("备用IO与初始状态"), column));
    layout->addLayout(pairRow(60, {{textRow(203), pComboSpareInput}, {textRow(334), pComboSpareOutput}}));
    layout->addLayout(pairRow(48, {{textRow(273), pComboIdleLevel[0]}, {textRow(274), pComboIdleLevel[1]}}));
    layout->addLayout(pairRow(60, {{textRow(275), pComboIdleLevel[2]}, {textRow(281), pComboIdleLevel[3]}}));
    // This text row takes the output number through %1, here 5.
    layout->addLayout(pairRow(47, {{textRow(kOutputNRow).arg(kOutput5), pComboIdleLevel[4]}}));
    layout->addStretch(kEndStretch);
    return column;
}

QWidget *InputOutputParamWidget::buildRightColumn()
{
    auto *column = new QWidget(this);
    // Entries with a nonzero row take their text from the text table. The others translate their
    // literal, which QT_TRANSLATE_NOOP marked under this class's context so that tr finds it.
    for (const Switch &s : kSwitches)
        switches << new CheckBox(column, s.row ? textRow(s.row) : tr(s.literal));

    auto *first = new QVBoxLayout;
    first->setSpacing(kColumnSpacingPx);
    first->setContentsMargins(kIndentPx, 0, 0, 0);
    auto *second = new QVBoxLayout;
    for (int i = 0; i < switches.size(); ++i)
        (i < kFirstColumnSwitches ? first : second)->addWidget(switches.at(i));
    // Keeps the second column's two boxes at its top instead of spreading them over the column's
    // height.
    second->addStretch();
    // Runs after every box has its text, because the font size is chosen from the widest texts.
    fitSwitchColumns(switches.mid(0, kFirstColumnSwitches), switches.mid(kFirstColumnSwitches));
    auto *switchColumns = new QHBoxLayout;
    switchColumns->setSpacing(kColumnSpacingPx);
    switchColumns->addLayout(first);
    switchColumns->addLayout(second);

    auto label = [column](const QString &text) {
        auto *l = new QLabel(text, column);
        l->setFixedSize(kLabelWidthPx, kPageRowHeightPx);
        l->setFont(QFont(QStringLiteral("SimHei"), kPageComboFontPt));
        return l;
    };
    // The position chosen here is stored as sysFunction and is the value hasMouldSide tests.
    pComboMachineType = makeCombo(column, {tr("  标准"), tr(" 双色机"), tr(" 转盘机")});
    pComboMouldSide = makeCombo(column, rows({376, 377, 383}));
    QStringList ports;
    for (int i = 1; i <= kComPorts; ++i)
        ports << QStringLiteral("  COM%1").arg(i);
    pComboComPort = makeCombo(column, ports);

    auto *machine = new QHBoxLayout;
    machine->setContentsMargins(kIndentPx, 0, 0, 0);
    machine->addWidget(label(tr("系统功能")));
    machine->addWidget(pComboMachineType);
    machine->addStretch();
    // The stretch pushes the mould-side box to the row's right end, so hiding it leaves the type
    // combo where it is.
    machine->addWidget(pComboMouldSide);
    auto *port = new QHBoxLayout;
    port->setContentsMargins(kIndentPx, 0, 0, 0);
    port->addWidget(label(tr("通讯端口")));
    port->addWidget(pComboComPort);
    port->addStretch();

    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(kColumnSpacingPx);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makePageHeading(tr("参数开关"), column));
    layout->addLayout(switchColumns);
    layout->addWidget(makePageHeading(tr("参数调整"), column));
    layout->addLayout(machine);
    layout->addLayout(port);
    layout->addStretch(kEndStretch);
    return column;
}

void InputOutputParamWidget::showMouldSideFor(int machineType)
{
    pComboMouldSide->setVisible(hasMouldSide(machineType));
}

void InputOutputParamWidget::LoadParam()
{
    // Every widget is set from the edit copy. A combo given a value it has no item for shows
    // nothing, and storeIndex then keeps the stored value on save.
    const SystemParam &p = *gpSystemParamEdit;
    pInputTimeout->setValue(p.inputTimeout);
    pEjectorPulse->setValue(p.ejectorPulse);
    pClosePulse->setValue(p.closePulse);
    pPreCutClose->setValue(p.preCutClose);
    pDebounceTime->setValue(p.debounceTime);
    pAlarmDuration->setValue(p.alarmDuration);

    pComboSpareInput->setCurrentIndex(p.spareInputUse);
    pComboSpareOutput->setCurrentIndex(p.spareOutputUse);
    for (int i = 0; i < kIdleBoxes; ++i)
        pComboIdleLevel[i]->setCurrentIndex(p.outputInitState[i]);

    for (int i = 0; i < switches.size(); ++i)
        switches[i]->setValue(p.*kSwitches[i].field);

    pComboMachineType->setCurrentIndex(p.sysFunction);
    pComboMouldSide->setCurrentIndex(p.moldSide);
    // No index change when the box already showed the type.
    showMouldSideFor(pComboMachineType->currentIndex());
    pComboComPort->setCurrentIndex(p.comPort);
}

void InputOutputParamWidget::SaveParam()
{
    // Writes every widget back into the edit copy. The edit boxes always overwrite their fields;
    // the combos do so only while they show an item.
    SystemParam &p = *gpSystemParamEdit;
    p.inputTimeout = pInputTimeout->value();
    p.ejectorPulse = pEjectorPulse->value();
    p.closePulse = pClosePulse->value();
    p.preCutClose = pPreCutClose->value();
    p.debounceTime = pDebounceTime->value();
    p.alarmDuration = pAlarmDuration->value();

    storeIndex(p.spareInputUse, pComboSpareInput);
    storeIndex(p.spareOutputUse, pComboSpareOutput);
    for (int i = 0; i < kIdleBoxes; ++i)
        storeIndex(p.outputInitState[i], pComboIdleLevel[i]);
    // Every entry from index kIdleCopiedFirst to the end of outputInitState takes output 5's
    // stored level. If output 5's box shows nothing, its old level is what gets copied.
    std::fill(std::begin(p.outputInitState) + kIdleCopiedFirst, std::end(p.outputInitState),
              p.outputInitState[kIdleBoxes - 1]);

    for (int i = 0; i < switches.size(); ++i)
        p.*kSwitches[i].field = switches[i]->value();

    // The mould side is kept even while its box is hidden.
    storeIndex(p.sysFunction, pComboMachineType);
    storeIndex(p.moldSide, pComboMouldSide);
    // Index 0 stores the port shown as COM1.
    storeIndex(p.comPort, pComboComPort);
}
