/*
 * Feeds the same text to the result store's fast JSON column visitors, its time reader and its key
 * parsers. Where the text is valid JSON the visitors must agree with QJsonDocument. What they read
 * must survive being written and read again, and any key or time that parses must match the
 * reference reading or round trip to itself.
 */
#include "fuzztargets.h"

#include "results/resultjson.h"
#include "results/resultkeys.h"
#include "results/storedtime.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// What the JSON document reads from text that is JSON: the entries of an
// array, each a list of integers (a number that is not one reads as 0).
std::optional<QJsonArray> jsonArray(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // Valid JSON that is not an array yields an empty array, so the visitors must then find no
    // entries.
    return document.isArray() ? document.array() : QJsonArray();
}

QList<int> intsOf(const QJsonArray &array)
{
    QList<int> values;
    for (const QJsonValue &value : array)
        values.append(value.toInt());
    return values;
}

// The columns as lists, gathered through the visitors.
QList<RoiDetailRow> roiDetailFromJson(QStringView text)
{
    QList<RoiDetailRow> rows;
    visitRoiDetail(text, [&](int, const int *values, int count) {
        RoiDetailRow row;
        for (int k = 0; k < count; ++k)
            row.append(values[k]);
        rows.append(row);
    });
    return rows;
}

QList<int> roiResultFromJson(QStringView text)
{
    QList<int> results;
    visitRoiResult(text, [&](int, int ok) { results.append(ok); });
    return results;
}

void checkColumns(const QString &text)
{
    const QList<RoiDetailRow> details = roiDetailFromJson(text);
    const QList<int> results = roiResultFromJson(text);
    if (const std::optional<QJsonArray> array = jsonArray(text)) {
        QList<RoiDetailRow> expected;
        for (const QJsonValue &entry : *array)
            expected.append(intsOf(entry.toArray()));
        FUZZ_CHECK(details == expected);
        // The result column takes each entry as one integer, so an array entry reads as 0 here
        // too.
        FUZZ_CHECK(results == intsOf(*array));
    }
    // What was read is stored again as it was read.
    FUZZ_CHECK(roiDetailFromJson(roiDetailToJson(details)) == details);
    FUZZ_CHECK(roiResultFromJson(roiResultToJson(results)) == results);
    // The visitors see the same entries as the lists.
    int visited = 0;
    visitRoiDetail(text, [&](int index, const int *values, int count) {
        // Indices run 0, 1, 2 and on with no gaps, and each entry's values match the gathered
        // list.
        FUZZ_CHECK(index == visited && index < details.size() && count == details[index].size());
        for (int k = 0; k < count; ++k)
            FUZZ_CHECK(values[k] == details[index][k]);
        ++visited;
    });
    FUZZ_CHECK(visited == details.size());
}

void checkKeys(const QString &text)
{
    StoredTimeReader reader;
    const std::optional<qint64> time = reader.msSinceEpoch(text);
    const QDateTime expected = QDateTime::fromString(text, QString::fromLatin1(kStoredTimeFormat));
    // The reader accepts a text exactly when Qt parses it with the stored time format.
    FUZZ_CHECK(time.has_value() == expected.isValid());
    if (time)
        FUZZ_CHECK(*time == expected.toMSecsSinceEpoch());

    if (const std::optional<ResultKey> key = parseResultKey(text)) {
        const std::optional<ResultKey> again = parseResultKey(resultKeyText(*key));
        FUZZ_CHECK(again && *again == *key);
    }
    if (const std::optional<SeriesKeyParts> key = parseSeriesKey(text)) {
        // Series keys are rebuilt from their parts and must give the same three parts back.
        const std::optional<SeriesKeyParts> again = parseSeriesKey(seriesKeyText(key->camera, key->detect, key->roi));
        FUZZ_CHECK(again && again->camera == key->camera && again->detect == key->detect && again->roi == key->roi);
    }
}

}  // namespace

int fuzzResultJson(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    checkColumns(text);
    checkKeys(text);
    return 0;
}
