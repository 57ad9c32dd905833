/*
 * Tests the Modbus TCP codec. checkFrame judges whether a buffer starts with a whole frame, is
 * incomplete, or is no frame at all. ModbusSession is fed arrivals one receive call at a time
 * against a ModbusTestBank: it keeps partial requests between calls, appends reply bytes for each
 * whole request, reports writes, and counts dropped bytes. The tests check when replies appear,
 * what writes store, and which requests are refused.
 */
#include "modbuscases.h"
#include "control/modbuscodec/modbussession.h"

#include <gtest/gtest.h>

namespace {

using modbuscases::Bytes;
using namespace modbusframes;
using namespace modbus;

// repliesPerArrival shows which arrival produced which reply; replies joins them all; buffered is
// read after the last arrival.
struct Served {
    std::vector<Bytes> repliesPerArrival;
    Bytes replies;
    std::vector<ModbusSession::Written> written;
    int dropped = 0;
    int buffered = 0;
};

// One session serves all arrivals so a request split across them is reassembled. Each arrival gets
// a fresh reply vector, while the same written vector is passed to every receive call.
Served serve(ModbusTestBank &bank, const std::vector<Bytes> &arrivals)
{
    ModbusSession session(bank);
    Served served;
    for (const Bytes &arrival : arrivals) {
        std::vector<uint8_t> replies;
        session.receive(arrival.data(), arrival.size(), replies, served.written);
        served.repliesPerArrival.push_back(replies);
        served.replies.insert(served.replies.end(), replies.begin(), replies.end());
        served.dropped += session.takeDroppedBytes();
    }
    served.buffered = session.bufferedBytes();
    return served;
}

// Each stream case fixes the exact reply bytes, concatenated, and the number of dropped bytes.
TEST(ModbusSession, EveryStreamGetsExactlyTheRepliesItIsOwed)
{
    for (const modbuscases::StreamCase &c : modbuscases::streamCases()) {
        ModbusTestBank bank;
        const Served served = serve(bank, c.arrivals);
        EXPECT_EQ(served.replies, c.replies) << c.name;
        EXPECT_EQ(served.dropped, c.dropped) << c.name;
    }
}

// Fed one byte per arrival, every arrival before the last must give no reply, and the last must
// give the whole reply and leave nothing buffered.
TEST(ModbusSession, ARequestIsAnsweredOnlyOnceItsLastByteArrived)
{
    const Bytes request = readRequest(1, 0, 2);
    ModbusTestBank bank;
    const Served served = serve(bank, modbuscases::oneByteEach(request));
    for (size_t i = 0; i + 1 < request.size(); ++i)
        EXPECT_TRUE(served.repliesPerArrival[i].empty()) << "after byte " << i;
    EXPECT_EQ(served.repliesPerArrival.back(), modbuscases::readReply(1, 0, 2));
    EXPECT_EQ(served.buffered, 0);
}

// All but the last byte of a write: no reply, no stored value, and all size - 1 bytes held for the
// next arrival.
TEST(ModbusSession, ARequestCutShortIsKeptAndNeverReadPast)
{
    const Bytes request = writeRequest(1, 0, {5, 6});
    ModbusTestBank bank;
    const Served served = serve(bank, {Bytes(request.begin(), request.end() - 1)});
    EXPECT_TRUE(served.replies.empty());
    EXPECT_TRUE(served.written.empty());
    EXPECT_EQ(served.buffered, int(request.size()) - 1);
}

// The values 0x0006, 0x0103, 0x0000, 0x0003 read as length 6, unit 1, function 3, start 0 and
// count 3, the shape of a read request. The session must consume them as the write's data and
// answer only the write.
TEST(ModbusSession, AWriteStoresItsValuesAndNothingIsTakenFromItsData)
{
    ModbusTestBank bank;
    const Served served = serve(bank, {writeRequest(9, 30, {0x0006, 0x0103, 0x0000, 0x0003})});
    ASSERT_EQ(served.written.size(), 1u);
    EXPECT_EQ(served.written[0].start, 30);
    EXPECT_EQ(served.written[0].count, 4);
    EXPECT_EQ(served.written[0].values, (std::vector<uint16_t>{0x0006, 0x0103, 0x0000, 0x0003}));
    EXPECT_EQ(bank.written[30], 0x0006);
    EXPECT_EQ(bank.written[31], 0x0103);
    EXPECT_EQ(bank.written[33], 0x0003);
}

// Both writes target register 1, and each report must keep its own value even though the table
// ends with the later one.
TEST(ModbusSession, TwoWritesInOneArrivalEachCarryTheValuesTheyStored)
{
    ModbusTestBank bank;
    Bytes both = writeRequest(1, 1, {0});
    const Bytes second = writeRequest(2, 1, {5});
    both.insert(both.end(), second.begin(), second.end());
    const Served served = serve(bank, {both});
    ASSERT_EQ(served.written.size(), 2u);
    EXPECT_EQ(served.written[0].values, std::vector<uint16_t>{0});
    EXPECT_EQ(served.written[1].values, std::vector<uint16_t>{5});
    EXPECT_EQ(bank.written[1], 5) << "the table holds the later one";
}

// The table ends at register 499, so three values at 498 store two and report count 2, while the
// reply still echoes the requested count of 3.
TEST(ModbusSession, AWritePastTheEndStoresUpToTheLastRegisterAndEchoesTheCount)
{
    ModbusTestBank bank;
    const Served served = serve(bank, {writeRequest(1, 498, {7, 8, 9})});
    ASSERT_EQ(served.written.size(), 1u);
    EXPECT_EQ(served.written[0].count, 2);
    EXPECT_EQ(bank.written[498], 7);
    EXPECT_EQ(bank.written[499], 8);
    EXPECT_EQ(served.replies, modbuscases::writeReply(1, 498, 3));
}

struct RefusedWrite {
    const char *name;
    Bytes request;
};

TEST(ModbusSession, RefusedWritesStoreNothing)
{
    // A two-register write rebuilt with byte count 2, its last two bytes cut and its length's low
    // byte matched to the shorter frame, so the only fault left is a byte count that is not twice
    // the register count.
    Bytes badByteCount = writeRequest(1, 0, {1, 2});
    badByteCount[kByteCountAt] = 2;
    badByteCount.resize(badByteCount.size() - 2);
    badByteCount[kLengthAt + 1] = kWriteRequestFixedLength + 2;
    // Refused for a start at 500, past the table; for the byte count mismatch; for a request
    // addressed to unit 3; and for 124 registers.
    const RefusedWrite cases[] = {
        {"at 500", writeRequest(1, 500, {1})},
        {"byte count not twice the count", badByteCount},
        {"other unit", writeRequest(1, 0, {1}, 3)},
        {"124 registers", writeRequest(1, 0, std::vector<uint16_t>(124, 1))},
    };
    // A fresh bank per case, compared with an untouched default bank, shows that nothing was
    // stored.
    for (const RefusedWrite &c : cases) {
        ModbusTestBank bank;
        const Served served = serve(bank, {c.request});
        EXPECT_TRUE(served.written.empty()) << c.name;
        EXPECT_EQ(bank.written, ModbusTestBank().written) << c.name;
    }
}

// Ten registers from 498 return only 498 and 499. Length 7 is unit, function, byte count and 4
// data bytes; 7 header bytes plus function, byte count and 4 data bytes make 13.
TEST(ModbusSession, AReadReplyCountsWhatItReturns)
{
    ModbusTestBank bank;
    const Bytes reply = serve(bank, {readRequest(5, 498, 10)}).replies;
    ASSERT_EQ(reply.size(), 13u);
    EXPECT_EQ(reply[kLengthAt + 1], 7) << "unit, function, byte count and two registers";
    EXPECT_EQ(reply[kFunctionAt + 1], 4) << "byte count";
}

// kMaxReadRegisters registers take 250 data bytes, which still fits the one-byte byte count; the
// length field is 250 + 3 = 253.
TEST(ModbusSession, TheLargestReadStillFitsItsOneByteCount)
{
    ModbusTestBank bank;
    const Bytes reply = serve(bank, {readRequest(5, 0, kMaxReadRegisters)}).replies;
    ASSERT_EQ(reply.size(), size_t(kHeaderBytes + 2 + 2 * kMaxReadRegisters));
    EXPECT_EQ(reply[kFunctionAt + 1], 250);
    EXPECT_EQ(readBigEndian16(reply.data() + kLengthAt), 253);
}

// frameBytes is the frame size for a whole frame and 0 otherwise.
struct FrameCase {
    const char *name;
    Bytes bytes;
    modbus::FrameState state;
    int frameBytes;
};

// A read of one register is 12 bytes and a write of one register 15 (two more for byte count...
// the byte count and its two data bytes). A trailing extra byte is not part of the frame. A wrong
// protocol id is refused as soon as its bytes are there, even in a four-byte buffer. Lengths of 1
// and 255 are refused, and a read must have length 6. A write's length must agree with its byte
// count, and a write that stops at its byte count is incomplete. A frame of another function with
// the largest length is whole at 260 bytes.
TEST(ModbusFrame, AFrameIsJudgedByItsHeaderFieldAfterField)
{
    const Bytes read1 = readRequest(1, 0, 1);
    const Bytes write1 = writeRequest(1, 0, {1});
    Bytes writeLong = write1;
    writeLong[kLengthAt + 1] += 2;
    const FrameCase cases[] = {
        {"whole read", read1, FrameState::Whole, 12},
        {"whole write", write1, FrameState::Whole, 15},
        {"read with a byte more than its frame", join({read1, {0}}), FrameState::Whole, 12},
        {"three bytes", Bytes(read1.begin(), read1.begin() + 3), FrameState::Incomplete, 0},
        {"protocol id 2", frame(1, 1, {3, 0, 0, 0, 1}, -1, 2), FrameState::NotAFrame, 0},
        {"protocol id 2, header only", Bytes{0, 1, 0, 2}, FrameState::NotAFrame, 0},
        {"length 1", frame(1, 1, {}, 1), FrameState::NotAFrame, 0},
        {"length 255", frame(1, 1, {}, 255), FrameState::NotAFrame, 0},
        {"read with length 5", frame(1, 1, {3, 0, 0, 0}), FrameState::NotAFrame, 0},
        {"write whose length is not its byte count's", writeLong, FrameState::NotAFrame, 0},
        {"write up to its byte count", Bytes(write1.begin(), write1.begin() + 13), FrameState::Incomplete, 0},
        {"other function of the largest length", frame(1, 1, Bytes(253, 0x2B)), FrameState::Whole, 260},
    };
    for (const FrameCase &c : cases) {
        const modbus::FrameCheck check = modbus::checkFrame(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(check.state, c.state) << c.name;
        EXPECT_EQ(check.bytes, c.frameBytes) << c.name;
    }
}

}  // namespace
