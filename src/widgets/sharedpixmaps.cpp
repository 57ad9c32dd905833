#include "widgets/sharedpixmaps.h"

#include <QPixmap>

QPixmap *gpPixmap[kSharedPixmapCount] = {};

void loadSharedPixmaps()
{
    static const char *const sources[kSharedPixmapCount] = {
        nullptr,
        "./images/background.png",  // update dialog background
        "./images/title.png",       // update dialog title strip
        "./images/line.png",        // update dialog separator
        "./images/edit.png",        // slider value box
        ":/slideru.png",
        ":/sliderd.png",
        ":/slidert.png",
    };
    for (int i = 1; i < kSharedPixmapCount; ++i) {
        if (!gpPixmap[i])
            gpPixmap[i] = new QPixmap(QString::fromLatin1(sources[i]));
    }
}
