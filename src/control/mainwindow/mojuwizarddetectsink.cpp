#include "mojuwizarddetectsink.h"

#include "communicatemanager.h"
#include "mojuwizard.h"
#include "temperaturechartdata.h"

MoJuWizardDetectSink::MoJuWizardDetectSink(MoJuWizard &window)
    : main(window)
{
}

void MoJuWizardDetectSink::deliver(const DetectOutcome &outcome)
{
    // The operation log and the publishing link belong to the interface
    // thread; a check run by the cycle's own thread sends them there, in
    // order. The temperatures go to the cycle, the row to the store's queue.
    const QStringList lines = outcome.logLines;
    main.onInterfaceThread([&window = main, lines] {
        for (const QString &line : lines)
            window.InsertRecord(line);
    });
    for (int value : outcome.registerValues)
        main.AppendRegisterValue(value);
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
        main.onInterfaceThread([key, published] { CommunicateManager::GetInstance()->updateEntry(key, published); });
    }
    if (outcome.row) {
        const DetectRound &round = *outcome.row;
        RoundRecord row;
        row.camera = round.camera;
        row.detect = round.detect;
        row.roundStart = main.cycleHere().resultRowStart;
        row.detectStart = round.detectStart;
        row.result = round.result;
        row.roiDetail = round.roiDetails;
        row.roiResult = round.roiResults;
        TemperatureChartData::GetInstance()->appendRow(row);
    }
}
