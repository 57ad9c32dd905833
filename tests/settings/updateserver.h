#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

// A small HTTP server on the loopback address serving fixed pages and
// files, in the test's own thread (the code under test waits in local
// event loops, which serve it). A path marked cut announces its whole
// length but sends half and hangs up.
class UpdateServer : public QObject
{
public:
    UpdateServer()
    {
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
    }

    bool start() { return server.listen(QHostAddress::LocalHost); }
    void stop() { server.close(); }
    QString rootUrl() const { return QStringLiteral("http://127.0.0.1:%1/monitor/").arg(server.serverPort()); }

    void put(const QString &path, const QByteArray &body) { files.insert(path, body); }
    void cut(const QString &path) { cutPaths << path; }

    // A directory page as the update server lists it: "name/" for folders,
    // "name" followed by its date and size for files.
    static QByteArray listing(const QString &path, const QStringList &entries)
    {
        QByteArray page = "<html>\r\n<head><title>Index of " + path.toUtf8() + "</title></head>\r\n<body>\r\n<h1>Index of "
                          + path.toUtf8() + "</h1><hr><pre><a href=\"../\">../</a>\r\n";
        for (const QString &entry : entries) {
            const QByteArray name = entry.toUtf8();
            const QByteArray size = entry.endsWith('/') ? "-" : "12345";
            page += "<a href=\"" + name + "\">" + name + "</a>" + QByteArray(40 - name.size(), ' ')
                    + "12-Dec-2026 10:00" + QByteArray(20 - size.size(), ' ') + size + "\r\n";
        }
        page += "</pre><hr></body>\r\n</html>\r\n";
        return page;
    }

private:
    void answer(QTcpSocket *socket)
    {
        const QByteArray request = socket->readAll();
        const QString path = QString::fromUtf8(request.split(' ').value(1));
        if (!files.contains(path)) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const QByteArray body = files.value(path);
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n");
        socket->write(cutPaths.contains(path) ? body.left(body.size() / 2) : body);
        socket->disconnectFromHost();
    }

    QTcpServer server;
    QMap<QString, QByteArray> files;
    QStringList cutPaths;
};
