#pragma once

#include "casebytes.h"
#include "control/iocodec/ioframe.h"

#include <string>
#include <vector>

// Damaged IO-board replies and noisy reply streams, shared by the frame
// tests and the fuzz corpus (each is also a stored fuzz input).
namespace iocases {

using casebytes::Bytes;
using casebytes::join;

// Inputs 1, 3 and 9 active, the outputs echoed the same.
inline const Bytes kReply105 = {0x5F, 0x02, 0x05, 0x01, 0x05, 0x01, 0x6D, 0xF5};

struct DamagedReply {
    std::string name;
    Bytes bytes;
};

inline std::vector<DamagedReply> damagedReplies()
{
    return {
        {"wrong checksum", {0x5F, 0x02, 0x05, 0x01, 0x05, 0x01, 0x6E, 0xF5}},
        {"no tail", {0x5F, 0x02, 0x05, 0x01, 0x05, 0x01, 0x6D, 0x00}},
        {"no head", {0x5E, 0x02, 0x05, 0x01, 0x05, 0x01, 0x6C, 0xF5}},
        {"short", {0x5F, 0x02, 0x05, 0x01, 0x05, 0x01, 0x6D}},
        {"long", join({kReply105, {0x00}})},
        {"empty", {}},
    };
}

// A reply stream cut into reads, with what the scanner must make of it.
struct ScanCase {
    std::string name;
    std::vector<Bytes> chunks;
    size_t frames;  // each of them kReply105
    int dropped;
    int leftOver;
};

inline std::vector<ScanCase> scanCases()
{
    const Bytes badChecksum = {0x5F, 0x02, 0x05, 0x01, 0x05, 0x01, 0x6E, 0xF5};
    const Bytes noTail = {0x5F, 0x02, 0x05, 0x01, 0x05, 0x01, 0x6D, 0x00};
    const Bytes noise = {0xF5, 0x5F, 0x5F, 0x13, 0xF5, 0xAA, 0x5F};
    const Bytes first5(kReply105.begin(), kReply105.begin() + 5);
    const Bytes last3(kReply105.begin() + 5, kReply105.end());
    return {
        {"one clean frame", {kReply105}, 1, 0, 0},
        {"two frames in one read", {join({kReply105, kReply105})}, 2, 0, 0},
        {"bad checksum, then a good frame in the same read", {join({badChecksum, kReply105})}, 1, 8, 0},
        {"missing tail, then a good frame", {join({noTail, kReply105})}, 1, 8, 0},
        {"noise with frame heads in front", {join({noise, kReply105})}, 1, 7, 0},
        {"five bytes, then three", {first5, last3}, 1, 0, 0},
        {"noise, then a split frame", {join({noise, first5}), last3}, 1, 7, 0},
        {"an incomplete tail waits", {join({kReply105, first5})}, 1, 0, 5},
        {"seven bytes are never a frame", {Bytes(kReply105.begin(), kReply105.begin() + 7)}, 0, 0, 7},
    };
}

}  // namespace iocases
