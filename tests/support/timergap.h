#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>

// Watches how regularly the calling thread serves a short timer: the
// longest gap between two ticks shows how long the thread was held up.
// A loaded machine delays every timer by itself, so a work's gap is judged
// against an idle stretch of as many ticks measured the same way
// (idleGapMs), not against a fixed figure alone.
class TimerGapProbe
{
public:
    static constexpr int kTickMs = 10;

    TimerGapProbe()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longest = std::max(longest, sinceTick.restart());
            ++tickCount;
        });
    }

    void start()
    {
        longest = 0;
        tickCount = 0;
        sinceTick.start();
        timer.start(kTickMs);
    }
    void stop() { timer.stop(); }

    qint64 longestGapMs() const { return longest; }
    int ticks() const { return tickCount; }

    // The longest gap over `ticks` ticks while the thread does nothing else.
    static qint64 idleGapMs(int ticks)
    {
        TimerGapProbe idle;
        idle.start();
        const int wanted = std::max(ticks, 1);
        // Cut short only on a machine too slow to tick at all; the gap so
        // far is still the measure.
        const bool counted = QTest::qWaitFor([&] { return idle.ticks() >= wanted; }, 60000);
        idle.stop();
        if (!counted)
            qWarning("idle timer probe: %d of %d ticks", idle.ticks(), wanted);
        return idle.longestGapMs();
    }

private:
    QTimer timer;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    int tickCount = 0;
};
