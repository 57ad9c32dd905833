// The libFuzzer program around one entry point (MOULD_FUZZ_ENTRY, given by
// the build).
#include "fuzztargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return MOULD_FUZZ_ENTRY(data, size);
}
