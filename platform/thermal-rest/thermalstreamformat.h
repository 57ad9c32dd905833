#pragma once

// Framing of the thermal REST camera's raw stream, shared by the stream
// client and the fake camera (tools/thermal-sim). No IO here.
//
// The client connects to the stream port and sends one line: the stream
// path ("/video/raw") and "\n". The camera answers with frames, back to
// back, until either side closes:
//
//   offset  size  field
//   0       4     magic "TRAW"
//   4       2     width, little-endian
//   6       2     height, little-endian
//   8       4     frame number, little-endian
//   12      4     payload bytes = width x height x 2, little-endian
//   16      ...   width x height raw values, 16 bits little-endian,
//                 rows top to bottom
//
// A header whose magic, size or payload length is wrong ends the
// connection: the stream cannot be resynchronised inside a payload.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ThermalStreamFormat {

constexpr std::size_t kHeaderBytes = 16;
constexpr int kMaxSide = 4096;
constexpr char kMagic[4] = {'T', 'R', 'A', 'W'};

struct FrameHeader {
    int width = 0;
    int height = 0;
    uint32_t sequence = 0;
    uint32_t payloadBytes = 0;
};

// Writes kHeaderBytes into out.
void encodeHeader(const FrameHeader &header, unsigned char *out);

// Reads kHeaderBytes from in; false (and *problem says why) when the
// header cannot start a frame.
bool decodeHeader(const unsigned char *in, FrameHeader *header, std::string *problem);

// The payload length a frame of this size must have.
uint32_t payloadBytesFor(int width, int height);

}  // namespace ThermalStreamFormat
