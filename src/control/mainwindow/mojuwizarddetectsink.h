#pragma once

#include "detectoutcome.h"

#include <functional>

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
    // At once in the interface thread, else queued to it.
    void onInterfaceThread(const std::function<void()> &work);

    MoJuWizard &main;
};
