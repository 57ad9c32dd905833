#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Fuzz entry points: each takes any bytes, runs them through a parser and
// aborts when one of the parser's promises is broken (the sanitizers catch
// what breaks memory). The libFuzzer programs and the corpus replay in
// test_fuzz call the same functions.

// The bytes as one Modbus master's stream: served whole and in pieces, the
// replies must agree and each must be a well-formed frame.
int fuzzModbusFraming(const uint8_t *data, size_t size);

// The bytes as the IO board's replies: scanned whole and in pieces, the
// frames must agree, each must be a whole checked frame, and every byte
// must be accounted for.
int fuzzIoReplyScanner(const uint8_t *data, size_t size);

[[noreturn]] inline void fuzzCheckFailed(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, condition);
    std::abort();
}

#define FUZZ_CHECK(condition)                                       \
    do {                                                            \
        if (!(condition))                                           \
            fuzzCheckFailed(#condition, __FILE__, __LINE__);        \
    } while (false)

// Piece sizes for feeding a stream in arrivals: short ones that cut every
// header field, and one longer than any frame.
constexpr size_t kFuzzPieces[] = {1, 7, 2, 13, 3, 300, 5, 1, 1, 64};
