#pragma once

class QPixmap;

// Shared background and slider images; entries 1 to 7 are used.
constexpr int kSharedPixmapCount = 8;
extern QPixmap *gpPixmap[kSharedPixmapCount];

// Loads the shared pixmaps in index order; a missing file leaves a null one.
// Start-up calls it once, after the application object exists.
void loadSharedPixmaps();
