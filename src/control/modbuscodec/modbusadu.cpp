/*
 * Decides, field by field, whether a Modbus TCP frame starts at a byte position. It says "wait for
 * more bytes" only while the bytes seen so far could still form a frame. `checkServedFrame` puts
 * unit and function filters in front of `checkFrame` for re-synchronising after bytes were
 * dropped.
 */
#include "control/modbuscodec/modbusadu.h"

namespace modbus {

namespace {

FrameCheck incomplete()
{
    return {FrameState::Incomplete, 0};
}

FrameCheck notAFrame()
{
    return {FrameState::NotAFrame, 0};
}

}  // namespace

FrameCheck checkFrame(const uint8_t *data, size_t size)
{
    // The protocol id sits in bytes 2 to 3, so fewer than 4 bytes cannot be judged yet.
    if (data == nullptr || size < kProtocolAt + 2)
        return incomplete();
    if (readBigEndian16(data + kProtocolAt) != 0)
        return notAFrame();
    if (size < kLengthAt + 2)
        return incomplete();
    const int length = readBigEndian16(data + kLengthAt);
    if (length < kMinLength || length > kMaxLength)
        return notAFrame();
    if (size <= kFunctionAt)
        return incomplete();
    switch (data[kFunctionAt]) {
    case ReadHoldingRegisters:
        if (length != kReadRequestLength)
            return notAFrame();
        break;
    case WriteMultipleRegisters:
        if (length < kWriteRequestFixedLength)
            return notAFrame();
        if (size <= kByteCountAt)
            return incomplete();
        // For example, writing 2 registers needs a byte count of 4, so the length must be 7 + 4 =
        // 11.
        if (length != kWriteRequestFixedLength + data[kByteCountAt])
            return notAFrame();
        break;
    default:
        break;  // any other function: the length alone frames it
    }
    // A length of 11 gives a 17-byte frame, and a read's length of 6 gives 12 bytes.
    const int frameBytes = kLengthPrefixBytes + length;
    if (size < static_cast<size_t>(frameBytes))
        return incomplete();
    return {FrameState::Whole, frameBytes};
}

FrameCheck checkServedFrame(const uint8_t *data, size_t size)
{
    // Each field is judged as soon as its byte is present. Null or short input falls through to
    // `checkFrame`, which reports it incomplete.
    if (data != nullptr && size > kUnitAt && data[kUnitAt] != kServerUnit)
        return notAFrame();
    if (data != nullptr && size > kFunctionAt && data[kFunctionAt] != ReadHoldingRegisters
        && data[kFunctionAt] != WriteMultipleRegisters)
        return notAFrame();
    return checkFrame(data, size);
}

}  // namespace modbus
