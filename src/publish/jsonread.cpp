/*
 * Provides typed readers for QJsonObject keys and a type checker for configuration sections. Each
 * reader writes its output only on success. wrongTypes reuses the same integer rule, so the check
 * and the later read never disagree.
 */
#include "publish/jsonread.h"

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
    // JSON numbers are doubles, so fractions and out-of-range values are refused. For example, 3.0
    // gives 3, while 3.5 and 3e10 return false.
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

namespace {

const char *typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Bool:
        return "true/false";
    case QJsonValue::Double:
        return "number";
    case QJsonValue::String:
        return "text";
    case QJsonValue::Array:
        return "list";
    case QJsonValue::Object:
        return "object";
    default:
        // An undefined value, meaning a key that is absent, falls here.
        return "nothing";
    }
}

bool fits(const QJsonObject &object, const QString &key, Kind kind)
{
    switch (kind) {
    case Kind::Integer: {
        int value = 0;
        // This uses the same rule as integer(), so a value such as 2.5 counts as a wrong type.
        return integer(object, key, value);
    }
    case Kind::Boolean:
        return object.value(key).isBool();
    case Kind::Text:
        return object.value(key).isString();
    case Kind::Object:
        return object.value(key).isObject();
    }
    return false;
}

}  // namespace

QStringList wrongTypes(const QJsonObject &object, std::initializer_list<Field> fields)
{
    QStringList wrong;
    for (const Field &field : fields) {
        const QString key = QString::fromLatin1(field.key);
        // Absent keys are not reported. A present key of the wrong type yields a line such as
        // "enable: number".
        if (object.contains(key) && !fits(object, key, field.kind))
            wrong << QStringLiteral("%1: %2").arg(key, QLatin1String(typeName(object.value(key))));
    }
    return wrong;
}

}  // namespace JsonRead
