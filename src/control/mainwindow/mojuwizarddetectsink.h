#pragma once

#include "detectoutcome.h"

class MoJuWizard;

// Where a camera's detection goes beyond its view: log lines and the
// Modbus temperature list to the main window, the entry to the publishing
// link's cycle session, the result row, with the start of the cycle it
// belongs to, to the result store.
class MoJuWizardDetectSink
{
public:
    explicit MoJuWizardDetectSink(MoJuWizard &window);

    // Hands each part of the outcome on, in this order: log lines,
    // temperatures, the entry, the row.
    void deliver(const DetectOutcome &outcome);

private:
    MoJuWizard &main;
};
