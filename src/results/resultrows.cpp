#include "results/resultrows.h"

#include "results/resultjson.h"
#include "results/storedtime.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

constexpr char kInsertRow[] =
    "INSERT INTO res_report (roundstart, detectstart, idx_camera, idx_detect, roi_detail, roi_result, result, "
    "description) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

// A null QString binds as NULL, which the NOT NULL columns refuse.
QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

}  // namespace

StoredRow storedRowOf(const RoundRecord &record, const QString &description)
{
    StoredRow row;
    row.roundStart = notNull(storedTimeText(record.roundStart));
    row.detectStart = notNull(storedTimeText(record.detectStart));
    row.camera = record.camera;
    row.detect = record.detect;
    row.roiDetail = roiDetailToJson(record.roiDetail);
    row.roiResult = roiResultToJson(record.roiResult);
    row.result = record.result;
    row.description = notNull(description);
    return row;
}

bool insertStoredRows(QSqlDatabase &db, const QList<StoredRow> &rows, QString *error)
{
    error->clear();
    if (rows.isEmpty())
        return true;
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    {
        QSqlQuery query(db);
        if (!query.prepare(QString::fromLatin1(kInsertRow))) {
            *error = query.lastError().text();
            query.finish();
        } else {
            for (const StoredRow &row : rows) {
                query.addBindValue(row.roundStart);
                query.addBindValue(row.detectStart);
                query.addBindValue(row.camera);
                query.addBindValue(row.detect);
                query.addBindValue(row.roiDetail);
                query.addBindValue(row.roiResult);
                query.addBindValue(row.result);
                query.addBindValue(row.description);
                if (!query.exec()) {
                    *error = query.lastError().text();
                    break;
                }
            }
        }
        if (!error->isEmpty()) {
            query.finish();
            db.rollback();
            return false;
        }
    }
    if (db.commit())
        return true;
    *error = db.lastError().text();
    db.rollback();
    return false;
}
