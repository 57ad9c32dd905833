#pragma once

#include <QString>

// How a thread is scheduled by the system.
struct ThreadSchedule {
    bool realTime = false;  // SCHED_FIFO or SCHED_RR
    QString policy;         // "SCHED_FIFO", "SCHED_OTHER", ...
    int priority = 0;       // real-time priority (real-time policies only)
    int nice = 0;           // nice value (other policies only)
    QString refusal;        // why real-time scheduling was not granted

    // One line for the log: what the thread got and, when it is not real
    // time, why.
    QString describe() const;
};

// Puts the calling thread on real-time FIFO scheduling at `priority`, or at
// the highest priority the process's RLIMIT_RTPRIO allows when that is
// lower. Where the process may not have real-time scheduling at all (no
// privilege, no real-time budget in its control group), the thread is made
// less nice instead, when allowed, and otherwise stays as it was. Threads it
// starts afterwards begin on ordinary scheduling at nice 0, not at its
// place. Returns what the thread then has.
ThreadSchedule raiseCallingThread(int priority, int fallbackNice);

// The calling thread's schedule as the system reports it.
ThreadSchedule callingThreadSchedule();
