#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// RFC 6455 on the server's side, without sockets: the opening handshake and
// the frame format. Client frames must be masked; server frames are not.
namespace WsFrame {

enum Opcode : quint8 {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

constexpr int kMaxControlPayload = 125;
constexpr quint16 kCloseNormal = 1000;
constexpr quint16 kCloseProtocolError = 1002;
constexpr quint16 kCloseNoStatus = 1005;  // a close frame without a code
constexpr quint16 kCloseTooBig = 1009;

struct Handshake {
    bool complete = false;  // the request's header ended
    bool valid = false;     // a WebSocket upgrade we accept
    QString path;
    QByteArray key;
    int consumed = 0;  // bytes of the request, header end included
    QString problem;
};

// Reads an HTTP upgrade request from the start of `buffer`.
Handshake parseHandshake(const QByteArray &buffer);
// Sec-WebSocket-Accept for a client's key.
QByteArray acceptKey(const QByteArray &key);
QByteArray handshakeResponse(const QByteArray &key);
QByteArray badRequestResponse();

struct Frame {
    bool fin = true;
    quint8 opcode = Text;
    bool masked = false;
    QByteArray payload;  // unmasked
};

// Splits a byte stream into client frames. A frame that breaks the
// protocol stops decoding for good: the connection must be closed.
class Decoder
{
public:
    explicit Decoder(qint64 maxPayload = 16 * 1024 * 1024)
        : maxPayload(maxPayload)
    {
    }

    // Frames completed by these bytes.
    QList<Frame> feed(const QByteArray &bytes);

    bool failed() const { return failure != 0; }
    quint16 failureCode() const { return failure; }
    QString failureText() const { return problem; }

private:
    void fail(quint16 code, const QString &text);

    qint64 maxPayload;
    QByteArray buffer;
    quint16 failure = 0;
    QString problem;
};

// A server frame (final, unmasked).
QByteArray encode(quint8 opcode, const QByteArray &payload);
QByteArray encodeClose(quint16 code, const QByteArray &reason = QByteArray());
// The code of a close frame's payload (kCloseNoStatus when it has none).
quint16 closeCode(const QByteArray &payload);

}  // namespace WsFrame
