#include "screentexts.h"

#include "workdir.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QWidget>

#include <atomic>

#include <gtest/gtest.h>

namespace {

// A paint engine that keeps the text of every text item painted on it and
// draws nothing else: whatever a widget paints in words, through its style,
// a delegate or its own paintEvent, passes here as text.
class TextRecordingEngine : public QPaintEngine
{
public:
    TextRecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            transform = state.transform();
    }
    Type type() const override { return QPaintEngine::User; }
    void drawTextItem(const QPointF &point, const QTextItem &item) override
    {
        if (item.text().trimmed().isEmpty())
            return;
        texts << item.text();
        const QPointF start = transform.map(point);
        Span span{item.text(), start.x(), start.x() + item.width() * transform.m11()};
        // A text drawn into a rectangle narrower than itself is clipped to
        // that rectangle: cut at its left, its right or both, though it may
        // lie well inside the widget. Both in the painter's own coordinates.
        if (const QPainter *p = painter(); p && p->hasClipping()) {
            const QRectF clip = p->clipBoundingRect();
            span.clipped = point.x() < clip.left() - kClipTolerancePx
                           || point.x() + item.width() > clip.right() + 1 + kClipTolerancePx;
        }
        spans << span;
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}

    struct Span {
        QString text;
        qreal left;
        qreal right;
        bool clipped = false;  // cut by the painter's clip
    };
    // A pixel of rounding either way.
    static constexpr qreal kClipTolerancePx = 1;

    QStringList texts;
    QList<Span> spans;
    QTransform transform;
};

// A device of a widget's size that paints through the recording engine.
class TextRecorder : public QPaintDevice
{
public:
    explicit TextRecorder(QSize size)
        : size(size)
    {
    }
    ~TextRecorder() override = default;
    QPaintEngine *paintEngine() const override { return &engine; }
    QStringList texts() const { return engine.texts; }
    QList<TextRecordingEngine::Span> spans() const { return engine.spans; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        constexpr int kDpi = 96;
        constexpr double kMmPerInch = 25.4;
        switch (metric) {
        case PdmWidth: return size.width();
        case PdmHeight: return size.height();
        case PdmWidthMM: return int(size.width() * kMmPerInch / kDpi);
        case PdmHeightMM: return int(size.height() * kMmPerInch / kDpi);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return kDpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size;
    mutable TextRecordingEngine engine;
};

QString pathOf(const QWidget *widget, const QWidget *root)
{
    QStringList parts;
    for (const QWidget *w = widget; w && w != root->parentWidget(); w = w->parentWidget()) {
        // Class and place among its siblings: object names may be made of
        // a language's words.
        QString part = QString::fromLatin1(w->metaObject()->className());
        if (const QWidget *parent = w->parentWidget()) {
            int index = 0;
            for (const QObject *sibling : parent->children()) {
                if (sibling == w)
                    break;
                if (sibling->metaObject() == w->metaObject())
                    ++index;
            }
            part += QStringLiteral("[%1]").arg(index);
        }
        parts.prepend(part);
    }
    return parts.join(QLatin1Char('/'));
}

bool inside(const QWidget *widget, const QList<const QWidget *> &subtrees)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (subtrees.contains(w))
            return true;
    }
    return false;
}

std::atomic<int> englishInstalled{0};

// The widgets a walk of `root` looks at.
QList<QWidget *> walkedWidgets(QWidget *root, const TextWalk &walk)
{
    QList<QWidget *> widgets{root};
    widgets += root->findChildren<QWidget *>();
    QList<QWidget *> walked;
    for (QWidget *w : qAsConst(widgets)) {
        if ((w != root && (!w->isVisibleTo(root) || w->isWindow())) || inside(w, walk.skipped))
            continue;
        walked << w;
    }
    return walked;
}

// Lines as drawn: a blank at the end shows nothing.
QStringList shownLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    static const QRegularExpression trailing(QStringLiteral("\\s+$"));
    QStringList lines = text.split(breaks);
    for (QString &line : lines)
        line.remove(trailing);
    return lines;
}

// A button's text without its mnemonic marks ("&&" shows one "&").
QString buttonText(const QAbstractButton *button)
{
    QString text = button->text();
    text.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xE000), QLatin1Char('&'));
    return text;
}

