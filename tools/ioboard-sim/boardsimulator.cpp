/*
 * Plays the IO board's side of the link: bytes from the pseudo-terminal are cut into request
 * frames, and each decoded request updates the board's words and is answered through the serial
 * line. The input word is set from outside, the output word by set-outputs requests, and poll-like
 * replies carry both, with the echo frozen while stuck. Armed faults wait in a FIFO queue that
 * reply() drains one per reply, so N armed faults spoil the next N replies in order. Every step is
 * logged through SimLog.
 */
#include "boardsimulator.h"

#include "control/iocodec/ioframe.h"
#include "ptydevice.h"
#include "serialline.h"
#include "simlog.h"

#include <array>
#include <vector>

namespace {

// The split fault sends this many bytes first and the rest of the reply after the pause.
constexpr int kSplitFirstPieceBytes = 5;
// Stray bytes a noisy line might carry, with frame heads and tails among
// them so that lining up again is not trivial.
constexpr std::array<uint8_t, 7> kNoise{0xF5, 0x5F, 0x5F, 0x13, 0xF5, 0xAA, 0x5F};
// A flood never holds a frame head, so it can never be mistaken for a reply
// and its effect on the link is the same on every run.
constexpr uint32_t kFloodSeed = 0x2545F491u;

// Names a decoded request for the RX log; set-outputs shows its output word, unknown commands show
// their number.
QString requestName(const IoRequestFrame &request)
{
    switch (request.command) {
    case IoSetOutputs:
        return QStringLiteral("set-outputs ") + SimLog::word(request.outputBits());
    case IoPoll:
        return QStringLiteral("poll");
    case IoReadValueFirst:
        return QStringLiteral("read-value-1");
    case IoReadValueSecond:
        return QStringLiteral("read-value-2");
    default:
        return QStringLiteral("command %1").arg(request.command);
    }
}

// Lists the 1-based numbers of the bits that differ, comma-separated: before 0x0005 and after
// 0x0006 xor to 0x0003, giving "1,2". Equal words give an empty string.
QString changedNumbers(quint16 before, quint16 after)
{
    QStringList numbers;
    for (int bit = 0; bit < kIoWordBits; ++bit) {
        if (((before ^ after) >> bit) & 1)
            numbers << QString::number(bit + 1);
    }
    return numbers.join(QLatin1Char(','));
}

// A fixed seed makes every flood of the same size the same byte sequence.
std::vector<uint8_t> floodBytes(int count)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    uint32_t state = kFloodSeed;
    for (uint8_t &b : bytes) {
        // xorshift32: cheap, deterministic noise.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t>(state);
        // The complement of the head byte can never be the head byte, so no flood byte starts a
        // frame.
        if (b == kIoFrameHead)
            b = static_cast<uint8_t>(~b);
    }
    return bytes;
}

// The reply re-framed to `length` bytes: head, command and data cut or
// padded with zeros, then a correct checksum and the tail, so only the
// length is wrong.
std::vector<uint8_t> reframed(const std::array<uint8_t, kIoReplyBytes> &frame, int length)
{
    // Keeps everything but the checksum and the tail.
    std::vector<uint8_t> bytes(frame.begin(), frame.begin() + kIoReplyBytes - 2);
    // Pads with zeros or cuts so the two closing bytes bring the total to `length`: a length of 7
    // keeps 5 bytes.
    bytes.resize(static_cast<size_t>(length - 2), 0);
    // The checksum is recomputed over the kept bytes, so only the length differs from a good
    // frame.
    bytes.push_back(checksum8(bytes.data(), bytes.size()));
    bytes.push_back(kIoFrameTail);
    return bytes;
}

}  // namespace

// The power-up clock starts here, so read-value-2 replies count milliseconds from construction.
BoardSimulator::BoardSimulator(PtyDevice *device, SerialLine *serialLine, bool logAllReplies, QObject *parent)
    : QObject(parent)
    , line(serialLine)
    , logReplies(logAllReplies)
    , requests(kIoRequestBytes)
{
    sincePowerUp.start();
    connect(device, &PtyDevice::sigReceived, this, &BoardSimulator::slotReceived);
}

void BoardSimulator::setInputs(quint16 word, const QString &source)
{
    // Bits above the word's width are dropped before comparing, so a value differing only there
    // changes and logs nothing.
    word &= kIoWordMask;
    if (word == inputWord)
        return;
    SimLog::line("INPUTS", QStringLiteral("%1 was %2 changed %3 (%4)")
                               .arg(SimLog::word(word), SimLog::word(inputWord), changedNumbers(inputWord, word),
                                    source));
    inputWord = word;
}

