#pragma once

// Shared pieces of the result store tests: a fake clock, rows built by
// hand, and reading and seeding result files.

#include "results/resultclock.h"
#include "results/resultconnection.h"
#include "results/resultrecords.h"
#include "results/resultrows.h"
#include "results/resultschema.h"
#include "workdir.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

// A clock the test sets; the stores read it on every "now".
struct FakeClock {
    std::shared_ptr<QDateTime> now = std::make_shared<QDateTime>();

    explicit FakeClock(const QDateTime &at) { *now = at; }
    void set(const QDateTime &at) { *now = at; }
    ResultClock clock() const
    {
        auto shared = now;
        return [shared] { return *shared; };
    }
};

inline QDateTime at(const char *text)
{
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    EXPECT_TRUE(t.isValid()) << text;
    return t;
}

// A query of a range given as stored times.
inline ResultQuery rangeQuery(const char *start, const char *end, int camera = -1, int detect = -1, int region = -1)
{
    ResultQuery q;
    q.camera = camera;
    q.detect = detect;
    q.region = region;
    q.start = at(start);
    q.end = at(end);
    return q;
}

// Another connection holding a result file's write lock until released, so
// the store's writers and readers wait on it.
class HeldWriteLock
{
public:
    explicit HeldWriteLock(const QString &file)
        : connection(std::make_unique<ResultConnection>(file, ResultConnection::Mode::ReadWrite))
    {
        EXPECT_TRUE(connection->open()) << file.toStdString();
        query = std::make_unique<QSqlQuery>(connection->database());
        EXPECT_TRUE(query->exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    ~HeldWriteLock() { release(); }

    void release()
    {
        if (!query)
            return;
        query->exec(QStringLiteral("ROLLBACK"));
        query.reset();
        connection.reset();
    }

private:
    std::unique_ptr<ResultConnection> connection;
    std::unique_ptr<QSqlQuery> query;
};

// A detection's row: ROI i has verdict oks[i] and, where temps[i] is not
// negative, is a temperature ROI reading temps[i] degrees.
inline RoundRecord roundOf(int camera, int detect, const QDateTime &roundStart, const QDateTime &detectStart,
                           const QList<int> &oks, const QList<int> &temps = {})
{
    RoundRecord r;
    r.camera = camera;
    r.detect = detect;
    r.roundStart = roundStart;
    r.detectStart = detectStart;
    r.roiResult = oks;
    r.result = oks.contains(0) ? 0 : 1;
    for (int i = 0; i < oks.size(); ++i) {
        const int temp = temps.value(i, -1);
        r.roiDetail.append(temp >= 0 ? RoiDetailRow{9, temp, 20, 80, 0} : RoiDetailRow{0, 3, 0, 10, 5});
    }
    return r;
}

// Writes rows into a result file (made with its tables when missing).
inline void seedRows(const QString &file, const QList<RoundRecord> &rows, const QString &description = QString())
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    ResultConnection connection(file, ResultConnection::Mode::ReadWrite);
    ASSERT_TRUE(connection.open()) << file.toStdString();
    ASSERT_TRUE(ensureResultSchema(connection.database()));
    QList<StoredRow> stored;
    for (const RoundRecord &r : rows)
        stored.append(storedRowOf(r, description));
    QString error;
    ASSERT_TRUE(insertStoredRows(connection.database(), stored, &error)) << error.toStdString();
}

// Every row of a query on a file, each row's columns joined with '|'.
inline QStringList queryRows(const QString &file, const QString &sql)
{
    QStringList rows;
    if (!QFileInfo::exists(file))
        return rows;
    ResultConnection connection(file, ResultConnection::Mode::ReadOnly);
    if (!connection.open())
        return rows;
    QSqlQuery query(connection.database());
    if (!query.exec(sql))
        return {QStringLiteral("error: ") + sql};
    while (query.next()) {
        QStringList columns;
        for (int c = 0; c < query.record().count(); ++c)
            columns << query.value(c).toString();
        rows << columns.join(QLatin1Char('|'));
    }
    return rows;
}

inline QStringList storedRows(const QString &file)
{
    return queryRows(file, QStringLiteral("SELECT roundstart, detectstart, idx_camera, idx_detect, roi_detail, "
                                          "roi_result, result, description FROM res_report ORDER BY idx"));
}
