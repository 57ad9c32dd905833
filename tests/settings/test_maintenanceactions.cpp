// Power, exit, language, clock, touch calibration, password and counter
// reset, driven from the settings dialog with the host commands recorded.
#include "maintenancefixture.h"

#include "widgets/controls/colorbutton.h"
#include "widgets/controls/combobox.h"
#include "settings/maintenanceactions.h"
#include "widgets/dates/modifytimewidget.h"
#include "settings/systemparamdialog.h"
#include "settings/systemparamwidget.h"
#include "base/texttable.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <cstring>
#include <memory>

namespace {

class MaintenanceActionsTest : public MaintenanceTest
{
protected:
    // make_unique builds the new dialog before the assignment destroys the previous one, so for a
    // moment two dialogs exist. Every later lookup goes through this member.
    SystemParamDialog &open()
    {
        dialog = std::make_unique<SystemParamDialog>();
        return *dialog;
    }
    // Returns the first SystemParamWidget found anywhere under the dialog, or nullptr when there
    // is none.
    SystemParamWidget *systemPage() const { return dialog->findChild<SystemParamWidget *>(); }
    // Matches the button text exactly and returns the first match. Callers check for nullptr with
    // ASSERT_NE before clicking.
    ColorButton *button(const QString &caption) const
    {
        for (ColorButton *b : dialog->findChildren<ColorButton *>()) {
            if (b->text() == caption)
                return b;
        }
        return nullptr;
    }
    // The events from the first line starting with `first` on.
    QStringList eventsFrom(const QString &first) const
    {
        // Linear search. mid(at) keeps the matching line and every line after it. With no match
        // the result is empty, so a comparison fails instead of reading past the list.
        for (int at = 0; at < host.events.size(); ++at) {
            if (host.events.at(at).startsWith(first))
                return host.events.mid(at);
        }
        return {};
    }

