/*
 * Builds a statistics panel: a left column of fixed-size captions and values for total, NG count
 * and NG rate, beside a histogram of the per-bucket counts. The constructor keeps the three value
 * labels, so setTotals can refresh their text later without rebuilding the panel.
 */
#include "resultscreens/camerastatisticswidget.h"

#include "resultscreens/histogram.h"
#include "base/texttable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kColumnSpacingPx = 20;
constexpr int kColumnMarginPx = 30;
constexpr int kSideMarginPx = 10;
constexpr int kTitleWidthPx = 150;
constexpr int kTitleHeightPx = 35;
constexpr int kLabelWidthPx = 120;
constexpr int kLabelHeightPx = 25;
constexpr int kFontPt = 10;
constexpr int kRatePrecision = 4;
constexpr int kTotalTitleRow = 587;  // "总计"
constexpr int kTotalRow = 547;       // "生产总数"
constexpr int kNgTotalRow = 543;     // "NG总数"
constexpr int kNgRateRow = 588;      // "NG率"

}  // namespace

// A NaN rate shows as 0%. Other rates keep four significant digits, so 12.3456 reads 12.35% and
// 1234567 reads 1.235e+06%.
QString ngRateText(double rate)
{
    if (std::isnan(rate))
        rate = 0;
    return QString::number(rate, 'g', kRatePrecision) + QLatin1Char('%');
}

CameraStatisticsWidget::CameraStatisticsWidget(const QList<QStringList> &labels, const QList<QList<int>> &counts,
                                               int total, int ng, double rate, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CameraStatisticsWidget"));
    pHistogram = new Histogram(labels, counts, this);
    pHistogram->setFixedHeight(kHistogramHeightPx);

    const QFont font(QStringLiteral("SimHei"), kFontPt);
    // Every label gets a fixed size and the same font, so the column keeps its width whatever text
    // it shows.
    auto label = [&](const QString &text, int w, int h) {
        auto *l = new QLabel(text, this);
        l->setFixedSize(w, h);
        l->setFont(font);
        return l;
    };
    auto *column = new QVBoxLayout;
    column->setSpacing(kColumnSpacingPx);
    column->setContentsMargins(kColumnMarginPx, kColumnMarginPx, 0, 0);
    column->addWidget(label(textRow(kTotalTitleRow), kTitleWidthPx, kTitleHeightPx));
    // Each statistic is a caption stacked above an empty value label. Only the value label is
    // returned, because setTotals fills it later.
    auto pair = [&](int captionRow, const char *name, const char *style) {
        QLabel *caption = label(textRow(captionRow), kLabelWidthPx, kLabelHeightPx);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QLabel *value = label(QString(), kLabelWidthPx, kLabelHeightPx);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setObjectName(QLatin1String(name));
        value->setStyleSheet(QLatin1String(style));
        column->addWidget(caption);
        column->addWidget(value);
        return value;
    };
    pTotal = pair(kTotalRow, "totalCount", "color: #F2803F;");
    pNg = pair(kNgTotalRow, "totalNGCount", "color:red;");
    pRate = pair(kNgRateRow, "totalNGRate", "color:red;");
    // The stretch keeps the labels packed at the top when the panel is taller than the column.
    column->addStretch();
    // This call must come after all three value labels exist, since setTotals writes into each of
    // them.
    setTotals(total, ng, rate);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kSideMarginPx, 0, kSideMarginPx, 0);
    row->addLayout(column);
    // Stretch factor 1 gives the histogram all the width the fixed column does not take.
    row->addWidget(pHistogram, 1);
}

void CameraStatisticsWidget::setTotals(int total, int ng, double rate)
{
    pTotal->setText(QString::number(total));
    pNg->setText(QString::number(ng));
    pRate->setText(ngRateText(rate));
}
