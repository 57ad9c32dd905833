#pragma once

#include "base/threadcalls.h"
#include "base/threadend.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QVector>

#include <memory>
#include <mutex>

// A small HTTP server on the loopback address serving fixed pages and
// files from a thread of its own, as a server on another machine would: the
// test's interface thread does none of its work. A path marked cut
// announces its whole length but sends half and hangs up; one marked held
// sends half and the rest when released.
//
// The test's thread hands work to the server's thread through ThreadCalls,
// and takes the thread's end after waiting for it: ThreadSanitizer follows
// both, where Qt's queued calls and waits are invisible to it.
class UpdateServer
{
public:
    UpdateServer()
    {
        calls.moveToThread(&thread);
        // Direct: the thread's own last step.
        QObject::connect(&thread, &QThread::finished, [this] { ended.mark(); });
        thread.start();
        calls.call([this] {
            listener = std::make_unique<QTcpServer>();
            QObject::connect(listener.get(), &QTcpServer::newConnection, listener.get(), [this] {
                while (QTcpSocket *socket = listener->nextPendingConnection())
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            });
        });
    }
    ~UpdateServer()
    {
        calls.call([this] {
            waiting.clear();
            listener.reset();  // and the connections, its children
        });
        thread.quit();
        thread.wait();
        ended.take();
    }
    UpdateServer(const UpdateServer &) = delete;
    UpdateServer &operator=(const UpdateServer &) = delete;

    bool start()
    {
        bool listening = false;
        calls.call([&] {
            listening = listener->listen(QHostAddress::LocalHost);
            port = listener->serverPort();
        });
        return listening;
    }
    void stop()
    {
        calls.call([this] { listener->close(); });
    }
    QString rootUrl() const { return QStringLiteral("http://127.0.0.1:%1/monitor/").arg(port); }

    void put(const QString &path, const QByteArray &body)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        files.insert(path, body);
    }
    void cut(const QString &path)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        cutPaths << path;
    }
    // The file at `path` announces its whole length and sends half, then
    // waits for release() to send the rest.
    void hold(const QString &path)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        heldPaths << path;
    }
    void release()
    {
        calls.call([this] {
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
            const std::lock_guard<std::mutex> lock(mutex);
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

    std::mutex mutex;  // guards the maps and lists below it
    QMap<QString, QByteArray> files;
    QStringList cutPaths;
    QStringList heldPaths;
    QThread thread;
    ThreadCalls calls;  // in the server's thread
    ThreadEnd ended;
    // The server's thread only.
    std::unique_ptr<QTcpServer> listener;
    QVector<Held> waiting;
    quint16 port = 0;  // set by start() in the server's thread, read after it
};
