/*
 * Draws OK and NG cycle counts per bucket as bars in two stacked charts. setLabels stores the
 * start and end labels. setCounts stores the counts, fixes the bar count and finds the largest
 * count. layoutFor turns that state and a widget size into rectangles and texts without painting,
 * and paintEvent paints that layout and then the legend. The bar count is taken from the start
 * labels when setCounts runs, so labels have to be set first, as the constructor does.
 */
#include "resultscreens/histogram.h"

#include "base/texttable.h"

#include <QPainter>

#include <algorithm>

const QColor Histogram::kOkColour(0, 255, 0, 200);
const QColor Histogram::kNgColour(255, 0, 0, 200);

namespace {

constexpr int kMarginPx = 20;
constexpr int kChartTopPx = 40;
constexpr int kLabelHeightPx = 40;
constexpr int kBarWidthPx = 40;
constexpr int kCountHeightPx = 20;
// Space a chart keeps above its tallest bar: half the height less this.
constexpr int kChartReservePx = 120;
constexpr int kAxisFontPt = 8;
constexpr int kLegendFontPt = 15;
constexpr int kLegendTextWidthPx = 100;
constexpr int kLegendHeightPx = 30;
constexpr int kSwatchWidthPx = 58;
constexpr int kLegendRightPx = 40;
constexpr int kLegendGapPx = 5;
constexpr int kOkLegendRow = 589;  // "合格次数"
constexpr int kNgLegendRow = 590;  // "异常次数"

}  // namespace

Histogram::Histogram(const QList<QStringList> &labels, const QList<QList<int>> &counts, QWidget *parent)
    : QWidget(parent)
{
    setLabels(labels);
    // A missing row of counts comes out as an empty list, which makes zero bars.
    setCounts(counts.value(0), counts.value(1));
}

void Histogram::setLabels(const QList<QStringList> &labels)
{
    startLabels = labels.value(0);
    endLabels = labels.value(1);
    update();
}

void Histogram::setCounts(const QList<int> &ok, const QList<int> &ng)
{
    okCounts = ok;
    ngCounts = ng;
    // Buckets without both counts and a start label are dropped: 5 OK counts, 4 start labels and 6
    // NG counts give 4 bars. End labels take no part in this.
    bars = std::min({okCounts.size(), startLabels.size(), ngCounts.size()});
    // Runs before update() so the repaint scales by the new largest count.
    rescale();
    update();
    // Emitted once a repaint has been scheduled, not once it has been painted.
    emit finishDraw();
}

void Histogram::rescale()
{
    // Starting at 0 keeps the largest count at 0 when there are no counts, and layoutFor then uses
    // a scale of 0.
    largest = 0;
    for (int c : okCounts)
        largest = std::max(largest, c);
    for (int c : ngCounts)
        largest = std::max(largest, c);
}

