#include "globals.h"

#include <QMutex>

std::atomic<bool> SystemReady{false};
QMutex *IoMutex = nullptr;
QMutex *ImageSaveMutex = nullptr;
const QString ArchiveTypes[3] = {QStringLiteral("gz"), QStringLiteral("tar"), QStringLiteral("rar")};

void createSharedLocks()
{
    if (!IoMutex)
        IoMutex = new QMutex;
    if (!ImageSaveMutex)
        ImageSaveMutex = new QMutex;
}

QString programVersion()
{
    return QStringLiteral(MOULD_VERSION);
}
