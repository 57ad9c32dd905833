#pragma once

#include <QByteArray>

// One queued message to the agent. On the wire it is one WebSocket text
// message: the compact JSON object {"business_id", "create_time",
// "message", "topic"}, the payload text escaped inside "message".
struct PublishEnvelope {
    QByteArray businessId;  // a fresh event id per message
    qint64 createTime = 0;  // milliseconds since the epoch when queued
    QByteArray topic;
    QByteArray message;  // the payload object, indented

    // A new envelope stamped now.
    static PublishEnvelope make(const QByteArray &topic, const QByteArray &message);
    QByteArray wire() const;
};
