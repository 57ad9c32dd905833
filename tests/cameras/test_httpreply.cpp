#include "httpreplyparser.h"

#include <gtest/gtest.h>

namespace {

constexpr qsizetype kLimit = 64;

HttpReplyParser::State feedInPieces(HttpReplyParser &parser, const QByteArray &bytes, int piece)
{
    for (int i = 0; i < bytes.size(); i += piece)
        parser.feed(bytes.mid(i, piece));
    return parser.state();
}

}  // namespace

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
