#pragma once

#include <QString>

// Where the IO board is and the link's timing. The program uses the
// defaults; tests shorten the waits so that they run in milliseconds.
struct IoLinkSettings {
    QString portName;

    int passIntervalMs = 5;        // one request per pass, once the last one was answered
    // A request unanswered this long is given up and the next one sent.
    // Longer than a late reply takes: a board that lags must not get a new
    // request before it answered the last, or its replies would pile up
    // behind each other and look prompt.
    int replyTimeoutMs = 250;
    int lateAfterWaits = 20;       // passes spent waiting for one reply that make it a late one (100 ms)
    int lateRepliesToDegrade = 3;  // late replies in a row: the board is late (inputs too old to act on)
    int promptRepliesToRecover = 20;   // replies in time in a row: it is not any more
    int echoMissesToFault = 20;    // echoes in a row that differ from the word sent: the board does not apply it
    int writeTimeoutMs = 20;       // a pass's frames take about 1 ms at 115200 baud
    int closedPortPauseMs = 30;    // pass rhythm while the port is closed
    int reopenIntervalMs = 3000;   // a missing or lost port is tried again this often
    int heartbeatStaleSeconds = 10;  // interface thread silent longer: stop talking
    int watchdogPauseMs = 1000;    // one warning per pause while stalled
    int silentBoardMs = 1000;      // no reply for this long: the board is reported silent
    bool raisePriority = true;     // ask for real-time scheduling (benchmarks compare without)

    // The board's port for the saved port index ("COM1" for 0), as the
    // platform maps it (MOULD_IO_PORT overrides).
    static IoLinkSettings forComPort(int comPortIndex);
};
