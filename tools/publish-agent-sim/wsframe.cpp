/*
 * Implements the server side of WebSocket on plain byte arrays. parseHandshake checks an HTTP
 * upgrade request and reports how many bytes it used; handshakeResponse or badRequestResponse
 * answer it. Decoder keeps unread bytes between feed calls and returns only whole, unmasked
 * frames, stopping for good at the first protocol breach with a close code and text. encode and
 * encodeClose build final, unmasked server frames, and closeCode reads the code back out of a
 * close payload.
 */
#include "wsframe.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace WsFrame {
namespace {

constexpr char kGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr char kHeaderEnd[] = "\r\n\r\n";
// A header that has not ended within 16 KiB is refused instead of buffered without end.
constexpr int kMaxHandshakeBytes = 16 * 1024;
constexpr quint8 kFinBit = 0x80;
// The three RSV bits; the handshake response negotiates no extension, so any set bit is an error.
constexpr quint8 kReservedBits = 0x70;
constexpr quint8 kOpcodeBits = 0x0F;
constexpr quint8 kMaskBit = 0x80;
constexpr quint8 kLengthBits = 0x7F;
constexpr quint8 kLength16 = 126;
constexpr quint8 kLength64 = 127;
constexpr int kMaskBytes = 4;

bool isKnown(quint8 opcode)
{
    return opcode == Continuation || opcode == Text || opcode == Binary || opcode == Close || opcode == Ping
           || opcode == Pong;
}

// Case-insensitive match of one comma-separated token, so "keep-alive, Upgrade" counts as upgrade.
bool headerHasToken(const QByteArray &value, const char *token)
{
    for (const QByteArray &part : value.split(',')) {
        if (part.trimmed().toLower() == token)
            return true;
    }
    return false;
}

}  // namespace

Handshake parseHandshake(const QByteArray &buffer)
{
    Handshake h;
    const int end = buffer.indexOf(kHeaderEnd);
    if (end < 0) {
        // Without the blank line the request is unfinished; once over the limit it is marked
        // complete but not valid, so the caller refuses it.
        if (buffer.size() > kMaxHandshakeBytes) {
            h.complete = true;
            h.problem = QStringLiteral("request header too long");
        }
        return h;
    }
    h.complete = true;
    // sizeof counts the terminating zero, hence the - 1: a header whose blank line starts at byte
    // 120 consumes 124 bytes.
    h.consumed = end + int(sizeof(kHeaderEnd)) - 1;
    // Split on '\n' only; the trimmed() calls below remove each line's '\r'.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    // The request line must have exactly three words, e.g. "GET /chat HTTP/1.1".
    if (request.size() != 3 || request.at(0) != "GET" || !request.at(2).startsWith("HTTP/1.1")) {
        h.problem = QStringLiteral("not an HTTP/1.1 GET request");
        return h;
    }
    h.path = QString::fromLatin1(request.at(1));
    bool upgrade = false, connectionUpgrade = false, version13 = false;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        // Lines with no name before a colon are skipped.
        if (colon <= 0)
            continue;
        // Names compare lower-cased; a repeated header overrides the earlier one.
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "upgrade")
            upgrade = headerHasToken(value, "websocket");
        else if (name == "connection")
            connectionUpgrade = headerHasToken(value, "upgrade");
        else if (name == "sec-websocket-version")
            version13 = value == "13";
        else if (name == "sec-websocket-key")
            h.key = value;
    }
    if (!upgrade || !connectionUpgrade || !version13 || h.key.isEmpty()) {
        h.problem = QStringLiteral("not a WebSocket version 13 upgrade");
        return h;
    }
    h.valid = true;
    return h;
}

QByteArray acceptKey(const QByteArray &key)
{
    // SHA-1 of the key with the fixed GUID appended, then Base64; the key is used as
    // parseHandshake trimmed it.
    return QCryptographicHash::hash(key + kGuid, QCryptographicHash::Sha1).toBase64();
}

QByteArray handshakeResponse(const QByteArray &key)
{
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
           + acceptKey(key) + "\r\n\r\n";
}

