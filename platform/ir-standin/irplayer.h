#pragma once

// Our own declarations of the infrared camera's play library: it takes the
// encoded stream blocks the network library delivers and calls back with
// decoded YV12 pictures. The stand-in behind them (irplayer.cpp) decodes
// the stand-in network library's stream.

#include <cstdint>

extern "C" {

constexpr int32_t kIrPictureYv12 = 3;
constexpr uint32_t kIrPlayerBufferFull = 11;  // PlayM4_GetLastError after a refused block
constexpr uint32_t kIrStreamRealTime = 0;

struct IrDisplayInfo {
    int32_t port = -1;
    const char *buffer = nullptr;
    int32_t bufferSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t type = 0;
    void *user = nullptr;
};

using IrDisplayCallback = void (*)(const IrDisplayInfo *info);

bool PlayM4_GetPort(int32_t *port);
bool PlayM4_FreePort(int32_t port);
bool PlayM4_SetStreamOpenMode(int32_t port, uint32_t mode);
bool PlayM4_OpenStream(int32_t port, const uint8_t *header, uint32_t size, uint32_t poolBytes);
bool PlayM4_CloseStream(int32_t port);
bool PlayM4_SetDisplayCallBackEx(int32_t port, IrDisplayCallback callback, void *user);
bool PlayM4_SetDisplayBuf(int32_t port, uint32_t frames);
bool PlayM4_Play(int32_t port, void *window);
bool PlayM4_Stop(int32_t port);
bool PlayM4_InputData(int32_t port, const uint8_t *data, uint32_t size);
uint32_t PlayM4_GetLastError(int32_t port);

}  // extern "C"
