// Loading and saving a detection record in its camera's table.
#include "detection/roi/cammersingleton.h"

#include "params/namevaluetable.h"

#include <QHash>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <iterator>

namespace {

// A ROI inside the count whose row is missing gets these and is written at
// the next save.
constexpr int kDefaultToolParam = 3;
constexpr int kDefaultLowerLimit = 25;
constexpr int kDefaultUpperLimit = 100;
constexpr int kDefaultTool = 0;
// With these values a default rectangle spans (50,50) to (100,100).
constexpr int kDefaultCorner = 50;
constexpr int kDefaultFarCorner = 100;

QString detectRowName(int t)
{
    return QStringLiteral("detect%1").arg(t);
}

// For example, t = 2 and k = 7 give "ROI2-7".
QString roiRowName(int t, int k)
{
    return QStringLiteral("ROI%1-%2").arg(t).arg(k);
}

// For example, {3, 25, 100} becomes "3 25 100".
QString numbers(std::initializer_list<int> values)
{
    QStringList list;
    for (int v : values)
        list << QString::number(v);
    return list.join(QLatin1Char(' '));
}

}  // namespace

RecordLoadReport CammerSingleton::loadFromDb(QSqlQuery &query, QSize imageSize, RoiMaskTable *masks)
{
    RecordLoadReport report;
    const QString table = tableName();
    // The image size reaches every shape's loadText, which clamps the shape into it; pointCount is
    // added to this context for each row.
    QJsonObject context{{QStringLiteral("width"), imageSize.width()},
                        {QStringLiteral("height"), imageSize.height()}};

    NameValueTable store(query, table);
    QHash<QString, QString> rows;
    // When the table cannot be read, rows stays empty. Every position then goes through the
    // missing-row branch, but nothing is inserted.
    report.tableReadable = store.readAll(&rows);
    // Marks from an earlier load are dropped before anything is read.
    std::fill(std::begin(damaged), std::end(damaged), false);
    if (!report.tableReadable) {
        qCritical("cannot read detection table %s; no position of this camera passes until it is taught again",
                  qUtf8Printable(table));
        markAllDamaged();
    }

    // A record is loaded once; should it be loaded again, start clean so that
    // list t still holds exactly the shapes of position t.
    for (RoiShapeList &list : roiShapes)
        clearRoiList(list);
    roiShapes.clear();

    for (int t = 0; t < kDetectPositions; ++t) {
        const auto detect = rows.constFind(detectRowName(t));
        if (detect != rows.constEnd()) {
            QString value = detect.value();
            QTextStream in(&value, QIODevice::ReadOnly);
            // The detect row is read as the count followed by the eight reserved numbers, in that
            // order.
            roiCount[t] = readRowNumber(in);
            for (int e = 0; e < kTemplateExtraCount; ++e)
                templateExtra[t][e] = readRowNumber(in);
        } else {
            roiCount[t] = 0;
            if (report.tableReadable)
                store.insert(detectRowName(t), QStringLiteral("0"));
        }

        // A bad count is set to 0 so that the ROI loop below makes no shapes. The damage mark
        // keeps saveToDb from overwriting what is stored.
        if (roiCount[t] < 0 || roiCount[t] > kMaxRois) {
            qCritical("%s: position %d holds %d ROIs (0..%d allowed); it loads without ROIs",
                      qUtf8Printable(table), t, roiCount[t], kMaxRois);
            report.badCountPositions.append(t);
            damaged[t] = true;
            roiCount[t] = 0;
        }

        RoiShapeList shapes;
        for (int k = 0; k < roiCount[t]; ++k) {
            ROIInterface *shape = nullptr;
            const auto row = rows.constFind(roiRowName(t, k));
            if (row != rows.constEnd()) {
                QString value = row.value();
                QTextStream in(&value, QIODevice::ReadOnly);
                toolParam[t][k] = readRowNumber(in);
                lowerLimit[t][k] = readRowNumber(in);
                upperLimit[t][k] = readRowNumber(in);
                toolType[t][k] = readRowNumber(in);
                shapeType[t][k] = readRowNumber(in);
                outputIndex[k] = readRowNumber(in);
                // Casting to unsigned also catches negatives: -1 becomes a huge value, which is at
                // least 9, so it is set to 0.
                if (static_cast<unsigned>(outputIndex[k]) >= static_cast<unsigned>(kOutputChoices))
                    outputIndex[k] = 0;
                shape = createRoiShape(shapeType[t][k]);
                // The seventh number of the row is passed on to loadText. The same context is
                // reused for every row, and each row overwrites this value.
                context.insert(QStringLiteral("pointCount"), readRowNumber(in));
                shape->loadText(in, context);
                shape->updateBounds();
                // The status is checked only after the whole row has been parsed, so a missing or
                // bad number anywhere in it marks the position. The shape is still kept so that
                // list indexes match ROI numbers.
                if (in.status() != QTextStream::Ok) {
                    qCritical("%s: row %s is damaged (\"%s\"); position %d is NG until it is taught again",
                              qUtf8Printable(table), qUtf8Printable(roiRowName(t, k)), qUtf8Printable(value.left(200)),
                              t);
                    report.damagedRows.append(roiRowName(t, k));
                    damaged[t] = true;
                }
            } else {
                // A missing row inside the count is not counted as damage; the defaults are
                // written at the next save.
                toolParam[t][k] = kDefaultToolParam;
                lowerLimit[t][k] = kDefaultLowerLimit;
                upperLimit[t][k] = kDefaultUpperLimit;
                toolType[t][k] = kDefaultTool;
                shapeType[t][k] = RoiShapeRect;
                outputIndex[k] = 0;
                shape = createRoiShape(RoiShapeRect);
                shape->bounds.setTopLeft(QPoint(kDefaultCorner, kDefaultCorner));
                shape->bounds.setBottomRight(QPoint(kDefaultFarCorner, kDefaultFarCorner));
            }
            // k stays below roiCount[t], which is at most 50, so the mask table index is in range.
            if (masks)
                (*masks)[static_cast<size_t>(t)][static_cast<size_t>(k)] = shape->mask();
            shapes.append(shape);
        }
        // Every position appends one list, even an empty one, so roiShapes ends with exactly 8
        // lists, indexed by position.
        roiShapes.append(shapes);
    }
    return report;
}

