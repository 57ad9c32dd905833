#include "eventid.h"

#include <QStringList>
#include <QUuid>

namespace {

constexpr int kGroupOnlyForm = 1;

// The first group of a fresh braced UUID, without its brace.
QString randomGroup()
{
    const QStringList parts = QUuid::createUuid().toString(QUuid::WithBraces).split(QLatin1Char('-'));
    if (parts.isEmpty())
        return QStringLiteral("0");
    QString group = parts.first();
    group.remove(QLatin1Char('{'));
    return group;
}

}  // namespace

QString MakeEventId(int form)
{
    return MakeEventId(form, QDateTime::currentDateTime());
}

QString MakeEventId(int form, const QDateTime &now)
{
    const QString group = randomGroup();
    if (form == kGroupOnlyForm)
        return group;
    return QStringLiteral("Trevol_#%1_#%2").arg(group, now.toString(QStringLiteral("yyyyMMdd_hhmmss")));
}
