#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <initializer_list>

// Reading settings from the configuration file: a key that is missing or of
// the wrong type leaves the setting as it was. An integer must be a whole
// number within 32 bits.
namespace JsonRead {

bool integer(const QJsonObject &object, const QString &key, int &value);
bool boolean(const QJsonObject &object, const QString &key, bool &value);
bool text(const QJsonObject &object, const QString &key, QString &value);

enum class Kind { Integer, Boolean, Text, Object };
struct Field {
    const char *key;
    Kind kind;
};
// The fields present in `object` whose value is not of their kind, as
// "key: what it holds"; a missing key is no problem.
QStringList wrongTypes(const QJsonObject &object, std::initializer_list<Field> fields);

}  // namespace JsonRead
