#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QVector>

#include <memory>

// A small HTTP server on the loopback address serving fixed pages and
// files from a thread of its own, as a server on another machine would: the
// test's interface thread does none of its work. A path marked cut
// announces its whole length but sends half and hangs up; one marked held
// sends half and the rest when released.
class UpdateServer
{
public:
    UpdateServer()
    {
        thread.start();
        listener.moveToThread(&thread);
        QObject::connect(&listener, &QTcpServer::newConnection, &listener, [this] {
            while (QTcpSocket *socket = listener.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }
    ~UpdateServer()
    {
        stop();
        QMetaObject::invokeMethod(&listener, [this] { listener.moveToThread(QThread::currentThread()->thread()); },
                                  Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    UpdateServer(const UpdateServer &) = delete;
    UpdateServer &operator=(const UpdateServer &) = delete;

    bool start()
    {
        bool listening = false;
        QMetaObject::invokeMethod(&listener, [&] { listening = listener.listen(QHostAddress::LocalHost); },
                                  Qt::BlockingQueuedConnection);
        port = listener.serverPort();
        return listening;
    }
    void stop()
    {
        QMetaObject::invokeMethod(&listener, [this] { listener.close(); }, Qt::BlockingQueuedConnection);
    }
    QString rootUrl() const { return QStringLiteral("http://127.0.0.1:%1/monitor/").arg(port); }

    void put(const QString &path, const QByteArray &body)
    {
        QMutexLocker lock(&mutex);
        files.insert(path, body);
    }
    void cut(const QString &path)
    {
        QMutexLocker lock(&mutex);
        cutPaths << path;
    }
    // The file at `path` announces its whole length and sends half, then
    // waits for release() to send the rest.
    void hold(const QString &path)
    {
        QMutexLocker lock(&mutex);
        heldPaths << path;
    }
    void release()
    {
        QMetaObject::invokeMethod(&listener, [this] {
            for (const Held &held : qAsConst(waiting)) {
                if (held.socket) {
                    held.socket->write(held.rest);
                    held.socket->disconnectFromHost();
                }
            }
            waiting.clear();
        });
    }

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
    // In the server's thread.
    void answer(QTcpSocket *socket)
    {
        const QByteArray request = socket->readAll();
        const QString path = QString::fromUtf8(request.split(' ').value(1));
        QByteArray body;
        bool found = false;
        bool cutShort = false;
        bool held = false;
        {
            QMutexLocker lock(&mutex);
            found = files.contains(path);
            body = files.value(path);
            cutShort = cutPaths.contains(path);
            held = heldPaths.contains(path);
        }
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (!found) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                          + "\r\nConnection: close\r\n\r\n");
            socket->write(cutShort || held ? body.left(body.size() / 2) : body);
            if (held) {
                waiting.append({socket, body.mid(body.size() / 2)});
                return;
            }
        }
        socket->disconnectFromHost();
    }

    struct Held {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
    };

    QThread thread;
    QTcpServer listener;
    QMutex mutex;
    QMap<QString, QByteArray> files;
    QStringList cutPaths;
    QStringList heldPaths;
    QVector<Held> waiting;  // the server thread's only
    quint16 port = 0;
};