HistogramLayout Histogram::layoutFor(const QSize &size) const
{
    const int w = size.width();
    const int h = size.height();
    HistogramLayout out;
    // For h = 760 this is 340, the same as upperBaseline, so the upper bars stand on this axis.
    // The lower chart's axis is at 720 and its vertical axis runs from 420 to 720.
    const int upperAxisY = (h - 40) / 2 - 20;
    out.axes = {QLine(kMarginPx, upperAxisY, w - kMarginPx, upperAxisY), QLine(kMarginPx, kChartTopPx, kMarginPx, upperAxisY),
                QLine(kMarginPx, h - 40, w - kMarginPx, h - 40), QLine(kMarginPx, h / 2 + 40, kMarginPx, h - 40)};

    // For h = 760 there are 260 px for the tallest bar, so a largest count of 520 gives 0.5 px per
    // cycle. The check avoids dividing by zero.
    const float scale = largest > 0 ? float(h / 2 - kChartReservePx) / float(largest) : 0.0f;
    // An odd count puts the extra bucket in the lower chart: 5 buckets give 2 upper and 3 lower.
    const int upperBars = bars / 2;
    // For w = 1000, two upper buckets give a step of 960 / 3 = 320, with centres at 320 and 640.
    const int upperStep = (w - 2 * kMarginPx) / (upperBars + 1);
    const int lowerStep = (w - 2 * kMarginPx) / (bars - upperBars + 1);
    const int upperBaseline = h / 2 - 40;
    const int lowerBaseline = h - 40;

    auto bar = [&](int count, int left, int baseline, const QColor &colour) {
        float height = float(count) * scale;
        // For count 1 at scale 0.01 the height becomes 1.01, which truncates to 1 px. A count of 0
        // stays at 0 px.
        if (height < 1.0f && count != 0)
            height += 1.0f;
        HistogramBar b;
        // The top is the baseline less the height, so the bar grows upward from the baseline.
        b.rect = QRect(left, int(float(baseline) - height), kBarWidthPx, int(height));
        b.colour = colour;
        b.count = count;
        b.countRect = QRect(left, int(float(baseline) - height - kCountHeightPx), kBarWidthPx, kCountHeightPx);
        out.bars.append(b);
    };
    for (int k = 0; k < bars; ++k) {
        const bool upper = k < upperBars;
        const int step = upper ? upperStep : lowerStep;
        const int baseline = upper ? upperBaseline : lowerBaseline;
        // x is the bucket centre. The OK bar covers x-40 to x and the NG bar covers x to x+40.
        const int x = ((upper ? k : k - upperBars) + 1) * step;
        out.labelRects.append(QRect(x - step / 2, baseline, step, kLabelHeightPx));
        // value() gives an empty end label when there are fewer end labels than buckets.
        out.labels.append(QStringLiteral("%1\n-\n%2").arg(startLabels.at(k), endLabels.value(k)));
        bar(okCounts.at(k), x - kBarWidthPx, baseline, kOkColour);
        bar(ngCounts.at(k), x, baseline, kNgColour);
    }
    return out;
}

void Histogram::paintEvent(QPaintEvent *)
{
    // The layout is rebuilt from the current size on every paint, so a resize needs no other step.
    const HistogramLayout layout = layoutFor(size());
    QPainter painter(this);
    QFont font(QStringLiteral("SimHei"), kAxisFontPt);
    painter.setFont(font);
    painter.setPen(QColor(QStringLiteral("#707070")));
    painter.drawLines(layout.axes);

    painter.setPen(QColor(QStringLiteral("#FFFFFF")));
    for (int i = 0; i < layout.labels.size(); ++i)
        painter.drawText(layout.labelRects.at(i), Qt::AlignCenter, layout.labels.at(i));
    for (const HistogramBar &b : layout.bars) {
        painter.fillRect(b.rect, b.colour);
        if (b.count != 0)
            painter.drawText(b.countRect, Qt::AlignCenter, QString::number(b.count));
    }

    font.setPointSize(kLegendFontPt);
    painter.setFont(font);
    // Right to left: OK caption, its swatch, NG caption, its swatch. A
    // caption longer than its box (English) widens it rather than being cut.
    const QFontMetrics metrics(font);
    // Cursor for the right edge of the next legend item; each item moves it to the left.
    int right = width() - kLegendRightPx;
    auto legendItem = [&](const QString &text, const QColor &colour) {
        // Boxes are at least 100 px wide. A wider caption gets its measured width plus 5 px.
        const int textWidth = std::max(kLegendTextWidthPx, metrics.horizontalAdvance(text) + kLegendGapPx);
        const QRect textRect(right - textWidth, 0, textWidth, kLegendHeightPx);
        const QRect swatch(textRect.left() - kLegendGapPx - kSwatchWidthPx, 0, kSwatchWidthPx, kLegendHeightPx);
        painter.drawText(textRect, Qt::AlignCenter, text);
        painter.fillRect(swatch, colour);
        right = swatch.left() - kLegendGapPx;
    };
    // Drawn first, so the OK item ends up rightmost.
    legendItem(textRow(kOkLegendRow), kOkColour);
    legendItem(textRow(kNgLegendRow), kNgColour);
}
