#include "publish/communicatemanager.h"

#include "base/atomicfile.h"
#include "base/damagedfile.h"
#include "base/globals.h"
#include "hostidentity.h"
#include "publish/iot2bean.h"
#include "publish/jsontext.h"
#include "base/operatornotices.h"
#include "publish/settingsbeans.h"
#include "publish/viewwatchbean.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QThread>

#include <mutex>

namespace {

constexpr char kUnknownDevice[] = "UNKNOWN_DEVICE";
constexpr int kDeviceIdBytes = 8;

CommunicateManager *instance = nullptr;

}  // namespace

CommunicateManager *CommunicateManager::GetInstance()
{
    static std::once_flag created;
    std::call_once(created, [] {
        instance = new CommunicateManager;
        // Queued init and save run in the manager's thread; it must be one
        // that runs an event loop for the life of the process.
        if (QCoreApplication *app = QCoreApplication::instance())
            instance->moveToThread(app->thread());
    });
    return instance;
}

CommunicateManager::CommunicateManager(QObject *parent)
    : QObject(parent)
    , configPath(CommunicateManagerConfig().configPath)
    , version(programVersion())
{
    qRegisterMetaType<CommunicateManagerConfig>("CommunicateManagerConfig");
    beans << new HttpApiBean(this) << new Iot2BeanNS::Iot2Bean(this) << new ModbusTcpBean(this)
          << new ViewWatchBean(this);
}

void CommunicateManager::endLinkThread()
{
    if (!instance)
        return;
    for (Publish::BaseBean *bean : instance->beans) {
        if (auto *link = qobject_cast<Iot2BeanNS::Iot2Bean *>(bean))
            link->end();
    }
}

Publish::BaseBean *CommunicateManager::findBean(const QString &name) const
{
    for (Publish::BaseBean *bean : beans) {
        if (bean->name() == name)
            return bean;
    }
    return nullptr;
}

QString CommunicateManager::deviceIdFromSources(const QString &processorId, const QString &boardSerial)
{
    if (processorId.isEmpty() && boardSerial.isEmpty())
        return QLatin1String(kUnknownDevice);
    const QByteArray digest = QCryptographicHash::hash((processorId + boardSerial).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.left(kDeviceIdBytes).toHex().toUpper());
}

QString CommunicateManager::computeDeviceId()
{
    const HostIdentity::Sources sources = HostIdentity::read();
    return deviceIdFromSources(sources.processorId, sources.boardSerial);
}

void CommunicateManager::init(const CommunicateManagerConfig &config)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, "init", Qt::QueuedConnection, Q_ARG(CommunicateManagerConfig, config));
        return;
    }
    // The identity does not depend on the file: a bean switched on later,
    // with no file to start from, still announces the device.
    const QString deviceId = computeDeviceId();
    for (Publish::BaseBean *bean : beans)
        bean->setDeviceId(deviceId);

    configPath = config.configPath;
    QFile file(config.configPath);
    // No file is the usual state until the network settings are first
    // saved (the save writes it): nothing publishes, and nothing is wrong.
    if (!file.exists()) {
        qInfo("%s: no publishing configuration yet; no bean runs until the network settings are saved",
              qUtf8Printable(config.configPath));
        return;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "Failed to open config file:" << config.configPath << file.errorString();
        return;
    }
    const QByteArray text = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // The integrator's file: no bean runs on it, and it is neither
        // rewritten nor lost (a save of the settings keeps it aside first).
        keepAsideBeforeSave = true;
        if (error.error != QJsonParseError::NoError)
            qCritical("%s: Failed to parse JSON: %s at offset %d; no publishing runs and the file is kept as it is",
                      qUtf8Printable(config.configPath), qUtf8Printable(error.errorString()), error.offset);
        else
            qCritical("%s: Config file does not contain a JSON object. No publishing runs and the file is kept as "
                      "it is",
                      qUtf8Printable(config.configPath));
        OperatorNotices::post(tr("发布配置文件 %1 无法读取（不是有效的 JSON 对象），发布功能未启动，文件保持原样")
                                  .arg(config.configPath));
        return;
    }
    const QJsonObject root = document.object();
    QStringList unsound;
    for (Publish::BaseBean *bean : beans) {
        const QStringList wrong = bean->configProblems(root);
        bean->loadConfig(root);
        if (!wrong.isEmpty()) {
            // What it read is kept for the settings page, but a bean whose
            // wrong values were left at their defaults does not run, and the
            // save below would overwrite what the file holds.
            bean->setEnabled(false);
            qCritical("%s: %s has values of the wrong type (%s); it does not run and the file is kept as it is",
                      qUtf8Printable(config.configPath), qUtf8Printable(bean->name()),
                      qUtf8Printable(wrong.join(QStringLiteral(", "))));
            unsound << QStringLiteral("%1 (%2)").arg(bean->name(), wrong.join(QStringLiteral(", ")));
            continue;
        }
        if (bean->isEnabled())
            bean->start();
    }
    if (unsound.isEmpty()) {
        save();
        return;
    }
    keepAsideBeforeSave = true;
    OperatorNotices::post(tr("发布配置文件 %1 中有类型错误的设置，相关功能未启动：%2")
                              .arg(config.configPath, unsound.join(QLatin1Char('\n'))));
}

