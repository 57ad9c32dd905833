#pragma once

#include <QColor>
#include <QLine>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QVector>
#include <QWidget>

// One drawn bar of the histogram, with the count written above it (no
// text for a count of 0).
struct HistogramBar {
    QRect rect;
    QColor colour;
    int count = 0;
    QRect countRect;
};

// What the histogram paints for a size: two charts, the first half of the
// buckets in the upper one and the rest in the lower one, each bucket an
// OK bar left of its centre and an NG bar right of it, its start and end
// label below the baseline.
struct HistogramLayout {
    QVector<QLine> axes;
    QVector<HistogramBar> bars;
    QVector<QRect> labelRects;
    QStringList labels;  // "start\n-\nend", one per labelled bucket
};

// OK and NG mould cycles per time bucket, as two rows of bars. A count
// that scales below one pixel still shows as one pixel, so that a single
// cycle among thousands is seen.
class Histogram : public QWidget
{
    Q_OBJECT
public:
    static const QColor kOkColour;
    static const QColor kNgColour;

    Histogram(const QList<QStringList> &labels, const QList<QList<int>> &counts, QWidget *parent = nullptr);

    // Labels as the result store gives them: start labels, then end labels.
    void setLabels(const QList<QStringList> &labels);
    void setCounts(const QList<int> &ok, const QList<int> &ng);

    int barCount() const { return bars; }
    int maxCount() const { return largest; }
    HistogramLayout layoutFor(const QSize &size) const;

signals:
    void finishDraw();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rescale();

    QList<int> okCounts;
    QList<int> ngCounts;
    QStringList startLabels;
    QStringList endLabels;
    int bars = 0;
    int largest = 0;
};
