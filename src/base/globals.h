#pragma once

#include <QString>

#include <atomic>
#include <mutex>

// Process-wide objects that start-up creates and every subsystem reaches.
// None of them is ever deleted; each restart is a new process.

// Set when start-up has finished; cleared just before a restart or shutdown.
extern std::atomic<bool> SystemReady;

// Locks shared between threads are std::mutex, which ThreadSanitizer
// follows (QMutex locks inside Qt's own library, out of its sight).
// Guards the IO words shared by the IO thread and the IO-board link.
extern std::mutex *IoMutex;

// Archive suffixes the program-update download tries, in this order.
extern const QString ArchiveTypes[3];

// Creates IoMutex (start-up, before any thread starts).
void createSharedLocks();

// The program's version string, logged at start and published.
QString programVersion();