void BoardSimulator::setInput(int number, bool on, const QString &source)
{
    // Numbers are 1-based and anything outside 1..kIoWordBits is ignored: number 3 maps to bit
    // 0x0004.
    if (number < 1 || number > kIoWordBits)
        return;
    const quint16 bit = static_cast<quint16>(1u << (number - 1));
    setInputs(on ? (inputWord | bit) : (inputWord & ~bit), source);
}

void BoardSimulator::armFault(const BoardFault &fault)
{
    // Unsolicited replies never enter the queue, so they do not use up an armed fault.
    if (fault.immediate()) {
        sendUnsolicited(fault.amount);
        return;
    }
    pendingFaults.enqueue(fault);
    SimLog::line("FAULT", QStringLiteral("%1 on the next reply").arg(fault.describe()));
}

void BoardSimulator::setEchoStuck(bool stuck)
{
    // The echo is captured only on the change into stuck, so a second "on" keeps the first frozen
    // value.
    if (stuck && !echoStuck)
        stuckEcho = outputWord;
    echoStuck = stuck;
    SimLog::line("ECHO", stuck ? QStringLiteral("stuck at %1").arg(SimLog::word(stuckEcho))
                               : QStringLiteral("follows the outputs again"));
}

void BoardSimulator::setSilent(bool on)
{
    silent = on;
    SimLog::line("SILENT", on ? QStringLiteral("on: requests are not answered") : QStringLiteral("off"));
}

void BoardSimulator::logStatus() const
{
    SimLog::line("STATUS", QStringLiteral("inputs %1 outputs %2 frames %3%4%5")
                               .arg(SimLog::word(inputWord), SimLog::word(outputWord))
                               .arg(framesReceived)
                               .arg(silent ? QStringLiteral(" silent") : QString())
                               .arg(echoStuck ? QStringLiteral(" echo-stuck") : QString()));
}

void BoardSimulator::slotReceived(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    int offset = 0;
    std::array<uint8_t, kIoRequestBytes> raw{};
    while (offset < bytes.size()) {
        // append returns how many bytes it took; the loop drains the frames found, then feeds the
        // rest.
        offset += requests.append(data + offset, bytes.size() - offset);
        // Frames that fail to decode are skipped without a log line and are not counted.
        while (requests.next(raw.data())) {
            IoRequestFrame request;
            if (IoRequestFrame::decode(raw.data(), raw.size(), &request)) {
                // Counted before handle(), so a read-value-1 reply includes its own request: if
                // the third decoded frame is read-value-1, it replies 3.
                ++framesReceived;
                SimLog::line("RX", SimLog::hexBytes(raw.data(), kIoRequestBytes) + QLatin1Char(' ')
                                       + requestName(request));
                handle(request);
            }
        }
        const int dropped = requests.takeDroppedBytes();
        if (dropped > 0)
            SimLog::line("DROP", QStringLiteral("%1 bytes did not form a request").arg(dropped));
    }
}

void BoardSimulator::handle(const IoRequestFrame &request)
{
    // Outputs are applied before the silent check, so a silent board still takes set-outputs; the
    // signal fires only on a real change, after the log line.
    if (request.command == IoSetOutputs) {
        const quint16 applied = request.outputBits();
        if (applied != outputWord) {
            SimLog::line("OUTPUTS", QStringLiteral("%1 was %2 changed %3")
                                        .arg(SimLog::word(applied), SimLog::word(outputWord),
                                             changedNumbers(outputWord, applied)));
            outputWord = applied;
            emit sigOutputsChanged(outputWord);
        }
    }
    if (silent)
        return;
    switch (request.command) {
    case IoReadValueFirst:
        reply(IoReplyFrame::valueReply(IoReadValueFirst, framesReceived));
        break;
    case IoReadValueSecond:
        // Milliseconds since construction, cut to 32 bits by the cast.
        reply(IoReplyFrame::valueReply(IoReadValueSecond, static_cast<quint32>(sincePowerUp.elapsed())));
        break;
    default: {
        // Polls, set-outputs and unknown commands all get the board's state.
        IoReplyFrame frame = IoReplyFrame::pollReply(inputWord, echo());
        // The reply carries the request's command, so set-outputs and unknown commands are
        // answered under their own command with the state.
        frame.command = request.command;
        reply(frame);
        break;
    }
    }
}

void BoardSimulator::sendUnsolicited(int count)
{
    // Encoded once; all copies are identical and bypass the fault queue. A count of 0 sends
    // nothing but still logs.
    const auto bytes = IoReplyFrame::pollReply(inputWord, echo()).encode();
    for (int i = 0; i < count; ++i)
        line->send(bytes.data(), kIoReplyBytes);
    SimLog::line("FAULT", QStringLiteral("%1 unsolicited replies sent: %2")
                              .arg(count)
                              .arg(SimLog::hexBytes(bytes.data(), kIoReplyBytes)));
}

