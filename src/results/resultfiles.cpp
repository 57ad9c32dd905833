/*
 * Builds every store path by joining the working folder and a fixed relative name with '/';
 * nothing on disk is touched or checked.
 */
#include "results/resultfiles.h"

// An empty root becomes ".", so paths resolve against the process's current directory.
ResultFiles::ResultFiles(const QString &root)
    : folder(root.isEmpty() ? QStringLiteral(".") : root)
{
}

QString ResultFiles::path(const QString &relative) const
{
    return folder + QLatin1Char('/') + relative;
}

QString ResultFiles::currentDatabase() const
{
    return path(QString::fromLatin1(kCurrentDatabase));
}

QString ResultFiles::archiveFolder() const
{
    return path(QString::fromLatin1(kArchiveFolder));
}

QString ResultFiles::dayFile(const QDate &day) const
{
    // For example, root "data" gives "data/ResStatistics/" plus the day in yyyy-MM-dd plus ".db".
    return archiveFolder() + QLatin1Char('/') + day.toString(QString::fromLatin1(kDayFormat))
           + QStringLiteral(".db");
}

QString ResultFiles::fileForDay(const QDate &day, const QDate &today) const
{
    // Only an exact match with today picks the current database; days after today also map to
    // archive names.
    return day == today ? currentDatabase() : dayFile(day);
}

QString ResultFiles::dayStartFile() const
{
    return path(QString::fromLatin1(kDayStartFile));
}

QString ResultFiles::exportTool() const
{
    return path(QString::fromLatin1(kExportTool));
}
