#pragma once

// The crash report: on SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT the
// process appends one report to `reportPath` (the error stream when that
// cannot be opened) and ends by the same signal.
//
// The handler may run in a thread stopped anywhere, halfway through a log
// write with glog's, stdio's, the time-zone or the allocator's locks held,
// so the report is written with async-signal-safe calls only (no glog, no
// stdio, no allocation): the signal, the process and thread ids and the
// time in seconds since the epoch, then the return addresses of the stack.
// Only the stack walk is not on the safe list; a watchdog alarm ends the
// process should it ever stall, so a crash never turns into a hang.
//
// `reportPath` is copied; a path that does not fit is refused (false).
bool installCrashHandler(const char *reportPath);
