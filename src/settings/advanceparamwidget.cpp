/*
 * Builds a two-column settings page and moves its values between the widgets and the edit record
 * gpSystemParamEdit. The left column holds the parameter-group row and one numeric box per
 * kNumberRows entry. The right column holds one check box per kSwitchRows entry, an image-zoom
 * box, a password area and the maintenance buttons, whose clicks are connected to slots. LoadParam
 * and SaveParam pair each box with its field by position, so the order of the tables, of the build
 * loops and of the lists numbers and switches must stay the same. The raw-frame box is not part of
 * the record; it is read from and written to the settings host instead.
 */
#include "settings/advanceparamwidget.h"

#include "widgets/controls/checkbox.h"
#include "widgets/controls/colorbutton.h"
#include "widgets/controls/combobox.h"
#include "widgets/controls/edit.h"
#include "widgets/controls/editbox.h"
#include "settings/pageheading.h"
#include "control/paramgroupswitch.h"
#include "params/paramlimits.h"
#include "settings/settingshost.h"
#include "widgets/sharedstyles.h"
#include "params/systemparam.h"
#include "settings/systemparamdialog.h"
#include "base/texttable.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Text row appended as the unit to every number row whose seconds flag is set.
constexpr int kSecondsRow = 540;
constexpr int kRawFramesRow = 201;  // "全部保存为测试图片"
constexpr int kScreenOffMin = ParamRanges::screenOffTime.min;  // 0 (never) is allowed besides

constexpr int kButtonWidthPx = 150;
constexpr int kButtonHeightPx = 50;
constexpr int kGroupFontPt = 25;
constexpr int kPasswordWidthPx = 160;
constexpr int kPasswordAreaHeightPx = 80;
constexpr int kPasswordLabelHeightPx = 40;
constexpr int kColumnGapPx = 26;
constexpr int kSpacingPx = 20;
constexpr int kRowSpacingPx = 10;
constexpr int kGroupIndentPx = 30;
constexpr int kSwitchLeftPx = 40;
constexpr int kSwitchRightPx = 10;
constexpr int kButtonRowIndentPx = 20;
constexpr int kFactoryIndentPx = 29;
constexpr int kFactorySpacingPx = 18;
constexpr int kEndStretch = 10;

// One numeric box of the left column: the text row of its label, its allowed range, whether it
// carries the seconds unit, and a pointer to the int32 field of SystemParam that it loads from and
// saves to.
struct NumberRow {
    int labelRow;
    int minimum;
    int maximum;
    bool seconds;
    int32_t SystemParam::*field;
};

// Entry i becomes numbers[i], and LoadParam and SaveParam use kNumberRows[i].field for that box,
// so reordering entries here reorders the page and the fields together.
const NumberRow kNumberRows[] = {
    {213, ParamRanges::maxOffset.min, ParamRanges::maxOffset.max, false, &SystemParam::maxOffset},
    {188, ParamRanges::diffFactor.min, ParamRanges::diffFactor.max, false, &SystemParam::diffFactor},
    {181, ParamRanges::minSpot.min, ParamRanges::minSpot.max, false, &SystemParam::minSpot},
    {403, ParamRanges::rotationCorrection.min, ParamRanges::rotationCorrection.max, false,
     &SystemParam::rotationCorrection},
    {243, kScreenOffMin, ParamRanges::screenOffTime.max, true, &SystemParam::screenOffTime},
    {189, ParamRanges::autoLogoutTime.min, ParamRanges::autoLogoutTime.max, true, &SystemParam::autoLogoutTime},
    {185, ParamRanges::templateCount.min, ParamRanges::templateCount.max, false, &SystemParam::templateCount},
    {186, ParamRanges::imageKeep.min, ParamRanges::imageKeep.max, false, &SystemParam::ngImageKeep},
    {187, ParamRanges::imageKeep.min, ParamRanges::imageKeep.max, false, &SystemParam::okImageKeep},
};
// Position of the screen-off entry in kNumberRows (the fifth). It must move with that entry,
// because buildLeftColumn takes the box at this index as pScreenOff.
constexpr int kScreenOffIndex = 4;

// The check boxes of the first switch column in layout order; the raw-frame
// box (no field) belongs to the main window, not to the record.
struct SwitchRow {
    int row;
    // Null only for the raw-frame row, which is kept out of the switches list.
    int32_t SystemParam::*field;
};

// Of these eleven rows, the ten with a field are appended to switches in this order.
// buildRightColumn then appends the image-zoom box, so switches ends with eleven entries and
// switches.last() is that zoom box.
const SwitchRow kSwitchRows[] = {
    {254, &SystemParam::showFactoryParams}, {272, &SystemParam::showManualSnap},
    {194, &SystemParam::pswSkipMould},      {341, &SystemParam::pswAddTemplate},
    {556, &SystemParam::pswStopDetect},     {kRawFramesRow, nullptr},
    {457, &SystemParam::templateIsNg},      {470, &SystemParam::showRoiLive},
    {554, &SystemParam::resultStatistics},  {558, &SystemParam::enableLog},
    {579, &SystemParam::tempChart},
};

