#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

typedef struct _ArvDevice ArvDevice;
typedef struct _GSocket GSocket;
typedef struct _GSocketAddress GSocketAddress;
typedef struct _GCancellable GCancellable;

namespace camcore {

// Asks a GigE Vision camera, over a control socket of its own, whether it
// still answers, and reports it lost once it has not for a while. Aravis's
// heartbeat takes seconds to notice a dead camera and offers no way to
// shorten that; its control channel also serialises every command, so a
// read there would wait behind our parameter writes and hold them up in
// turn. A register read from another socket is what any monitoring program
// may send: the camera answers it (an error answer counts as a life sign
// too) without the controller's lock, and it costs nothing to the stream.
//
// The probe runs on a thread of its own from construction to destruction;
// the loss handler runs there, once, and the probe stops after it.
class ControlProbe
{
public:
    struct Timing {
        // A read request goes out this often, whether or not the last one
        // was answered.
        int periodMs = 125;
        // The camera is lost when nothing came back for this long and at
        // least `unansweredProbes` requests in a row went unanswered: a
        // starved camera process or a lost datagram is not a lost camera.
        int silenceMs = 600;
        int unansweredProbes = 3;
    };
    using LossHandler = std::function<void(const char *why)>;

    // Null (logged) when the device is not a GigE Vision camera or no socket
    // can be opened towards it.
    static std::unique_ptr<ControlProbe> start(ArvDevice *device, const std::string &serial, LossHandler lost,
                                               Timing timing);
    static std::unique_ptr<ControlProbe> start(ArvDevice *device, const std::string &serial, LossHandler lost)
    {
        return start(device, serial, std::move(lost), Timing());
    }
    ~ControlProbe();
    ControlProbe(const ControlProbe &) = delete;
    ControlProbe &operator=(const ControlProbe &) = delete;

    // Answers received so far (tests, the measuring tool).
    uint64_t answers() const { return answered.load(std::memory_order_relaxed); }

private:
    ControlProbe(GSocket *socket, GSocketAddress *camera, std::string serial, LossHandler lost, Timing timing);
    void run();
    bool send(uint16_t requestId);
    // Reads what came in; true when an answer to one of the recent requests
    // is among it.
    bool receiveAnswer(uint16_t newestId);

    GSocket *socket;
    GSocketAddress *camera;
    GCancellable *cancel;
    const std::string serial;
    const LossHandler lost;
    const Timing timing;
    std::atomic<uint64_t> answered{0};
    std::thread thread;
};

}  // namespace camcore
