#include "communicatemanager.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QThread>

CommunicateManager *gpCommunicateManager = nullptr;

CommunicateManager *CommunicateManager::GetInstance()
{
    if (!gpCommunicateManager)
        gpCommunicateManager = new CommunicateManager;
    return gpCommunicateManager;
}

void CommunicateManager::init(const CommunicateManagerConfig &settings)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, "init", Qt::QueuedConnection,
                                  Q_ARG(CommunicateManagerConfig, settings));
        return;
    }
    version = settings.version;
    QFile file(settings.configPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Failed to open config file: %s", qUtf8Printable(settings.configPath));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("Failed to parse JSON: %s", qUtf8Printable(error.errorString()));
        return;
    }
    if (!document.isObject()) {
        qWarning("Config file does not contain a JSON object.");
        return;
    }
    config = document.object();
}

void CommunicateManager::recordOperate(const QString &, const QString &, const QString &)
{
}

void CommunicateManager::detectPicture(int, int, bool, const QString &)
{
}
