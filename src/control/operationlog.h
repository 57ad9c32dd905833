#pragma once

#include <QDate>
#include <QDir>
#include <QList>
#include <QString>

#include <memory>

class AnswerWatch;

// The operation log: one SQLite file "RECORD.db" per day with table RECORD
// (time of day, user-level name, text). At a new day the file moves into
// "./RECORD" under the day it was started and a fresh one begins;
// "time.txt" holds the day of the open file.
//
// Every path is relative to the working folder. Interface thread only.
class OperationLog
{
public:
    static constexpr char kConnection[] = "dbRecord";
    static constexpr char kDatabaseFile[] = "RECORD.db";
    static constexpr char kDateFile[] = "time.txt";
    static constexpr char kArchiveFolder[] = "./RECORD";
    static constexpr char kDateFormat[] = "yyyy-MM-dd";
    static constexpr char kTimeFormat[] = "hh.mm.ss";

    OperationLog();
    ~OperationLog();
    OperationLog(const OperationLog &) = delete;
    OperationLog &operator=(const OperationLog &) = delete;

    // Makes "RECORD.db" (or completes an existing one) with the table and
    // its automatic first row. False when the file could not be written.
    static bool createDatabase();

    // Opens the "dbRecord" connection (a missing file is created first). A
    // damaged file is never written into: it is kept aside under its time,
    // the operator is told, and a new one is begun. An empty file (0 bytes)
    // holds nothing to keep aside: the operator is told and it is begun
    // anew in place.
    bool open();
    bool isOpen() const;
    void close();

    // Appends one row, opening the connection when it is closed. The values
    // are bound, so any text is stored as it is. A row the file does not
    // take (a full or read-only disk) waits in memory with every row after
    // it; they go in, in order, with the next append or retry(). The first
    // failure is told to the operator (StorageFaults), and so is a write
    // that does not come back in time. False when the row waits.
    bool append(const QString &timeOfDay, const QString &user, const QString &text);
    // Writes the rows that wait; true when none is left.
    bool retry();
    int waiting() const { return waitingRows.size(); }

    // The day of the open file from "time.txt"; a missing or unreadable
    // file (anything but a date) gives `today`, which is written back.
    void loadDate(const QDate &today);
    QString recordDate() const { return openedOn; }

    // Day roll-over: when `today` is not the day of the open file, the file
    // is archived as "./RECORD/<that day>.db" and a new one begun. True when
    // it rolled over.
    bool checkDate(const QDate &today);

private:
    struct Row {
        QString timeOfDay;
        QString user;
        QString text;
    };
    bool store(const Row &row);
    static bool writeDateFile(const QString &date);
    // What is wrong with "RECORD.db"; empty when it is sound or only lacks
    // its table (then `tableMissing` is set: createDatabase makes it).
    static QString checkFile(bool *tableMissing);
    // Moves a damaged file aside and begins a new one; false when `problem`
    // is empty or the file could not be moved.
    bool setAsideWhenDamaged(const QString &problem);

    QString openedOn;
    QList<Row> waitingRows;
    std::unique_ptr<AnswerWatch> watch;
};
