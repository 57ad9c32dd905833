#include "jsonread.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace JsonRead {

bool integer(const QJsonObject &object, const QString &key, int &value)
{
    const QJsonValue v = object.value(key);
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(d);
    return true;
}

bool boolean(const QJsonObject &object, const QString &key, bool &value)
{
    const QJsonValue v = object.value(key);
    if (!v.isBool())
        return false;
    value = v.toBool();
    return true;
}

bool text(const QJsonObject &object, const QString &key, QString &value)
{
    const QJsonValue v = object.value(key);
    if (!v.isString())
        return false;
    value = v.toString();
    return true;
}

}  // namespace JsonRead
