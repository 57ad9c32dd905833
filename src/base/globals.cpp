/*
 * Defines the shared globals; a second createSharedLocks call keeps the IoMutex that the first one
 * made.
 */
#include "base/globals.h"

std::atomic<bool> SystemReady{false};
std::mutex *IoMutex = nullptr;
const QString ArchiveTypes[3] = {QStringLiteral("gz"), QStringLiteral("tar"), QStringLiteral("rar")};

void createSharedLocks()
{
    if (!IoMutex)
        IoMutex = new std::mutex;
}

QString programVersion()
{
    return QStringLiteral(MOULD_VERSION);
}
