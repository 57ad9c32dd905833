#pragma once

#include <QString>

// A misbehaviour of the simulated board. All but unsolicited replies are
// armed for the board's next reply; several armed faults take the next
// replies in turn.
struct BoardFault {
    enum Kind {
        BadChecksum,  // the checksum byte is off by one
        WrongTail,    // the last byte is not the frame tail
        WrongLength,  // the reply is re-framed to `amount` bytes
        SplitFrame,   // five bytes, a pause of kSplitPauseMs, the rest
        NoiseBytes,   // a few stray bytes, frame heads and tails among them
        LateReply,    // the reply waits `amount` ms; later replies queue behind it
        ByteTrickle,  // the reply's bytes leave `amount` ms apart
        NoiseFlood,   // `amount` stray bytes (never a frame head) before the reply
        Unsolicited,  // `amount` poll replies at once, without a request
    };
    static constexpr int kKinds = Unsolicited + 1;

    Kind kind = BadChecksum;
    int amount = 0;

    // The fault's word in the fault command: "checksum", "length", ...
    static const char *name(Kind kind);
    // "checksum", "length 7", "late 300", ... as the command takes it.
    QString describe() const;
    // Takes effect at once instead of on the next reply.
    bool immediate() const { return kind == Unsolicited; }

    static constexpr int kSplitPauseMs = 20;
};