// The icon at the left, the text right-aligned beside it, so the two never
// overlap.
QString buttonSheet(const QString &objectName, const QString &icon)
{
    return QStringLiteral("QPushButton#%1{background-image: url(%2);background-repeat: no-repeat;"
                          "background-origin: content;background-position: left center;background-color: #2687F2;"
                          "font-size: 24px;text-align: right;color: #FFFFFF;font-weight: 400;padding-left: 6px;"
                          "padding-right: 6px}")
        .arg(objectName, icon);
}

QString pageButtonSheets()
{
    // Each rule selects its button by #objectName, so these names must equal the ones given to
    // makeButton for the icon to apply.
    const QPair<const char *, const char *> icons[] = {
        {"pCButtonBackup", ":/Backup.png"},         {"pCButtonRestore", ":/Restore.png"},
        {"pCButtonDelete", ":/Delete.png"},         {"pCButtonExportData", ":/Export.png"},
        {"pCButtonUpdateApp", ":/Update.png"},      {"pCButtonExit", ":/Shutoff.png"},
        {"pBtnModifyTime", ":/ModifyTime.png"},     {"pBtnCalibrateTouch", ":/Calibrate.png"},
        {"pCButtonResoryFactorySet", ":/Reset.png"}, {"pCButtonVersionLibrary", ":/Version.png"},
    };
    QString sheet;
    for (const auto &icon : icons)
        sheet += buttonSheet(QLatin1String(icon.first), QLatin1String(icon.second));
    return sheet;
}

}  // namespace

// Both columns are built before any connect call, because the button and combo pointers stay null
// until buildLeftColumn and buildRightColumn have run. The parent is kept in dialog, which
// settingsDialog casts on demand.
AdvanceParamWidget::AdvanceParamWidget(QWidget *parent)
    : TabParamWidget(parent)
    , dialog(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(kColumnGapPx);
    layout->addWidget(buildLeftColumn());
    layout->addWidget(buildRightColumn());
    applyDarkStyle(this, pageButtonSheets());

    connect(pBtnBackup, SIGNAL(clicked()), this, SLOT(SlotParaGroupBackup()));
    connect(pBtnRestore, SIGNAL(clicked()), this, SLOT(SlotParaGroupRestore()));
    connect(pBtnDelete, SIGNAL(clicked()), this, SLOT(SlotParaGroupDelete()));
    connect(pBtnExport, SIGNAL(clicked()), this, SLOT(SlotExportData()));
    connect(pBtnUpdate, SIGNAL(clicked()), this, SLOT(SlotUpdateApp()));
    connect(pBtnExit, SIGNAL(clicked()), this, SLOT(SlotExit()));
    connect(pBtnTime, SIGNAL(clicked(bool)), this, SLOT(SlotModifyTime()));
    connect(pBtnCalibrate, SIGNAL(clicked(bool)), this, SLOT(SlotCalibration()));
    connect(pBtnPassword, SIGNAL(clicked()), this, SLOT(ChangePwd()));
    connect(pBtnFactory, SIGNAL(clicked()), this, SLOT(SlotRestoreFactorySet()));
    connect(pBtnVersion, SIGNAL(clicked()), this, SLOT(SlotToVerion()));
    // An index change only copies the combo text into the name field; ParaGroupUpdateList blocks
    // these signals while it refills the list.
    connect(pComboGroup, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { SlotParaGroupChange(); });
}

// Takes the label text from the text table by row, trims blanks from each line and rejoins the
// lines with a bare line feed. For example, " Backup \r\n Group " gives "Backup\nGroup". The fixed
// 150 by 50 size and the object name let the page sheet place this button's icon.
ColorButton *AdvanceParamWidget::makeButton(int row, const QString &objectName, QWidget *parent)
{
    // Blanks around a line break would only push the text onto the icon.
    QStringList lines = textRow(row).split(QRegularExpression(QStringLiteral("\\r?\\n")));
    for (QString &line : lines)
        line = line.trimmed();
    auto *button = new ColorButton(lines.join(QLatin1Char('\n')), parent, ColorButton::kBlue);
    button->setFixedSize(kButtonWidthPx, kButtonHeightPx);
    button->setObjectName(objectName);
    return button;
}