void CommunicateManager::save()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, "save", Qt::QueuedConnection);
        return;
    }
    JsonObjectText root;
    root.setString(QStringLiteral("version"), version);
    for (Publish::BaseBean *bean : beans) {
        JsonObjectText section = bean->saveConfig();
        section.setBool(QStringLiteral("enable"), bean->isEnabled());
        root.setObject(bean->name(), section);
    }
    // What the beans could not read of the file would be lost to their
    // defaults: the file is kept beside the new one.
    if (keepAsideBeforeSave && QFile::exists(configPath) && moveDamagedFileAside(configPath).isEmpty())
        return;
    keepAsideBeforeSave = false;
    // Replaced in one step: a power cut mid-write leaves the old file.
    writeFileAtomically(configPath, root.indented());
}

template <class Operation>
void CommunicateManager::forEachEnabled(Operation operation) const
{
    for (Publish::BaseBean *bean : beans) {
        if (bean->isEnabled())
            operation(bean);
    }
}

void CommunicateManager::beginSession(const CycleSession &session)
{
    forEachEnabled([&](Publish::BaseBean *bean) { bean->beginSession(session); });
}

void CommunicateManager::updateEntry(const QString &key, const SessionEntry &entry)
{
    forEachEnabled([&](Publish::BaseBean *bean) { bean->updateEntry(key, entry); });
}

void CommunicateManager::publishResult()
{
    forEachEnabled([](Publish::BaseBean *bean) { bean->publishResult(); });
}

void CommunicateManager::endSession()
{
    forEachEnabled([](Publish::BaseBean *bean) { bean->endSession(); });
}

void CommunicateManager::alarmOperate(int camera, int detectIndex, int breakMethod, const QString &operatorName)
{
    forEachEnabled([&](Publish::BaseBean *bean) { bean->alarmOperate(camera, detectIndex, breakMethod, operatorName); });
}

void CommunicateManager::detectPicture(int camera, int detectIndex, bool result, const QString &path)
{
    forEachEnabled([&](Publish::BaseBean *bean) { bean->detectPicture(camera, detectIndex, result, path); });
}

void CommunicateManager::recordOperate(const QString &operatorName, const QString &message, const QString &type)
{
    forEachEnabled([&](Publish::BaseBean *bean) { bean->recordOperate(operatorName, message, type); });
}

void CommunicateManager::setStats(const BeanStats &stats)
{
    lastStats = stats;
    forEachEnabled([&](Publish::BaseBean *bean) { bean->setStats(stats); });
}

