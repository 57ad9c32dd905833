/*
 * Tests an HTTP reply parser and, through it, a REST client's handling of reply status lines. Each
 * parser test feeds raw reply bytes, optionally signals the close, and checks the resulting state,
 * status and body. The client test starts a OneReplyServer, which listens on a free local port in
 * its own thread and hands the port back through a promise before it blocks. The client connects
 * only after that port is known, and the server's destructor joins the thread, so each server
 * object must outlive its request.
 */
#include "httpreplyparser.h"
#include "restc.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

namespace {

// Body limit given to every parser: "Content-Length: 65" and the chunk size 0x41 (65) are each one
// byte over it.
constexpr qsizetype kLimit = 64;
// Bounds every blocking wait on the server side and is also the client's timeout.
constexpr int kWaitMs = 10000;

// Answers the first connection with `reply` and closes it, in a thread of
// its own: the client waits for the reply in the caller's.
class OneReplyServer
{
public:
    explicit OneReplyServer(const QByteArray &reply)
    {
        // Carries the port out of the server thread; 0 means listen failed, which the client test
        // asserts against.
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        // The promise is captured by reference; the constructor stays in scope until port.get()
        // returns, which is after set_value has run.
        thread = std::thread([reply, &listening] {
            QTcpServer server;
            // Port 0 lets the system pick any free port, read back with serverPort().
            listening.set_value(server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0);
            // With no client inside the wait, the thread ends without replying and the
            // destructor's join still returns.
            if (!server.waitForNewConnection(kWaitMs))
                return;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            // The request is awaited but never read, so the reply always follows it whatever it
            // asks for.
            socket->waitForReadyRead(kWaitMs);
            socket->write(reply);
            socket->waitForBytesWritten(kWaitMs);
            socket->disconnectFromHost();
            // disconnectFromHost can finish at once when nothing is pending, so it waits only
            // while still connected.
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(kWaitMs);
        });
        // Blocks until the thread has listened or failed to.
        serverPort = port.get();
    }
    ~OneReplyServer() { thread.join(); }

    quint16 port() const { return serverPort; }

private:
    std::thread thread;
    quint16 serverPort = 0;
};

// Feeds consecutive slices of `piece` bytes; mid() clips the last slice, so pieces of 1000 deliver
// each reply in one call.
HttpReplyParser::State feedInPieces(HttpReplyParser &parser, const QByteArray &bytes, int piece)
{
    for (int i = 0; i < bytes.size(); i += piece)
        parser.feed(bytes.mid(i, piece));
    return parser.state();
}

}  // namespace