QWidget *AdvanceParamWidget::buildLeftColumn()
{
    auto *column = new QWidget(this);
    pBtnExport = makeButton(326, QStringLiteral("pCButtonExportData"), column);
    pBtnUpdate = makeButton(325, QStringLiteral("pCButtonUpdateApp"), column);
    pBtnBackup = makeButton(182, QStringLiteral("pCButtonBackup"), column);
    pEditGroupName = new Edit(EditFlagCharKeyboard | EditFlagText, column);
    pEditGroupName->setFont(QFont(QStringLiteral("SimHei"), kGroupFontPt));
    pEditGroupName->setFixedSize(kPageComboWidthPx, kPageRowHeightPx);
    pComboGroup = new ComboBox(column);
    pComboGroup->setFixedSize(kPageComboWidthPx, kPageRowHeightPx);
    pComboGroup->setComboFont(QFont(QStringLiteral("SimHei"), kPageComboFontPt));
    applyComboBoxStyle(pComboGroup, kPageRowHeightPx);
    pBtnRestore = makeButton(183, QStringLiteral("pCButtonRestore"), column);
    pBtnDelete = makeButton(184, QStringLiteral("pCButtonDelete"), column);

    auto *groups = new QHBoxLayout;
    groups->setSpacing(kRowSpacingPx);
    groups->setContentsMargins(kGroupIndentPx, 0, 0, 0);
    // The casts give the braced list a single element type, because it mixes Edit, ComboBox and
    // ColorButton pointers.
    for (QWidget *w : {static_cast<QWidget *>(pEditGroupName), static_cast<QWidget *>(pComboGroup),
                       static_cast<QWidget *>(pBtnBackup), static_cast<QWidget *>(pBtnRestore),
                       static_cast<QWidget *>(pBtnDelete)})
        groups->addWidget(w);
    groups->addStretch();

    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(kSpacingPx);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makePageHeading(tr("参数组"), column));
    layout->addLayout(groups);
    layout->addWidget(makePageHeading(tr("参数编辑"), column));
    for (const NumberRow &row : kNumberRows) {
        // Only the screen-off and logout entries have the seconds flag, so they get the unit text;
        // the other rows get an empty suffix.
        auto *box = new EditBox(row.minimum, row.maximum, column, textRow(row.labelRow),
                                row.seconds ? textRow(kSecondsRow) : QString());
        numbers << box;
        layout->addWidget(box);
    }
    // pScreenOff aliases a box already held in numbers, so it is loaded and saved with the others.
    // In this file the alias serves the zero rule below, and screenOffBox hands it out.
    pScreenOff = numbers.at(kScreenOffIndex);
    pScreenOff->setZeroAllowed(true);  // 0: the screen never goes dark
    layout->addStretch(kEndStretch);
    return column;
}

QWidget *AdvanceParamWidget::buildRightColumn()
{
    auto *column = new QWidget(this);
    auto *first = new QVBoxLayout;
    first->setSpacing(kSpacingPx);
    first->setContentsMargins(kSwitchLeftPx, 0, kSwitchRightPx, 0);
    // A row without a field becomes pSaveOriginal instead of entering switches. Every box, stored
    // or not, is still laid out in table order in the first column.
    for (const SwitchRow &row : kSwitchRows) {
        auto *box = new CheckBox(column, textRow(row.row));
        first->addWidget(box);
        if (row.field)
            switches << box;
        else
            pSaveOriginal = box;
    }
    // Added after the loop so it is the last entry of switches, which LoadParam and SaveParam pair
    // with imageZoom. It stands alone in the second column.
    switches << new CheckBox(column, tr("图像放大缩小"));
    auto *second = new QVBoxLayout;
    second->setSpacing(kSpacingPx);
    second->setContentsMargins(kSwitchLeftPx, 0, kSwitchRightPx, 0);
    second->addWidget(switches.last());
    second->addStretch();
    auto *both = new QHBoxLayout;
    both->addLayout(first);
    both->addLayout(second);

    auto *password = new QWidget(column);
    password->setObjectName(QStringLiteral("passwordManager"));
    password->setFixedHeight(kPasswordAreaHeightPx);
    password->setStyleSheet(QStringLiteral("QWidget#passwordManager{border: 1px solid #707070}"));
    auto passwordEdit = [password] {
        auto *edit = new Edit(EditFlagIntValidator | EditFlagHostIsGrandparent, password);
        edit->loginMode = true;
        edit->setFixedSize(kPasswordWidthPx, kPageRowHeightPx);
        return edit;
    };
    auto passwordLabel = [password](const QString &text) {
        auto *label = new QLabel(text, password);
        label->setFixedHeight(kPasswordLabelHeightPx);
        return label;
    };
    pEditNewPassword = passwordEdit();
    pEditConfirmPassword = passwordEdit();
    pBtnPassword = makeButton(171, QStringLiteral("pCButtonChangePassword"), password);
    auto *passwordRow = new QHBoxLayout(password);
    passwordRow->setSpacing(kSpacingPx);
    passwordRow->setContentsMargins(kButtonRowIndentPx, 0, 0, 0);
    passwordRow->addWidget(passwordLabel(tr("新密码")));
    passwordRow->addWidget(pEditNewPassword);
    passwordRow->addSpacing(kSpacingPx);
    passwordRow->addWidget(passwordLabel(tr("确认密码")));
    passwordRow->addWidget(pEditConfirmPassword);
    passwordRow->addSpacing(kSpacingPx);
    passwordRow->addWidget(pBtnPassword);
    passwordRow->addStretch();

    pBtnFactory = makeButton(551, QStringLiteral("pCButtonResoryFactorySet"), column);
    pBtnVersion = makeButton(615, QStringLiteral("pCButtonVersionLibrary"), column);
    pBtnExit = makeButton(210, QStringLiteral("pCButtonExit"), column);
    pBtnTime = makeButton(401, QStringLiteral("pBtnModifyTime"), column);
    pBtnCalibrate = makeButton(458, QStringLiteral("pBtnCalibrateTouch"), column);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(kRowSpacingPx);
    buttons->setContentsMargins(kButtonRowIndentPx, 0, 0, 0);
    // pBtnExport and pBtnUpdate were created with the left column as parent. Adding them to this
    // layout moves them into the right column once the layout is installed on it, so they appear
    // here and not on the left.
    for (QWidget *w : {pBtnExport, pBtnUpdate, pBtnExit, pBtnTime, pBtnCalibrate})
        buttons->addWidget(w);
    buttons->addStretch();
    auto *factory = new QHBoxLayout;
    factory->setSpacing(kFactorySpacingPx);
    factory->addSpacing(kFactoryIndentPx);
    factory->addWidget(pBtnFactory);
    factory->addWidget(pBtnVersion);
    factory->addStretch();

    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(kSpacingPx);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makePageHeading(tr("参数开关"), column));
    layout->addLayout(both);
    layout->addWidget(password);
    layout->addLayout(buttons);
    layout->addLayout(factory);
    layout->addStretch();
    return column;
}

