#pragma once

#include <QString>

// What happens to the annotated result image of a camera and position: the
// cycle marks it due at a detection and decides it with the verdict, the
// operator's answer to a held NG moves it on, and the ready states hand it
// to the alarm-image writer.
enum FailImageStateValue : int {
    FailImageNone = 0,
    FailImageDue = 1,          // the position is being detected
    FailImageOkReady = 2,      // OK image stored, to be written
    FailImageHeld = 3,         // NG image stored, held until the operator answers
    FailImageDontDetect = 4,   // "不检测此模"
    FailImageAddAsTemplate = 5,
    FailImageRecheckToCavity = 6,
    FailImageRecheck = 7,      // re-checked; an OK re-check adds its OK image
    FailImageRecheckOk = 8,
    FailImageNgReady = 9,      // NG image to be written
    FailImageNgAndOkReady = 10,
};

// What the alarm-release line of a stored result image says for a
// FailImageState, and the state it moves to. Rows are text-table rows, -1
// for no text.
struct FailImageUpdate {
    int prefixRow = -1;
    int methodRow = -1;
    int nextState = 0;
};
FailImageUpdate failImageUpdate(int state);
// The line itself, in the interface language or in `language`; empty when
// the state writes none.
QString releaseLine(const FailImageUpdate &step);
QString releaseLine(const FailImageUpdate &step, int language);
