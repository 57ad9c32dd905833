#pragma once

#include "control/controlport.h"

// A test plays what the IO thread reports to the link (the port opened or
// lost, the board silent, a new session of the link, a release it did not
// send) without a thread or a board. Called in the link's thread.
class ControlPortTestAccess
{
public:
    static void portState(ControlPort &port, bool open) { port.slotPortState(open); }
    static void boardSilent(ControlPort &port, bool silent) { port.slotBoardSilent(silent); }
    static void linkSession(ControlPort &port, quint64 session) { port.slotLinkSession(session); }
    // The terms the word handed over last went out under.
    static ReleaseTerms handedOver(const ControlPort &port) { return port.release; }
};
