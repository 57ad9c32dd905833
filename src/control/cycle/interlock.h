#pragma once

class ControlPort;

// The interlock rules that hold on the link itself, before a cycle exists
// and after it is gone. Defined in interlock.cpp beside the cycle's own.
namespace Interlock {

// A release of mould close goes out within this long of what earned it (a
// check's OK verdict, an operator's command) or not at all: a release still
// in the cycle's hands, or not yet sent by the IO thread, once this passed
// is void, mould close stays blocked and the position is checked again on
// fresh frames. An empty mould seen that long ago says little about the
// mould now. From the verdict to the word on the wire normally takes a few
// milliseconds (bench_cycle's edge to interlock frame: a median of 7 ms and
// a 99th percentile of 12 ms as goals, 19 ms seen with every core of a
// 2-core panel busy); the bound leaves room for a loaded machine, not for a
// thread that waits on a disk or a log file.
constexpr int kReleaseBoundMs = 300;

// A link's first word, before anything was loaded or inspected: every
// output at its idle level, mould close blocked. The board may still hold
// whatever the last run left (a hold, a part in the mould).
void blockAtLinkStart(ControlPort &port);

// The program is about to end: mould close is blocked (the other outputs,
// the alarm among them, stay as they stand), the word goes out at once and
// its echo from the board is awaited, at most timeoutMs. Whoever starts
// next finds the machine held. True when the board confirmed the word; the
// log says what happened either way.
constexpr int kExitEchoTimeoutMs = 500;
bool blockForExit(ControlPort &port, int timeoutMs = kExitEchoTimeoutMs);

}  // namespace Interlock
