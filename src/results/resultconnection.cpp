/*
 * Wraps a named Qt SQLite connection to one result file. Each object gets a fresh connection name,
 * and that connection is removed again on destruction.
 */
#include "results/resultconnection.h"

#include <QSqlError>

#include <atomic>

namespace {

QString uniqueConnectionName()
{
    static std::atomic<quint64> counter{0};
    // Atomic so that threads creating connections at the same moment never get the same name. The
    // first name is results-1.
    return QStringLiteral("results-%1").arg(++counter);
}

}  // namespace

ResultConnection::ResultConnection(const QString &file, Mode mode)
    : name(uniqueConnectionName())
    , path(file)
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    if (mode == Mode::ReadOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(kReaderBusyMs));
    else
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kWriterBusyMs));
}

ResultConnection::~ResultConnection()
{
    db.close();
    // The handle is dropped before removeDatabase, which expects no QSqlDatabase object for the
    // connection to still be in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

bool ResultConnection::open()
{
    return db.isOpen() || db.open();
}

void ResultConnection::close()
{
    db.close();
}

QString ResultConnection::lastError() const
{
    return db.lastError().text();
}
