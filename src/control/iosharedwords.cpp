#include "control/iosharedwords.h"

#include "base/globals.h"

#include <mutex>

IoSharedWords::IoSharedWords()
{
    // Start-up creates the lock before any thread; a link built on its own
    // (tools, tests) must not find it missing.
    createSharedLocks();
}

void IoSharedWords::setSharedOutputWord(quint32 word)
{
    std::lock_guard<std::mutex> lock(*IoMutex);
    outputWord = word;
}

quint32 IoSharedWords::sharedOutputWord() const
{
    std::lock_guard<std::mutex> lock(*IoMutex);
    return outputWord;
}

void IoSharedWords::setSharedInputWord(quint32 word)
{
    std::lock_guard<std::mutex> lock(*IoMutex);
    inputWord = word;
    inputKnown = true;
}

quint32 IoSharedWords::sharedInputWord() const
{
    std::lock_guard<std::mutex> lock(*IoMutex);
    return inputWord;
}

bool IoSharedWords::inputsKnown() const
{
    std::lock_guard<std::mutex> lock(*IoMutex);
    return inputKnown;
}