QByteArray badRequestResponse()
{
    return "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

void Decoder::fail(quint16 code, const QString &text)
{
    failure = code;
    problem = text;
    // Dropping the buffer means no later call decodes bytes past the error; failed() stays true
    // from here on.
    buffer.clear();
}

QList<Frame> Decoder::feed(const QByteArray &bytes)
{
    QList<Frame> frames;
    // After a failure every call returns no frames.
    if (failed())
        return frames;
    buffer.append(bytes);
    // Decodes as many whole frames as the buffer holds; a partial frame stays for the next call.
    for (;;) {
        if (buffer.size() < 2)
            return frames;
        const auto *data = reinterpret_cast<const uchar *>(buffer.constData());
        Frame frame;
        // The first byte carries FIN in 0x80 and the opcode in its low four bits; the second
        // carries the mask bit and a 7-bit length.
        frame.fin = data[0] & kFinBit;
        frame.opcode = data[0] & kOpcodeBits;
        frame.masked = data[1] & kMaskBit;
        if (data[0] & kReservedBits) {
            fail(kCloseProtocolError, QStringLiteral("reserved bits set"));
            return frames;
        }
        if (!isKnown(frame.opcode)) {
            fail(kCloseProtocolError, QStringLiteral("unknown opcode %1").arg(frame.opcode));
            return frames;
        }
        // Length first, so nothing is read past what the header promises.
        int header = 2;
        // 126 and 127 announce a 2- or 8-byte big-endian length. Example: 0x81 0xFE 0x01 0x00 is a
        // masked text frame of 256 bytes with a 4-byte header.
        quint64 length = data[1] & kLengthBits;
        if (length == kLength16) {
            if (buffer.size() < header + 2)
                return frames;
            length = qFromBigEndian<quint16>(data + header);
            header += 2;
        } else if (length == kLength64) {
            if (buffer.size() < header + 8)
                return frames;
            length = qFromBigEndian<quint64>(data + header);
            header += 8;
        }
        // Opcodes with bit 0x8 set are control frames: they must be final and carry at most 125
        // bytes.
        if ((frame.opcode & 0x8) && (!frame.fin || length > kMaxControlPayload)) {
            fail(kCloseProtocolError, QStringLiteral("fragmented or oversized control frame"));
            return frames;
        }
        // Checked before the sum below; with the default 16 MiB limit the int conversion there
        // cannot overflow.
        if (length > quint64(maxPayload)) {
            fail(kCloseTooBig, QStringLiteral("frame of %1 bytes").arg(length));
            return frames;
        }
        // Tested after the length checks, so an oversized unmasked frame reports its size.
        if (!frame.masked) {
            fail(kCloseProtocolError, QStringLiteral("unmasked client frame"));
            return frames;
        }
        // Example: a 2-byte header, 4 mask bytes and a 5-byte payload need 11 bytes before the
        // frame is taken.
        const int total = header + kMaskBytes + int(length);
        if (buffer.size() < total)
            return frames;
        const uchar *mask = data + header;
        frame.payload = buffer.mid(header + kMaskBytes, int(length));
        for (int i = 0; i < frame.payload.size(); ++i)
            frame.payload[i] = char(uchar(frame.payload.at(i)) ^ mask[i % kMaskBytes]);
        // Only this frame's bytes are removed, so a following frame starts the next pass.
        buffer.remove(0, total);
        frames.append(frame);
    }
}

QByteArray encode(quint8 opcode, const QByteArray &payload)
{
    QByteArray frame;
    frame.append(char(kFinBit | (opcode & kOpcodeBits)));
    const quint64 length = quint64(payload.size());
    // Up to 125 bytes the length fits the second byte, up to 65535 it takes the 16-bit form,
    // beyond that the 64-bit form; the mask bit stays clear.
    if (length < kLength16) {
        frame.append(char(length));
    } else if (length <= 0xFFFF) {
        frame.append(char(kLength16));
        uchar bytes[2];
        qToBigEndian<quint16>(quint16(length), bytes);
        frame.append(reinterpret_cast<const char *>(bytes), 2);
    } else {
        frame.append(char(kLength64));
        uchar bytes[8];
        qToBigEndian<quint64>(length, bytes);
        frame.append(reinterpret_cast<const char *>(bytes), 8);
    }
    frame.append(payload);
    return frame;
}

QByteArray encodeClose(quint16 code, const QByteArray &reason)
{
    uchar bytes[2];
    qToBigEndian<quint16>(code, bytes);
    // The reason is cut so code plus reason stays within 125 bytes.
    return encode(Close, QByteArray(reinterpret_cast<const char *>(bytes), 2) + reason.left(kMaxControlPayload - 2));
}

quint16 closeCode(const QByteArray &payload)
{
    // An empty or one-byte payload counts as having no code.
    if (payload.size() < 2)
        return kCloseNoStatus;
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(payload.constData()));
}

}  // namespace WsFrame
