#include "iosharedwords.h"

#include "globals.h"

#include <QMutexLocker>

IoSharedWords::IoSharedWords()
{
    // Start-up creates the lock before any thread; a link built on its own
    // (tools, tests) must not find it missing.
    createSharedLocks();
}

void IoSharedWords::setSharedOutputWord(quint32 word)
{
    QMutexLocker lock(IoMutex);
    outputWord = word;
}

quint32 IoSharedWords::sharedOutputWord() const
{
    QMutexLocker lock(IoMutex);
    return outputWord;
}

void IoSharedWords::setSharedInputWord(quint32 word)
{
    QMutexLocker lock(IoMutex);
    inputWord = word;
}

quint32 IoSharedWords::sharedInputWord() const
{
    QMutexLocker lock(IoMutex);
    return inputWord;
}
