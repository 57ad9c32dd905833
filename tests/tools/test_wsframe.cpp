/*
 * Checks the WebSocket helpers: the accept key for a handshake key, parsing an upgrade request,
 * decoding masked client frames, and encoding server frames. Client frames are built by hand with
 * masked() so each test controls every header byte. The decoder is fed raw bytes and returns whole
 * frames once they are complete. After a protocol breach it reports a close code and ignores all
 * further input.
 */
#include "wsframe.h"

#include <gtest/gtest.h>

namespace {

// Builds a client frame. When lengthBytes is empty, the second byte is the mask bit ORed with the
// size, so that form only suits payloads under 126 bytes. Larger payloads pass their own length
// bytes.
QByteArray masked(quint8 firstByte, const QByteArray &payload, QByteArray lengthBytes = QByteArray())
{
    const QByteArray mask("\x11\x22\x33\x44", 4);
    QByteArray frame;
    frame.append(char(firstByte));
    if (lengthBytes.isEmpty())
        frame.append(char(0x80 | payload.size()));
    else
        frame.append(lengthBytes);
    frame.append(mask);
    // Each payload byte is XORed with the mask byte at i % 4. For example, payload byte 5 uses
    // mask.at(1).
    for (int i = 0; i < payload.size(); ++i)
        frame.append(char(payload.at(i) ^ mask.at(i % 4)));
    return frame;
}

TEST(WsFrame, theAcceptKeyIsTheOneOfTheStandardsExample)
{
    EXPECT_EQ(WsFrame::acceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WsFrame, anUpgradeRequestIsAcceptedAndAPlainGetIsNot)
{
    const QByteArray request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:10502\r\nUpgrade: websocket\r\n"
                               "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                               "Sec-WebSocket-Version: 13\r\n\r\n\x81";
    const WsFrame::Handshake h = WsFrame::parseHandshake(request);
    EXPECT_TRUE(h.complete);
    EXPECT_TRUE(h.valid) << qPrintable(h.problem);
    EXPECT_EQ(h.path, QStringLiteral("/"));
    EXPECT_EQ(h.key, "dGhlIHNhbXBsZSBub25jZQ==");
    // The trailing byte after the blank line belongs to a frame that follows the handshake, so
    // consumed must stop just before it.
    EXPECT_EQ(h.consumed, request.size() - 1);

    // Without the blank line that ends the headers, the request is not yet complete.
    EXPECT_FALSE(WsFrame::parseHandshake("GET / HTTP/1.1\r\nHost: x\r\n").complete);
    // Complete but lacking the upgrade headers and key, so it is rejected.
    EXPECT_FALSE(WsFrame::parseHandshake("GET / HTTP/1.1\r\nHost: x\r\n\r\n").valid);
}

TEST(WsFrame, framesAreUnmaskedAndMayArriveInPieces)
{
    WsFrame::Decoder decoder;
    const QByteArray bytes = masked(0x81, "hello") + masked(0x89, "{\"ng\":0}");
    QList<WsFrame::Frame> frames;
    // Feeding one byte per call checks that the decoder buffers partial headers and payloads
    // across calls.
    for (char c : bytes)
        frames += decoder.feed(QByteArray(1, c));
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].opcode, WsFrame::Text);
    EXPECT_EQ(frames[0].payload, "hello");
    EXPECT_EQ(frames[1].opcode, WsFrame::Ping);
    EXPECT_EQ(frames[1].payload, "{\"ng\":0}");
}

TEST(WsFrame, lengthsOfSixteenAndSixtyFourBitsAreRead)
{
    WsFrame::Decoder decoder;
    const QByteArray medium(300, 'a');
    const QByteArray large(70000, 'b');
    // A length byte of 126 with the mask bit gives 0xfe and announces a 16-bit length, here 0x012c
    // = 300. A 127 gives 0xff and announces a 64-bit length, 0x011170 = 70000.
    QList<WsFrame::Frame> frames = decoder.feed(masked(0x82, medium, QByteArray("\xfe\x01\x2c", 3)));
    frames += decoder.feed(masked(0x82, large, QByteArray("\xff\x00\x00\x00\x00\x00\x01\x11\x70", 9)));
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].payload, medium);
    EXPECT_EQ(frames[1].payload, large);
}

struct BrokenFrame {
    const char *name;
    QByteArray bytes;
    quint16 code;
};

TEST(WsFrame, framesThatBreakTheProtocolStopTheDecoder)
{
    // The cases break the protocol in turn: a clear mask bit, RSV1 set, opcode 3, a ping with FIN
    // clear, and a 126-byte control payload. The last declares a 64-bit length of 2^32, which is
    // refused as too big before any payload arrives.
    const BrokenFrame cases[] = {
        {"unmasked", QByteArray("\x81\x02hi", 4), WsFrame::kCloseProtocolError},
        {"reserved bit", masked(0xC1, "x"), WsFrame::kCloseProtocolError},
        {"unknown opcode", masked(0x83, "x"), WsFrame::kCloseProtocolError},
        {"fragmented ping", masked(0x09, "x"), WsFrame::kCloseProtocolError},
        {"oversized ping", masked(0x89, QByteArray(126, 'p'), QByteArray("\xfe\x00\x7e", 3)), WsFrame::kCloseProtocolError},
        {"too big", QByteArray("\x82\xff\x00\x00\x00\x01\x00\x00\x00\x00", 10), WsFrame::kCloseTooBig},
    };
    for (const BrokenFrame &c : cases) {
        WsFrame::Decoder decoder;
        EXPECT_TRUE(decoder.feed(c.bytes).isEmpty()) << c.name;
        EXPECT_TRUE(decoder.failed()) << c.name;
        EXPECT_EQ(decoder.failureCode(), c.code) << c.name;
        // Once failed, the decoder stays stopped, so even a valid frame yields nothing.
        EXPECT_TRUE(decoder.feed(masked(0x81, "later")).isEmpty()) << c.name;
    }
}

TEST(WsFrame, serverFramesAreFinalAndUnmasked)
{
    // Server frames carry FIN and no mask bit. At 200 bytes the 126 marker is followed by the
    // 16-bit length 0x00c8.
    EXPECT_EQ(WsFrame::encode(WsFrame::Pong, "ab"), QByteArray("\x8a\x02" "ab", 4));
    EXPECT_EQ(WsFrame::encode(WsFrame::Text, QByteArray(200, 'x')).left(4), QByteArray("\x81\x7e\x00\xc8", 4));
    EXPECT_EQ(WsFrame::encodeClose(1000), QByteArray("\x88\x02\x03\xe8", 4));
    EXPECT_EQ(WsFrame::closeCode(QByteArray("\x03\xe8", 2)), 1000);
    // An empty close payload yields 1005 rather than a code read from bytes.
    EXPECT_EQ(WsFrame::closeCode(QByteArray()), 1005);
}

}  // namespace
