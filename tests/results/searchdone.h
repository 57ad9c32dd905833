#pragma once

#include "results/datathread.h"

#include <QObject>
#include <QStringList>
#include <QTest>

// The search thread's finished signals as they arrive on the test's thread
// (a QSignalSpy would be written from the search thread itself).
class SearchDone : public QObject
{
public:
    static constexpr int kWaitMs = 20000;

    explicit SearchDone(dataThread *thread)
    {
        connect(thread, &dataThread::readTempFinished, this, [this] { order << QStringLiteral("temp"); },
                Qt::QueuedConnection);
        connect(thread, &dataThread::readResFinished, this, [this] { order << QStringLiteral("res"); },
                Qt::QueuedConnection);
    }

    bool waitFor(const QString &signal, int count = 1)
    {
        return QTest::qWaitFor([&] { return order.count(signal) >= count; }, kWaitMs);
    }
    bool waitTemperatures(int count = 1) { return waitFor(QStringLiteral("temp"), count); }
    bool waitResults(int count = 1) { return waitFor(QStringLiteral("res"), count); }

    QStringList order;
};
