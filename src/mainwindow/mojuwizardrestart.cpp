// Leaving the program for a new instance of it: the machine held, the
// counters, result rows and logs on disk, the IO link, cameras and Modbus
// port free for the instance that follows, and the restart itself.
#include "mainwindow/mojuwizard.h"

#include "systemcommand.h"
#include "app/systemfunctions.h"

void MoJuWizard::freeForNextInstance()
{
    machine->freeForNextInstance();
    qInfo("cameras, IO link and Modbus port closed for the next instance");
}

void MoJuWizard::restartMonitor()
{
    inCycle([this] { engine->CountWrite(); });
    FLushAll();
    freeForNextInstance();
    SystemCommand::restartProgram();
    // Still here: the restart failed (logged) or this process has no
    // restarter. The machine is held; nothing of this instance can go on.
    exitProgram(0);
}
