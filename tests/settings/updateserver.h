#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVector>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

// A small HTTP server on the loopback address serving fixed pages and
// files from a thread of its own, as a server on another machine would: the
// test's interface thread does none of its work. A path marked cut
// announces its whole length but sends half and hangs up; one marked held
// sends half and the rest when released.
//
// The test's thread hands work to the server's thread through a queue
// under a std::mutex and an eventfd, and joins it with std::thread:
// ThreadSanitizer follows all three, where Qt's queued calls and waits are
// invisible to it.
class UpdateServer
{
public:
    UpdateServer() : wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), thread([this] { serve(); }) {}
    ~UpdateServer()
    {
        inServerThread([this] {
            listener->close();
            loop->quit();
        });
        thread.join();
        ::close(wakeFd);
    }
    UpdateServer(const UpdateServer &) = delete;
    UpdateServer &operator=(const UpdateServer &) = delete;

    bool start()
    {
        bool listening = false;
        inServerThread([&] {
            listening = listener->listen(QHostAddress::LocalHost);
            port = listener->serverPort();
        });
        return listening;
    }
    void stop()
    {
        inServerThread([this] { listener->close(); });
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
        inServerThread([this] {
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
    // Runs `job` in the server's thread and waits until it ran.
    void inServerThread(std::function<void()> job)
    {
        std::unique_lock<std::mutex> lock(mutex);
        jobs.push_back(std::move(job));
        const quint64 ticket = ++jobsPosted;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
        jobDone.wait(lock, [&] { return jobsRun >= ticket; });
    }

    // The server's thread: its objects live on its stack, reached by the
    // jobs through the pointers below.
    void serve()
    {
        QEventLoop events;
        QTcpServer server;
        loop = &events;
        listener = &server;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket *socket = listener->nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
        // Jobs run only inside the loop, so that one may end it; those posted
        // before the notifier existed still count in the eventfd.
        QSocketNotifier wake(wakeFd, QSocketNotifier::Read);
        QObject::connect(&wake, &QSocketNotifier::activated, &wake, [this] { runJobs(); });
        events.exec();
    }

    void runJobs()
    {
        uint64_t wakeUps = 0;
        [[maybe_unused]] const ssize_t taken = ::read(wakeFd, &wakeUps, sizeof wakeUps);
        std::unique_lock<std::mutex> lock(mutex);
        while (!jobs.empty()) {
            const std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
            ++jobsRun;
            jobDone.notify_all();
        }
    }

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

    const int wakeFd;
    std::mutex mutex;  // guards the maps and lists below it and the job queue
    QMap<QString, QByteArray> files;
    QStringList cutPaths;
    QStringList heldPaths;
    std::deque<std::function<void()>> jobs;
    quint64 jobsPosted = 0;
    quint64 jobsRun = 0;
    std::condition_variable jobDone;
    // The server's thread only.
    QEventLoop *loop = nullptr;
    QTcpServer *listener = nullptr;
    QVector<Held> waiting;
    quint16 port = 0;  // set by start() in the server's thread, read after it
    std::thread thread;  // last: started once everything above exists
};
