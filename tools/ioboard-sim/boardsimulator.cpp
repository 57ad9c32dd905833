#include "boardsimulator.h"

#include "ioframe.h"
#include "ptydevice.h"
#include "simlog.h"

#include <QThread>

#include <array>

namespace {

constexpr int kSplitFirstPieceBytes = 5;
// Stray bytes a noisy line might carry, with frame heads and tails among
// them so that lining up again is not trivial.
constexpr std::array<uint8_t, 7> kNoise{0xF5, 0x5F, 0x5F, 0x13, 0xF5, 0xAA, 0x5F};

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

QString changedNumbers(quint16 before, quint16 after)
{
    QStringList numbers;
    for (int bit = 0; bit < kIoWordBits; ++bit) {
        if (((before ^ after) >> bit) & 1)
            numbers << QString::number(bit + 1);
    }
    return numbers.join(QLatin1Char(','));
}

}  // namespace

BoardSimulator::BoardSimulator(PtyDevice *pty, bool logAllReplies, QObject *parent)
    : QObject(parent)
    , device(pty)
    , logReplies(logAllReplies)
    , requests(kIoRequestBytes)
{
    sincePowerUp.start();
    connect(device, &PtyDevice::sigReceived, this, &BoardSimulator::slotReceived);
}

void BoardSimulator::setInputs(quint16 word, const QString &source)
{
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
    if (number < 1 || number > kIoWordBits)
        return;
    const quint16 bit = static_cast<quint16>(1u << (number - 1));
    setInputs(on ? (inputWord | bit) : (inputWord & ~bit), source);
}

void BoardSimulator::armFault(Fault fault)
{
    static const char *const names[] = {"none", "checksum", "split", "noise"};
    pendingFault = fault;
    SimLog::line("FAULT", QStringLiteral("%1 on the next reply").arg(QLatin1String(names[fault])));
}

void BoardSimulator::setSilent(bool on)
{
    silent = on;
    SimLog::line("SILENT", on ? QStringLiteral("on: requests are not answered") : QStringLiteral("off"));
}

void BoardSimulator::logStatus() const
{
    SimLog::line("STATUS", QStringLiteral("inputs %1 outputs %2 frames %3%4")
                               .arg(SimLog::word(inputWord), SimLog::word(outputWord))
                               .arg(framesReceived)
                               .arg(silent ? QStringLiteral(" silent") : QString()));
}

void BoardSimulator::slotReceived(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    int offset = 0;
    std::array<uint8_t, kIoRequestBytes> raw{};
    while (offset < bytes.size()) {
        offset += requests.append(data + offset, bytes.size() - offset);
        while (requests.next(raw.data())) {
            IoRequestFrame request;
            if (IoRequestFrame::decode(raw.data(), raw.size(), &request)) {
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
    if (request.command == IoSetOutputs) {
        outputsWritten = true;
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
        reply(IoReplyFrame::valueReply(IoReadValueSecond, static_cast<quint32>(sincePowerUp.elapsed())));
        break;
    default: {
        // Polls, set-outputs and unknown commands all get the board's state.
        IoReplyFrame frame = IoReplyFrame::pollReply(inputWord, outputWord);
        frame.command = request.command;
        reply(frame);
        break;
    }
    }
}

void BoardSimulator::reply(const IoReplyFrame &frame)
{
    auto bytes = frame.encode();
    const Fault fault = pendingFault;
    pendingFault = NoFault;
    switch (fault) {
    case BadChecksum:
        bytes[kIoReplyBytes - 2] = static_cast<uint8_t>(bytes[kIoReplyBytes - 2] + 1);
        SimLog::line("FAULT", QStringLiteral("sent with a bad checksum: ") + SimLog::hexBytes(bytes.data(), kIoReplyBytes));
        break;
    case NoiseBytes:
        device->send(kNoise.data(), static_cast<int>(kNoise.size()));
        SimLog::line("FAULT", QStringLiteral("noise sent: ") + SimLog::hexBytes(kNoise.data(), kNoise.size()));
        break;
    case SplitFrame:
        device->send(bytes.data(), kSplitFirstPieceBytes);
        // The pause makes the monitor read the two pieces in different passes.
        QThread::msleep(kSplitPauseMs);
        device->send(bytes.data() + kSplitFirstPieceBytes, kIoReplyBytes - kSplitFirstPieceBytes);
        SimLog::line("FAULT", QStringLiteral("sent in two pieces: ") + SimLog::hexBytes(bytes.data(), kIoReplyBytes));
        return;
    case NoFault:
        break;
    }
    device->send(bytes.data(), kIoReplyBytes);
    if (logReplies)
        SimLog::line("TX", SimLog::hexBytes(bytes.data(), kIoReplyBytes));
}