    std::unique_ptr<SystemParamDialog> dialog;
};

TEST_F(MaintenanceActionsTest, PowerOffStoresLogsFlushesThenRestartsOnYes)
{
    SystemParamDialog &d = open();
    ColorButton *power = button(QStringLiteral("关闭电源"));
    ASSERT_NE(power, nullptr);
    QTest::mouseClick(power, Qt::LeftButton);

    // The filter drops unrelated events, so only the order of these kinds is checked: the row 291
    // question, publish, the row 292 record, prepare, flush, and last the row 293 restart
    // question.
    EXPECT_EQ(eventsFrom(QStringLiteral("tipbox: ") + textRow(291))
                  .filter(QRegularExpression(QStringLiteral("^(tipbox|publish|record|prepare|flush)"))),
              (QStringList{QStringLiteral("tipbox: ") + textRow(291), QStringLiteral("publish"),
                           QStringLiteral("record ") + textRow(292), QStringLiteral("prepare"), QStringLiteral("flush"),
                           QStringLiteral("tipbox: ") + textRow(293)}));
    // The restart question gets the default answer, so reboot is the only command sent to the
    // host.
    EXPECT_EQ(hostCommands(), QStringList{QStringLiteral("reboot")});
    EXPECT_EQ(d.result(), QDialog::Accepted) << "the dialog stored its pages and closed";
}

TEST_F(MaintenanceActionsTest, ACancelledRestartQuestionPowersOff)
{
    open();
    // An entry in answers applies only to the prompt with that text. The first question still gets
    // the default answer, so the power-off runs and only the restart is refused.
    answers[textRow(293)] = ModalHook::kAnswerCancel;
    dialog->PowerOffSystem();
    EXPECT_EQ(hostCommands(), QStringList{QStringLiteral("poweroff")});
}

TEST_F(MaintenanceActionsTest, DeclinedPowerOffDoesNothing)
{
    open();
    // answer covers every prompt that has no entry of its own. Here the first question is refused,
    // so nothing after it runs.
    answer = ModalHook::kAnswerCancel;
    dialog->PowerOffSystem();
    EXPECT_TRUE(hostCommands().isEmpty());
    EXPECT_TRUE(host.starting(QStringLiteral("record")).isEmpty());
    EXPECT_TRUE(host.starting(QStringLiteral("flush")).isEmpty());
}

TEST_F(MaintenanceActionsTest, LanguageChangeLogsInTheOldLanguageStoresAndRestartsTheMonitor)
{
    open();
    // Setting the index triggers the selector's change handling synchronously, so no click is
    // needed.
    systemPage()->languageBox()->setCurrentIndex(LangEnglish);
    EXPECT_EQ(Language, int(LangEnglish));
    // The log line is row 319 in Simplified Chinese, which is the language in effect before the
    // change.
    EXPECT_EQ(host.starting(QStringLiteral("record")),
              QStringList{QStringLiteral("record ") + textRow(319, LangSimplifiedChinese)});
    // Reads the stored parameters back from the database into a default record. This proves the
    // new language reached storage, not only the global Language.
    SystemParam record = makeDefaultSystemParam();
    EXPECT_EQ(SystemParam::LoadFromDb(&record, ParameterManager::GetInstance()->paramQuery()).language,
              int(LangEnglish))
        << "stored with the parameters";
    const QStringList tail = eventsFrom(QStringLiteral("prepare"));
    // The sequence ends with restart rather than a host command, unlike the power-off path.
    EXPECT_EQ(tail, (QStringList{QStringLiteral("prepare"), QStringLiteral("flush"), QStringLiteral("restart")}));
    EXPECT_TRUE(hostCommands().isEmpty()) << "the panel is not rebooted for a language";
}

TEST_F(MaintenanceActionsTest, DeclinedLanguageChangeKeepsLanguageAndSelector)
{
    open();
    answer = ModalHook::kAnswerCancel;
    systemPage()->languageBox()->setCurrentIndex(LangJapanese);
    EXPECT_EQ(Language, int(LangSimplifiedChinese));
    // After the refusal, both the global and the selector are back at the starting language.
    EXPECT_EQ(systemPage()->languageBox()->currentIndex(), int(LangSimplifiedChinese));
    EXPECT_TRUE(host.starting(QStringLiteral("record")).isEmpty());
    EXPECT_TRUE(hostCommands().isEmpty());
}

TEST_F(MaintenanceActionsTest, ExitLogsStoresClosesCamerasFlushesAndEnds)
{
    SystemParamDialog &d = open();
    Maintenance::exitMonitor(d);
    // Starting at the row 295 record keeps events from opening the dialog out of the comparison.
    const QStringList tail = eventsFrom(QStringLiteral("record ") + textRow(295));
    ASSERT_FALSE(tail.isEmpty());
    EXPECT_EQ(tail.filter(QRegularExpression(QStringLiteral("^(record|close|flush|exit|tipbox)"))),
              (QStringList{QStringLiteral("record ") + textRow(295), QStringLiteral("tipbox: ") + textRow(296),
                           QStringLiteral("close cameras"), QStringLiteral("flush"), QStringLiteral("exit 0")}));
    EXPECT_TRUE(hostCommands().isEmpty());
}

TEST_F(MaintenanceActionsTest, ClockIsSetThroughTheCommandLayerThenThePanelRestarts)
{
    open();
    const QDateTime time(QDate(2026, 3, 4), QTime(5, 6, 7));
    // setClock returns true on success. The time is written to date -s as yyyy-MM-dd hh:mm:ss,
    // hwclock then copies the system time to the hardware clock, and reboot comes last.
    EXPECT_TRUE(Maintenance::setClock(dialog.get(), time));
    EXPECT_EQ(hostCommands(), (QStringList{QStringLiteral("date -s \"2026-03-04 05:06:07\""),
                                           QStringLiteral("hwclock --systohc"), QStringLiteral("reboot")}));
    // From the first tipbox onward there is exactly the row 402 notice, then prepare and flush,
    // and no other prompt.
    EXPECT_EQ(eventsFrom(QStringLiteral("tipbox")),
              (QStringList{QStringLiteral("tipbox: ") + textRow(402), QStringLiteral("prepare"), QStringLiteral("flush")}));
}

TEST_F(MaintenanceActionsTest, TheClockDialogsChoiceSetsTheClock)
{
    open();
    Maintenance::openClockDialog(dialog.get());
    modifyTimeWidget *clock = nullptr;
    // The clock widget is a top-level window, not a child of the dialog, so the test polls the
    // top-level widgets until a visible one appears. qWaitFor gives up after its default timeout
    // and the assert fails.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<modifyTimeWidget *>(w); found && found->isVisible())
                clock = found;
        }
        return clock != nullptr;
    }));
    // Emits the widget's own signal with a chosen time. Only the first host command is checked
    // here.
    emit clock->sendModifyTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(hostCommands().value(0), QStringLiteral("date -s \"2026-03-04 05:06:07\""));
    // Closes the window so it does not linger among the top-level widgets for later tests.
    clock->close();
}