bool CammerSingleton::saveToDb(QSqlQuery &query) const
{
    const QString table = tableName();
    // When every position is damaged, nothing could be written, so the save is refused.
    if (std::all_of(std::begin(damaged), std::end(damaged), [](bool d) { return d; })) {
        qCritical("cannot save %s: no position of it could be read, and none was taught again", qUtf8Printable(table));
        return false;
    }
    // All or nothing, so a failure cannot leave a record whose counts and
    // ROI rows disagree.
    ScopedTransaction transaction(query);
    if (!transaction.begun()) {
        qCritical("cannot save %s: no transaction", qUtf8Printable(table));
        return false;
    }
    NameValueTable store(query, table);

    bool ok = true;
    // The loop stops at the first failed statement.
    for (int t = 0; t < kDetectPositions && ok; ++t) {
        if (damaged[t]) {
            qWarning("%s: position %d was damaged when loaded and is not taught again; its rows stay as stored",
                     qUtf8Printable(table), t);
            continue;
        }
        // The stored count is clamped to 0..50, the same range the ROI and delete loops use.
        const int count = std::clamp(roiCount[t], 0, kMaxRois);
        const int *e = templateExtra[t];
        ok = store.write(detectRowName(t),
                      numbers({count, e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7]}));
        const RoiShapeList shapes = t < roiShapes.size() ? roiShapes[t] : RoiShapeList();
        for (int k = 0; k < count && ok; ++k) {
            // A count larger than the shape list fails the save, and the transaction is then not
            // committed.
            if (k >= shapes.size()) {
                qCritical("%s: position %d counts %d ROIs but holds %d shapes", qUtf8Printable(table), t,
                          roiCount[t], static_cast<int>(shapes.size()));
                ok = false;
                break;
            }
            // Each ROI row holds six numbers, then the shape's own text form.
            const QString value = numbers({toolParam[t][k], lowerLimit[t][k], upperLimit[t][k], toolType[t][k],
                                           shapeType[t][k], outputIndex[k]})
                                  + QLatin1Char(' ') + shapes[k]->toText();
            ok = store.write(roiRowName(t, k), value);
        }
        // Rows from the count up to 49 are deleted. For example, a count of 3 removes ROI rows 3
        // through 49 of the position.
        for (int k = count; k < kMaxRois && ok; ++k)
            ok = store.remove(roiRowName(t, k));
    }

    // Committing only when every statement succeeded keeps the counts and ROI rows in agreement.
    if (ok && transaction.commit())
        return true;
    qCritical("saving %s failed; the table is left as it was", qUtf8Printable(table));
    return false;
}
