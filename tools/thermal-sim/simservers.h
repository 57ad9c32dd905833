#pragma once

#include "simcamera.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

// The fake camera's HTTP side: one request per connection (the link closes
// after every reply), JSON bodies.
class SimHttpServer : public QObject
{
    Q_OBJECT
public:
    SimHttpServer(SimCamera *camera, QObject *parent = nullptr);
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return server.serverPort(); }

private:
    void accept();
    void readRequest(QTcpSocket *socket);

    SimCamera *camera;
    QTcpServer server;
};

// The fake camera's raw stream (format: thermalstreamformat.h): a client
// sends the stream path and a newline, then receives frames at the frame
// rate until it closes.
class SimStreamServer : public QObject
{
    Q_OBJECT
public:
    SimStreamServer(SimCamera *camera, int framesPerSecond, QObject *parent = nullptr);
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return server.serverPort(); }

private:
    void accept();
    void sendFrame();

    SimCamera *camera;
    QTcpServer server;
    QTimer clock;
    QList<QPointer<QTcpSocket>> clients;
    quint32 sequence = 0;
};
