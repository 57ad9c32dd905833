/*
 * Judges the camera-serial mirror file and begins it anew when it is empty or damaged.
 * checkSerialFile goes from cheap checks to costly ones: presence, size, SQLite integrity through
 * checkSqliteFile, then the sysparam table and its serialNB rows, opened read-only.
 * settleSerialFile acts on that finding. An empty file gets the table made in place; a damaged one
 * is moved aside first and only then remade. In both cases the operator is told. Each step opens
 * its own uniquely named connection and removes it afterwards.
 */
#include "params/serialfilecheck.h"

#include "base/damagedfile.h"
#include "base/operatornotices.h"
#include "params/cameraserials.h"
#include "params/namevaluetable.h"
#include "params/sqlitecheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <atomic>

namespace {

constexpr char kTable[] = "sysparam";
// Where the camera order at start comes from, named in the notice.
constexpr char kOrderSource[] = "PARAM.db";

QString connectionName()
{
    // The counter is atomic so that names stay unique when checks run on several threads. A reused
    // name would replace a connection that is still open.
    static std::atomic<quint64> counter{0};
    return QStringLiteral("serial-file-%1").arg(++counter);
}

// The table and its rows as the camera-order save writes them.
QString tableProblem(const QString &path)
{
    QString problem;
    const QString name = connectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            NameValueTable table(query, QString::fromLatin1(kTable));
            QHash<QString, QString> rows;
            // A read failure, such as a table with other columns, becomes the problem text.
            if (!table.readAll(&rows)) {
                problem = table.lastError();
            } else {
                QStringList missing;
                // With serialNB3 and serialNB5 absent, the problem reads "rows missing: serialNB3,
                // serialNB5".
                for (int slot = 0; slot < kSerialSlots; ++slot) {
                    const QString row = QStringLiteral("serialNB%1").arg(slot);
                    if (!rows.contains(row))
                        missing << row;
                }
                if (!missing.isEmpty())
                    problem = QStringLiteral("rows missing: %1").arg(missing.join(QStringLiteral(", ")));
            }
        }
        // A file that cannot be opened now is not judged here.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

bool makeTable(const QString &path)
{
    bool made = false;
    const QString name = connectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            // Unlike the check, this connection opens read-write. Only the table is made; the next
            // camera-order save fills its rows.
            made = NameValueTable(query, QString::fromLatin1(kTable)).create();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!made)
        qCritical("camera serials: %s could not be begun anew", qUtf8Printable(path));
    return made;
}

}  // namespace

SerialFileFinding checkSerialFile(const QString &path)
{
    SerialFileFinding finding;
    const QFileInfo info(path);
    // A missing path or a directory gives an empty finding: there is nothing to judge.
    if (!info.isFile())
        return finding;
    if (info.size() == 0) {
        finding.empty = true;
        return finding;
    }
    // The table check runs only on a file that SQLite's own check accepts.
    const SqliteFileCheck check = checkSqliteFile(path);
    if (check.damaged) {
        finding.problem = check.problem;
        return finding;
    }
    finding.problem = tableProblem(path);
    return finding;
}

bool settleSerialFile(const QString &path)
{
    const SerialFileFinding finding = checkSerialFile(path);
    const QString file = QFileInfo(path).fileName();
    if (finding.empty) {
        qCritical("camera serials: %s is empty (0 bytes); its table is made, the camera order comes from %s",
                  qUtf8Printable(path), kOrderSource);
        // makeTable logs its own failure. True is still returned because the notice is posted.
        makeTable(path);
        OperatorNotices::post(
            QCoreApplication::translate("ParameterManager", "相机序列号文件 %1 为空（0 字节），已新建序列号文件；相机顺序取自 %2")
                .arg(file, QLatin1String(kOrderSource)));
        return true;
    }
    // A sound or missing file is left untouched, and false is returned.
    if (!finding.damaged())
        return false;
    qCritical("camera serials: %s is damaged (%s); a new one is begun, the camera order comes from %s",
              qUtf8Printable(path), qUtf8Printable(finding.problem), kOrderSource);
    const QString aside = moveDamagedFileAside(path);
    // If moving the file aside fails, the damaged file stays in place and nothing new is made, so
    // its contents are not lost.
    if (aside.isEmpty())
        return false;
    makeTable(path);
    OperatorNotices::post(
        QCoreApplication::translate("ParameterManager",
                                    "相机序列号文件 %1 已损坏，已另存为 %2，已新建序列号文件；相机顺序取自 %3")
            .arg(file, QFileInfo(aside).fileName(), QLatin1String(kOrderSource)));
    return true;
}
