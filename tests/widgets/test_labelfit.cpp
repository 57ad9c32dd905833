#include "widgetfixture.h"

#include "widgets/controls/colorbutton.h"
#include "widgets/controls/edit.h"
#include "widgets/dialogs/inputbox.h"
#include "params/systemparam.h"

#include <QDir>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cstring>
#include <iterator>

// The translated labels must fit the widgets they are shown on: the
// maintenance buttons of the advanced settings page and the login box's
// password prompt. With MOULD_SCREENSHOT_DIR set, each language's widgets
// are written there as one picture for a person to look at.
namespace {

// The maintenance buttons: blue ColorButtons of 150 x 50 under the page's
// sheet, which leaves room for an icon on the left (the icons themselves do
// not change the text's room). The button's own sheet keeps its text size,
// since a widget's own sheet wins over its parent's.
const QSize kMaintenanceButtonSize(150, 50);
const char kMaintenanceButtonStyle[] =
    "QPushButton#%1{background-color: #2687F2;font-size: 24px;text-align: bottom;color: #FFFFFF;"
    "font-weight: 400;padding-left: 20px;padding-right: 5px}";
// Backup, restore, delete, export, update, exit, clock, calibration,
// factory reset, versions.
const int kMaintenanceRows[] = {182, 183, 184, 326, 325, 210, 401, 458, 551, 615};
constexpr int kButtonsPerLine = 5;
constexpr int kButtonGapPx = 10;

constexpr int kRowEnterPassword = 125;
constexpr int kRowWrongPassword = 357;

const QColor kBackdrop(QStringLiteral("#101418"));

int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line.trimmed()));
    return widest;
}

int textRoom(const QPushButton &button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
}

int textRoom(const QLineEdit &field)
{
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.lineWidth = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field) : 0;
    const QRect contents = field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field);
    const QMargins margins = field.textMargins();
    return contents.width() - margins.left() - margins.right();
}

class LabelFit : public WidgetTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        fillTextTable();
        Language = GetParam();
        record = makeDefaultSystemParam();
        std::strncpy(record.password, "2468", sizeof(record.password) - 1);
        saved = gpSystemParam;
        gpSystemParam = &record;
    }
    void TearDown() override
    {
        gpSystemParam = saved;
        WidgetTest::TearDown();
    }

    // Our own translations must fit; the given Chinese and English labels
    // are shown as they are.
    bool translated() const { return GetParam() == LangTraditionalChinese || GetParam() == LangJapanese; }

    void keep(const QImage &image, const QString &what) const
    {
        const QString dir = qEnvironmentVariable("MOULD_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        const QString name = QStringLiteral("%1-lang%2.png").arg(what).arg(GetParam());
        EXPECT_TRUE(image.save(QDir(dir).filePath(name))) << qPrintable(name);
    }

    SystemParam record{};
    SystemParam *saved = nullptr;
};

TEST_P(LabelFit, maintenanceButtonLabelsFitTheirButtons)
{
    QWidget page;
    const int lines = (std::size(kMaintenanceRows) + kButtonsPerLine - 1) / kButtonsPerLine;
    page.resize(kButtonsPerLine * (kMaintenanceButtonSize.width() + kButtonGapPx) + kButtonGapPx,
                lines * (kMaintenanceButtonSize.height() + kButtonGapPx) + kButtonGapPx);

    QString sheet;
    int index = 0;
    for (const int row : kMaintenanceRows) {
        auto *button = new ColorButton(textRow(row), &page);
        button->setObjectName(QStringLiteral("maintenance%1").arg(row));
        sheet += QString::fromLatin1(kMaintenanceButtonStyle).arg(button->objectName());
        button->setGeometry(kButtonGapPx + (index % kButtonsPerLine) * (kMaintenanceButtonSize.width() + kButtonGapPx),
                            kButtonGapPx + (index / kButtonsPerLine) * (kMaintenanceButtonSize.height() + kButtonGapPx),
                            kMaintenanceButtonSize.width(), kMaintenanceButtonSize.height());
        ++index;
    }
    page.setStyleSheet(sheet);
    page.show();

    for (QPushButton *button : page.findChildren<QPushButton *>()) {
        button->ensurePolished();
        SCOPED_TRACE(button->text().toStdString());
        ASSERT_FALSE(button->text().isEmpty());
        if (translated()) {
            EXPECT_LE(widestLine(QFontMetrics(button->font()), button->text()), textRoom(*button));
        }
    }

    QImage image(page.size(), QImage::Format_ARGB32);
    image.fill(kBackdrop);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, page.grab());
    keep(image, QStringLiteral("maintenance-buttons"));
}

TEST_P(LabelFit, passwordPromptsFitTheLoginField)
{
    inputbox wrongTry(1);
    wrongTry.passwordField()->setText(QStringLiteral("1111"));
    wrongTry.accept();
    ASSERT_EQ(wrongTry.passwordField()->placeholderText(), textRow(kRowWrongPassword));

    inputbox asking(1);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(asking.passwordField(), &focusIn);
    ASSERT_EQ(asking.passwordField()->placeholderText(), textRow(kRowEnterPassword));

    for (const inputbox *box : {&wrongTry, &asking}) {
        const Edit *field = box->passwordField();
        SCOPED_TRACE(field->placeholderText().toStdString());
        EXPECT_LE(QFontMetrics(field->font()).horizontalAdvance(field->placeholderText()), textRoom(*field));
    }

    QImage image(wrongTry.width(), 2 * wrongTry.height(), QImage::Format_ARGB32);
    image.fill(kBackdrop);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, wrongTry.grab());
    painter.drawPixmap(0, wrongTry.height(), asking.grab());
    keep(image, QStringLiteral("login-box"));
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, LabelFit,
                         ::testing::Values(LangSimplifiedChinese, LangEnglish, LangTraditionalChinese, LangJapanese),
                         [](const ::testing::TestParamInfo<int> &info) { return "language" + std::to_string(info.param); });

// Every character of our translations must come from a face that has it,
// so the panel never shows empty boxes.
TEST(TranslatedTexts, everyCharacterHasAGlyph)
{
    fillTextTable();
    const QFontMetrics metrics{QFont(QStringLiteral("SimHei"))};
    for (const int language : {LangTraditionalChinese, LangJapanese}) {
        for (int row = 0; row * kLanguageCount < kTextTableSize; ++row) {
            for (const uint c : textRow(row, language).toUcs4()) {
                if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control)
                    continue;
                EXPECT_TRUE(metrics.inFontUcs4(c))
                    << "U+" << std::hex << c << std::dec << " in row " << row << " language " << language;
            }
        }
    }
}

}  // namespace
