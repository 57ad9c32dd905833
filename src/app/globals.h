#pragma once

#include <QString>

#include <atomic>

class QMutex;
class QPixmap;

// Process-wide objects that start-up creates and every subsystem reaches.
// None of them is ever deleted; each restart is a new process.

// Set when start-up has finished; cleared just before a restart or shutdown.
extern std::atomic<bool> SystemReady;

// Guards the IO words shared by the IO thread and the IO-board link.
extern QMutex *IoMutex;
// Guards the pending result images shared with the alarm-image writer.
extern QMutex *ImageSaveMutex;

// Shared background and slider images; entries 1 to 7 are used.
constexpr int kSharedPixmapCount = 8;
extern QPixmap *gpPixmap[kSharedPixmapCount];

// Archive suffixes the program-update download tries, in this order.
extern const QString ArchiveTypes[3];

// Creates IoMutex and ImageSaveMutex (start-up, before any thread starts).
void createSharedLocks();

// Loads the shared pixmaps in index order; a missing file leaves a null one.
void loadSharedPixmaps();

// The program's version string, logged at start and published.
QString programVersion();
