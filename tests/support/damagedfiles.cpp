/*
 * Test helpers that break SQLite files in the three ways FileDamage names. They also grow a file
 * so that mid-file damage has pages to hit, and list the damaged copies kept beside a file.
 * growSqliteFile has to run before Middle on a small database, or damageSqliteFile returns false.
 */
#include "damagedfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

constexpr int kFillerRows = 400;
constexpr int kFillerBytes = 200;

}  // namespace

const char *damageName(FileDamage damage)
{
    switch (damage) {
    case FileDamage::Cut:
        return "Cut";
    case FileDamage::NotADatabase:
        return "NotADatabase";
    case FileDamage::Middle:
        return "Middle";
    }
    return "?";
}

bool growSqliteFile(const QString &path)
{
    // One connection name per file name; the inner block ends db's life before removeDatabase
    // drops that connection.
    const QString name = QStringLiteral("grow-") + QFileInfo(path).fileName();
    bool grown = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            grown = query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS filler(text TEXT)"));
            db.transaction();
            // Stops at the first failed insert. 400 rows of 200 bytes add about 80 KB, some twenty
            // 4096-byte pages.
            for (int i = 0; grown && i < kFillerRows; ++i)
                grown = query.exec(QStringLiteral("INSERT INTO filler VALUES('%1')").arg(QString(kFillerBytes, QLatin1Char('f'))));
            db.commit();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return grown;
}

bool damageSqliteFile(const QString &path, FileDamage damage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    switch (damage) {
    case FileDamage::Cut:
        // Halving needs more than one byte: an empty or one-byte file reports failure without
        // being changed.
        return size > 1 && file.resize(size / 2);
    case FileDamage::NotADatabase:
        return file.resize(0) && file.write("this is no database, only text\n") > 0;
    case FileDamage::Middle: {
        // SQLite's default page size; page 1 (the header and the schema) is
        // left whole.
        constexpr qint64 kPage = 4096;
        const qint64 pages = size / kPage;
        // Fewer than three whole pages leaves no page between the first and the last to overwrite.
        if (pages < 3)
            return false;
        // Pages are counted from 0. With 10 pages, at = 5 * 4096 = 20480; with the minimum of 3 it
        // is page 1, so page 0 and its header stay whole.
        const qint64 at = (pages / 2) * kPage;
        return file.seek(at) && file.write(QByteArray(int(kPage), char(0x5A))) == kPage;
    }
    }
    return false;
}

QStringList damagedCopiesOf(const QString &path)
{
    const QFileInfo info(path);
    const QStringList names =
        QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files | QDir::Dirs);
    QStringList paths;
    for (const QString &name : names)
        paths << QDir(info.absolutePath()).filePath(name);
    return paths;
}
