/*
 * Shrinks a row of push buttons to one common font pixel size at which every text fits its
 * button's content area, and elides any text that still does not fit. Each button keeps its full
 * text, its shown text and its original style sheet in dynamic properties. A later call therefore
 * measures from the full text and the original sheet, not from an earlier fit's elided text and
 * font-size rule.
 */
#include "widgets/controls/buttontextfit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <limits>

namespace {

// The text a button was given, kept while it shows an elided one, the
// text it shows, and its own style sheet before a face was added to it.
constexpr char kFullTextProperty[] = "fitFullText";
constexpr char kShownTextProperty[] = "fitShownText";
constexpr char kBaseSheetProperty[] = "fitBaseSheet";

// The stored full text applies only while the button still shows the stored shown text. Once
// something else calls setText, the current text wins.
QString fullText(const QPushButton *button)
{
    const QVariant shown = button->property(kShownTextProperty);
    if (shown.isValid() && button->text() == shown.toString())
        return button->property(kFullTextProperty).toString();
    return button->text();
}

// Only the first call records the sheet, so the font-size rule added later never becomes part of
// the base.
QString baseSheet(QPushButton *button)
{
    if (!button->property(kBaseSheetProperty).isValid())
        button->setProperty(kBaseSheetProperty, button->styleSheet());
    return button->property(kBaseSheetProperty).toString();
}

int textRoom(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    // Measures the style's content rectangle for the button, not the whole button width.
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
}

int widestLine(const QFont &font, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, QFontMetrics(font).horizontalAdvance(line.trimmed()));
    return widest;
}

}  // namespace

void fitButtonTexts(const QList<QPushButton *> &row, int smallestPx)
{
    // Each button's own face, measured without an earlier fit's sheet.
    QList<QString> texts;
    for (QPushButton *button : row) {
        texts << fullText(button);
        // Restoring the base sheet and repolishing returns the font to the style's own size, which
        // then caps the search.
        button->setStyleSheet(baseSheet(button));
        button->ensurePolished();
    }
    int size = std::numeric_limits<int>::max();
    for (QPushButton *button : row)
        size = std::min(size, QFontInfo(button->font()).pixelSize());
    // Steps down one pixel at a time from the smallest style size and stops at the first size
    // where all texts fit. If none fits, it stops at smallestPx without testing it. Example: faces
    // of 20 and 18 px start the search at 18; if all texts fit at 16, the loop stops there.
    for (; size > smallestPx; --size) {
        bool fits = true;
        for (int i = 0; i < row.size() && fits; ++i) {
            QFont face = row.at(i)->font();
            face.setPixelSize(size);
            fits = widestLine(face, texts.at(i)) <= textRoom(row.at(i));
        }
        if (fits)
            break;
    }
    for (int i = 0; i < row.size(); ++i) {
        QPushButton *button = row.at(i);
        const QString text = texts.at(i);
        // The font-size rule is added only below the style's own size, so a button whose text
        // already fits keeps its plain sheet.
        if (size < QFontInfo(button->font()).pixelSize())
            button->setStyleSheet(baseSheet(button) + QStringLiteral("QPushButton{font-size: %1px;}").arg(size));
        QFont face = button->font();
        face.setPixelSize(size);
        QString shown = text;
        if (widestLine(face, text) > textRoom(button))
            shown = QFontMetrics(face).elidedText(text, Qt::ElideRight, textRoom(button));
        button->setText(shown);
        // A tool tip is set only when the text was elided.
        button->setToolTip(shown == text ? QString() : text);
        button->setProperty(kFullTextProperty, text);
        button->setProperty(kShownTextProperty, shown);
    }
}
