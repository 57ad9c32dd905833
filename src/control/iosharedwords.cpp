#include "control/iosharedwords.h"

#include "base/globals.h"
#include "base/monotonicclock.h"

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
    const qint64 nowUs = monotonicUs();
    std::lock_guard<std::mutex> lock(*IoMutex);
    for (int n = 0; n < kBits; ++n) {
        if (!inputKnown || ((inputWord ^ word) & (1u << n)) != 0)
            changedUs[size_t(n)] = nowUs;
    }
    inputWord = word;
    inputKnown = true;
}

qint64 IoSharedWords::inputChangedUs(int n) const
{
    if (n < 0 || n >= kBits)
        return 0;
    std::lock_guard<std::mutex> lock(*IoMutex);
    return changedUs[size_t(n)];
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