// Returns null when the parent given to the constructor is not a SystemParamDialog.
SystemParamDialog *AdvanceParamWidget::settingsDialog() const
{
    return qobject_cast<SystemParamDialog *>(dialog);
}

// gpSystemParamEdit must be set; it is dereferenced without a check. Box i takes field
// kNumberRows[i]. The counter stored advances only on rows with a field, so the row after the
// raw-frame row (457) fills switches[5], not switches[6].
void AdvanceParamWidget::LoadParam()
{
    const SystemParam &p = *gpSystemParamEdit;
    for (int i = 0; i < numbers.size(); ++i)
        numbers[i]->setValue(p.*kNumberRows[i].field);
    int stored = 0;
    for (const SwitchRow &row : kSwitchRows) {
        if (row.field)
            switches[stored++]->setValue(p.*row.field);
    }
    switches.last()->setValue(p.imageZoom);
    const SettingsHost *host = settingsHost();
    // The raw-frame box shows unchecked when there is no settings host.
    pSaveOriginal->setValue(host && host->saveOriginalImages());

    const QString groups = QString::fromLatin1(kParamGroupsFolder);
    paraGroupDir = QDir(groups);
    // A missing groups folder is created. If that fails, only a warning is logged and the list is
    // still refilled.
    if (!paraGroupDir.exists() && !paraGroupDir.mkpath(QStringLiteral(".")))
        qWarning("AdvanceParamWidget: %s cannot be made", qUtf8Printable(groups));
    ParaGroupUpdateList();
}

// Writes in the same order that LoadParam reads, so each box returns to the field it was loaded
// from. gpSystemParamEdit must be set.
void AdvanceParamWidget::SaveParam()
{
    SystemParam &p = *gpSystemParamEdit;
    for (int i = 0; i < numbers.size(); ++i)
        p.*kNumberRows[i].field = numbers[i]->value();
    int stored = 0;
    for (const SwitchRow &row : kSwitchRows) {
        if (row.field)
            p.*row.field = switches[stored++]->value();
    }
    p.imageZoom = switches.last()->value();
    // Not a stored setting: the main window takes it now, whatever the
    // apply step decides.
    if (SettingsHost *host = settingsHost())
        host->setSaveOriginalImages(pSaveOriginal->isChecked());
}

// The signal blocker stops clear and addItems from firing currentIndexChanged, which would copy a
// list entry into the name field. The blocker is released when quiet goes out of scope.
void AdvanceParamWidget::ParaGroupUpdateList()
{
    const QSignalBlocker quiet(pComboGroup);
    pComboGroup->clear();
    pComboGroup->addItems(ParamGroupSwitch::groupNames(paraGroupDir.path()));
}

// Runs on every index change that the blocker lets through, replacing whatever the operator typed
// with the selected group name.
void AdvanceParamWidget::SlotParaGroupChange()
{
    pEditGroupName->setText(pComboGroup->currentText());
}