// The width a push button leaves its text: the style's contents rectangle
// (padding and borders of its sheet included) less its icon and the gap
// after it.
int buttonTextRoom(const QPushButton *button)
{
    constexpr int kIconGapPx = 4;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    if (!button->icon().isNull())
        room -= button->iconSize().width() + kIconGapPx;
    return room;
}

struct Overflow {
    QString text;
    int width;
    int room;
};

QList<Overflow> labelOverflows(const QLabel *label)
{
    const QString text = label->text();
    if (text.trimmed().isEmpty())
        return {};
    const QFontMetrics metrics(label->font());
    const int room = label->contentsRect().width() - 2 * label->margin() - qMax(0, label->indent());
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    QList<Overflow> found;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setHtml(text);
        document.setDocumentMargin(0);
        if (!label->wordWrap() && document.idealWidth() > room)
            found << Overflow{document.toPlainText(), int(document.idealWidth()), room};
        return found;
    }
    if (label->wordWrap()) {
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        for (const QString &word : text.split(blanks, Qt::SkipEmptyParts)) {
            if (metrics.horizontalAdvance(word) > room)
                found << Overflow{word, metrics.horizontalAdvance(word), room};
        }
        const int height = metrics.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, text).height();
        const int heightRoom = label->contentsRect().height() - 2 * label->margin();
        if (height > heightRoom)
            found << Overflow{text + QStringLiteral(" (lines higher than the label)"), height, heightRoom};
        return found;
    }
    for (const QString &line : shownLines(text)) {
        if (metrics.horizontalAdvance(line) > room)
            found << Overflow{line, metrics.horizontalAdvance(line), room};
    }
    return found;
}

QList<Overflow> buttonOverflows(const QAbstractButton *button)
{
    // A check box or radio button is as wide as its indicator and text
    // need (its size hint) or cut.
    if (!qobject_cast<const QPushButton *>(button)) {
        if (button->sizeHint().width() > button->width())
            return {Overflow{buttonText(button), button->sizeHint().width(), button->width()}};
        return {};
    }
    const QFontMetrics metrics(button->font());
    const int room = buttonTextRoom(qobject_cast<const QPushButton *>(button));
    QList<Overflow> found;
    for (const QString &line : shownLines(buttonText(button))) {
        if (!line.isEmpty() && metrics.horizontalAdvance(line) > room)
            found << Overflow{line, metrics.horizontalAdvance(line), room};
    }
    return found;
}

// Text a widget paints itself, beyond its own sides (a pixel of rounding
// allowed). Scrolled content (item views, their headers and viewports) may
// lie beyond the sides and is not judged here.
// With `clippedOnly`, only the texts the painter's clip cut (a label or a
// button measured by its own rule above may still be drawn into a smaller
// rectangle than it says).
QList<Overflow> paintedOverflows(QWidget *widget, const TextWalk &walk, bool clippedOnly = false)
{
    const QWidget *parent = widget->parentWidget();
    if (widget->inherits("QAbstractScrollArea") || widget->inherits("QHeaderView")
        || (parent && parent->inherits("QAbstractScrollArea")))
        return {};
    // A field's text is entered data that scrolls within the field.
    if (widget->inherits("QLineEdit"))
        return {};
    TextRecorder recorder(widget->size());
    if (!walk.paintContent || !walk.paintContent(widget, &recorder))
        widget->render(&recorder, QPoint(), QRegion(), QWidget::RenderFlags());
    QList<Overflow> found;
    for (const TextRecordingEngine::Span &span : recorder.spans()) {
        const bool outside = span.left < -1 || span.right > widget->width() + 1;
        if (span.clipped || (outside && !clippedOnly))
            found << Overflow{span.text, int(span.right - span.left), widget->width()};
    }
    return found;
}

// Words a text was cut to, to squeeze it into its control: a word with a
// lone capital letter after it ("Switch C", "Ejector P"), a word glued to a
// cut one ("AutoExpos"), or a known cut form ("Clmp").
QStringList cutShortWords(const QString &text)
{
    static const QRegularExpression loneCapital(QStringLiteral("\\b[A-Za-z]{2,} [A-Z](?![\\w#.+-])"));
    static const QRegularExpression glued(QStringLiteral("\\b[A-Z][a-z]+[A-Z][a-z]+\\b"));
    static const QRegularExpression known(QStringLiteral("\\b(Clmp|Thim|Alrm|DLY)\\b"));
    QStringList found;
    for (const QRegularExpression *pattern : {&loneCapital, &glued, &known}) {
        auto it = pattern->globalMatch(text);
        while (it.hasNext())
            found << it.next().captured();
    }
    return found;
}

}  // namespace

