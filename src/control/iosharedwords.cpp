/*
 * Holds the words the IO thread and the interface thread hand each other, and each access takes
 * IoMutex for a single copy. The output word travels with its ReleaseTerms. The IO thread's
 * verdicts on releases are kept as the highest sent and voided ids, so a query answers for every
 * id up to them. Each stored input word is compared bit by bit with the one before it, keeping
 * per-bit change counts and rise and fall times for the edge queries.
 */
#include "control/iosharedwords.h"

#include "base/globals.h"
#include "base/monotonicclock.h"

#include <algorithm>
#include <mutex>

IoSharedWords::IoSharedWords()
{
    // Start-up creates the lock before any thread; a link built on its own
    // (tools, tests) must not find it missing.
    createSharedLocks();
}

void IoSharedWords::setSharedOutputWord(quint32 word, const ReleaseTerms &release)
{
    std::lock_guard<std::mutex> lock(*IoMutex);
    outputWord = word;
    outputRelease = release;
}

quint32 IoSharedWords::sharedOutputWord() const
{
    std::lock_guard<std::mutex> lock(*IoMutex);
    return outputWord;
}

quint32 IoSharedWords::sharedOutputWord(ReleaseTerms *release) const
{
    std::lock_guard<std::mutex> lock(*IoMutex);
    if (release)
        *release = outputRelease;
    return outputWord;
}

void IoSharedWords::setReleaseSent(quint64 id)
{
    std::lock_guard<std::mutex> lock(*IoMutex);
    // Only the newest id is kept, so an older id reported later changes nothing.
    sentRelease = std::max(sentRelease, id);
}

void IoSharedWords::setReleaseVoided(quint64 id)
{
    std::lock_guard<std::mutex> lock(*IoMutex);
    voidedRelease = std::max(voidedRelease, id);
}

bool IoSharedWords::releaseVoided(quint64 id) const
{
    std::lock_guard<std::mutex> lock(*IoMutex);
    // Id 0 never counts; otherwise every id up to the newest voided one does, e.g. voided 5 makes
    // 3 void too.
    return id != 0 && voidedRelease >= id;
}

bool IoSharedWords::releaseSent(quint64 id) const
{
    std::lock_guard<std::mutex> lock(*IoMutex);
    return id != 0 && sentRelease >= id;
}

void IoSharedWords::setSharedInputWord(quint32 word)
{
    // One stamp for the whole reply: every bit that changed in it gets the same time.
    const qint64 nowUs = monotonicUs();
    std::lock_guard<std::mutex> lock(*IoMutex);
    for (int n = 0; n < kBits; ++n) {
        const quint32 bit = 1u << n;
        const auto at = size_t(n);
        if (!inputKnown) {
            // Where the inputs stand, not a change of them.
            roseUs[at] = nowUs;
            fellUs[at] = nowUs;
        } else if (((inputWord ^ word) & bit) != 0) {
            ++changeCounts[at];
            ((word & bit) != 0 ? roseUs : fellUs)[at] = nowUs;
        }
    }
    inputWord = word;
    inputKnown = true;
}

qint64 IoSharedWords::inputChangedUs(int n) const
{
    if (n < 0 || n >= kBits)
        return 0;
    std::lock_guard<std::mutex> lock(*IoMutex);
    return std::max(roseUs[size_t(n)], fellUs[size_t(n)]);
}

InputBitRecord IoSharedWords::inputBit(int n) const
{
    InputBitRecord record;
    std::lock_guard<std::mutex> lock(*IoMutex);
    record.word = inputWord;
    // The word comes back even for an out-of-range bit, with that bit's fields left at 0.
    if (n < 0 || n >= kBits)
        return record;
    record.changes = changeCounts[size_t(n)];
    record.roseUs = roseUs[size_t(n)];
    record.fellUs = fellUs[size_t(n)];
    return record;
}

qint64 IoSharedWords::newestActiveEdgeUs(quint32 bits, quint32 risingBits) const
{
    qint64 newest = 0;
    std::lock_guard<std::mutex> lock(*IoMutex);
    for (int n = 0; n < kBits; ++n) {
        const quint32 bit = 1u << n;
        if ((bits & bit) != 0)
            newest = std::max(newest, ((risingBits & bit) != 0 ? roseUs : fellUs)[size_t(n)]);
    }
    return newest;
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
