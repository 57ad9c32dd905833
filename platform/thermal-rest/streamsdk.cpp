// The raw-stream client behind the streamsdk_ calls: one thread per started
// stream owns its socket, reads frames (thermalstreamformat.h) and calls
// back on that thread. Stop: flag, then wait; the thread polls the flag
// between short socket waits.

#include "streamsdk.h"

#include "thermalstreamformat.h"

#include <QByteArray>
#include <QDebug>
#include <QHostAddress>
#include <QThread>
#include <QTcpSocket>
#include <QtEndian>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// Longest single wait between checks of running, except the connect wait. A stop is therefore seen
// within about 50 ms while reading or pausing, and within about kConnectMs (500 ms) while
// connecting.
constexpr int kPollMs = 50;
constexpr int kConnectMs = 500;
constexpr int kRetryMs = 300;
// Read size used when max_packet_size is 0 or negative.
constexpr int kDefaultPacketBytes = 64 * 1024;
constexpr int kMaxPort = 0xFFFF;

// One started stream. run() loops through connect, receive frames, report a lost link and pause
// until stop() clears running. payload and pixels are touched only by this thread.
class StreamThread : public QThread
{
public:
    StreamThread(const QHostAddress &address, quint16 port, const QByteArray &path, int packetBytes,
                 streamsdk_frame_callback callback, void *user)
        : address(address), port(port), path(path),
          packetBytes(packetBytes > 0 ? packetBytes : kDefaultPacketBytes), callback(callback), user(user)
    {
    }

    // Deleting the object joins the thread before the members it reads are destroyed, which is
    // what makes streamsdk_stop_stream's reset wait.
    ~StreamThread() override { stop(); }

    void stop()
    {
        // Cleared first, so that every loop in the thread falls out at its next check while wait()
        // blocks.
        running = false;
        wait();
        // wait() orders the thread's last accesses before the caller frees
        // what they touched, but through Qt's locks, which ThreadSanitizer
        // does not see; this acquire of the thread's release shows it.
        ended.load(std::memory_order_acquire);
    }

protected:
    void run() override
    {
        serve();
        ended.store(true, std::memory_order_release);
    }

private:
    void serve()
    {
        // Starting true means a first connection that never succeeds stays silent. Only a
        // connection that was made and then lost gives one LINK_LOST, and failed reconnects after
        // it give none until a connection succeeds again.
        bool reported = true;  // nothing to report before the first connection
        while (running) {
            QTcpSocket socket;
            socket.connectToHost(address, port);
            if (socket.waitForConnected(kConnectMs)) {
                // Request line of the format, e.g. "/video/raw\n".
                socket.write(path + '\n');
                reported = false;
                receive(socket);
            }
            // After a stop, no LINK_LOST callback follows.
            if (!running)
                break;
            if (!reported) {
                callback(STREAMSDK_LINK_LOST, nullptr, user);
                reported = true;
            }
            // Paused in polled steps, so a stop need not sit out the whole 300 ms.
            pause(kRetryMs);
        }
    }

    void pause(int ms)
    {
        // For 300 ms this makes six 50 ms sleeps, with running checked before each.
        for (int waited = 0; running && waited < ms; waited += kPollMs)
            msleep(kPollMs);
    }

