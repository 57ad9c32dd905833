#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// A JSON object written the one way the agent and the configuration file
// expect it, byte for byte: members sorted by key as UTF-16 code units,
// integers as plain decimals, only quotation marks, backslashes and control
// characters escaped, everything else as UTF-8. (QJsonDocument would do the
// sorting, but writes every number through a double and is free to change
// its spacing.)
class JsonObjectText
{
public:
    // Each setter replaces a member of the same key.
    JsonObjectText &setString(const QString &key, const QString &value);
    JsonObjectText &setInteger(const QString &key, qint64 value);
    JsonObjectText &setBool(const QString &key, bool value);
    JsonObjectText &setObject(const QString &key, const JsonObjectText &value);

    bool isEmpty() const { return members.empty(); }

    // Four spaces per level, one member per line, ": " between key and
    // value, a line feed after the closing brace.
    QByteArray indented() const;
    // No white space at all.
    QByteArray compact() const;

    // A JSON string literal, quotes included.
    static QByteArray quoted(const QString &text);

private:
    enum class Kind { String, Integer, Bool, Object };
    struct Member {
        QString key;
        Kind kind = Kind::String;
        QString text;
        qint64 number = 0;
        std::shared_ptr<const JsonObjectText> object;
    };

    Member &member(const QString &key);
    std::vector<const Member *> sorted() const;
    void write(QByteArray &out, int level, bool indent) const;

    std::vector<Member> members;
};
