#include "globals.h"

std::atomic<bool> SystemReady{false};
std::mutex *IoMutex = nullptr;
std::mutex *ImageSaveMutex = nullptr;
const QString ArchiveTypes[3] = {QStringLiteral("gz"), QStringLiteral("tar"), QStringLiteral("rar")};

void createSharedLocks()
{
    if (!IoMutex)
        IoMutex = new std::mutex;
    if (!ImageSaveMutex)
        ImageSaveMutex = new std::mutex;
}

QString programVersion()
{
    return QStringLiteral(MOULD_VERSION);
}
