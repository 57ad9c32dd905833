#include "base/texttable.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

// The texts live in texttable.json, compiled in as ":/texts/texttable.json".
// The file is UTF-8 JSON:
//
//   { "columns": ["row", "zh_CN", "en", "zh_TW", "ja"],
//     "rows": [ [0, "<Simplified Chinese>", "<English>",
//                   "<Traditional Chinese>", "<Japanese>"], ... ] }
//
// One array per message row: the row number, then the four cells in
// language order (the same order as LanguageIndex). Line breaks are written
// as JSON escapes ("\n", "\r\n") and belong to the text, as do leading and
// trailing blanks, so nothing is trimmed here. An empty string is an empty
// cell. Rows that are not listed stay empty in all four languages.
//
// Each translation keeps the placeholders %1 to %6 of its Simplified
// Chinese cell, since readers fill them by number with QString::arg.

namespace {

constexpr char kTextDataPath[] = ":/texts/texttable.json";
constexpr int kRowFields = 1 + kLanguageCount;
constexpr int kRowCount = kTextTableSize / kLanguageCount;

void clearTable()
{
    for (QString &entry : TextTable)
        entry.clear();
}

bool takeRow(const QJsonValue &value, int position)
{
    const QJsonArray fields = value.toArray();
    if (!value.isArray() || fields.size() != kRowFields || !fields.at(0).isDouble()) {
        qWarning("text data: entry %d is not [row, four texts]; skipped", position);
        return false;
    }
    const double number = fields.at(0).toDouble();
    const int row = static_cast<int>(number);
    if (row != number || row < 0 || row >= kRowCount) {
        qWarning("text data: entry %d has no valid row number; skipped", position);
        return false;
    }
    for (int language = 0; language < kLanguageCount; ++language) {
        if (!fields.at(1 + language).isString()) {
            qWarning("text data: row %d has a cell that is not text; skipped", row);
            return false;
        }
    }
    for (int language = 0; language < kLanguageCount; ++language)
        TextTable[row * kLanguageCount + language] = fields.at(1 + language).toString();
    return true;
}

}  // namespace

int fillTextTableFrom(const QByteArray &json)
{
    clearTable();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical("text data unreadable at offset %d: %s", error.offset,
                  qUtf8Printable(error.errorString()));
        return 0;
    }
    const QJsonValue rows = document.object().value(QStringLiteral("rows"));
    if (!rows.isArray()) {
        qCritical("text data has no \"rows\" list");
        return 0;
    }
    int taken = 0;
    const QJsonArray list = rows.toArray();
    for (int i = 0; i < list.size(); ++i) {
        if (takeRow(list.at(i), i))
            ++taken;
    }
    return taken;
}

void fillTextTable()
{
    // The data sits in this static library; without the explicit
    // initialisation the linker would drop the resource.
    Q_INIT_RESOURCE(texttable);

    QFile file(QString::fromLatin1(kTextDataPath));
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical("text data %s missing: %s", kTextDataPath, qUtf8Printable(file.errorString()));
        clearTable();
        return;
    }
    fillTextTableFrom(file.readAll());
}
