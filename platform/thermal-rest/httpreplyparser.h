#pragma once

#include <QByteArray>

// Reads one HTTP/1.x reply from the bytes a connection delivers, in any
// pieces: status line, headers, then a body framed by Content-Length, by
// chunked transfer coding, or by the end of the connection. No IO here.
class HttpReplyParser
{
public:
    enum State { Reading, Complete, Failed, TooLarge };

    explicit HttpReplyParser(qsizetype maxBodyBytes) : maxBody(maxBodyBytes) {}

    State feed(const QByteArray &bytes);
    // The peer closed the connection: completes a body framed by the close,
    // fails any other unfinished reply.
    State closed();

    State state() const { return current; }
    // 100 to 599 once the status line is read; a reply with any other
    // status is Failed.
    int status() const { return statusCode; }
    const QByteArray &body() const { return content; }

private:
    enum class Framing { Unknown, Length, Chunked, UntilClose };

    State parseHeaders();
    State parseBody();
    State parseChunks();
    State fail() { return current = Failed; }

    const qsizetype maxBody;
    State current = Reading;
    bool headersDone = false;
    Framing framing = Framing::Unknown;
    qsizetype expectedLength = 0;
    int statusCode = 0;
    QByteArray pending;
    QByteArray content;
};
