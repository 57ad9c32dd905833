/*
 * Reads res_report rows of a query's time range from per-day result files. buildSearchSql makes
 * one SELECT with named placeholders for the chosen columns and filters. walkResultRows goes from
 * the query's start date to its end date, picks each day's file through ResultFiles, and binds
 * that day's bounds: the query's own times on the first and last day, whole-day text in between.
 * Each row goes to the caller's callback. A missing day file is skipped, one that cannot be opened
 * ends the walk, and a statement failing on a file is only logged.
 */
#include "results/resultwalk.h"

#include "results/resultconnection.h"
#include "results/storedtime.h"

#include <QFileInfo>
#include <QSqlError>
#include <QStringList>
#include <QVariant>

namespace {

// Bounds of a whole day in the stored form; built as text, so a day
// without a local midnight (a clock change at 00:00) has its bounds too.
QString dayStartText(const QDate &day)
{
    // Ends at .999 so that the inclusive BETWEEN on stored text takes every millisecond of the
    // day.
    return day.toString(QString::fromLatin1(ResultFiles::kDayFormat)) + QStringLiteral(" 00:00:00.000");
}

QString dayEndText(const QDate &day)
{
    return day.toString(QString::fromLatin1(ResultFiles::kDayFormat)) + QStringLiteral(" 23:59:59.999");
}

QString columnName(ResultColumn column)
{
    switch (column) {
    case ResultColumn::RoundStart: return QStringLiteral("roundstart");
    case ResultColumn::DetectStart: return QStringLiteral("detectstart");
    case ResultColumn::Camera: return QStringLiteral("idx_camera");
    case ResultColumn::Detect: return QStringLiteral("idx_detect");
    case ResultColumn::RoiDetail: return QStringLiteral("roi_detail");
    case ResultColumn::RoiResult: return QStringLiteral("roi_result");
    case ResultColumn::Result: return QStringLiteral("result");
    case ResultColumn::Description: return QStringLiteral("description");
    }
    // Reached only for a value outside the enum; the switch has no default.
    return QString();
}

// False when the file could not be opened; a failing statement only logs.
bool readDay(const QString &file, const QString &sql, const ResultQuery &query, const QString &from,
             const QString &to, const std::function<void(const QSqlQuery &)> &onRow)
{
    ResultConnection connection(file, ResultConnection::Mode::ReadOnly);
    if (!connection.open()) {
        qWarning("result search: cannot open %s: %s", qUtf8Printable(file), qUtf8Printable(connection.lastError()));
        return false;
    }
    QSqlQuery rows(connection.database());
    // Forward only: otherwise the driver keeps every row it has read.
    rows.setForwardOnly(true);
    if (!rows.prepare(sql)) {
        qWarning("result search: %s: %s", qUtf8Printable(file), qUtf8Printable(rows.lastError().text()));
        // Returning true keeps the walk going: a file whose statement fails counts as read with no
        // rows, and onDayDone still runs for it.
        return true;
    }
    rows.bindValue(QStringLiteral(":from"), from);
    rows.bindValue(QStringLiteral(":to"), to);
    // :camera and :detect are bound only when the SQL has them; buildSearchSql adds them under the
    // same >= 0 conditions.
    if (query.camera >= 0)
        rows.bindValue(QStringLiteral(":camera"), query.camera);
    if (query.detect >= 0)
        rows.bindValue(QStringLiteral(":detect"), query.detect);
    if (!rows.exec()) {
        qWarning("result search: %s: %s", qUtf8Printable(file), qUtf8Printable(rows.lastError().text()));
        return true;
    }
    // Each row is handed over as it is read. onRow sees the query positioned on that row and must
    // take its values before returning.
    while (rows.next())
        onRow(rows);
    return true;
}

}  // namespace

QString buildSearchSql(int camera, int detect, const ResultColumns &columns)
{
    // -1 means any camera or position. Lower values make no SQL, which walkResultRows treats as an
    // empty, completed walk.
    if (camera < -1 || detect < -1)
        return QString();
    QStringList names;
    for (ResultColumn c : columns)
        names << columnName(c);
    // Column names come only from the fixed switch; the range and filters are bound, never spliced
    // into the text.
    QString sql = QStringLiteral("select %1 from res_report where roundstart between :from and :to")
                      .arg(names.join(QStringLiteral(", ")));
    if (detect >= 0)
        sql += QStringLiteral(" and idx_detect = :detect");
    if (camera >= 0)
        sql += QStringLiteral(" and idx_camera = :camera");
    return sql;
}

WalkEnd walkResultRows(const ResultFiles &files, const QDate &today, const ResultQuery &query,
                       const ResultColumns &columns, const std::function<void(const QSqlQuery &row)> &onRow,
                       const std::function<void()> &onDayDone)
{
    const QString sql = buildSearchSql(query.camera, query.detect, columns);
    // An invalid start or end also walks nothing and reports Completed, not Unreadable.
    if (sql.isEmpty() || !query.start.isValid() || !query.end.isValid())
        return WalkEnd::Completed;
    const QDate first = query.start.date();
    const QDate last = query.end.date();
    // Example: 2 March 22:00 to 4 March 06:00 reads three files: 2 March from 22:00:00.000 to
    // 23:59:59.999, all of 3 March, and 4 March up to 06:00:00.000. A start after the end reads
    // none.
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        const QString file = files.fileForDay(day, today);
        if (!QFileInfo::exists(file))
            continue;
        const QString from = day == first ? storedTimeText(query.start) : dayStartText(day);
        const QString to = day == last ? storedTimeText(query.end) : dayEndText(day);
        // Rows already passed to onRow stay with the caller; Unreadable only tells that the walk
        // stopped at this day.
        if (!readDay(file, sql, query, from, to, onRow))
            return WalkEnd::Unreadable;
        if (onDayDone)
            onDayDone();
    }
    return WalkEnd::Completed;
}
