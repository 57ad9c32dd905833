#pragma once

#include "machine/machinescreen.h"

class MoJuWizard;

// The main window as the machine's screen: notices, the teaching panel in
// an NG hold, verdict badges and blinking and the backlight.
class MoJuWizardCycleGlue : public MachineScreen
{
public:
    explicit MoJuWizardCycleGlue(MoJuWizard &main);

    void showNotice(const QString &text) override;
    void hideNotice() override;
    void holdEntered() override;
    void holdLeft() override;
    void recheckHold() override;
    void learningEnded() override;
    void verdictShown(quint32 ngCameras) override;
    void viewsChanged() override;
    void wake() override;
    void resultsReset() override;
    QString operatorName() const override;

private:
    MoJuWizard &main;
};
