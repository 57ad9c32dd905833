// The stand-in play library: "decodes" the stand-in network library's
// stream blocks (irstandinstate.h) back into YV12 pictures.

#include "irplayer.h"

#include "irstandinstate.h"

#include <cstring>
#include <string>
#include <vector>

using namespace IrStandin;

namespace {

using Guard = std::lock_guard<std::mutex>;

// Port numbers handed out by PlayM4_GetPort lie in 0 to kMaxPorts - 1. Once every one is taken,
// GetPort returns false.
constexpr int32_t kMaxPorts = 500;

// One block's picture, copied out of the pending bytes so it outlives both the lock and the port's
// buffer.
struct Picture {
    std::vector<uint8_t> bytes;
    int width = 0;
    int height = 0;
};

// Null for a port never handed out or already freed; each PlayM4 call except GetPort begins with
// this lookup, under the lock.
PlayPort *portOf(State &s, int32_t port)
{
    const auto found = s.ports.find(port);
    return found == s.ports.end() ? nullptr : &found->second;
}

// Takes every complete picture block off the front of pending; false when
// the stream is not the stand-in's.
bool takePictures(std::vector<uint8_t> &pending, std::vector<Picture> *pictures)
{
    // Blocks are taken only when complete. Example: with length 100, 80 pending bytes stay
    // untouched and the function returns true; 112 or more yield one picture and erase its 112
    // bytes, leaving the rest for the next call.
    while (pending.size() >= kPacketHeadBytes) {
        // A wrong magic at a block start means the stream is out of step; the caller then drops
        // every pending byte.
        if (std::memcmp(pending.data(), kPacketMagic, sizeof kPacketMagic) != 0)
            return false;
        const uint32_t length = IrRecord::get<uint32_t>(pending.data(), kPacketLength);
        if (pending.size() < kPacketHeadBytes + length)
            return true;
        Picture picture;
        picture.width = IrRecord::get<uint16_t>(pending.data(), kPacketWidth);
        picture.height = IrRecord::get<uint16_t>(pending.data(), kPacketHeight);
        picture.bytes.assign(pending.begin() + kPacketHeadBytes, pending.begin() + kPacketHeadBytes + length);
        // Erasing after the copy keeps pending aligned on a block boundary, which the magic check
        // relies on.
        pending.erase(pending.begin(), pending.begin() + kPacketHeadBytes + length);
        // With a null output the blocks are still consumed and discarded.
        if (pictures)
            pictures->push_back(std::move(picture));
    }
    return true;
}

}  // namespace

