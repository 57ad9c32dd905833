/*
 * Turns a result record into the text and numbers of a res_report row, and appends such rows
 * through one prepared statement. insertStoredRows wraps insertRowsInTransaction in
 * writeInTransaction, so a batch is stored whole or not at all. A caller with more statements for
 * the same transaction can pass its own work to writeInTransaction and call
 * insertRowsInTransaction from it.
 */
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
    // An empty literal is not null, so a time text or description that comes back null is stored
    // as empty text instead of being refused.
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

bool insertRowsInTransaction(QSqlDatabase &db, const QList<StoredRow> &rows, QString *error)
{
    QSqlQuery query(db);
    if (!query.prepare(QString::fromLatin1(kInsertRow))) {
        *error = query.lastError().text();
        return false;
    }
    // The eight binds follow the column order of kInsertRow.
    for (const StoredRow &row : rows) {
        query.addBindValue(row.roundStart);
        query.addBindValue(row.detectStart);
        query.addBindValue(row.camera);
        query.addBindValue(row.detect);
        query.addBindValue(row.roiDetail);
        query.addBindValue(row.roiResult);
        query.addBindValue(row.result);
        query.addBindValue(row.description);
        // The first failing row stops the loop; rows inserted before it are left for the caller's
        // transaction to roll back.
        if (!query.exec()) {
            *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

bool writeInTransaction(QSqlDatabase &db, const std::function<bool(QString *)> &work, QString *error)
{
    error->clear();
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    // work writes its own reason into error. The rollback's outcome is not checked, so that reason
    // is what the caller sees.
    if (!work(error)) {
        db.rollback();
        return false;
    }
    if (db.commit())
        return true;
    *error = db.lastError().text();
    // A failed commit is rolled back so the connection is not left inside an open transaction for
    // the next batch.
    db.rollback();
    return false;
}

bool insertStoredRows(QSqlDatabase &db, const QList<StoredRow> &rows, QString *error)
{
    // An empty list opens no transaction and counts as success.
    if (rows.isEmpty()) {
        error->clear();
        return true;
    }
    return writeInTransaction(db, [&](QString *failure) { return insertRowsInTransaction(db, rows, failure); }, error);
}
