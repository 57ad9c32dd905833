/*
 * Builds JSON object text by hand, member by member, and renders it in one fixed form. Setters go
 * through member(), which finds or appends the slot for a key and clears it, so a key set twice
 * keeps only its last value and kind. Rendering takes member pointers in key order from sorted(),
 * then write() walks them recursively, quoting keys and strings with quoted() and nesting objects
 * one level deeper. indented() and compact() differ only in white space and a trailing line feed.
 */
#include "publish/jsontext.h"

#include <algorithm>

namespace {

constexpr int kIndentSpaces = 4;
constexpr char16_t kFirstPrintable = 0x20;

void appendIndent(QByteArray &out, int level)
{
    out.append(QByteArray(level * kIndentSpaces, ' '));
}

}  // namespace

JsonObjectText::Member &JsonObjectText::member(const QString &key)
{
    // The slot is reused in place rather than moved to the end; its position does not matter,
    // since write() always renders through sorted().
    for (Member &m : members) {
        if (m.key == key) {
            // Resetting drops the old text, number and nested object, so a key that changes from
            // object to string leaves nothing stale behind.
            m = Member();
            m.key = key;
            return m;
        }
    }
    members.push_back(Member());
    members.back().key = key;
    return members.back();
}

JsonObjectText &JsonObjectText::setString(const QString &key, const QString &value)
{
    Member &m = member(key);
    m.kind = Kind::String;
    m.text = value;
    return *this;
}

JsonObjectText &JsonObjectText::setInteger(const QString &key, qint64 value)
{
    Member &m = member(key);
    m.kind = Kind::Integer;
    m.number = value;
    return *this;
}

JsonObjectText &JsonObjectText::setBool(const QString &key, bool value)
{
    Member &m = member(key);
    m.kind = Kind::Bool;
    // Booleans share the integer field as 1 or 0, which write() turns back into true or false.
    m.number = value ? 1 : 0;
    return *this;
}

JsonObjectText &JsonObjectText::setObject(const QString &key, const JsonObjectText &value)
{
    Member &m = member(key);
    m.kind = Kind::Object;
    // The nested object is copied, so later changes to the caller's object do not reach this one.
    m.object = std::make_shared<const JsonObjectText>(value);
    return *this;
}

std::vector<const JsonObjectText::Member *> JsonObjectText::sorted() const
{
    std::vector<const Member *> order;
    order.reserve(members.size());
    for (const Member &m : members)
        order.push_back(&m);
    // QString compares UTF-16 code units, the order the readers rely on.
    std::sort(order.begin(), order.end(), [](const Member *a, const Member *b) { return a->key < b->key; });
    return order;
}

QByteArray JsonObjectText::quoted(const QString &text)
{
    // Escapes are ASCII; the rest goes to UTF-8 in one piece so that
    // surrogate pairs stay whole.
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped.append(QLatin1Char('"'));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '"': escaped.append(QLatin1String("\\\"")); break;
        case '\\': escaped.append(QLatin1String("\\\\")); break;
        case '\b': escaped.append(QLatin1String("\\b")); break;
        case '\f': escaped.append(QLatin1String("\\f")); break;
        case '\n': escaped.append(QLatin1String("\\n")); break;
        case '\r': escaped.append(QLatin1String("\\r")); break;
        case '\t': escaped.append(QLatin1String("\\t")); break;
        default:
            if (u < kFirstPrintable)
                escaped.append(QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0')));
            else
                escaped.append(c);
        }
    }
    escaped.append(QLatin1Char('"'));
    return escaped.toUtf8();
}

void JsonObjectText::write(QByteArray &out, int level, bool indent) const
{
    // An empty object is "{}" in both forms, with no line break inside, even when nested.
    if (members.empty()) {
        out.append("{}");
        return;
    }
    out.append('{');
    bool first = true;
    // For example, in compact form, setInteger("b", 1) followed by setBool("a", true) writes
    // {"a":true,"b":1}.
    for (const Member *m : sorted()) {
        if (!first)
            out.append(',');
        first = false;
        if (indent) {
            out.append('\n');
            appendIndent(out, level + 1);
        }
        out.append(quoted(m->key));
        out.append(indent ? ": " : ":");
        switch (m->kind) {
        case Kind::String: out.append(quoted(m->text)); break;
        case Kind::Integer: out.append(QByteArray::number(m->number)); break;
        case Kind::Bool: out.append(m->number ? "true" : "false"); break;
        // A nested object starts on the key's line, and its members are indented one level deeper
        // than this object's members.
        case Kind::Object: m->object->write(out, level + 1, indent); break;
        }
    }
    if (indent) {
        out.append('\n');
        appendIndent(out, level);
    }
    out.append('}');
}

QByteArray JsonObjectText::indented() const
{
    QByteArray out;
    write(out, 0, true);
    out.append('\n');
    return out;
}

QByteArray JsonObjectText::compact() const
{
    QByteArray out;
    write(out, 0, false);
    return out;
}
