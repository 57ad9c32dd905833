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
    for (const QString &line : outcome.logLines)
        main.InsertRecord(line);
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
        CommunicateManager::GetInstance()->updateEntry(entry.key(), published);
    }
    if (outcome.row) {
        const DetectRound &round = *outcome.row;
        RoundRecord row;
        row.camera = round.camera;
        row.detect = round.detect;
        row.roundStart = main.resultRowStart;
        row.detectStart = round.detectStart;
        row.result = round.result;
        row.roiDetail = round.roiDetails;
        row.roiResult = round.roiResults;
        TemperatureChartData::GetInstance()->appendRow(row);
    }
}
