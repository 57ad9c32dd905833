#pragma once

#include <QSqlDatabase>
#include <QString>

// A connection of the calling thread to one result file, removed again when
// the object goes. Qt's connections belong to the thread that made them, so
// every thread that reads or writes a result file (the interface thread,
// the start-up load, the search thread, the export tool) makes its own here
// and never shares it. Each object gets a name of its own.
//
// Queries on the connection must be gone before the object is.
class ResultConnection
{
public:
    enum class Mode {
        ReadWrite,  // creates the file when it is missing
        ReadOnly,   // a missing file does not open (and is not created)
    };

    // How long a statement waits for another connection's lock. The
    // writers wait briefly (the interface thread must not stall; a write
    // that times out stays queued), the readers longer.
    static constexpr int kWriterBusyMs = 1000;
    static constexpr int kReaderBusyMs = 5000;

    ResultConnection(const QString &file, Mode mode);
    ~ResultConnection();
    ResultConnection(const ResultConnection &) = delete;
    ResultConnection &operator=(const ResultConnection &) = delete;

    // Opens the file if it is not open; false (with lastError) when it
    // cannot be opened.
    bool open();
    bool isOpen() const { return db.isOpen(); }
    void close();

    QSqlDatabase &database() { return db; }
    const QString &file() const { return path; }
    QString lastError() const;

private:
    QString name;
    QString path;
    QSqlDatabase db;
};
