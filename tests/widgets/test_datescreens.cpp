/*
 * Builds the range dialog with an open time picker, the clock dialog and the range question over a
 * full-panel backdrop, and checks that their placeholders, button texts and labels are non-empty
 * and have glyphs in the fonts that draw them. DateScreenTest owns the backdrop and fills the text
 * table in SetUp and TearDown. DateScreens then sets Language from the test parameter, so each
 * test runs once per language. keepScreen saves a PNG named after the screen and the language. The
 * last test collects the same screens' texts in Chinese and in English and compares the two sets.
 */
#include "widgetfixture.h"

#include "widgets/dates/calendarwidget.h"
#include "widgets/dates/datetimefield.h"
#include "widgets/dates/datetimewidget.h"
#include "widgets/dates/fromtimetotime.h"
#include "widgets/dates/modifytimewidget.h"
#include "widgets/dates/pickertexts.h"
#include "widgets/dates/rollingbox.h"
#include "widgets/dates/rollingtime.h"
#include "screentexts.h"
#include "widgets/dialogs/tipbox.h"
#include "widgets/widgetresources.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>
#include <optional>

// The range and clock dialogs with an open time picker, on the panel's
// 1920 x 1080 screen, in each interface language. Every text they show must
// be there and have glyphs in the face it is drawn with. With
// MOULD_SCREENSHOT_DIR set the screens are written there as pictures for a
// person to look at (run under Xvfb for the real window system).
namespace {

constexpr int kPanelWidth = 1920;
constexpr int kPanelHeight = 1080;
// Indexed by Language, so the order must match the parameter values 0 to 3 and gives the suffix of
// each picture and test name.
const char *const kLanguageNames[] = {"zh", "en", "tw", "ja"};

class DateScreenTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        initWidgetResources();
        fillTextTable();
        backdrop.setGeometry(0, 0, kPanelWidth, kPanelHeight);
        backdrop.setStyleSheet(QStringLiteral("background-color: #262E34;"));
        backdrop.show();
    }
    void TearDown() override
    {
        closeOpenTimePicker();
        fillTextTable();
        WidgetTest::TearDown();
    }

    static void expectDrawable(const QString &text, const QFont &font)
    {
        EXPECT_FALSE(text.trimmed().isEmpty());
        const QFontMetrics metrics(font);
        // toUcs4 yields whole code points, so a character outside the basic plane is checked once
        // rather than as two surrogate halves.
        for (const uint c : text.toUcs4()) {
            // Whitespace is skipped, since a face need not carry glyphs for it.
            if (QChar::isSpace(c))
                continue;
            EXPECT_TRUE(metrics.inFontUcs4(c)) << "U+" << std::hex << c << " of " << text.toStdString();
        }
    }

    static void expectFieldsDrawable(const QWidget &dialog)
    {
        // Every date-time field's placeholder is checked, and a button's text only where it is
        // set.
        for (const _EditDateTime *field : dialog.findChildren<_EditDateTime *>())
            expectDrawable(field->placeholderText(), field->font());
        for (const QPushButton *button : dialog.findChildren<QPushButton *>()) {
            if (!button->text().isEmpty())
                expectDrawable(button->text(), button->font());
        }
    }

    void keepScreen(const QString &name, const QList<QWidget *> &windows)
    {
        const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        // Waits until each window is exposed, so the grab shows them drawn.
        for (QWidget *window : windows)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        // A grab of another size means there is no real 1920 x 1080 screen; the backdrop and then
        // each window are painted at their positions instead, later windows over earlier ones.
        if (screen.size() != QSize(kPanelWidth, kPanelHeight)) {
            // Without a real window system: put the windows together.
            screen = QImage(kPanelWidth, kPanelHeight, QImage::Format_ARGB32);
            QPainter painter(&screen);
            painter.drawPixmap(0, 0, backdrop.grab());
            for (QWidget *window : windows)
                painter.drawPixmap(window->pos(), window->grab());
        }
        QDir().mkpath(dir);
        // For example Language 1 with the name daterange gives daterange-en.png.
        const QString file = QStringLiteral("%1-%2.png").arg(name, QLatin1String(kLanguageNames[Language]));
        EXPECT_TRUE(screen.save(QDir(dir).filePath(file))) << file.toStdString();
    }

    // The range dialog under two range fields, one filled, one empty.
    struct RangeScreen {
        QWidget *area = nullptr;
        FromTimeToTime *field = nullptr;
        FromTimeToTime *emptyField = nullptr;
        std::unique_ptr<DateTimeWidget> dialog;
    };
    // Fills one field with 2026-11-30 08:00 to 2026-12-12 17:30 and leaves the other empty, then
    // presets the dialog from the filled one and places it under that field, where the field
    // itself opens it.
    RangeScreen openRangeDialog()
    {
        RangeScreen screen;
        screen.area = new QWidget(&backdrop);
        screen.area->setGeometry(80, 60, 1760, 960);
        screen.area->setStyleSheet(QStringLiteral("background-color: #353D45;"));
        screen.field = new FromTimeToTime(screen.area);
        screen.field->move(40, 30);
        screen.field->setStartTime(QDateTime(QDate(2026, 11, 30), QTime(8, 0, 0)));
        screen.field->setEndTime(QDateTime(QDate(2026, 12, 12), QTime(17, 30, 0)));
        screen.emptyField = new FromTimeToTime(screen.area);
        screen.emptyField->move(500, 30);
        screen.area->show();
        // The dialog is a separate top-level window owned by the returned struct, while the fields
        // belong to area, which belongs to the backdrop.
        screen.dialog = std::make_unique<DateTimeWidget>();
        screen.dialog->presetRange({screen.field->startTime, screen.field->endTime});
        screen.dialog->move(screen.field->mapToGlobal(QPoint(0, screen.field->height())));
        screen.dialog->show();
        return screen;
    }

    QWidget backdrop;
};

