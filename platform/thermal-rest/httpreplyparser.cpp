/*
 * Parses one HTTP reply incrementally. feed() appends bytes to pending; parseHeaders() consumes
 * the head once the blank line arrives and picks the framing; parseBody() or parseChunks() then
 * moves body bytes into content. Once the state leaves Reading it never returns, and later feed()
 * and closed() calls only report it.
 */
#include "httpreplyparser.h"

#include <QList>

namespace {

const QByteArray kLineEnd("\r\n");
const QByteArray kHeaderEnd("\r\n\r\n");
constexpr int kStatusDigits = 3;
constexpr int kHexBase = 16;
// Status codes are 1xx to 5xx. Anything else is not a reply at all, and
// must never reach the caller, whose own failures are the numbers below
// 100.
constexpr int kLowestStatus = 100;
constexpr int kHighestStatus = 599;

// Three ASCII digits; -1 for anything else (a sign, blanks, other digits).
int statusCodeOf(const QByteArray &text)
{
    if (text.size() != kStatusDigits)
        return -1;
    int code = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        code = code * 10 + (c - '0');
    }
    return code;
}

}  // namespace

HttpReplyParser::State HttpReplyParser::feed(const QByteArray &bytes)
{
    if (current != Reading)
        return current;
    pending.append(bytes);
    // Body bytes that arrived in the same piece as the headers are parsed at once, without waiting
    // for another feed().
    if (!headersDone && parseHeaders() != Reading)
        return current;
    if (headersDone)
        return parseBody();
    return current;
}

HttpReplyParser::State HttpReplyParser::closed()
{
    if (current != Reading)
        return current;
    if (headersDone && framing == Framing::UntilClose) {
        content.append(pending);
        pending.clear();
        return current = content.size() > maxBody ? TooLarge : Complete;
    }
    // Unfinished headers, a short Content-Length body and an unfinished chunked body all fail on
    // close.
    return fail();
}

HttpReplyParser::State HttpReplyParser::parseHeaders()
{
    const int end = pending.indexOf(kHeaderEnd);
    if (end < 0)
        return current;
    // Lines are split on LF alone and then trimmed, which also removes each line's CR.
    const QList<QByteArray> lines = pending.left(end).split('\n');
    pending.remove(0, end + kHeaderEnd.size());

    // "HTTP/1.1 200 OK"
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    if (statusLine.size() < 2 || !statusLine.at(0).startsWith("HTTP/1."))
        return fail();
    const int code = statusCodeOf(statusLine.at(1));
    if (code < kLowestStatus || code > kHighestStatus)
        return fail();
    statusCode = code;
    bool ok = false;

    // Without Content-Length or chunked coding, the body runs until close; chunked coding wins
    // over Content-Length whichever header comes first.
    framing = Framing::UntilClose;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
            framing = Framing::Chunked;
        } else if (name == "content-length" && framing != Framing::Chunked) {
            expectedLength = value.toLongLong(&ok);
            if (!ok || expectedLength < 0)
                return fail();
            if (expectedLength > maxBody)
                return current = TooLarge;
            framing = Framing::Length;
        }
    }
    headersDone = true;
    return current;
}

HttpReplyParser::State HttpReplyParser::parseBody()
{
    switch (framing) {
    case Framing::Length:
        if (pending.size() < expectedLength)
            return current;
        // Bytes past the announced length are dropped.
        content = pending.left(expectedLength);
        pending.clear();
        return current = Complete;
    case Framing::Chunked:
        return parseChunks();
    case Framing::UntilClose:
        // Checked before appending, so content never holds more than maxBody.
        if (content.size() + pending.size() > maxBody)
            return current = TooLarge;
        content.append(pending);
        pending.clear();
        return current;
    case Framing::Unknown:
        break;
    }
    return fail();
}

HttpReplyParser::State HttpReplyParser::parseChunks()
{
    for (;;) {
        const int lineEnd = pending.indexOf(kLineEnd);
        if (lineEnd < 0)
            return current;
        // "1a;extension" - only the size counts.
        bool ok = false;
        // Parsed as hex, so "1a" announces 26 bytes; a size with no hex digits fails.
        const qsizetype size = pending.left(lineEnd).split(';').value(0).trimmed().toLongLong(&ok, kHexBase);
        if (!ok || size < 0)
            return fail();
        if (size == 0)  // the last chunk; trailers are not used
            return current = Complete;
        // Compared so that no sum can overflow: a chunk may announce any size.
        if (size > maxBody - content.size())
            return current = TooLarge;
        // Covers the size line, its CRLF, the data and the closing CRLF: for "1a;ext", lineEnd is
        // 6 and chunkEnd is 6 + 2 + 26 + 2 = 36.
        const qsizetype chunkEnd = lineEnd + kLineEnd.size() + size + kLineEnd.size();
        if (pending.size() < chunkEnd)
            return current;
        content.append(pending.mid(lineEnd + kLineEnd.size(), size));
        pending.remove(0, int(chunkEnd));
    }
}
