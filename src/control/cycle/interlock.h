#pragma once

class ControlPort;

// The interlock rules that hold on the link itself, before a cycle exists
// and after it is gone. Defined in interlock.cpp beside the cycle's own.
namespace Interlock {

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
