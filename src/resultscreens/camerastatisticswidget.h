#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class Histogram;
class QLabel;

// The NG rate as the statistics show it: 'g' with 4 digits and "%". No
// cycle counted (0 of 0) shows "0%", not the "nan%" the bare number gives.
QString ngRateText(double rate);

// The statistics page: totals on the left (cycles, NG cycles, NG rate; the
// value labels are named "totalCount", "totalNGCount" and "totalNGRate")
// and the histogram of OK and NG cycles per bucket.
class CameraStatisticsWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHistogramHeightPx = 760;

    CameraStatisticsWidget(const QList<QStringList> &labels, const QList<QList<int>> &counts, int total, int ng,
                           double rate, QWidget *parent = nullptr);

    void setTotals(int total, int ng, double rate);
    Histogram *histogram() const { return pHistogram; }

private:
    Histogram *pHistogram = nullptr;
    QLabel *pTotal = nullptr;
    QLabel *pNg = nullptr;
    QLabel *pRate = nullptr;
};