// Every framing is tried in pieces of 1, 5 and 1000 bytes; the HTTP/1.0 reply carries no length
// and is complete only after closed().
TEST(HttpReplyParser, ReadsBodiesFramedEachWayInAnyPieces)
{
    const struct {
        const char *what;
        QByteArray bytes;
        bool closeAfter;
        int status;
        QByteArray body;
    } cases[] = {
        {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n{\"w\":1}", false, 200, "{\"w\":1}"},
        {"chunked", "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n[1,\r\n2\r\n2]\r\n0\r\n\r\n", false,
         201, "[1,2]"},
        {"until close", "HTTP/1.0 200 OK\r\n\r\n\"auto\"", true, 200, "\"auto\""},
        {"no body", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false, 404, ""},
    };
    for (const auto &c : cases) {
        for (int piece : {1, 5, 1000}) {
            HttpReplyParser parser(kLimit);
            feedInPieces(parser, c.bytes, piece);
            if (c.closeAfter)
                parser.closed();
            EXPECT_EQ(parser.state(), HttpReplyParser::Complete) << c.what << " in pieces of " << piece;
            EXPECT_EQ(parser.status(), c.status) << c.what;
            EXPECT_EQ(parser.body(), c.body) << c.what;
        }
    }
}

// closed() follows every feed, so a reply that stops short ends Failed: "cut short" promises 9
// body bytes and delivers 4. The last case puts a chunk of the largest signed 64-bit size after 2
// body bytes, and must read as TooLarge.
TEST(HttpReplyParser, RejectsWhatIsNotAWholeReply)
{
    const struct {
        const char *what;
        QByteArray bytes;
        HttpReplyParser::State state;
    } cases[] = {
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", HttpReplyParser::Failed},
        {"status not three digits", "HTTP/1.1 20 OK\r\n\r\n", HttpReplyParser::Failed},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n{\"w\"", HttpReplyParser::Failed},
        {"over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 65\r\n\r\n", HttpReplyParser::TooLarge},
        {"chunk over the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n41\r\n", HttpReplyParser::TooLarge},
        {"chunk of the largest size after another",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n[]\r\n7fffffffffffffff\r\n", HttpReplyParser::TooLarge},
    };
    for (const auto &c : cases) {
        HttpReplyParser parser(kLimit);
        parser.feed(c.bytes);
        parser.closed();
        EXPECT_EQ(parser.state(), c.state) << c.what;
    }
}

// A status is three digits from 100 to 599. Anything else is no reply: the
// client's own failures are the numbers below 100 (-1 to -4, 0), and a
// camera's "-01" or "000" must never read as one of them.
TEST(HttpReplyParser, StatusIsThreeDigitsFrom100To599OrTheReplyIsMalformed)
{
    const struct {
        const char *status;
        // Expected status, or 0 when the reply must end Failed.
        int read;  // 0: the reply fails
    } cases[] = {
        {"100", 100}, {"200", 200}, {"404", 404}, {"599", 599},
        {"-74", 0},   {"-01", 0},   {"-04", 0},   {"000", 0},   {"099", 0}, {"600", 0},
        {"999", 0},   {"+20", 0},   {" 20", 0},   {"2a0", 0},   {"0x1", 0}, {"20", 0},
        {"2000", 0},  {"", 0},
    };
    for (const auto &c : cases) {
        // A valid length and body, so only the status text decides the outcome.
        const QByteArray reply = QByteArray("HTTP/1.1 ") + c.status + " Reason\r\nContent-Length: 2\r\n\r\n{}";
        HttpReplyParser parser(kLimit);
        parser.feed(reply);
        parser.closed();
        if (c.read == 0) {
            EXPECT_EQ(parser.state(), HttpReplyParser::Failed) << "status \"" << c.status << '"';
        } else {
            EXPECT_EQ(parser.state(), HttpReplyParser::Complete) << "status \"" << c.status << '"';
            EXPECT_EQ(parser.status(), c.read) << "status \"" << c.status << '"';
        }
    }
}

// A camera that answers "-01" or "000" sent a malformed reply; it never
// reads as the client's own failure to connect or to get a reply in time.
TEST(ThermalRestClient, AMalformedReplyStatusIsAProtocolErrorNotOneOfTheClientsOwn)
{
    const struct {
        const char *status;
        int returned;
    } cases[] = {
        {"-01", RESTC_ERR_PROTOCOL}, {"-02", RESTC_ERR_PROTOCOL}, {"-04", RESTC_ERR_PROTOCOL},
        {"000", RESTC_ERR_PROTOCOL}, {"-74", RESTC_ERR_PROTOCOL}, {"200", 200},
    };
    // Each case gets a fresh server, since one serves a single connection.
    for (const auto &c : cases) {
        OneReplyServer camera(QByteArray("HTTP/1.1 ") + c.status + " Reason\r\nContent-Length: 2\r\n\r\n{}");
        ASSERT_NE(camera.port(), 0);
        restc_connection *connection = restc_create_connection("127.0.0.1", camera.port());
        ASSERT_NE(connection, nullptr);
        restc_set_timeout(connection, kWaitMs);
        // Enough room for the two-byte body "{}".
        char buffer[16] = {};
        int length = 0;
        EXPECT_EQ(restc_get(connection, "/api/v1/info", nullptr, buffer, int(sizeof buffer), &length), c.returned)
            << "status \"" << c.status << '"';
        restc_destroy_connection(connection);
    }
}
