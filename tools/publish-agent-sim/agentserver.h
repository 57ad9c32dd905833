#pragma once

#include "wsframe.h"

#include <QFile>
#include <QHash>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

// A stand-in for the local publishing agent: accepts WebSocket connections
// on loopback, answers pings as "agent.json" says, and appends every frame
// it receives to "frames.log" (one JSON object a line):
//   {"connection": n, "ms": ..., "event": "open", "path": "/"}
//   {"connection": n, "ms": ..., "event": "frame", "opcode": 1, "fin": true,
//    "payload": "..."}            (close frames add "closeCode")
//   {"connection": n, "ms": ..., "event": "closed"}
// It ends by itself when its folder is removed or when no client was
// connected for the idle time.
class AgentServer : public QObject
{
    Q_OBJECT
public:
    explicit AgentServer(const QString &folder, QObject *parent = nullptr);
    bool listen(quint16 port);

private:
    struct Connection {
        int number = 0;
        bool open = false;
        QByteArray handshake;
        WsFrame::Decoder decoder;
    };

    void accept();
    void read(QTcpSocket *socket);
    void handle(QTcpSocket *socket, Connection &connection, const WsFrame::Frame &frame);
    void dropped(QTcpSocket *socket);
    void record(const QJsonObject &line);
    void log(const QString &text);
    void watch();

    const QString folder;
    QTcpServer *server;
    QFile frames;
    QHash<QTcpSocket *, Connection> connections;
    int connectionCount = 0;
    qint64 idleSinceMs = 0;
};
