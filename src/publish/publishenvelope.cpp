/*
 * Stamps an outgoing message with a fresh event id and the current time in milliseconds, and
 * renders it as one compact JSON object through JsonObjectText.
 */
#include "publish/publishenvelope.h"

#include "base/eventid.h"
#include "publish/jsontext.h"

#include <QDateTime>

namespace {

constexpr int kBusinessIdForm = 0;

}  // namespace

PublishEnvelope PublishEnvelope::make(const QByteArray &topic, const QByteArray &message)
{
    PublishEnvelope envelope;
    envelope.businessId = MakeEventId(kBusinessIdForm).toUtf8();
    envelope.createTime = QDateTime::currentMSecsSinceEpoch();
    envelope.topic = topic;
    envelope.message = message;
    return envelope;
}

QByteArray PublishEnvelope::wire() const
{
    // Each field is decoded from UTF-8 and encoded again by the writer, which sorts the keys
    // itself whatever order they are set in.
    return JsonObjectText()
        .setString(QStringLiteral("business_id"), QString::fromUtf8(businessId))
        .setInteger(QStringLiteral("create_time"), createTime)
        .setString(QStringLiteral("message"), QString::fromUtf8(message))
        .setString(QStringLiteral("topic"), QString::fromUtf8(topic))
        .compact();
}
