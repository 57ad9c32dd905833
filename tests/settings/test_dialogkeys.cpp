// A hardware keyboard on the panel: Return (or Enter) in a field of the
// settings dialog opens that field's keypad, or closes the open character
// keyboard, and never closes or applies the dialog; neither does Return
// anywhere else in a dialog built on the dialog frame.
#include "settingsfixture.h"

#include "screentexts.h"
#include "settings/systemparamdialog.h"
#include "settings/widgetchangecamera.h"
#include "widgets/controls/combobox.h"
#include "widgets/controls/edit.h"
#include "widgets/keypads/numberkeypad.h"
#include "widgets/keypads/numcharinput.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <optional>

namespace {

constexpr int kWaitMs = 10000;

class DialogKeys : public SettingsTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        Language = GetParam();
        if (Language == LangEnglish)
            english.emplace();
    }

    void TearDown() override
    {
        english.reset();
        Language = LangSimplifiedChinese;
        SettingsTest::TearDown();
    }

    static void showActive(QDialog &dialog)
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, kWaitMs));
    }

    // The dialog is still up, nothing was stored or applied.
    void expectUntouched(const QDialog &dialog, const std::string &where)
    {
        EXPECT_TRUE(dialog.isVisible()) << where;
        EXPECT_EQ(dialog.result(), 0) << where;
        EXPECT_FALSE(host.applied.has_value()) << where;
        EXPECT_TRUE(host.starting(QStringLiteral("publish")).isEmpty()) << where;
        EXPECT_TRUE(host.starting(QStringLiteral("order")).isEmpty()) << where;
    }

    std::optional<ShippedEnglish> english;
};

TEST_P(DialogKeys, ReturnInAnyFieldOpensItsKeypadAndNeverClosesTheSettings)
{
    SystemParamDialog dialog;
    showActive(dialog);
    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    ASSERT_NE(tabs, nullptr);
    int fields = 0;
    for (int tab = 0; tab < tabs->count(); ++tab) {
        QWidget *page = tabs->widget(tab);
        tabs->setCurrentIndex(tab);
        for (Edit *field : page->findChildren<Edit *>()) {
            if (!field->isVisibleTo(page) || field->echoMode() == QLineEdit::Password)
                continue;
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                const std::string where = "tab " + std::to_string(tab) + ", field " + std::to_string(fields)
                                          + (key == Qt::Key_Return ? ", Return" : ", Enter");
                field->setFocus();
                ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, kWaitMs)) << where;
                QTest::keyClick(field, key);
                expectUntouched(dialog, where);
                if (field->editFlags() & EditFlagCharKeyboard) {
                    ASSERT_NE(gpNumCharInput, nullptr);
                    EXPECT_TRUE(gpNumCharInput->isVisible()) << where << ": the keyboard opens";
                    QTest::keyClick(field, key);
                    EXPECT_FALSE(gpNumCharInput->isVisible()) << where << ": and closes again";
                    expectUntouched(dialog, where);
                } else {
                    ASSERT_NE(field->keypad, nullptr) << where;
                    EXPECT_TRUE(field->keypad->isVisible()) << where << ": the field's keypad opens";
                    field->keypad->HideUpdate();
                }
            }
            ++fields;
        }
    }
    EXPECT_GE(fields, 10) << "the number and text fields of the pages";
    // The keys typed went to no field and no page saved anything.
    EXPECT_TRUE(host.events.filter(QStringLiteral("station")).isEmpty()) << host.events.join('\n').toStdString();
}

TEST_P(DialogKeys, ReturnOnTheCameraOrderConfirmsNothing)
{
    host.cameras = 2;
    WidgetChangeCamera order(nullptr);
    showActive(order);
    // A focused button pressed by Return is the operator's own press; the
    // camera choices and the dialog itself pass Return on to no button.
    for (ComboBox *box : order.findChildren<ComboBox *>()) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter);
    }
    order.setFocus();
    QTest::keyClick(&order, Qt::Key_Return);
    QTest::keyClick(&order, Qt::Key_Enter);
    expectUntouched(order, "camera order");
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogKeys, ::testing::Values(int(LangSimplifiedChinese), int(LangEnglish)),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == LangEnglish ? std::string("English") : std::string("Chinese");
                         });

}  // namespace
