/*
 * Parses the input as a production counters text and checks that each camera's total and NG count
 * lies within 0..kMaxCameraCount. When the counts are sound, the text toText stores is compared
 * through problemOf and sameCounts.
 */
#include "fuzztargets.h"

#include "control/productioncounters.h"

namespace {

bool sameCounts(const ProductionCounters &a, const ProductionCounters &b)
{
    for (int c = 0; c < ProductionCounters::kCameras; ++c) {
        if (a.cameraTotal[c] != b.cameraTotal[c] || a.cameraNg[c] != b.cameraNg[c])
            return false;
    }
    return a.total == b.total && a.ng == b.ng;
}

}  // namespace

int fuzzCountFile(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    const ProductionCounters counters = ProductionCounters::fromText(text);
    for (int c = 0; c < ProductionCounters::kCameras; ++c) {
        FUZZ_CHECK(counters.cameraTotal[c] >= 0 && counters.cameraTotal[c] <= ProductionCounters::kMaxCameraCount);
        FUZZ_CHECK(counters.cameraNg[c] >= 0 && counters.cameraNg[c] <= ProductionCounters::kMaxCameraCount);
    }
    // The text the counters are stored as is a whole set that reads back
    // as they are.
    const QByteArray stored = counters.toText();
    const bool whole = ProductionCounters::problemOf(text).isEmpty();
    // Either the input was whole (problemOf reports nothing) or both totals came out non-negative;
    // then the stored text must be whole and read back to the same counts, and a whole input must
    // also give non-negative totals.
    if (whole || (counters.total >= 0 && counters.ng >= 0)) {
        FUZZ_CHECK(ProductionCounters::problemOf(stored).isEmpty());
        FUZZ_CHECK(sameCounts(ProductionCounters::fromText(stored), counters));
    }
    if (whole)
        FUZZ_CHECK(counters.total >= 0 && counters.ng >= 0);
    return 0;
}