ShippedEnglish::ShippedEnglish()
{
    if (!translator.load(file())) {
        ADD_FAILURE() << "cannot load " << qPrintable(file());
        return;
    }
    installed = QCoreApplication::installTranslator(&translator);
    EXPECT_TRUE(installed);
    if (installed)
        ++englishInstalled;
}

ShippedEnglish::~ShippedEnglish()
{
    if (installed) {
        QCoreApplication::removeTranslator(&translator);
        --englishInstalled;
    }
}

bool ShippedEnglish::active()
{
    return englishInstalled > 0;
}

QString ShippedEnglish::file()
{
    return QDir(binDir()).filePath(QStringLiteral("Translator/tr_en.qm"));
}

void collectTexts(ScreenTexts *texts, const QString &screen, QWidget *root, const TextWalk &walk)
{
    if (ShippedEnglish::active())
        expectTextsFit(screen, root, walk);
    for (QWidget *w : walkedWidgets(root, walk)) {
        TextRecorder recorder(w->size());
        if (!walk.paintContent || !walk.paintContent(w, &recorder))
            w->render(&recorder, QPoint(), QRegion(), QWidget::RenderFlags());
        QStringList shown = recorder.texts();
        if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
        }
        if (w->isWindow() && !(w->windowFlags() & Qt::FramelessWindowHint) && !w->windowTitle().isEmpty())
            shown << w->windowTitle();
        (*texts)[screen + QLatin1Char('/') + pathOf(w, root)] += shown;
    }
}

void expectTextsFit(const QString &screen, QWidget *root, const TextWalk &walk)
{
    for (QWidget *w : walkedWidgets(root, walk)) {
        w->ensurePolished();
        QList<Overflow> overflows;
        // The camera view's ROI labels are part of the picture it paints
        // over the frame, placed by the view, not texts of a control.
        if (w->inherits("CammerWidget"))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(w))
            overflows = labelOverflows(label);
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            overflows = buttonOverflows(button);
        else
            overflows = paintedOverflows(w, walk);
        if (overflows.isEmpty() && (qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w)))
            overflows = paintedOverflows(w, walk, true);
        QString shown;
        if (const auto *label = qobject_cast<const QLabel *>(w))
            shown = label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            shown = button->text();
        for (const QString &word : cutShortWords(shown)) {
            ADD_FAILURE() << qPrintable(screen) << '/' << qPrintable(pathOf(w, root)) << ": \"" << shown.toStdString()
                          << "\" holds \"" << word.toStdString() << "\", cut short to fit";
        }
        for (const Overflow &o : qAsConst(overflows)) {
            ADD_FAILURE() << qPrintable(screen) << '/' << qPrintable(pathOf(w, root)) << ": \"" << o.text.toStdString()
                          << "\" is " << o.width << " px wide in a room of " << o.room << " px";
        }
    }
}

bool holdsCjk(const QString &text)
{
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{30ff}\\x{3400}-\\x{9fff}\\x{f900}-\\x{faff}"
                                                       "\\x{ff00}-\\x{ffef}]"));
    return cjk.match(text).hasMatch();
}

void expectEnglishOnly(const ScreenTexts &english)
{
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        for (const QString &text : it.value()) {
            EXPECT_FALSE(holdsCjk(text) || text.contains(QLatin1String("::")))
                << qPrintable(it.key()) << " shows \"" << text.toStdString() << '"';
        }
    }
}

void expectNoneEmptied(const ScreenTexts &chinese, const ScreenTexts &english)
{
    for (auto it = chinese.cbegin(); it != chinese.cend(); ++it) {
        if (it.value().join(QString()).trimmed().isEmpty())
            continue;
        EXPECT_FALSE(english.value(it.key()).join(QString()).trimmed().isEmpty())
            << qPrintable(it.key()) << " shows \"" << it.value().join(QLatin1Char(' ')).toStdString()
            << "\" in Chinese and nothing in English";
    }
}