void BoardSimulator::reply(const IoReplyFrame &frame)
{
    auto bytes = frame.encode();
    // Taken before any fault alters the bytes, so the split, late and trickle logs show the good
    // frame.
    const QString hex = SimLog::hexBytes(bytes.data(), kIoReplyBytes);
    if (pendingFaults.isEmpty()) {
        line->send(bytes.data(), kIoReplyBytes);
        if (logReplies)
            SimLog::line("TX", hex);
        return;
    }
    const BoardFault fault = pendingFaults.dequeue();
    switch (fault.kind) {
    case BoardFault::BadChecksum:
        // The checksum byte sits before the tail; the uint8_t cast wraps 0xFF to 0x00, so the sum
        // is off either way.
        bytes[kIoReplyBytes - 2] = static_cast<uint8_t>(bytes[kIoReplyBytes - 2] + 1);
        line->send(bytes.data(), kIoReplyBytes);
        SimLog::line("FAULT", QStringLiteral("sent with a bad checksum: ") + SimLog::hexBytes(bytes.data(), kIoReplyBytes));
        break;
    case BoardFault::WrongTail:
        bytes[kIoReplyBytes - 1] = static_cast<uint8_t>(~kIoFrameTail);
        line->send(bytes.data(), kIoReplyBytes);
        SimLog::line("FAULT", QStringLiteral("sent with a wrong tail: ") + SimLog::hexBytes(bytes.data(), kIoReplyBytes));
        break;
    case BoardFault::WrongLength: {
        const std::vector<uint8_t> wrong = reframed(bytes, fault.amount);
        // Sent as one piece of the re-framed length instead of kIoReplyBytes.
        line->send(wrong.data(), static_cast<int>(wrong.size()));
        SimLog::line("FAULT", QStringLiteral("sent as %1 bytes: ").arg(wrong.size())
                                  + SimLog::hexBytes(wrong.data(), static_cast<int>(wrong.size())));
        break;
    }
    case BoardFault::SplitFrame:
        line->send(bytes.data(), kSplitFirstPieceBytes);
        line->send(bytes.data() + kSplitFirstPieceBytes, kIoReplyBytes - kSplitFirstPieceBytes,
                   BoardFault::kSplitPauseMs);
        SimLog::line("FAULT", QStringLiteral("sent in two pieces, %1 ms apart: ").arg(BoardFault::kSplitPauseMs) + hex);
        break;
    case BoardFault::NoiseBytes:
        // Noise and reply are queued back to back on the same line.
        line->send(kNoise.data(), static_cast<int>(kNoise.size()));
        line->send(bytes.data(), kIoReplyBytes);
        SimLog::line("FAULT", QStringLiteral("noise sent: ") + SimLog::hexBytes(kNoise.data(), kNoise.size()));
        break;
    case BoardFault::LateReply:
        // The whole reply waits `amount` ms; the callback logs when it has left, the next line
        // logs at once when it is queued.
        line->send(bytes.data(), kIoReplyBytes, fault.amount, 0,
                   [hex] { SimLog::line("FAULT", QStringLiteral("late reply has left: ") + hex); });
        SimLog::line("FAULT", QStringLiteral("reply held back %1 ms: ").arg(fault.amount) + hex);
        break;
    case BoardFault::ByteTrickle:
        line->send(bytes.data(), kIoReplyBytes, 0, fault.amount,
                   [hex] { SimLog::line("FAULT", QStringLiteral("trickled reply has left: ") + hex); });
        SimLog::line("FAULT", QStringLiteral("reply trickles, one byte every %1 ms: ").arg(fault.amount) + hex);
        break;
    case BoardFault::NoiseFlood: {
        const std::vector<uint8_t> flood = floodBytes(fault.amount);
        const int count = fault.amount;
        // Logged before it is queued: the time between the two lines is never
        // shorter than the flood's time on the line.
        SimLog::line("FAULT", QStringLiteral("flood of %1 noise bytes before the reply").arg(count));
        // Flood then reply are queued in order, so the reply leaves only after the last noise
        // byte.
        line->send(flood.data(), count, 0, 0, [count] {
            SimLog::line("FAULT", QStringLiteral("flood of %1 bytes has left the line").arg(count));
        });
        line->send(bytes.data(), kIoReplyBytes);
        break;
    }
    case BoardFault::Unsolicited:
        line->send(bytes.data(), kIoReplyBytes);
        break;
    }
}
