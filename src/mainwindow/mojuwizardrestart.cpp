// Leaving the program for a new instance of it: the counters, result rows
// and logs on disk, then the restart, which follows the program's ordered
// stop (the machine held, the IO link, cameras and Modbus port closed).
#include "mainwindow/mojuwizard.h"

#include "systemcommand.h"
#include "app/systemfunctions.h"

void MoJuWizard::restartMonitor()
{
    machine->storeCountsBeforeEnd();
    FLushAll();
    // False: the program could not be replaced (logged); it ends.
    if (!SystemCommand::restartProgram())
        exitProgram(0);
}
