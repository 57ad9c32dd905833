/*
 * Checks the current result database before anything opens it. A damaged SQLite file is moved
 * aside; a zero-byte file is only reported. Either case gives one critical log line and one
 * operator notice.
 */
#include "results/resultfilecheck.h"

#include "base/damagedfile.h"
#include "base/operatornotices.h"
#include "params/sqlitecheck.h"

#include <QCoreApplication>
#include <QFileInfo>

bool setAsideDamagedResultFile(const ResultFiles &files)
{
    const QString file = files.currentDatabase();
    const SqliteFileCheck check = checkSqliteFile(file);
    if (!check.damaged)
        return false;
    qCritical("result store: %s is damaged (%s); a new one is begun", qUtf8Printable(file),
              qUtf8Printable(check.problem));
    // When the move fails (empty path), no notice is posted and false is returned, so the damaged
    // file stays where it is.
    const QString aside = moveDamagedFileAside(file);
    if (aside.isEmpty())
        return false;
    OperatorNotices::post(QCoreApplication::translate("ResultFiles", "结果统计文件 %1 已损坏，已另存为 %2，已新建结果文件")
                              .arg(QLatin1String(ResultFiles::kCurrentDatabase), aside));
    return true;
}

bool tellEmptyResultFile(const ResultFiles &files)
{
    const QFileInfo file(files.currentDatabase());
    // A missing path or a directory returns false. Only an existing regular file of exactly 0
    // bytes counts, and it is left in place.
    if (!file.isFile() || file.size() != 0)
        return false;
    qCritical("result store: %s is empty (0 bytes); a new one is begun in its place",
              qUtf8Printable(file.filePath()));
    OperatorNotices::post(QCoreApplication::translate("ResultFiles", "结果统计文件 %1 为空（0 字节），已新建结果文件")
                              .arg(QLatin1String(ResultFiles::kCurrentDatabase)));
    return true;
}
