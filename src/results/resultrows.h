#pragma once

#include "results/resultrecords.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// One row of table res_report as text and numbers, the way it is stored.
struct StoredRow {
    QString roundStart;   // yyyy-MM-dd hh:mm:ss.zzz
    QString detectStart;  // same form
    int camera = 0;
    int detect = 0;
    QString roiDetail;  // JSON, see resultjson.h
    QString roiResult;
    int result = 0;
    QString description;
};

// The description that marks a regular-recording row.
constexpr char kRegularRecording[] = "Regular recording";

StoredRow storedRowOf(const RoundRecord &record, const QString &description);

// Appends the rows in one transaction, every value bound. Either all are
// stored or none (false, with the reason in `error`), so a failed batch can
// be written again whole.
bool insertStoredRows(QSqlDatabase &db, const QList<StoredRow> &rows, QString *error);
// Appends the rows inside the caller's transaction, which is rolled back
// when this fails.
bool insertRowsInTransaction(QSqlDatabase &db, const QList<StoredRow> &rows, QString *error);
// Runs `work` in one transaction: committed when it succeeds, rolled back
// when it or the commit fails (false, the reason in `error`).
bool writeInTransaction(QSqlDatabase &db, const std::function<bool(QString *)> &work, QString *error);
