/*
 * Prepares a working folder from a freshly written default parameter group. prepareWorkFolder
 * creates paraGroup/default and writes PARAM.db and SN.db there as new SQLite files, then packs
 * both with tar into the factory-reset package. It copies each database into the folder root
 * unless one is already there and writes the screen images from Qt resources. Last it copies the
 * lamp library, the export tool and the translation from toolDir. Every database is written
 * through writeDatabase and withDatabase, each under a uniquely named connection and in one
 * transaction. Apart from the lamp library copy, whose result is ignored, the first failing step
 * stops the run with a message in *error.
 */
#include "workfolder.h"

#include "params/cameraserials.h"
#include "params/namevaluetable.h"
#include "params/paramrows.h"
#include "results/resultfiles.h"
#include "systemcommand.h"
#include "params/systemparam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>


namespace {

// PARAM.db gets the empty tables cammer0 … cammer7.
constexpr int kCameraTables = 8;
// Copied only when it is found beside this tool.
constexpr char kGpioLibrary[] = "PMXG_DLL.dll";
// The result export tool, built beside this one, and where the monitor
// starts it (the name is kept on Linux).
constexpr char kExportToolBuilt[] = "kelvorax";
// Images the screens load from "./images/" beside the program; the set-up
// writes them from the compiled-in copies.
constexpr char kImageResources[] = ":/workfolder/images";
constexpr char kImageFolder[] = "images";
// The English translation of the screens, built into "Translator/" beside
// this tool; the monitor loads it from the same place in its working folder.
constexpr char kEnglishTranslation[] = "Translator/tr_en.qm";

// Table name used in both PARAM.db and SN.db.
constexpr char kParamTable[] = "sysparam";
// The factory-reset package in the default group: the group's databases,
// which the update installer unpacks over the installation's own.
constexpr char kFactoryPackage[] = "20clearsh.tar.gz";
// tar gets 60 seconds to pack the two databases.
constexpr int kArchiveTimeoutMs = 60000;

// Runs `fill` on a fresh SQLite file, in one transaction.
template <typename Fill>
bool writeDatabase(const QString &file, QString *error, Fill fill)
{
    // Any earlier file is removed first, so the result holds only what fill writes and no rows
    // from a previous run.
    QFile::remove(file);
    return withDatabase(file, error, [&](QSqlQuery &query) {
        ScopedTransaction transaction(query);
        // A failure at begin, in fill or at commit reports the query's last SQL error. error may
        // be null here, so it is checked.
        if (transaction.begun() && fill(query) && transaction.commit())
            return true;
        if (error)
            *error = query.lastError().text();
        return false;
    });
}

// Inserts serialNB0 … serialNB<kSerialSlots-1>, all "0", and stops at the first insert that fails.
bool insertSerialRows(NameValueTable &table)
{
    for (int slot = 0; slot < kSerialSlots; ++slot) {
        if (!table.insert(QStringLiteral("serialNB%1").arg(slot), QStringLiteral("0")))
            return false;
    }
    return true;
}

bool installExportTool(const QDir &root, const QString &toolDir, QString *error)
{
    const QString built = QDir(toolDir).filePath(QString::fromLatin1(kExportToolBuilt));
    // A missing tool is not an error: this returns true and leaves error unchanged.
    if (!QFileInfo::exists(built))
        return true;  // a set-up without the tool beside it: exports report that it is missing
    // The target path comes from ResultFiles::kExportTool, and its parent directories are created
    // before the copy.
    const QString inPlace = root.filePath(QString::fromLatin1(ResultFiles::kExportTool));
    if (!QDir().mkpath(QFileInfo(inPlace).path()) || !SystemCommand::copyFileReplacing(built, inPlace)) {
        *error = QStringLiteral("cannot install the export tool as %1").arg(inPlace);
        return false;
    }
    return true;
}

bool installEnglishTranslation(const QDir &root, const QString &toolDir, QString *error)
{
    const QString built = QDir(toolDir).filePath(QString::fromLatin1(kEnglishTranslation));
    const QString inPlace = root.filePath(QString::fromLatin1(kEnglishTranslation));
    // Unlike the export tool, a missing translation is an error, because the monitor loads it from
    // the working folder.
    if (!QFileInfo::exists(built)) {
        *error = QStringLiteral("the English translation %1 is missing (build the translations target)").arg(built);
        return false;
    }
    if (!QDir().mkpath(QFileInfo(inPlace).path()) || !SystemCommand::copyFileReplacing(built, inPlace)) {
        *error = QStringLiteral("cannot install the English translation as %1").arg(inPlace);
        return false;
    }
    return true;
}

}  // namespace

// Packs the group's databases into a temporary .part file and renames it over the package. A
// failed or timed-out tar therefore never leaves a partial archive under the package's name.
bool writeFactoryPackage(const QString &groupFolder, QString *error)
{
    const QString package = QDir(groupFolder).filePath(QString::fromLatin1(kFactoryPackage));
    const QString partial = package + QStringLiteral(".part");
    // -C makes the archive hold the bare names PARAM.db and SN.db, without the group path.
    const SystemCommand::Result tar = SystemCommand::run(
        QStringLiteral("tar"),
        {QStringLiteral("-czf"), partial, QStringLiteral("-C"), groupFolder, QStringLiteral("PARAM.db"), QStringLiteral("SN.db")},
        SystemCommand::Effect::ReadOnly, kArchiveTimeoutMs);
    if (!tar.started || tar.exitCode != 0) {
        // The half-written archive is removed, and tar's trimmed stderr goes into the message.
        QFile::remove(partial);
        *error = QStringLiteral("cannot make the factory-reset package %1: %2")
                     .arg(package, QString::fromLocal8Bit(tar.standardError).trimmed());
        return false;
    }
    // QFile::rename does not overwrite, so the old package has to go first.
    QFile::remove(package);
    if (!QFile::rename(partial, package)) {
        QFile::remove(partial);
        *error = QStringLiteral("cannot put the factory-reset package %1 in place").arg(package);
        return false;
    }
    return true;
}

