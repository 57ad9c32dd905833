#include "mojuwizarddetectsink.h"

#include "camerastations.h"
#include "communicatemanager.h"
#include "mojuwizard.h"
#include "temperaturechartdata.h"

MoJuWizardDetectSink::MoJuWizardDetectSink(MoJuWizard &window)
    : main(window)
{
}

std::optional<QJsonObject> MoJuWizardDetectSink::queryTemperature(int, int)
{
    // The camera's own view answers; nothing reaches here.
    return std::nullopt;
}

void MoJuWizardDetectSink::insertRecord(const QString &text)
{
    main.InsertRecord(text);
}

void MoJuWizardDetectSink::appendRegisterValue(int value)
{
    main.AppendRegisterValue(value);
}

void MoJuWizardDetectSink::updateEntry(const QString &key, const DetectEntry &entry)
{
    SessionEntry published;
    published.camera = entry.camera;
    published.detectIndex = entry.detect;
    // The camera's own verdict; the session keeps it only when every ROI
    // flag agrees.
    published.result = false;
    const CameraStation *station = main.cameraStations().station(entry.camera);
    if (station) {
        const CameraStation::DataLock data = station->lockData();
        published.result = station->resultOk;
    }
    for (auto it = entry.results.cbegin(); it != entry.results.cend(); ++it)
        published.roiResults.insert(it.key(), it.value().ok);
    CommunicateManager::GetInstance()->updateEntry(key, published);
}

void MoJuWizardDetectSink::setRoundRecord(const DetectRound &round)
{
    TemperatureChartData *store = TemperatureChartData::GetInstance();
    RoundRecord record = store->roundRecord();
    record.detect = round.detect;
    record.detectStart = round.detectStart;
    record.result = round.result;
    record.roiDetail = round.roiDetails;
    record.roiResult = round.roiResults;
    store->setRoundRecord(record);
}

void MoJuWizardDetectSink::updateRealtimeSeries()
{
    TemperatureChartData::GetInstance()->updateRealtimeSeries();
}

void MoJuWizardDetectSink::insertRoundRecord()
{
    TemperatureChartData::GetInstance()->insertRoundRecord();
}
