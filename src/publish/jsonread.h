#pragma once

#include <QJsonObject>
#include <QString>

// Reading settings from the configuration file: a key that is missing or of
// the wrong type leaves the setting as it was. An integer must be a whole
// number within 32 bits.
namespace JsonRead {

bool integer(const QJsonObject &object, const QString &key, int &value);
bool boolean(const QJsonObject &object, const QString &key, bool &value);
bool text(const QJsonObject &object, const QString &key, QString &value);

}  // namespace JsonRead
