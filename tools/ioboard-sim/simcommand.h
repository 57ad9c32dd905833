#pragma once

#include "boardfault.h"

#include <QList>
#include <QString>

// One instruction to the simulated board, from standard input or a script:
//   inputs WORD         set the 10-bit input word (0x.., 0b.. or decimal)
//   in N 0|1            set input N (1..10)
//   fault checksum      the next reply carries a wrong checksum
//   fault tail          the next reply ends in a wrong tail byte
//   fault length N      the next reply is re-framed to N bytes (3..16, not 8)
//   fault split         the next reply leaves in two pieces, 20 ms apart
//   fault noise         stray bytes go out before the next reply
//   fault late MS       the next reply waits MS ms (later ones queue behind)
//   fault trickle MS    the next reply's bytes leave MS ms apart
//   fault flood N       N stray bytes go out before the next reply
//   fault unsolicited N N poll replies go out at once, unasked
//   stuck-echo on|off   poll replies echo frozen outputs, or the real ones
//   silent on|off       stop or resume answering (requests are still logged)
//   status              log the current words
//   play FILE           play a script from now (standard input only): its
//                       times count from this command, and a script played
//                       before stops
//   quit                end the simulator
struct SimCommand {
    enum Kind {
        None = 0,
        SetInputs,
        SetInput,
        Fault,
        StuckEcho,
        Silent,
        Status,
        Play,
        Quit,
    };
    Kind kind = None;
    quint32 value = 0;  // input word or input number
    bool on = false;    // level for SetInput, flag for StuckEcho and Silent
    BoardFault fault;   // for Fault
    QString path;       // the script Play plays

    // Empty or comment lines give None without an error.
    static SimCommand parse(const QString &line, QString *error);
};

// A timeline of commands: "<milliseconds after start> <command>" per line.
struct ScriptEntry {
    qint64 atMs = 0;
    SimCommand command;
};

// Reads a script; bad lines are reported in `problems` and skipped.
// The entries come back in time order (equal times keep file order).
bool loadScript(const QString &path, QList<ScriptEntry> *entries, QStringList *problems);

// Reads 0x.., 0b.. or decimal.
bool parseNumber(const QString &text, quint32 *value);
