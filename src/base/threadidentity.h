#pragma once

#include <string>

#include <sys/types.h>

// What a thread the program starts says about itself to the system: its
// name (top -H, /proc/<pid>/task/<tid>/comm) and its scheduling.
//
// A new thread inherits the scheduling of the thread that starts it. The
// cycle and IO threads run real-time, so a pool or library thread first
// started from one of them would stand beside them unless it puts itself
// back on ordinary scheduling.

// The calling thread's id in the system (/proc/<pid>/task/<tid>).
pid_t callingThreadId();

// Names the calling thread; the system keeps the first 15 bytes.
void nameCallingThread(const std::string &name);

// Puts the calling thread on ordinary time-sharing scheduling at `nice`,
// whatever it inherited. A nice value below 0 needs the privilege the
// real-time threads need too; without it the thread stays at the nice value
// it could get (never real-time). False when `nice` was not granted.
bool makeCallingThreadOrdinary(int nice);
