// The settings dialog and its system and input/output pages, driven as an
// operator drives them.
#include "settingsfixture.h"

#include "widgets/controls/checkbox.h"
#include "widgets/controls/colorbutton.h"
#include "widgets/controls/combobox.h"
#include "widgets/controls/editbox.h"
#include "base/globals.h"
#include "settings/inputoutputparamwidget.h"
#include "messagecapture.h"
#include "widgets/keypads/numberkeypad.h"
#include "settings/systemparamdialog.h"
#include "settings/systemparamwidget.h"
#include "base/texttable.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// Opens the settings dialog on demand and finds its system and input/output pages by type, so each
// test can set values through edit() before the pages load them.
class DialogTest : public SettingsTest
{
protected:
    SystemParamDialog &open()
    {
        // Calling open again destroys the previous dialog and builds a new one from the current
        // values. The mould side test relies on this after changing the machine type.
        dialog = std::make_unique<SystemParamDialog>();
        return *dialog;
    }
    SystemParamWidget *systemPage() const { return dialog->findChild<SystemParamWidget *>(); }
    InputOutputParamWidget *ioPage() const { return dialog->findChild<InputOutputParamWidget *>(); }
    // Clicks the button named okBtn with the mouse, as an operator would.
    void clickOk() { QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okBtn")), Qt::LeftButton); }
    // Joins the number and its unit with a space, for example "2.5 秒".
    static QString shown(const EditBox *box) { return box->field()->text() + ' ' + box->field()->unitLabel()->text(); }

    std::unique_ptr<SystemParamDialog> dialog;
};

TEST_F(DialogTest, HoldsSixPagesUnderTheirTitlesAndNames)
{
    SystemParamDialog &d = open();
    EXPECT_EQ(d.objectName(), QStringLiteral("systemParamDialog"));
    EXPECT_EQ(d.size(), QSize(1800, 950));
    QTabWidget *tabs = d.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    ASSERT_NE(tabs, nullptr);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    EXPECT_EQ(titles, (QStringList{"系统参数", "相机参数", "输入输出", "网络设置", "高级参数", "操作记录"}));
    EXPECT_EQ(tabs->widget(0)->objectName(), QStringLiteral("systemWgt"));
    EXPECT_EQ(tabs->widget(2), ioPage());
    EXPECT_FALSE(tabs->tabsClosable());
    EXPECT_FALSE(tabs->isMovable());
    EXPECT_FALSE(tabs->tabBar()->usesScrollButtons());
    d.show();
    // With scroll buttons off, the last tab must end inside the tab widget. This is measured after
    // show, once the tab bar is laid out.
    EXPECT_LE(tabs->tabBar()->tabRect(tabs->count() - 1).right(), tabs->width()) << "every tab within reach";
    const QLabel *version = d.findChild<QLabel *>(QStringLiteral("labVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), programVersion());
}

TEST_F(DialogTest, TheSystemPageShowsAndStoresItsValuesByItsRules)
{
    edit().trigInDelay[0] = 25;
    edit().filterSize = 50;  // beyond the box: shown and stored as 10
    edit().cavityRecheck = 3;
    edit().motionCorrection = -1;
    edit().productDetect = 1;
    open();
    SystemParamWidget *page = systemPage();
    // A stored delay of 25 is shown as 2.5 seconds.
    EXPECT_EQ(shown(page->productDelayBox()), QStringLiteral("2.5 秒"));
    EXPECT_EQ(page->filterSizeBox()->field()->text(), QStringLiteral("10"));
    // A stored -1 shows motion correction as unchecked.
    EXPECT_FALSE(page->motionCorrectionBox()->isChecked());

    // Saving an untouched page writes the shown values back, so only the filter size, which was
    // limited to the box, changes.
    page->SaveParam();
    EXPECT_EQ(edit().trigInDelay[0], 25);
    EXPECT_EQ(edit().filterSize, 10);
    EXPECT_EQ(edit().cavityRecheck, 3);
    EXPECT_EQ(edit().productDetect, 1);
    EXPECT_EQ(edit().motionCorrection, -1) << "untouched, off stays -1";

    QTest::mouseClick(page->motionCorrectionBox(), Qt::LeftButton);
    page->SaveParam();
    // Motion correction is therefore stored as -1 for off and 0 for on.
    EXPECT_EQ(edit().motionCorrection, 0) << "on is stored as 0";
}

TEST_F(DialogTest, LoadingTheLanguageBoxChangesNoLanguage)
{
    // The language is set before the dialog opens, and the capture starts before the dialog opens,
    // so loading the box happens in English and any log it writes is caught.
    Language = LangEnglish;
    MessageCapture log;
    open();
    EXPECT_EQ(systemPage()->languageBox()->currentIndex(), int(LangEnglish));
    EXPECT_EQ(Language, int(LangEnglish));
    EXPECT_FALSE(log.contains(QStringLiteral("language change")));
}

TEST_F(DialogTest, TheIoPageShowsTimesAndCopiesTheFifthIdleLevelToTheLastFive)
{
    edit().inputTimeout = 60;
    edit().ejectorPulse = 25;
    edit().outputInitState[4] = 1;
    // Outputs six onward start at 0, so every 1 after saving was copied from the fifth output.
    std::fill(std::begin(edit().outputInitState) + 5, std::end(edit().outputInitState), 0);
    open();
    EXPECT_EQ(ioPage()->inputTimeoutBox()->field()->text(), QStringLiteral("60"));
    // The same stored 25 as the delay appears as 2.5, while the timeout of 60 is shown unchanged.
    EXPECT_EQ(ioPage()->ejectorPulseBox()->field()->text(), QStringLiteral("2.5"));
    ioPage()->SaveParam();
    // Index 4 is the fifth output; the message numbers outputs from 1.
    for (int o = 4; o < kMachineOutputs; ++o)
        EXPECT_EQ(edit().outputInitState[o], 1) << "output " << o + 1;
}

TEST_F(DialogTest, TheMouldSideIsOfferedOnlyForTwoStationMachines)
{
    edit().sysFunction = MachineStandard;
    edit().moldSide = 1;
    open();
    InputOutputParamWidget *page = ioPage();
    EXPECT_TRUE(page->mouldSideBox()->isHidden());
    // The mould side box follows the machine type box while the page is open: it is shown for
    // two-colour and rotary-table machines and hidden for standard ones.
    page->machineTypeBox()->setCurrentIndex(MachineTwoColour);
    EXPECT_FALSE(page->mouldSideBox()->isHidden());
    page->machineTypeBox()->setCurrentIndex(MachineRotaryTable);
    EXPECT_FALSE(page->mouldSideBox()->isHidden());
    page->machineTypeBox()->setCurrentIndex(MachineStandard);
    EXPECT_TRUE(page->mouldSideBox()->isHidden());
    page->SaveParam();
    // Hiding the box does not clear its value; saving still writes the mould side of 1.
    EXPECT_EQ(edit().moldSide, 1) << "stored while hidden";

    edit().sysFunction = MachineRotaryTable;
    // The new dialog reads the stored rotary-table type, so the box is shown from the start.
    open();
    EXPECT_FALSE(ioPage()->mouldSideBox()->isHidden());
}

// A stored value the page has no entry for (a mould side of 3 means both
// sides; ports above COM9 are valid) is kept, not overwritten with "none".
TEST_F(DialogTest, AStoredValueWithoutAnEntryIsKept)
{
    edit().sysFunction = MachineTwoColour;
    edit().moldSide = 3;
    edit().comPort = 12;
    open();
    ioPage()->SaveParam();
    EXPECT_EQ(edit().moldSide, 3);
    EXPECT_EQ(edit().comPort, 12);
}

TEST_F(DialogTest, OkStoresEveryPageThenThePublishingSettingsThenAppliesAndCloses)
{
    // The active and edited values start equal, so the record describes only the changes made
    // below. Two steps take the filter size from 5 to 7.
    active().filterSize = edit().filterSize = 5;
    active().okNgPulse = edit().okNgPulse = 0;
    SystemParamDialog &d = open();
    d.show();
    clickStep(systemPage()->filterSizeBox(), QStringLiteral("+ 1"));
    clickStep(systemPage()->filterSizeBox(), QStringLiteral("+ 1"));
    ioPage()->findChildren<CheckBox *>().at(4)->click();  // "OK和NG各输出脉冲"
    // Events from opening and editing are cleared, so only what OK causes is checked.
    host.events.clear();

    clickOk();

    const QString question = QStringLiteral("tipbox: ") + textRow(234);
    const QString record = QStringLiteral("record 修改了系统参数，过滤尺寸从5改为7，OK和NG各输出脉冲 改为启用");
    ASSERT_TRUE(host.events.contains(question));
    ASSERT_TRUE(host.events.contains(record)) << qPrintable(host.events.join('\n'));
    // Publishing comes first, and the confirmation question comes before the change record.
    EXPECT_EQ(host.events.first(), QStringLiteral("publish"));
    EXPECT_LT(host.events.indexOf(question), host.events.indexOf(record));
    // The active value of 7 shows the change was applied, not only stored.
    EXPECT_EQ(active().filterSize, 7);
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_FALSE(d.isVisible());
}

TEST_F(DialogTest, OkWithoutTouchingAnythingAsksNothing)
{
    SystemParamDialog &d = open();
    d.show();
    clickOk();
    EXPECT_TRUE(prompts.isEmpty());
    // With nothing changed there is no prompt and no record, only the publish and a repaint.
    EXPECT_EQ(host.events, (QStringList{"publish", "repaint"}));
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
}

TEST_F(DialogTest, OkWhileAKeypadIsOpenClosesTheKeypad)
{
    SystemParamDialog &d = open();
    d.show();
    // The QPointer becomes null if the dialog deletes the pad, and deleting a null pointer does
    // nothing, so the final delete holds either way.
    QPointer<NumberKeyPad> pad = new NumberKeyPad(systemPage()->filterSizeBox()->field());
    pad->show();
    gpNumKeyPad = pad;
    MessageCapture log;
    clickOk();
    EXPECT_TRUE(log.contains(QStringLiteral("gpNumKeyPad is close")));
    // (The kit may leave its hidden stand-in pad there afterwards.)
    EXPECT_NE(gpNumKeyPad.data(), pad.data());
    EXPECT_TRUE(pad.isNull() || !pad->isVisible());
    delete pad;
}

TEST_F(DialogTest, EscapeStoresNothingAndGivesTheCamerasTheActiveValuesBack)
{
    // A copy of the active values taken before anything is edited.
    const SystemParam before = active();
    SystemParamDialog &d = open();
    d.show();
    clickStep(systemPage()->filterSizeBox(), QStringLiteral("+ 1"));
    // What the camera page pushes live while the operator edits.
    edit().exposeTime[1] += 20;
    edit().mirrorH[0] = !edit().mirrorH[0];

    QTest::keyClick(&d, Qt::Key_Escape);

    EXPECT_EQ(d.result(), int(QDialog::Rejected));
    EXPECT_EQ(host.events, (QStringList{"push 0 Mirror", "push 1 Exposure"}));
    EXPECT_TRUE(prompts.isEmpty());
    // gpSystemParam must match the copy byte for byte, so neither the filter size step nor the
    // camera edits reached it.
    EXPECT_EQ(std::memcmp(&before, gpSystemParam, sizeof before), 0);
    EXPECT_EQ(stored().filterSize, before.filterSize);
}

TEST_F(DialogTest, ClosingTheWindowIsDismissingIt)
{
    SystemParamDialog &d = open();
    d.show();
    // Closing the window gives the same result as Escape: only the changed gamma of camera 0 is
    // pushed back.
    edit().gamma[0] += 1;
    d.close();
    EXPECT_EQ(host.events, QStringList{"push 0 Gamma"});
}

}  // namespace
