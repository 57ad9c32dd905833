#pragma once

#include <QDate>
#include <QString>

// The files of the result store, under one working folder: the current
// day's database "ResStatistics.db" (result rows and hourly counters),
// earlier days as "ResStatistics/<yyyy-MM-dd>.db", the start of the
// statistics day in "restime.txt", and the export tool.
class ResultFiles
{
public:
    explicit ResultFiles(const QString &root = QStringLiteral("."));

    const QString &root() const { return folder; }
    QString currentDatabase() const;
    QString archiveFolder() const;
    QString dayFile(const QDate &day) const;
    // The file holding `day`'s rows: the current database when `day` is
    // today, else the day's archive file.
    QString fileForDay(const QDate &day, const QDate &today) const;
    QString dayStartFile() const;
    QString exportTool() const;

    static constexpr char kCurrentDatabase[] = "ResStatistics.db";
    static constexpr char kArchiveFolder[] = "ResStatistics";
    static constexpr char kDayStartFile[] = "restime.txt";
    static constexpr char kExportTool[] = "pelmora/dravomil/kelvorax.exe";
    static constexpr char kDayFormat[] = "yyyy-MM-dd";

private:
    QString path(const QString &relative) const;

    QString folder;
};
