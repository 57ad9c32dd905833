#include "machine/machinecycleglue.h"

#include "publish/communicatemanager.h"
#include "base/eventid.h"
#include "machine/machinescreen.h"
#include "machine/monitormachine.h"
#include "results/counterfile.h"
#include "results/resstatisticsstore.h"
#include "results/temperaturechartdata.h"

MachineCycleGlue::MachineCycleGlue(MonitorMachine &owner, MachineScreen &shown)
    : machine(owner)
    , screen(shown)
{
}

// --- what the stations hand on ---

void MachineCycleGlue::detected(const DetectOutcome &outcome)
{
    // The operation log and the publishing link belong to the machine's
    // thread; a check run by the cycle's own thread sends them there, in
    // order. The temperatures go to the cycle, the row to the store's queue.
    const QStringList lines = outcome.logLines;
    machine.onOwnerThread([this, lines] {
        for (const QString &line : lines)
            machine.record(line);
    });
    for (int value : outcome.registerValues)
        machine.inCycle([this, value] { machine.cycle().AppendRegisterValue(value); });
    if (outcome.entry) {
        const DetectEntry &entry = *outcome.entry;
        SessionEntry published;
        published.camera = entry.camera;
        published.detectIndex = entry.detect;
        // The camera's own verdict; the session keeps it only when every ROI
        // flag agrees.
        published.result = outcome.ok;
        for (auto it = entry.results.cbegin(); it != entry.results.cend(); ++it)
            published.roiResults.insert(it.key(), it.value().ok);
        const QString key = entry.key();
        machine.onOwnerThread([key, published] { CommunicateManager::GetInstance()->updateEntry(key, published); });
    }
    if (outcome.row) {
        const DetectRound &round = *outcome.row;
        RoundRecord row;
        row.camera = round.camera;
        row.detect = round.detect;
        row.roundStart = machine.cycleHere().resultRowStart;
        row.detectStart = round.detectStart;
        row.result = round.result;
        row.roiDetail = round.roiDetails;
        row.roiResult = round.roiResults;
        // Every detection's row counts in its hour, whatever is kept of its
        // picture: the counters say how many detections ended OK and NG. A
        // detection before any cycle began counts at its own time. The row's
        // writer counts it in the file with the row; the screen's counters
        // take it at once.
        const HourlyCount counting = machine.countsResults() ? HourlyCount::Count : HourlyCount::Skip;
        TemperatureChartData::GetInstance()->appendRow(row, counting);
        if (counting == HourlyCount::Count) {
            const QDateTime stamp = countedStamp(row);
            machine.onOwnerThread(
                [this, row, stamp] { machine.countResult(stamp, row.result != 0, row.camera, row.detect); });
        }
    }
}

void MachineCycleGlue::resultsReset()
{
    // The tables are the interface thread's: at once there, else queued.
    machine.onOwnerThread([this] { screen.resultsReset(); });
}

// --- the operation log, the publishing link and the result store ---

void MachineCycleGlue::record(const QString &line)
{
    machine.record(line);
}

void MachineCycleGlue::cycleBegan(qint64 startSecs)
{
    CycleSession session;
    session.businessId = MakeEventId(0);
    session.detectTime = startSecs;
    session.cameraCount = machine.runLayout().cameraCount;
    session.model = machine.params().machineType;
    CommunicateManager::GetInstance()->beginSession(session);
}

void MachineCycleGlue::cycleEnded()
{
    CommunicateManager::GetInstance()->endSession();
}

void MachineCycleGlue::cycleCounted()
{
    CommunicateManager::GetInstance()->publishResult();
}

void MachineCycleGlue::checkResultDate()
{
    if (gpResStatisticsStore)
        gpResStatisticsStore->CheckDate();
}
