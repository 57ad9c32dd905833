/*
 * Keeps 24-hour OK/NG counts for eight cameras by eight positions, with an own row per camera and
 * an all-cameras entry, and converts rows to and from their table text. clearCounters must run
 * before row() is used, since it builds the lists that row() indexes. sumCounters then rebuilds
 * every total from the per-camera position rows. counterRowsInUse lists the stored rows, and
 * counterText and countersFromText write and read their hour lists.
 */
#include "results/counterset.h"

#include <QPair>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>

namespace {

void zero(CounterRecord &record)
{
    const QList<int> zeros = QVector<int>(kCounterHours, 0).toList();
    record.value1 = zeros;
    record.value2 = zeros;
}

void zero(CameraCounters &camera)
{
    zero(camera.total);
    // Cleared before appending so that a repeated zero() still leaves exactly eight position rows.
    camera.positions.clear();
    for (int p = 0; p < kCounterPositions; ++p) {
        camera.positions.append(CounterRecord());
        zero(camera.positions.last());
    }
}

// Sets `target` to the sum of `parts`, hour by hour.
void sumInto(CounterRecord &target, const QList<const CounterRecord *> &parts)
{
    for (int h = 0; h < kCounterHours; ++h) {
        int ok = 0;
        int ng = 0;
        for (const CounterRecord *part : parts) {
            // value() yields 0 for an hour a part lacks, so a short list sums as zeros. The
            // target, however, must already hold 24 entries.
            ok += part->value1.value(h);
            ng += part->value2.value(h);
        }
        target.value1[h] = ok;
        target.value2[h] = ng;
    }
}

}  // namespace

CounterRecord &CounterSet::row(int camera, int position)
{
    // Index 8 selects the all-cameras entry or the camera's own row. Any other index must be 0..7.
    CameraCounters &c = camera == kAllIndex ? allCameras : cameras[camera];
    return position == kAllIndex ? c.total : c.positions[position];
}

const CounterRecord &CounterSet::row(int camera, int position) const
{
    const CameraCounters &c = camera == kAllIndex ? allCameras : cameras[camera];
    return position == kAllIndex ? c.total : c.positions[position];
}

void clearCounters(CounterSet &set)
{
    zero(set.allCameras);
    set.cameras.clear();
    for (int c = 0; c < kCounterCameras; ++c) {
        set.cameras.append(CameraCounters());
        zero(set.cameras.last());
    }
}

void sumCounters(CounterSet &set)
{
    for (CameraCounters &camera : set.cameras) {
        QList<const CounterRecord *> parts;
        for (const CounterRecord &p : camera.positions)
            parts.append(&p);
        sumInto(camera.total, parts);
    }
    // The all-cameras position rows are summed from the per-camera position rows, not from the
    // camera totals.
    for (int p = 0; p < kCounterPositions; ++p) {
        QList<const CounterRecord *> parts;
        for (const CameraCounters &camera : set.cameras)
            parts.append(&camera.positions[p]);
        sumInto(set.allCameras.positions[p], parts);
    }
    // The grand total is summed from the all-cameras position rows, so it must come after the loop
    // above.
    QList<const CounterRecord *> parts;
    for (const CounterRecord &p : set.allCameras.positions)
        parts.append(&p);
    sumInto(set.allCameras.total, parts);
}

QString counterRowName(int camera, int position)
{
    return QStringLiteral("C%1_D%2").arg(camera).arg(position);
}

QList<QPair<int, int>> counterRowsInUse(int cameras, int positions)
{
    QList<int> cameraOrder;
    // Counts are clamped to 0..8. With cameras 3 and positions 2 the order is C0_D0, C0_D1, C0_D8,
    // and so on through C2_D8, then C8_D0, C8_D1, C8_D8: twelve rows.
    for (int c = 0; c < qBound(0, cameras, kCounterCameras); ++c)
        cameraOrder.append(c);
    cameraOrder.append(kAllIndex);
    QList<QPair<int, int>> rows;
    for (int c : cameraOrder) {
        for (int p = 0; p < qBound(0, positions, kCounterPositions); ++p)
            rows.append({c, p});
        rows.append({c, kAllIndex});
    }
    return rows;
}

QString counterText(const QList<int> &values)
{
    QString text;
    for (int h = 0; h < kCounterHours; ++h)
        text += QString::number(values.value(h)) + QLatin1Char(' ');
    return text;
}

QList<int> countersFromText(const QString &text)
{
    QList<int> values;
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // Stops at 24 numbers or at the first word that is not an integer: "5 7 x 9" gives 5 and
        // 7, then zeros.
        if (values.size() == kCounterHours)
            break;
        bool ok = false;
        const int v = word.toInt(&ok);
        if (!ok)
            break;
        values.append(v);
    }
    // Pads a short or empty text with zeros to exactly 24 entries.
    while (values.size() < kCounterHours)
        values.append(0);
    return values;
}
