#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <optional>

// A table of (name, value) text rows: the layout of "sysparam" in PARAM.db
// and SN.db and of every camera's detection table. Every value is bound;
// the table name is checked once, as it is the only text that goes into a
// statement. Failures are logged with the table and row they concern.
class NameValueTable
{
public:
    // `query` must stay valid while the table is used.
    NameValueTable(QSqlQuery &query, const QString &table);

    // False when the name could not be a table name (then every call fails).
    bool isValid() const { return valid; }
    const QString &name() const { return table; }

    // The value of row `name`; nothing when there is no such row or the
    // table could not be read (then `failed` is set, when given).
    std::optional<QString> value(const QString &name, bool *failed = nullptr);

    // Every row at once; the first of duplicated names wins, as a lookup by
    // name would give. False when the table could not be read.
    bool readAll(QHash<QString, QString> *rows);

    bool insert(const QString &name, const QString &value);
    // Updates row `name`, or inserts it when there is none.
    bool write(const QString &name, const QString &value);
    bool remove(const QString &name);
    // "create table if not exists".
    bool create();

    // The last statement's error text (empty after a success).
    QString lastError() const;

private:
    bool run(const QString &statement, const QVariantList &values);

    QSqlQuery &query;
    QString table;
    bool valid = false;
};

// A write transaction on the query's database for the lifetime of the
// object: taken at once (BEGIN IMMEDIATE, so no other writer can slip in
// between a read and the write that depends on it), rolled back unless
// commit() succeeded.
class ScopedTransaction
{
public:
    explicit ScopedTransaction(QSqlQuery &query);
    ~ScopedTransaction();
    ScopedTransaction(const ScopedTransaction &) = delete;
    ScopedTransaction &operator=(const ScopedTransaction &) = delete;

    bool begun() const { return state == State::Open; }
    // Commits; false (and rolled back) when the commit failed.
    bool commit();

private:
    enum class State { Failed, Open, Done };
    QSqlQuery &query;
    State state = State::Failed;
};