    // Reads exactly `bytes` into dst; false when the link broke or the
    // stream is being stopped.
    bool readExactly(QTcpSocket &socket, char *dst, qint64 bytes)
    {
        qint64 have = 0;
        while (have < bytes) {
            if (!running)
                return false;
            // Waits only when nothing is buffered. A timeout on a socket that is still connected
            // loops back to recheck running instead of failing.
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kPollMs)) {
                if (socket.state() != QAbstractSocket::ConnectedState)
                    return false;
                continue;
            }
            // At most packetBytes per call: a 640x480 payload of 614400 bytes with the 65536
            // default takes at least 10 reads.
            const qint64 got = socket.read(dst + have, qMin<qint64>(bytes - have, packetBytes));
            if (got < 0)
                return false;
            have += got;
        }
        return true;
    }

    void receive(QTcpSocket &socket)
    {
        unsigned char head[ThermalStreamFormat::kHeaderBytes];
        while (running) {
            if (!readExactly(socket, reinterpret_cast<char *>(head), sizeof head))
                return;
            ThermalStreamFormat::FrameHeader header;
            std::string problem;
            // A bad header makes no attempt to resynchronise. receive returns, serve drops the
            // socket, reports LINK_LOST and reconnects.
            if (!ThermalStreamFormat::decodeHeader(head, &header, &problem)) {
                qWarning("thermal stream %s:%u: %s; reconnecting", qPrintable(address.toString()), port,
                         problem.c_str());
                return;
            }
            // decodeHeader has already checked that this equals width*height*2, so it is at most
            // 4096*4096*2 = 33554432 bytes. The buffer is reused, not reallocated, for frames of
            // the same size.
            payload.resize(header.payloadBytes);
            if (!readExactly(socket, reinterpret_cast<char *>(payload.data()), qint64(payload.size())))
                return;
            // One value per two payload bytes. qFromLittleEndian converts pixels.size() values
            // into host order.
            pixels.resize(size_t(header.width) * size_t(header.height));
            qFromLittleEndian<quint16>(payload.data(), qsizetype(pixels.size()), pixels.data());
            // frame points into pixels, which the next frame overwrites, so it is valid only
            // during the callback.
            const streamsdk_frame frame{pixels.data(), header.width, header.height, header.sequence};
            // Runs on the stream's thread, not the caller's.
            callback(STREAMSDK_FRAME, &frame, user);
        }
    }

    const QHostAddress address;
    const quint16 port;
    const QByteArray path;
    const int packetBytes;
    const streamsdk_frame_callback callback;
    void *const user;
    // Written by stop() from another thread and read here between waits.
    std::atomic<bool> running{true};
    std::atomic<bool> ended{false};
    std::vector<unsigned char> payload;  // reused for every frame
    std::vector<uint16_t> pixels;
};

}  // namespace

// Address and port come from create. thread is non-null exactly from a successful start until stop
// or destroy.
struct streamsdk_stream {
    QHostAddress address;
    quint16 port = 0;
    std::unique_ptr<StreamThread> thread;
};

extern "C" {

int streamsdk_create_stream(const char *address, int port, streamsdk_stream **stream)
{
    // Accepts ports 1 to 65535 only.
    if (!address || !stream || port <= 0 || port > kMaxPort)
        return -1;
    QHostAddress host;
    // Fails for host names, since only a literal IP address parses.
    if (!host.setAddress(QString::fromLatin1(address)))
        return -1;
    auto *created = new streamsdk_stream;
    created->address = host;
    created->port = quint16(port);
    *stream = created;
    return 0;
}

int streamsdk_start_stream(streamsdk_stream *stream, const char *path, int max_packet_size,
                           streamsdk_frame_callback callback, void *user)
{
    // A non-null thread means already started. After a stop it is reset, so the stream can be
    // started again.
    if (!stream || !path || !callback || stream->thread)
        return -1;
    // The path is copied into a QByteArray, so the caller's string need not outlive this call.
    stream->thread = std::make_unique<StreamThread>(stream->address, stream->port, QByteArray(path),
                                                    max_packet_size, callback, user);
    stream->thread->start();
    return 0;
}

int streamsdk_stop_stream(streamsdk_stream *stream)
{
    if (!stream)
        return -1;
    // Destroying the thread stops and joins it, so no callback runs afterwards. On a stream that
    // was never started this is a no-op that still returns 0.
    stream->thread.reset();
    return 0;
}

void streamsdk_destroy_stream(streamsdk_stream *stream)
{
    // The unique_ptr's destructor stops and joins a still-running thread first.
    delete stream;
}

}  // extern "C"
