#pragma once

// Our own client of the thermal REST camera's raw frame stream (format in
// thermalstreamformat.h). A started stream runs on a thread of its own,
// reconnects by itself while it is started, and hands every complete frame
// to the callback on that thread.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct streamsdk_stream streamsdk_stream;

// One raw frame; valid only during the callback.
typedef struct streamsdk_frame {
    const uint16_t *pixels;  // width x height raw values, rows top to bottom
    int width;
    int height;
    uint32_t sequence;       // the camera's frame number
} streamsdk_frame;

enum {
    STREAMSDK_FRAME = 0,      // frame holds a frame
    STREAMSDK_LINK_LOST = 1,  // the stream broke off; frame is null, a reconnect follows
};

typedef void (*streamsdk_frame_callback)(int status, const streamsdk_frame *frame, void *user);

// 0 and *stream set, or -1 for an address that is not a literal IP address
// or a port outside 1..65535. Nothing is sent yet.
int streamsdk_create_stream(const char *address, int port, streamsdk_stream **stream);
// Starts receiving `path`; max_packet_size is the read size (0: default).
// 0, or -1 when the stream is already started or an argument is missing.
int streamsdk_start_stream(streamsdk_stream *stream, const char *path, int max_packet_size,
                           streamsdk_frame_callback callback, void *user);
// Stops and waits for the stream's thread; no callback runs afterwards.
int streamsdk_stop_stream(streamsdk_stream *stream);
void streamsdk_destroy_stream(streamsdk_stream *stream);

#ifdef __cplusplus
}
#endif
