#pragma once

#include "failimagestate.h"
#include "templatefiles.h"

#include <QString>

#include <atomic>

// Process-wide values of the camera views and the teaching page.

// What the camera views show, written only by the teaching panel. Atomic:
// a station taking a frame in the cycle's thread asks whether live frames
// are on the screen.
enum ImageSourceValue {
    SourceNone = -1,  // not teaching: live frames with the result overlay
    SourceTemplate = 0,
    SourceLive = 1,
    SourceRecentNg = 2,
    SourceOkRecords = 3,
    SourceNgRecords = 4,
};
extern std::atomic<int> ImageSource;

// Last-modified time ("yyyy-MM-dd hh.mm.ss") of the template file last asked
// for; shown in the teaching title bar.
extern QString TemplateTime;

// The parameter-sharing hints of the teaching panel are shown once per run.
extern int ShareHintPending;

