/*
 * Writes the roi_detail and roi_result columns as compact JSON through QJsonDocument, and reads
 * them back by calling a visitor per entry. Reading first tries CompactReader, a hand parser that
 * accepts only brackets, commas and optionally negative integers with no whitespace. Any text it
 * rejects is parsed again by QJsonDocument. Visitors get pointers into local buffers that are
 * valid only during the call.
 */
#include "results/resultjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVarLengthArray>

#include <limits>

namespace {

// Inline capacities of the QVarLengthArray buffers; larger rows make them allocate on the heap.
constexpr int kTypicalNumbers = 64;
constexpr int kTypicalEntries = 16;

QJsonArray intArray(const QList<int> &values)
{
    QJsonArray array;
    for (int v : values)
        array.append(v);
    return array;
}

QJsonArray arrayOf(QStringView text)
{
    // Invalid JSON or a top-level non-array gives an empty array, so nothing is visited.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return doc.isArray() ? doc.array() : QJsonArray();
}

// Reads the compact form: brackets, commas and integers, nothing else.
class CompactReader
{
public:
    explicit CompactReader(QStringView text)
        : text(text)
    {
    }

    // Consumes a character only when it is exactly the next one; whitespace is never skipped, so
    // "[1, 2]" fails the compact path and goes to the fallback.
    bool take(char c)
    {
        if (pos < text.size() && text.at(pos) == QLatin1Char(c)) {
            ++pos;
            return true;
        }
        return false;
    }

    bool atEnd() const { return pos == text.size(); }

    bool number(int *out)
    {
        // A leading '-' is consumed even when no digit follows; that case then ends with digits ==
        // 0 and false.
        const bool negative = take('-');
        qint64 value = 0;
        int digits = 0;
        while (pos < text.size()) {
            const ushort c = text.at(pos).unicode();
            if (c < '0' || c > '9')
                break;
            value = value * 10 + (c - '0');
            // INT_MAX + 1 is let through so "-2147483648" reads; any further digit returns false
            // long before the qint64 accumulator could overflow.
            if (value > std::numeric_limits<int>::max() + qint64(1))
                return false;
            ++pos;
            ++digits;
        }
        if (digits == 0)
            return false;
        value = negative ? -value : value;
        // Rejects "2147483648" without a sign, which passed the loop bound.
        if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
            return false;
        *out = int(value);
        return true;
    }

    // "[n,n,...]" or "[]" into `values`.
    template <typename Buffer>
    bool intList(Buffer &values)
    {
        // Appends without clearing, so a failure can leave partial values behind; callers discard
        // them by falling back.
        if (!take('['))
            return false;
        if (take(']'))
            return true;
        do {
            int v = 0;
            if (!number(&v))
                return false;
            values.append(v);
        } while (take(','));
        // A trailing comma, as in "[1,]", fails because number finds no digit.
        return take(']');
    }

private:
    QStringView text;
    int pos = 0;
};

}  // namespace

QString roiDetailToJson(const QList<RoiDetailRow> &details)
{
    QJsonArray array;
    for (const RoiDetailRow &row : details)
        array.append(intArray(row));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString roiResultToJson(const QList<int> &results)
{
    return QString::fromUtf8(QJsonDocument(intArray(results)).toJson(QJsonDocument::Compact));
}

void visitRoiDetail(QStringView text, const DetailVisitor &visit)
{
    // Everything is read before the first visit, so a text that turns out
    // not to be compact is visited once, by the fallback.
    QVarLengthArray<int, kTypicalNumbers> values;
    QVarLengthArray<int, kTypicalEntries> ends;
    CompactReader reader(text);
    // ends holds the running value count after each inner list. For example, "[[1,2],[],[3]]"
    // gives values 1,2,3 and ends 2,2,3, visited as counts 2, 0 and 1.
    bool compact = reader.take('[');
    if (compact && !reader.take(']')) {
        do {
            compact = reader.intList(values);
            ends.append(values.size());
        } while (compact && reader.take(','));
        compact = compact && reader.take(']');
    }
    // Text left after the closing bracket also rejects the compact path.
    if (compact && reader.atEnd()) {
        int from = 0;
        for (int i = 0; i < ends.size(); ++i) {
            visit(i, values.constData() + from, ends[i] - from);
            from = ends[i];
        }
        return;
    }
    const QJsonArray entries = arrayOf(text);
    for (int i = 0; i < entries.size(); ++i) {
        // In the fallback, an entry that is not an array reads as empty and is still visited with
        // count 0.
        const QJsonArray entry = entries.at(i).toArray();
        QVarLengthArray<int, kTypicalNumbers> numbers;
        for (const QJsonValue &v : entry)
            numbers.append(v.toInt());
        visit(i, numbers.constData(), numbers.size());
    }
}

void visitRoiResult(QStringView text, const ResultVisitor &visit)
{
    QVarLengthArray<int, kTypicalNumbers> values;
    CompactReader reader(text);
    // The whole text must be one flat integer list. A nested or spaced array goes to the fallback,
    // where each entry goes through QJsonValue::toInt.
    if (reader.intList(values) && reader.atEnd()) {
        for (int i = 0; i < values.size(); ++i)
            visit(i, values[i]);
        return;
    }
    const QJsonArray entries = arrayOf(text);
    for (int i = 0; i < entries.size(); ++i)
        visit(i, entries.at(i).toInt());
}