class DateScreens : public DateScreenTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        DateScreenTest::SetUp();
        // Set after the base SetUp, which has already filled the text table.
        Language = GetParam();
    }
};

}  // namespace

TEST_P(DateScreens, RangeDialogWithItsFieldAndAnOpenPicker)
{
    RangeScreen screen = openRangeDialog();
    for (const _EditDateTime *shown : {screen.emptyField->startField(), screen.emptyField->endField()})
        expectDrawable(shown->placeholderText(), shown->font());
    DateTimeWidget &dialog = *screen.dialog;
    expectFieldsDrawable(dialog);
    for (const CalendarWidget *calendar : dialog.findChildren<CalendarWidget *>())
        expectDrawable(calendar->dateLabel()->text(), QFont(QStringLiteral("SimHei")));

    QTest::mouseClick(dialog.endTimeField(), Qt::LeftButton);
    ASSERT_TRUE(gpRollingTime);
    // The picker opens on the end time's hour: 17 from 17:30.
    EXPECT_EQ(gpRollingTime->hoursRoller()->readValue(), 17);
    expectFieldsDrawable(*gpRollingTime);
    expectDrawable(pickerText(PickerText::HourUnit), QFont(QStringLiteral("SimHei"), 12));

    keepScreen(QStringLiteral("daterange"), {&backdrop, &dialog, gpRollingTime.data()});
    // Closed here, while the dialog the picker belongs to still exists.
    closeOpenTimePicker();
}

TEST_P(DateScreens, ClockDialogWithAnOpenPicker)
{
    const QPointer<modifyTimeWidget> dialog = modifyTimeWidget::openOver(&backdrop);
    ASSERT_TRUE(dialog);
    dialog->calendar()->setSelectedDate(QDate(2026, 12, 12));
    expectFieldsDrawable(*dialog);
    keepScreen(QStringLiteral("clock"), {&backdrop, dialog.data()});
    QTest::mouseClick(dialog->timeField(), Qt::LeftButton);
    ASSERT_TRUE(gpRollingTime);
    gpRollingTime->setTime(QTime(9, 41, 7));

    keepScreen(QStringLiteral("clockpicker"), {&backdrop, dialog.data(), gpRollingTime.data()});
    dialog->close();
}

// The question a day without times gets, over the range dialog it
// belongs to.
TEST_P(DateScreens, RangeQuestion)
{
    DateTimeWidget dialog;
    for (CalendarWidget *calendar : {dialog.startCalendar(), dialog.endCalendar()})
        calendar->setSelectedDate(QDate(2026, 12, 12));
    dialog.addFromDate(QDate(2026, 12, 12));
    dialog.addToDate(QDate(2026, 12, 12));
    // With the 860 x 540 dialog this centres it at (530, 270).
    dialog.move((kPanelWidth - dialog.width()) / 2, (kPanelHeight - dialog.height()) / 2);
    dialog.show();
    // Parented to the range dialog, as the range question is.
    tipbox question(2, &dialog);
    question.setText(rangeErrorText(true, true));
    expectDrawable(question.text(), QFont(QStringLiteral("SimHei")));
    question.move((kPanelWidth - question.width()) / 2, (kPanelHeight - question.height()) / 2);
    question.show();
    keepScreen(QStringLiteral("rangequestion"), {&backdrop, &dialog, &question});
}

// The range dialog with its picker, the clock dialog and the range
// question, built in Chinese and then in English with the shipped
// translation file: no English text is left in Chinese, none is lost.
TEST_F(DateScreenTest, TheDateScreensSpeakEnglishFromTheShippedTranslation)
{
    // Two slots indexed by the language value, so both languages used must be 0 or 1.
    ScreenTexts texts[2];
    for (const int language : {LangSimplifiedChinese, LangEnglish}) {
        Language = language;
        // The shipped English translation is loaded only for the English pass and released at the
        // end of each iteration.
        std::optional<ShippedEnglish> english;
        if (language == LangEnglish)
            english.emplace();
        {
            RangeScreen screen = openRangeDialog();
            collectTexts(&texts[language], QStringLiteral("range fields"), screen.area);
            collectTexts(&texts[language], QStringLiteral("range dialog"), screen.dialog.get());
            QTest::mouseClick(screen.dialog->endTimeField(), Qt::LeftButton);
            ASSERT_TRUE(gpRollingTime);
            collectTexts(&texts[language], QStringLiteral("time picker"), gpRollingTime.data());
            closeOpenTimePicker();
            // Deleting area takes both fields with it before the next pass builds new ones; the
            // dialog goes when screen leaves the block.
            delete screen.area;
        }
        const QPointer<modifyTimeWidget> clock = modifyTimeWidget::openOver(&backdrop);
        ASSERT_TRUE(clock);
        collectTexts(&texts[language], QStringLiteral("clock"), clock.data());
        clock->close();

        tipbox question(2);
        question.setText(pickerText(PickerText::RangeError));
        question.show();
        collectTexts(&texts[language], QStringLiteral("range question"), &question);
    }
    expectEnglishOnly(texts[LangEnglish]);
    expectNoneEmptied(texts[LangSimplifiedChinese], texts[LangEnglish]);
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, DateScreens, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(kLanguageNames[info.param]);
                         });
