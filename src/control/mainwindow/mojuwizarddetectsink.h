#pragma once

#include "detecthost.h"

class MoJuWizard;

// Where a camera's detection goes beyond its view: log lines and the
// Modbus temperature list to the main window, the entry to the publishing
// link's cycle session, the result row to the result store (which keeps
// the camera and cycle start the cycle set).
class MoJuWizardDetectSink : public DetectHost
{
public:
    explicit MoJuWizardDetectSink(MoJuWizard &window);

    std::optional<QJsonObject> queryTemperature(int detect, int roi) override;
    void insertRecord(const QString &text) override;
    void appendRegisterValue(int value) override;
    void updateEntry(const QString &key, const DetectEntry &entry) override;
    void setRoundRecord(const DetectRound &round) override;
    void updateRealtimeSeries() override;
    void insertRoundRecord() override;
    void repaintView() override {}

private:
    MoJuWizard &main;
};