extern "C" {

// The lowest free number is taken, so a freed port is reused by the next call.
bool PlayM4_GetPort(int32_t *port)
{
    State &s = state();
    Guard guard(s.lock);
    logCall(s, "PlayM4_GetPort");
    // A null port short-circuits before takeFailure, leaving an injected failure for a later call.
    if (!port || takeFailure(s, "PlayM4_GetPort"))
        return false;
    for (int32_t p = 0; p < kMaxPorts; ++p) {
        if (!s.ports.count(p)) {
            s.ports[p] = PlayPort();
            *port = p;
            return true;
        }
    }
    return false;
}

bool PlayM4_FreePort(int32_t port)
{
    State &s = state();
    Guard guard(s.lock);
    logCall(s, "PlayM4_FreePort " + std::to_string(port));
    // The port's pending bytes, callback and flags go with it; false for a port not in use.
    return s.ports.erase(port) > 0;
}

bool PlayM4_SetStreamOpenMode(int32_t port, uint32_t mode)
{
    State &s = state();
    Guard guard(s.lock);
    return portOf(s, port) != nullptr;
}

bool PlayM4_OpenStream(int32_t port, const uint8_t *header, uint32_t size, uint32_t poolBytes)
{
    State &s = state();
    Guard guard(s.lock);
    logCall(s, "PlayM4_OpenStream " + std::to_string(port));
    PlayPort *p = portOf(s, port);
    if (!p)
        return false;
    // Only the magic at the start is compared; the error is set on the port, not the shared state.
    if (!header || size < kStreamHeaderBytes
        || std::memcmp(header, kStreamHeaderMagic, sizeof kStreamHeaderMagic) != 0) {
        p->lastError = IrRecord::kErrorParameter;
        return false;
    }
    p->streamOpen = true;
    return true;
}

bool PlayM4_CloseStream(int32_t port)
{
    State &s = state();
    Guard guard(s.lock);
    PlayPort *p = portOf(s, port);
    if (!p)
        return false;
    p->streamOpen = false;
    // Clearing pending stops a half-received block from joining data of a later stream.
    p->pending.clear();
    return true;
}

bool PlayM4_SetDisplayCallBackEx(int32_t port, IrDisplayCallback callback, void *user)
{
    State &s = state();
    Guard guard(s.lock);
    PlayPort *p = portOf(s, port);
    if (!p)
        return false;
    p->callback = callback;
    p->user = user;
    return true;
}

bool PlayM4_SetDisplayBuf(int32_t port, uint32_t frames)
{
    State &s = state();
    Guard guard(s.lock);
    return portOf(s, port) != nullptr;
}

bool PlayM4_Play(int32_t port, void *window)
{
    State &s = state();
    Guard guard(s.lock);
    logCall(s, "PlayM4_Play " + std::to_string(port));
    PlayPort *p = portOf(s, port);
    // An injected failure is consumed only when the port exists and its stream is open.
    if (!p || !p->streamOpen || takeFailure(s, "PlayM4_Play"))
        return false;
    p->playing = true;
    return true;
}

bool PlayM4_Stop(int32_t port)
{
    State &s = state();
    Guard guard(s.lock);
    logCall(s, "PlayM4_Stop " + std::to_string(port));
    PlayPort *p = portOf(s, port);
    if (!p)
        return false;
    p->playing = false;
    return true;
}

bool PlayM4_InputData(int32_t port, const uint8_t *data, uint32_t size)
{
    // Pictures, callback and user are copied out under the lock so the callback runs after the
    // lock is released and may call this library again.
    std::vector<Picture> pictures;
    IrDisplayCallback callback = nullptr;
    void *user = nullptr;
    {
        State &s = state();
        Guard guard(s.lock);
        PlayPort *p = portOf(s, port);
        if (!p || !p->streamOpen || !data)
            return false;
        // The injected error is copied to the port because PlayM4_GetLastError reads the port's
        // error.
        if (takeFailure(s, "PlayM4_InputData")) {
            p->lastError = s.lastError;
            return false;
        }
        // Data is appended before parsing, so a block split over several calls decodes once its
        // last byte arrives.
        p->pending.insert(p->pending.end(), data, data + size);
        if (!takePictures(p->pending, &pictures)) {
            p->pending.clear();
            p->lastError = IrRecord::kErrorParameter;
            return false;
        }
        // While stopped, blocks are still parsed and consumed, but their pictures are dropped.
        if (!p->playing)
            pictures.clear();
        callback = p->callback;
        user = p->user;
    }
    for (const Picture &picture : pictures) {
        if (!callback)
            break;
        IrDisplayInfo info;
        info.port = port;
        // The buffer points into the local picture copy and stays valid only until
        // PlayM4_InputData returns.
        info.buffer = reinterpret_cast<const char *>(picture.bytes.data());
        info.bufferSize = int32_t(picture.bytes.size());
        info.width = picture.width;
        info.height = picture.height;
        info.type = kIrPictureYv12;
        info.user = user;
        callback(&info);
    }
    return true;
}

uint32_t PlayM4_GetLastError(int32_t port)
{
    State &s = state();
    Guard guard(s.lock);
    const PlayPort *p = portOf(s, port);
    // An unknown port reports kErrorParameter.
    return p ? p->lastError : IrRecord::kErrorParameter;
}

}  // extern "C"
