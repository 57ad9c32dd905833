/*
 * Builds event ids from the first dash-separated group of a fresh UUID, alone or followed by a
 * time stamp.
 */
#include "base/eventid.h"

#include <QUuid>

namespace {

constexpr int kGroupOnlyForm = 1;

// The first group (eight hexadecimal digits) of a fresh UUID.
QString randomGroup()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).section(QLatin1Char('-'), 0, 0);
}

}  // namespace

QString MakeEventId(int form)
{
    return MakeEventId(form, QDateTime::currentDateTime());
}

QString MakeEventId(int form, const QDateTime &now)
{
    const QString group = randomGroup();
    // Form 1 returns before any time is formatted; every other form, zero and negatives included,
    // gets the long id.
    if (form == kGroupOnlyForm)
        return group;
    return QStringLiteral("Trevol_#%1_#%2").arg(group, now.toString(QStringLiteral("yyyyMMdd_hhmmss")));
}
