// What the cycle stores: the counters and the NG hold go to their own writer
// thread, so that no interlock frame waits for the disk. The registers and
// the screen show a count once it is durable - in "count.txt", or, while the
// working folder refuses writes, in the spare copy that takes the newest
// counts at once - so a power cut never takes a cycle a Modbus master saw
// counted. The cycle learns of it from the writer, never by waiting.
#include "control/cycle/cycleengine.h"

#include "base/storagefaults.h"
#include "base/threadcalls.h"
#include "control/cycle/cyclescreen.h"
#include "control/durablefiles.h"
#include "control/modbusserver.h"
#include "control/ngholdrecord.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace {

// The file system that holds `path`, or would once its folder is made.
QByteArray fileSystemOf(QString path)
{
    while (!QFileInfo::exists(path) && QFileInfo(path).absolutePath() != path)
        path = QFileInfo(path).absolutePath();
    return QStorageInfo(path).device();
}

}  // namespace

void CycleEngine::createStore()
{
    storeCalls = new ThreadCalls(this);
    store = std::make_unique<DurableFiles>();
    const QString countFile = QString::fromLatin1(kCountFile);
    const QString spare = spareCountFile();
    if (!spare.isEmpty()) {
        store->setSpare(countFile, spare);
        // A spare on the working folder's own file system fills up and turns
        // read-only with it: the counts are then kept nowhere while it fails.
        if (fileSystemOf(spare) == fileSystemOf(QFileInfo(countFile).absoluteFilePath()))
            qWarning("the spare copy of %s (%s) is on the working folder's file system: while that is full or "
                     "read-only no count is kept, and the registers show none until it takes writes again",
                     kCountFile, qUtf8Printable(spare));
    }
    // The writers only ask for a call in this thread, with the ticket they
    // made durable.
    store->setDurable([calls = storeCalls, countFile, this](const DurableFiles::Durable &kept) {
        if (kept.path == countFile)
            calls->post([this, ticket = kept.ticket] { countsKept(ticket); });
    });
    // A store that begins to fail sounds the alarm, whichever store it is.
    connect(&StorageFaults::instance(), &StorageFaults::faultBegan, this, &CycleEngine::pulseStorageAlarm,
            Qt::QueuedConnection);
}

quint64 CycleEngine::storeCounts()
{
    const quint64 ticket = store->put(QString::fromLatin1(kCountFile), cycleCounters.toText());
    lastCountTicket = ticket;
    countsOnTheirWay.push_back({ticket, cycleCounters});
    return ticket;
}

void CycleEngine::countsKept(quint64 ticket)
{
    bool shown = false;
    ProductionCounters latest = {};
    while (!countsOnTheirWay.empty() && countsOnTheirWay.front().ticket <= ticket) {
        latest = countsOnTheirWay.front().counters;
        countsOnTheirWay.pop_front();
        shown = true;
    }
    if (!shown)
        return;
    showCounters(latest);
    screen.viewsChanged();
}

void CycleEngine::CountWrite()
{
    storeCounts();
}

void CycleEngine::settleStore() const
{
    if (store->settle(store->answerBound()))
        return;
    qCritical("leaving with %d stored files not on disk (%s)", store->pending(),
              store->failing() ? "the disk fails" : "the disk is slow");
}

void CycleEngine::WriteCountRegisters()
{
    showCounters(cycleCounters);
}

void CycleEngine::showCounters(const ProductionCounters &counters)
{
    keptCounters = counters;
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
    store->put(QString::fromLatin1(NgHoldRecord::kFile), record.toJson());
    holdStored = true;
}

void CycleEngine::forgetStoredNgHold()
{
    if (!holdStored)
        return;
    store->remove(QString::fromLatin1(NgHoldRecord::kFile));
    holdStored = false;
}
