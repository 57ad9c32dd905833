#include "screentexts.h"

#include "workdir.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QWidget>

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
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawTextItem(const QPointF &, const QTextItem &item) override
    {
        if (!item.text().trimmed().isEmpty())
            texts << item.text();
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

    QStringList texts;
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

}  // namespace

ShippedEnglish::ShippedEnglish()
{
    if (!translator.load(file())) {
        ADD_FAILURE() << "cannot load " << qPrintable(file());
        return;
    }
    installed = QCoreApplication::installTranslator(&translator);
    EXPECT_TRUE(installed);
}

ShippedEnglish::~ShippedEnglish()
{
    if (installed)
        QCoreApplication::removeTranslator(&translator);
}

QString ShippedEnglish::file()
{
    return QDir(binDir()).filePath(QStringLiteral("Translator/tr_en.qm"));
}

void collectTexts(ScreenTexts *texts, const QString &screen, QWidget *root, const TextWalk &walk)
{
    QList<QWidget *> widgets{root};
    widgets += root->findChildren<QWidget *>();
    for (QWidget *w : qAsConst(widgets)) {
        if ((w != root && (!w->isVisibleTo(root) || w->isWindow())) || inside(w, walk.skipped))
            continue;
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
