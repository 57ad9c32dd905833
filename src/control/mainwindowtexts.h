#pragma once

#include <QString>

// Texts of the main window that the interface table has no row for, in the
// four interface languages.
enum class MainWindowText {
    LinkDown,      // status bar, while the IO board does not answer on its port
    LinkLost,      // operation log, when a working link is lost
    LinkRestored,  // operation log, when it is back
    LinkLate,      // operation log, when the board's replies come too late to act on
    LinkOutputsNotApplied,  // operation log, when the board does not apply the outputs
    LinkInterruptedHold,    // notice and operation log: the machine is held until a re-check
    LinkCheckOwed,          // notice: after a loss of the link mould close waits for a check
    CycleNotInspected,      // operation log: a machine cycle came faster than its check
};

QString mainWindowText(MainWindowText which);
QString mainWindowText(MainWindowText which, int language);
