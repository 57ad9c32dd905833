#pragma once

#include <QtGlobal>

#include <functional>

class QEvent;
class QObject;

// What a touch does before any widget sees it: the idle timers of the main
// window start over, a dark screen is woken, and the press that woke it is
// consumed. Touches are logged, at most one line a second.
class TouchGate
{
public:
    // Milliseconds since the epoch.
    using Clock = std::function<qint64()>;

    static constexpr qint64 kLogIntervalMs = 1000;
    static constexpr int kMsPerSecond = 1000;

    TouchGate();
    explicit TouchGate(Clock clock);

    // True when the event must not reach the receiver. Only mouse presses
    // are looked at.
    bool consumes(QObject *receiver, QEvent *event);

private:
    void logTouch(QObject *receiver, QEvent *event);

    Clock now;
    qint64 lastLogMs = 0;
};
