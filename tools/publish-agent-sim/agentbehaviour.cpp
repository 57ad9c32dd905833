/*
 * Reads the fake agent's answer settings from a JSON file and builds the pong payload for a ping.
 * A missing file, unreadable JSON or missing key leaves the struct's defaults, so read never
 * fails. AgentServer calls it afresh on each ping and on each watch tick.
 */
#include "agentbehaviour.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

AgentBehaviour AgentBehaviour::read(const QString &path)
{
    AgentBehaviour behaviour;
    QFile file(path);
    // A file that cannot be opened yields the defaults: a report pong with the default status,
    // belong and idle time.
    if (!file.open(QIODevice::ReadOnly))
        return behaviour;
    // Malformed JSON or a top level that is not an object gives an empty object, so every lookup
    // below falls back to its default.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    // An unknown pong name keeps Report, the same as an absent key.
    const QString pong = object.value(QStringLiteral("pong")).toString(QStringLiteral("report"));
    if (pong == QLatin1String("echo"))
        behaviour.pong = Pong::Echo;
    else if (pong == QLatin1String("empty"))
        behaviour.pong = Pong::Empty;
    else if (pong == QLatin1String("none"))
        behaviour.pong = Pong::None;
    // Each toInt falls back to its default when the key is absent or not a number.
    behaviour.status = object.value(QStringLiteral("status")).toInt(kDefaultStatus);
    behaviour.belong = object.value(QStringLiteral("belong")).toInt(kDefaultBelong);
    behaviour.timeOffsetSeconds = object.value(QStringLiteral("timeOffsetSeconds")).toInt(0);
    behaviour.idleExitSeconds = object.value(QStringLiteral("idleExitSeconds")).toInt(kDefaultIdleExitSeconds);
    return behaviour;
}

bool AgentBehaviour::pongPayload(const QByteArray &pingPayload, QByteArray &payload) const
{
    switch (pong) {
    case Pong::None:
        return false;
    case Pong::Echo:
        payload = pingPayload;
        return true;
    case Pong::Empty:
        payload.clear();
        return true;
    case Pong::Report:
        break;
    }
    QJsonObject report;
    // The time is the current UTC time shifted by timeOffsetSeconds; an offset of -3600 reports
    // one hour behind.
    report.insert(QStringLiteral("time"),
                  QDateTime::currentDateTimeUtc().addSecs(timeOffsetSeconds).toString(Qt::ISODate));
    report.insert(QStringLiteral("belong"), belong);
    report.insert(QStringLiteral("status"), status);
    payload = QJsonDocument(report).toJson(QJsonDocument::Compact);
    return true;
}
