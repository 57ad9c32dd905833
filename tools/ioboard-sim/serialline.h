#pragma once

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>

class PtyDevice;
class QSocketNotifier;

// The board's sending side of the serial line. Bytes leave in the order they
// were queued, each one character time (115200 baud, 8N1: 10 bits, about
// 86.8 us) after the one before, as a real line delivers them; without
// pacing they leave at once. A piece may wait before its first byte or
// spread its bytes out, which is how faults are played. Timing runs on a
// timer descriptor inside the event loop: a slow piece never stops the
// board from hearing requests or commands.
class SerialLine : public QObject
{
    Q_OBJECT
public:
    SerialLine(PtyDevice *device, bool paced, QObject *parent = nullptr);
    ~SerialLine() override;

    // Creates the timer. False with a reason on failure.
    bool open(QString *error);

    // Queues `count` bytes behind everything waiting. pauseMs: the line
    // stays idle this long before the first byte; gapMs: extra idle time
    // between the bytes of this piece. `left` runs once the last byte has
    // been handed to the terminal.
    void send(const uint8_t *bytes, int count, int pauseMs = 0, int gapMs = 0, std::function<void()> left = {});

    bool paced() const { return byteNs > 0; }
    int waitingBytes() const { return static_cast<int>(queue.size()); }

    static constexpr int kBitsPerCharacter = 10;  // start, 8 data, stop
    static constexpr int kBaudRate = 115200;
    static constexpr qint64 kCharacterNs = 1000000000LL * kBitsPerCharacter / kBaudRate;

private:
    struct Byte {
        qint64 dueNs;
        uint8_t value;
    };
    struct Notice {
        qint64 dueNs;
        std::function<void()> run;
    };

    void slotDue();
    void arm(qint64 dueNs);
    static qint64 nowNs();

    PtyDevice *const device;
    const qint64 byteNs;
    std::deque<Byte> queue;
    std::deque<Notice> notices;
    qint64 lastDueNs = 0;
    int timerFd = -1;
    QSocketNotifier *notifier = nullptr;
};
