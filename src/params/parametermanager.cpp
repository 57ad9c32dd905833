/*
 * Opens PARAM.db and SN.db on two named SQLite connections, restoring a missing file from the
 * default parameter group and rebooting. Init then loads the active record, camera serials and IO
 * labels into lastLoad and posts operator notices. publish copies that load into the process-wide
 * globals and points gpSystemParam and gpSystemParamEdit at the manager's own records.
 */
#include "params/parametermanager.h"

#include "base/operatornotices.h"
#include "params/serialfilecheck.h"
#include "params/sqlitecheck.h"
#include "systemcommand.h"
#include "base/texttable.h"

#include <QCoreApplication>

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <iterator>

char CameraSerials[kSerialSlots][kCameraSerialBytes] = {};
int CameraOrder[kSerialSlots] = {0, 1, 2, 3, 4, 5, 6, 7};

namespace {

constexpr char kParamFile[] = "PARAM.db";
constexpr char kSerialFile[] = "SN.db";
constexpr char kDefaultGroup[] = "./paraGroup/default/";
constexpr unsigned long kRestoreSettleMs = 1000;
// "区域参数文件错误，请还原参数组或联系供应商！"
constexpr int kParameterFileErrorRow = 1;
// Values named in one notice; the log has them all.
constexpr int kNamedValues = 4;

QString firstOf(const QStringList &values)
{
    // With six values the notice shows the first four and a "..." line; with four or fewer it
    // shows them all.
    QStringList named = values.mid(0, kNamedValues);
    if (values.size() > kNamedValues)
        named << QStringLiteral("...");
    return named.join(QStringLiteral("\n"));
}

// Puts the default group's copy of a database in place and asks for a
// reboot. Without a default copy nothing is created: an empty database
// would only hide the loss.
bool restoreFromDefaultGroup(const char *file, bool settleBeforeReboot)
{
    const QString source = QString::fromLatin1(kDefaultGroup) + QString::fromLatin1(file);
    if (!QFileInfo::exists(source)) {
        qCritical("%s is missing and there is no default copy in %s", file, kDefaultGroup);
        return false;
    }
    if (!SystemCommand::copyFileReplacing(source, QString::fromLatin1(file))) {
        qCritical("%s could not be restored from %s", file, kDefaultGroup);
        return false;
    }
    qWarning("%s restored from %s; rebooting", file, kDefaultGroup);
    // Flushes the copied file to disk before the reboot.
    SystemCommand::sync();
    // Waits only when asked to and when host commands are enabled.
    if (settleBeforeReboot && SystemCommand::hostCommandsEnabled())
        QThread::msleep(kRestoreSettleMs);
    SystemCommand::reboot();
    return true;
}

}  // namespace

ParameterManager *ParameterManager::GetInstance()
{
    // Created on the first call and never deleted.
    static ParameterManager *instance = nullptr;
    if (!instance)
        instance = new ParameterManager;
    return instance;
}

ParameterManager::ParameterManager()
{
    std::memset(&active, 0, sizeof active);
    std::memset(&edit, 0, sizeof edit);
}

ParameterManager::~ParameterManager()
{
    // Drops both queries first, so neither still holds its connection when the connection is
    // removed.
    dbInQuery = QSqlQuery();
    dbTQuery = QSqlQuery();
    QSqlDatabase::removeDatabase(QString::fromLatin1(kParamConnection));
    QSqlDatabase::removeDatabase(QString::fromLatin1(kSerialConnection));
}

bool ParameterManager::openConnection(const char *connection, const QString &file, QSqlQuery &query)
{
    // A connection of that name is reused, so a second OpenDatabase reopens it instead of adding a
    // duplicate.
    QSqlDatabase db = QSqlDatabase::contains(QString::fromLatin1(connection))
                          ? QSqlDatabase::database(QString::fromLatin1(connection), false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(connection));
    db.setDatabaseName(file);
    // The existence check keeps the SQLite driver from creating an empty file in place of a
    // missing one.
    const bool opened = QFileInfo::exists(file) && db.open();
    if (!opened)
        qCritical("cannot open %s: %s", qUtf8Printable(file), qUtf8Printable(db.lastError().text()));
    // The query is attached to the connection whether or not it opened.
    query = QSqlQuery(db);
    return opened;
}

