#pragma once

#include <QString>

// Process-wide values of the camera views and the teaching page.

// What the camera views show, written only by the teaching panel.
enum ImageSourceValue {
    SourceNone = -1,  // not teaching: live frames with the result overlay
    SourceTemplate = 0,
    SourceLive = 1,
    SourceRecentNg = 2,
    SourceOkRecords = 3,
    SourceNgRecords = 4,
};
extern int ImageSource;

// Template sample slots per detection position, taken once at start-up
// (a change of the setting needs a restart).
extern int TemplateCount;

// Last-modified time ("yyyy-MM-dd hh.mm.ss") of the template file last asked
// for; shown in the teaching title bar.
extern QString TemplateTime;

// Set while the teaching page is open after template learning: verdicts are
// ignored until the page is left, which resumes detection.
extern int RoiPageLock;

// The parameter-sharing hints of the teaching panel are shown once per run.
extern int ShareHintPending;

// What happens to the annotated result image of a camera and position
// (MoJuWizard::failImageState): the verdict marks it due, decides it, and
// the operator's answer to a held NG moves it on; the ready states hand it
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
