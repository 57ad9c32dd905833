#include "parametermanager.h"

#include "systemcommand.h"
#include "texttable.h"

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
    SystemCommand::sync();
    if (settleBeforeReboot && SystemCommand::hostCommandsEnabled())
        QThread::msleep(kRestoreSettleMs);
    SystemCommand::reboot();
    return true;
}

}  // namespace

ParameterManager *ParameterManager::GetInstance()
{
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
    dbInQuery = QSqlQuery();
    dbTQuery = QSqlQuery();
    QSqlDatabase::removeDatabase(QString::fromLatin1(kParamConnection));
    QSqlDatabase::removeDatabase(QString::fromLatin1(kSerialConnection));
}

bool ParameterManager::openConnection(const char *connection, const QString &file, QSqlQuery &query)
{
    QSqlDatabase db = QSqlDatabase::contains(QString::fromLatin1(connection))
                          ? QSqlDatabase::database(QString::fromLatin1(connection), false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(connection));
    db.setDatabaseName(file);
    const bool opened = QFileInfo::exists(file) && db.open();
    if (!opened)
        qCritical("cannot open %s: %s", qUtf8Printable(file), qUtf8Printable(db.lastError().text()));
    query = QSqlQuery(db);
    return opened;
}

void ParameterManager::OpenDatabase()
{
    const QString paramFile = QString::fromLatin1(kParamFile);
    if (!QFileInfo::exists(paramFile))
        restoreFromDefaultGroup(kParamFile, false);
    openConnection(kParamConnection, paramFile, dbInQuery);

    const QString serialFile = QString::fromLatin1(kSerialFile);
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
    std::memset(&active, 0, sizeof active);
    InitSystemParam(&active);
    lastLoad.params = SystemParam::LoadFromDb(&active, dbInQuery);
    lastLoad.serials = SystemParam::LoadCameraSerials(&active, dbInQuery);
    lastLoad.labels = loadIoLabels(active.machineType, lastLoad.params.language);
    std::memset(&edit, 0, sizeof edit);
    InitSystemParam(&edit);
}

void ParameterManager::publish()
{
    publishLoadedParams(lastLoad);
    gpSystemParam = &active;
    gpSystemParamEdit = &edit;
}

void publishLoadedParams(const LoadedParams &loaded)
{
    Language = loaded.params.language;
    DetectCount = loaded.params.detectCount;
    std::memcpy(CameraSerials, loaded.serials.serials.text, sizeof CameraSerials);
    std::copy(std::begin(loaded.labels.inputs), std::end(loaded.labels.inputs), std::begin(IoInputNames));
    std::copy(std::begin(loaded.labels.outputs), std::end(loaded.labels.outputs), std::begin(IoOutputNames));
    std::copy(std::begin(loaded.labels.custom), std::end(loaded.labels.custom), std::begin(CustomNames));
}