void ParameterManager::OpenDatabase()
{
    const QString paramFile = QString::fromLatin1(kParamFile);
    // A missing PARAM.db is restored without the settling wait; the open below is tried either
    // way.
    if (!QFileInfo::exists(paramFile))
        restoreFromDefaultGroup(kParamFile, false);
    openConnection(kParamConnection, paramFile, dbInQuery);

    const QString serialFile = QString::fromLatin1(kSerialFile);
    settleSerialFile(serialFile);
    // SN.db is opened a second time only when the first open failed and the restore went through.
    if (!openConnection(kSerialConnection, serialFile, dbTQuery) && restoreFromDefaultGroup(kSerialFile, true))
        openConnection(kSerialConnection, serialFile, dbTQuery);
}

void ParameterManager::CloseDatabase()
{
    QSqlDatabase::database(QString::fromLatin1(kParamConnection), false).close();
}

void ParameterManager::Init()
{
    OpenDatabase();
    const SqliteFileCheck check = checkSqliteFile(QString::fromLatin1(kParamFile));
    if (check.damaged)
        qCritical("%s is damaged (%s): no check passes until it is restored or the ROIs are taught again", kParamFile,
                  qUtf8Printable(check.problem));
    // Zeroing, then defaults, then the database overlay: rows missing from the file keep their
    // defaults.
    std::memset(&active, 0, sizeof active);
    InitSystemParam(&active);
    lastLoad.params = SystemParam::LoadFromDb(&active, dbInQuery);
    lastLoad.serials = SystemParam::LoadCameraSerials(&active, dbInQuery);
    lastLoad.labels = loadIoLabels(active.machineType, lastLoad.params.language);
    // The edit copy gets defaults only; nothing from the database is loaded into it here.
    std::memset(&edit, 0, sizeof edit);
    InitSystemParam(&edit);
    lastLoad.fileDamaged = check.damaged;
    lastLoad.initialised = true;
    // tellOperator reads lastLoad, so both flags must be set before it runs.
    tellOperator();
}

void ParameterManager::tellOperator() const
{
    // An untrusted file gets only the file-error notice; damaged, missing and out-of-range rows
    // are then not reported separately.
    if (!lastLoad.detectionSettingsTrusted()) {
        OperatorNotices::post(textRow(kParameterFileErrorRow) + QLatin1Char('\n') + QString::fromLatin1(kParamFile));
        return;
    }
    const ParamLoadResult &params = lastLoad.params;
    if (!params.damagedRows.isEmpty())
        OperatorNotices::post(QCoreApplication::translate("ParameterManager", "参数文件中的参数行已损坏，使用出厂值：%1")
                                  .arg(firstOf(params.damagedRows)));
    // Missing parameter rows and missing serial rows are reported in one notice.
    const QStringList missing = params.missingRows + lastLoad.serials.missingRows;
    if (!missing.isEmpty())
        OperatorNotices::post(QCoreApplication::translate("ParameterManager",
                                                          "参数文件 %1 缺少参数行，按默认值运行，保存设置后写入：%2")
                                  .arg(QLatin1String(kParamFile), firstOf(missing)));
    if (!params.outOfRange.isEmpty())
        OperatorNotices::post(QCoreApplication::translate("ParameterManager", "参数超出设置范围，已按范围使用：%1")
                                  .arg(firstOf(params.outOfRange)));
}

void ParameterManager::publish()
{
    publishLoadedParams(lastLoad);
    // These point into the manager, so everything that reads them depends on the manager staying
    // alive.
    gpSystemParam = &active;
    gpSystemParamEdit = &edit;
}

void publishLoadedParams(const LoadedParams &loaded)
{
    Language = loaded.params.language;
    // Copies the whole fixed table, all eight slots of 100 bytes each.
    std::memcpy(CameraSerials, loaded.serials.serials.text, sizeof CameraSerials);
    std::copy(std::begin(loaded.labels.inputs), std::end(loaded.labels.inputs), std::begin(IoInputNames));
    std::copy(std::begin(loaded.labels.outputs), std::end(loaded.labels.outputs), std::begin(IoOutputNames));
    std::copy(std::begin(loaded.labels.custom), std::end(loaded.labels.custom), std::begin(CustomNames));
}
