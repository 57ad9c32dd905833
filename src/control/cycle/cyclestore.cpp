// What the cycle stores: the counters and the NG hold go to their own writer
// thread, so that no interlock frame waits for the disk. The registers show a
// count once it is on disk, so a Modbus master never saw a cycle that a power
// cut could take from "count.txt"; while the disk fails (told to the operator
// with the alarm) they show what is counted, and the writer keeps it until
// the disk takes it again.
#include "control/cycle/cycleengine.h"

#include "base/storagefaults.h"
#include "base/threadcalls.h"
#include "control/durablefiles.h"
#include "control/modbusserver.h"
#include "control/ngholdrecord.h"

#include <algorithm>

void CycleEngine::createStore()
{
    storeCalls = new ThreadCalls(this);
    store = std::make_unique<DurableFiles>();
    store->setSpare(QString::fromLatin1(kCountFile), spareCountFile());
    // The writer's thread only asks for a call in this one; what it reports
    // is read from the writer under its lock.
    store->setProgress([calls = storeCalls, this] { calls->post([this] { countsStored(); }); });
    // A store that begins to fail sounds the alarm, whichever store it is.
    connect(&StorageFaults::instance(), &StorageFaults::faultBegan, this, &CycleEngine::pulseStorageAlarm,
            Qt::QueuedConnection);
}

quint64 CycleEngine::storeCounts()
{
    const quint64 ticket = store->put(QString::fromLatin1(kCountFile), cycleCounters.toText());
    lastCountTicket = ticket;
    countsOnTheirWay.push_back({ticket, cycleCounters});
    countsStored();
    return ticket;
}

void CycleEngine::countsStored()
{
    const quint64 written = store->written();
    const bool failing = store->failing();
    bool shown = false;
    ProductionCounters latest = {};
    while (!countsOnTheirWay.empty() && (failing || countsOnTheirWay.front().ticket <= written)) {
        latest = countsOnTheirWay.front().counters;
        countsOnTheirWay.pop_front();
        shown = true;
    }
    if (shown)
        showCounters(latest);
}

void CycleEngine::CountWrite()
{
    const quint64 ticket = storeCounts();
    if (!store->waitWritten(ticket, store->answerBound())) {
        qWarning("production counters not on disk yet in %s; kept in memory for the next write", kCountFile);
        // A restart that follows ends no writer: what it holds goes to the
        // spare now.
        store->writeSpares();
    }
    countsStored();
}

void CycleEngine::settleStore()
{
    if (store->waitWritten(store->issued(), store->answerBound()))
        return;
    qCritical("leaving with %d stored files not on disk (%s)", store->pending(),
              store->failing() ? "the disk fails" : "the disk is slow");
    store->writeSpares();
}

void CycleEngine::WriteCountRegisters()
{
    showCounters(cycleCounters);
}

void CycleEngine::showCounters(const ProductionCounters &counters)
{
    if (modbus)
        modbus->registers().setCounters(counters, cameraCount());
}

void CycleEngine::storeNgHold(int kind, quint32 ngCameras)
{
    NgHoldRecord record;
    record.position = currentDetect;
    record.kind = kind;
    record.station = station;
    record.ngCameras = ngCameras;
    record.cause = ngCameras == 0 ? NgHoldRecord::Cause::LinkInterrupted : NgHoldRecord::Cause::NgCameras;
    record.since = QDateTime::currentDateTime();
    holdTicket = store->put(QString::fromLatin1(NgHoldRecord::kFile), record.toJson());
    holdStored = true;
}

void CycleEngine::forgetStoredNgHold()
{
    if (!holdStored)
        return;
    store->remove(QString::fromLatin1(NgHoldRecord::kFile));
    holdStored = false;
    holdTicket = 0;
}

void CycleEngine::awaitHoldStored()
{
    // The writer takes the hold and the count of the cycle that began it
    // within moments where the disk works; this wait only matters for a
    // re-check that comes sooner. A disk told faulty is not waited for: the
    // writer keeps both until it takes them.
    if (holdTicket == 0 || store->failing())
        return;
    if (!store->waitWritten(std::max(holdTicket, lastCountTicket), store->answerBound()))
        qWarning("NG hold released before its count and hold reached the disk (the disk does not answer)");
}
