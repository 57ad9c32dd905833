/*
 * Defines the process-wide objects and creates them on demand. Both setup functions create only
 * what is still null, so calling either again keeps the existing objects.
 */
#include "globals.h"

#include <QMutex>
#include <QPixmap>

std::atomic<bool> SystemReady{false};
QMutex *IoMutex = nullptr;
QMutex *ImageSaveMutex = nullptr;
QPixmap *gpPixmap[kSharedPixmapCount] = {};
const QString ArchiveTypes[3] = {QStringLiteral("gz"), QStringLiteral("tar"), QStringLiteral("rar")};

void createSharedLocks()
{
    if (!IoMutex)
        IoMutex = new QMutex;
    if (!ImageSaveMutex)
        ImageSaveMutex = new QMutex;
}

void loadSharedPixmaps()
{
    // Entry 0 has no source and is never loaded, since the loop starts at 1. Paths starting with
    // ":/" are Qt resources, and "./" paths are relative to the working folder.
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

QString programVersion()
{
    // MOULD_VERSION must expand to a string literal for QStringLiteral to accept it.
    return QStringLiteral(MOULD_VERSION);
}
