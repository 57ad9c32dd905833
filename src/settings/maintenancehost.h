#pragma once

#include <QString>

// What the maintenance operations of the settings need of the main window
// and the application, seen from below them: the counters, the databases,
// the cameras, the shutdown steps, the group restart and the USB disk. The
// main window registers one for as long as it lives; without one the
// operations work on the files alone and end nothing.
class MaintenanceHost
{
public:
    virtual ~MaintenanceHost() = default;

    // Every production counter 0, on the screen, in the Modbus registers
    // and in "count.txt", with the operation-log line.
    virtual void clearCounters() = 0;
    // Writes the counters and closes the parameter database and the
    // operation log: the last step before the program or the panel ends.
    virtual void flushAll() = 0;
    // Clears the system-ready flag and lets what is in flight settle.
    virtual void prepareShutdown() = 0;
    // Every camera stops grabbing and closes.
    virtual void closeCameras() = 0;
    // Ends the program with `status`: it stops in order (the machine held
    // first) once the caller returns to the event loop.
    virtual void exitProgram(int status) = 0;
    // Restarts the program in place: it stops in order (the machine held,
    // the IO link, cameras and Modbus port free for the new instance) once
    // the caller returns to the event loop, and starts anew.
    virtual void restartProgram() = 0;
    // Replaces the working parameters by group `index` and restarts the
    // program on them; false when the group could not be put in place.
    virtual bool switchParamGroup(int index) = 0;
    // Mounts the USB disk; its mount point, or empty when there is none.
    // Called on a worker thread: it waits for the disk.
    virtual QString mountUsbDisk() = 0;
};

MaintenanceHost *maintenanceHost();
// Null unregisters.
void setMaintenanceHost(MaintenanceHost *host);