TEST_F(MaintenanceActionsTest, ClockDeclinedOrInvalidSetsNothing)
{
    open();
    // An invalid QDateTime is refused before any question is asked. A valid time whose question is
    // refused also sets nothing.
    EXPECT_FALSE(Maintenance::setClock(dialog.get(), QDateTime()));
    answer = ModalHook::kAnswerCancel;
    EXPECT_FALSE(Maintenance::setClock(dialog.get(), QDateTime::currentDateTime()));
    EXPECT_TRUE(hostCommands().isEmpty());
}

TEST_F(MaintenanceActionsTest, CalibrationRunsTheToolFlushesAndReboots)
{
    // Calibration needs no dialog and is called directly.
    Maintenance::calibrateTouch();
    EXPECT_EQ(hostCommands(), (QStringList{QStringLiteral("./tsc"), QStringLiteral("reboot")}));
    // The only host event is flush: no prompt and no prepare.
    EXPECT_EQ(host.events, QStringList{QStringLiteral("flush")});
}

TEST_F(MaintenanceActionsTest, PasswordIsStoredAsLatinOneCutAfterThirtyTwoBytes)
{
    struct Case {
        QString typed;
        QByteArray stored;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), "abc"},
        {QString(40, QLatin1Char('x')), QByteArray(32, 'x')},
        {QStringLiteral("密码12"), "??12"},
    };
    for (const Case &c : cases) {
        // Pre-filling with 'z' makes leftover bytes visible if the rest of the field were not
        // cleared.
        std::memset(edit().password, 'z', sizeof edit().password);
        EXPECT_TRUE(Maintenance::changePassword(nullptr, c.typed, c.typed, edit())) << c.typed.toStdString();
        // QByteArray(const char *) reads up to the first NUL, so this compares exactly the stored
        // text.
        EXPECT_EQ(QByteArray(edit().password), c.stored) << c.typed.toStdString();
        EXPECT_EQ(edit().password[kPasswordBytes - 1], 0) << "the rest is cleared";
    }
    // Each successful change shows the row 279 prompt once, so three cases give three.
    EXPECT_EQ(prompts.filter(textRow(279)).size(), 3);
}

TEST_F(MaintenanceActionsTest, EmptyOrDifferingPasswordsChangeNothing)
{
    std::strcpy(edit().password, "old");
    // An empty first entry warns with row 278 and a mismatch warns with row 280. In both cases the
    // old password stays.
    EXPECT_FALSE(Maintenance::changePassword(nullptr, QString(), QStringLiteral("a"), edit()));
    EXPECT_FALSE(Maintenance::changePassword(nullptr, QStringLiteral("a"), QStringLiteral("b"), edit()));
    EXPECT_EQ(QByteArray(edit().password), QByteArray("old"));
    EXPECT_EQ(prompts, (QStringList{QStringLiteral("Warnbox: ") + textRow(278), QStringLiteral("Warnbox: ") + textRow(280)}));
}

TEST_F(MaintenanceActionsTest, CounterResetAsksThenClearsThroughTheWindow)
{
    open();
    ColorButton *clear = button(QStringLiteral("清零"));
    ASSERT_NE(clear, nullptr);
    // The first click is refused and leaves nothing. The second is accepted and sends exactly one
    // clear event.
    answer = ModalHook::kAnswerCancel;
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(host.starting(QStringLiteral("clear")).isEmpty());
    answer = ModalHook::kAnswerOk;
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(host.starting(QStringLiteral("clear")), QStringList{QStringLiteral("clear counters")});
    // The question is asked on both clicks, whatever the answer.
    EXPECT_EQ(prompts.filter(QStringLiteral("确定要清零计数吗？")).size(), 2);
}

}  // namespace
