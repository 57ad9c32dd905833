/*
 * Shrinks a label's font one pixel at a time until its text fits the label's width, and applies
 * the chosen size through a style sheet appended to the label's own sheet. fitLabelText records
 * the label's polished pixel size and sheet once, as dynamic properties, and attaches a resize
 * filter. refit searches down from that recorded size to the smallest allowed size, and writes a
 * sheet only when the result differs from the size now in effect. textWidth measures rich text
 * through a text document and plain text line by line.
 */
#include "widgets/controls/labeltextfit.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTextDocument>
#include <QtMath>

namespace {

// The label's own face and sheet before a smaller face was given, and the
// smallest face allowed.
constexpr char kBasePxProperty[] = "fitBasePx";
constexpr char kBaseSheetProperty[] = "fitBaseSheet";
constexpr char kSmallestPxProperty[] = "fitSmallestPx";

// Rich text, whether declared or auto-detected, is measured as a marginless document's ideal width
// rounded up; plain text is the width of its widest newline-separated line.
int textWidth(const QLabel *label, const QFont &face)
{
    const QString text = label->text();
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(face);
        document.setHtml(text);
        return qCeil(document.idealWidth());
    }
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, QFontMetrics(face).horizontalAdvance(line));
    return widest;
}

void refit(QLabel *label)
{
    const int room = label->contentsRect().width() - 2 * label->margin();
    // A label that is not laid out yet (width 0 or 1) or is empty is left as it is.
    if (room <= 1 || label->text().isEmpty())
        return;
    const int base = label->property(kBasePxProperty).toInt();
    const int smallest = label->property(kSmallestPxProperty).toInt();
    QFont face = label->font();
    int size = base;
    // Stops at the first size that fits, or at smallest even if the text still overflows. For
    // example, base 20, smallest 12 and text fitting at 17: sizes 20, 19 and 18 fail and the loop
    // breaks at 17.
    for (; size > smallest; --size) {
        face.setPixelSize(size);
        if (textWidth(label, face) <= room)
            break;
    }
    // Setting no sheet when the size already matches keeps repeated resizes from reapplying the
    // same style.
    if (size == QFontInfo(label->font()).pixelSize())
        return;
    const QString sheet = label->property(kBaseSheetProperty).toString();
    // At the base size the original sheet alone is restored, which undoes an earlier shrink;
    // otherwise the font-size rule is appended after the label's own rules.
    label->setStyleSheet(size < base ? sheet + QStringLiteral("QLabel{font-size: %1px;}").arg(size) : sheet);
}

// Fits the label again when its width changes.
class ResizeRefit : public QObject
{
public:
    explicit ResizeRefit(QLabel *label)
        : QObject(label)
    {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            refit(static_cast<QLabel *>(watched));
        // Returning false lets the label still handle its own resize.
        return false;
    }
};

}  // namespace

void fitLabelText(QLabel *label, int smallestPx)
{
    if (!label)
        return;
    // Only the first call records the base and installs the filter, so the recorded base is never
    // a shrunken size and the label has one filter at most.
    if (!label->property(kBasePxProperty).isValid()) {
        // Polishing first makes the recorded size come from the style sheet's font rather than the
        // default one.
        label->ensurePolished();
        label->setProperty(kBasePxProperty, QFontInfo(label->font()).pixelSize());
        label->setProperty(kBaseSheetProperty, label->styleSheet());
        new ResizeRefit(label);
    }
    label->setProperty(kSmallestPxProperty, smallestPx);
    refit(label);
}
