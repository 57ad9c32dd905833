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

// The bytes as the thermal camera's HTTP reply: read whole and in pieces
// the outcome is the same; a complete body is read as JSON and, as the
// camera's temperature table, gives a table that rises with the raw value's
// points or none.
int fuzzThermalReply(const uint8_t *data, size_t size);

// The bytes as the thermal camera's raw stream: frames are taken while
// their headers hold, each with exactly its payload.
int fuzzThermalStream(const uint8_t *data, size_t size);

// The bytes as a result row's two JSON columns and its keys: the fast
// reading agrees with the JSON document's, what is read is written back
// and read again unchanged, and a key read back is the key written.
int fuzzResultJson(const uint8_t *data, size_t size);

// The bytes as "count.txt": a whole set reads back from its own text, and
// any text reads into counts within their range.
int fuzzCountFile(const uint8_t *data, size_t size);

// The bytes as "nghold.json": a hold that reads is in range and reads back
// the same after it is saved; anything else is damaged and holds every
// camera's cavity.
int fuzzNgHold(const uint8_t *data, size_t size);

// The bytes as a page of the update server: the listed names are those on
// the page, packages only of this program.
int fuzzUpdateIndex(const uint8_t *data, size_t size);

// The bytes as the publishing agent's heartbeat answer: a report is taken
// whole or not at all.
int fuzzAgentReport(const uint8_t *data, size_t size);

// The bytes as the publishing configuration file: what the beans read is
// saved as JSON that reads back the same.
int fuzzPublishConfig(const uint8_t *data, size_t size);

// The bytes as the rows of table "sysparam", line i the value of the i-th
// row read: the record loads, and saved and loaded again it is the same.
int fuzzParamRows(const uint8_t *data, size_t size);

// The bytes as a camera's detection table, a row per line ("name value"):
// every position loads within its limits, and saved and loaded again it is
// the same.
int fuzzRoiRows(const uint8_t *data, size_t size);

// The bytes as a template sample or mask file: taken only as an image of
// the camera's size and kind.
int fuzzTemplateImage(const uint8_t *data, size_t size);

// The bytes as a picture in an emulated camera's frames folder: a picture
// becomes a whole frame of the sensor's size and format.
int fuzzFrameImage(const uint8_t *data, size_t size);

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