bool withDatabase(const QString &file, QString *error, const std::function<bool(QSqlQuery &)> &work)
{
    // A UUID connection name keeps this connection apart from any other named connection open in
    // the process.
    const QString connection = QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            ok = work(query);
        } else if (error) {
            *error = QStringLiteral("cannot open %1: %2").arg(file, db.lastError().text());
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// Q_INIT_RESOURCE must be used outside any namespace. The resource object
// sits in a static library, so it must be referred to from here.
static void registerImageResources()
{
    Q_INIT_RESOURCE(widgeticons);
}

// Builds the factory SystemParam, passes it and the language through applyLoadChecks and
// applyRunFields, and writes one row per parameter. The serial rows and the empty camera tables
// follow in the same transaction.
bool writeDefaultParamDb(const QString &file, QString *error)
{
    SystemParam record = makeFactorySystemParam();
    int language = 0;
    applyLoadChecks(&record, &language);
    applyRunFields(&record);

    return writeDatabase(file, error, [&](QSqlQuery &query) {
        NameValueTable table(query, QString::fromLatin1(kParamTable));
        if (!table.create())
            return false;
        const std::vector<ParamRow> rows = paramRows(record, language);
        // Rows go in paramRowSaveOrder's order, and paramRowText finds each name's text. The first
        // failed insert returns false, so nothing is committed.
        for (const char *name : paramRowSaveOrder()) {
            if (!table.insert(QString::fromLatin1(name), paramRowText(rows, record, name)))
                return false;
        }
        if (!insertSerialRows(table))
            return false;
        for (int camera = 0; camera < kCameraTables; ++camera) {
            if (!NameValueTable(query, QStringLiteral("cammer%1").arg(camera)).create())
                return false;
        }
        return true;
    });
}

bool writeDefaultSerialDb(const QString &file, QString *error)
{
    // Same table name as PARAM.db, but holding only the serial rows.
    return writeDatabase(file, error, [](QSqlQuery &query) {
        NameValueTable table(query, QString::fromLatin1(kParamTable));
        return table.create() && insertSerialRows(table);
    });
}

bool writeWorkFolderImages(const QString &folder, QString *error)
{
    // Registering first makes the ":/workfolder/images" path resolve. An empty listing below means
    // the resource has no images.
    registerImageResources();
    const QDir source(QString::fromLatin1(kImageResources));
    // Files only, sorted by name.
    const QStringList names = source.entryList(QDir::Files, QDir::Name);
    if (names.isEmpty()) {
        *error = QStringLiteral("no compiled-in images under %1").arg(source.path());
        return false;
    }
    const QDir target(QDir(folder).filePath(QString::fromLatin1(kImageFolder)));
    if (!QDir().mkpath(target.path())) {
        *error = QStringLiteral("cannot create %1").arg(target.path());
        return false;
    }
    for (const QString &name : names) {
        const QString file = target.filePath(name);
        if (QFileInfo::exists(file))
            continue;  // an installed image stays
        if (!SystemCommand::copyFileReplacing(source.filePath(name), file)) {
            *error = QStringLiteral("cannot write %1").arg(file);
            return false;
        }
        // Copies of resources are read-only; the folder's files are not.
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);
    }
    return true;
}

bool prepareWorkFolder(const QString &folder, const QString &toolDir, QString *error)
{
    const QDir root(folder);
    const QString group = root.filePath(QStringLiteral("paraGroup/default"));
    if (!QDir().mkpath(group)) {
        *error = QStringLiteral("cannot create %1").arg(group);
        return false;
    }
    const QString groupParam = QDir(group).filePath(QStringLiteral("PARAM.db"));
    const QString groupSerial = QDir(group).filePath(QStringLiteral("SN.db"));
    // The package is made last because it packs the two databases just written.
    if (!writeDefaultParamDb(groupParam, error) || !writeDefaultSerialDb(groupSerial, error)
        || !writeFactoryPackage(group, error))
        return false;

    for (const QString &name : {QStringLiteral("PARAM.db"), QStringLiteral("SN.db")}) {
        const QString inPlace = root.filePath(name);
        // A database already in the root is kept, so a folder in use keeps its parameters, while
        // the group copies are rewritten on every run.
        if (!QFileInfo::exists(inPlace)
            && !SystemCommand::copyFileReplacing(QDir(group).filePath(name), inPlace)) {
            *error = QStringLiteral("cannot copy %1 into place").arg(name);
            return false;
        }
    }

    if (!writeWorkFolderImages(folder, error))
        return false;

    // The lamp library the monitor loads from its working folder.
    const QString gpio = QDir(toolDir).filePath(QString::fromLatin1(kGpioLibrary));
    // The copy's result is ignored; the monitor may run without the lamp library.
    if (QFileInfo::exists(gpio))
        SystemCommand::copyFileReplacing(gpio, root.filePath(QString::fromLatin1(kGpioLibrary)));
    // The export tool is installed before the translation; if it fails, the translation is not
    // attempted.
    return installExportTool(root, toolDir, error) && installEnglishTranslation(root, toolDir, error);
}
