#include "controlprobe.h"

#include "threadpriority.h"

#include <QDebug>
#include <QString>

#include <arv.h>

#include <chrono>

#include <pthread.h>

namespace camcore {

namespace {

using Clock = std::chrono::steady_clock;

// A GVCP read-register command (magic 0x42, "acknowledge", READREG_CMD,
// 4 bytes of payload, the request id) for the bootstrap register of the
// device mode, which every GigE Vision camera has and any program may read.
constexpr uint8_t kGvcpMagic = 0x42;
constexpr uint8_t kAcknowledgeFlag = 0x01;
constexpr uint16_t kReadRegisterCommand = 0x0080;
constexpr uint16_t kAddressBytes = 4;
constexpr uint32_t kDeviceModeRegister = 0x0004;
constexpr size_t kHeaderBytes = 8;
constexpr size_t kRequestBytes = kHeaderBytes + kAddressBytes;
// An answer: status, acknowledge code, length, the request id it answers.
constexpr size_t kAnswerIdOffset = 6;
constexpr size_t kLargestAnswer = 576;
// A late answer to one of the last requests still proves the camera lives.
constexpr uint16_t kRecentRequests = 16;

uint16_t bigEndian16(const uint8_t *bytes)
{
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

void putBigEndian16(uint8_t *bytes, uint16_t value)
{
    bytes[0] = uint8_t(value >> 8);
    bytes[1] = uint8_t(value);
}

void putBigEndian32(uint8_t *bytes, uint32_t value)
{
    putBigEndian16(bytes, uint16_t(value >> 16));
    putBigEndian16(bytes + 2, uint16_t(value));
}

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

}  // namespace

std::unique_ptr<ControlProbe> ControlProbe::start(ArvDevice *device, const std::string &serial, LossHandler lost,
                                                  Timing timing)
{
    if (!ARV_IS_GV_DEVICE(device))
        return nullptr;
    ArvGvDevice *gvDevice = ARV_GV_DEVICE(device);
    GSocketAddress *cameraAddress = arv_gv_device_get_device_address(gvDevice);
    GSocketAddress *interfaceAddress = arv_gv_device_get_interface_address(gvDevice);
    if (!G_IS_INET_SOCKET_ADDRESS(cameraAddress) || !G_IS_INET_SOCKET_ADDRESS(interfaceAddress)) {
        qWarning().noquote() << "camera" << text(serial) << "has no network address: its link is not probed";
        return nullptr;
    }
    GError *error = nullptr;
    GInetAddress *interfaceInet = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(interfaceAddress));
    GSocket *socket = g_socket_new(g_inet_address_get_family(interfaceInet), G_SOCKET_TYPE_DATAGRAM,
                                   G_SOCKET_PROTOCOL_UDP, &error);
    // The requests leave through the interface Aravis reaches the camera
    // on, from a port of their own.
    GSocketAddress *local = socket ? g_inet_socket_address_new(interfaceInet, 0) : nullptr;
    const bool bound = local && g_socket_bind(socket, local, FALSE, &error);
    g_clear_object(&local);
    if (!bound) {
        qWarning().noquote() << "camera" << text(serial) << "link probe has no socket:"
                             << (error ? error->message : "") << "- its loss is noticed by the heartbeat alone";
        g_clear_error(&error);
        g_clear_object(&socket);
        return nullptr;
    }
    g_socket_set_blocking(socket, FALSE);
    return std::unique_ptr<ControlProbe>(new ControlProbe(
        socket, G_SOCKET_ADDRESS(g_object_ref(cameraAddress)), serial, std::move(lost), timing));
}

ControlProbe::ControlProbe(GSocket *socket, GSocketAddress *camera, std::string serial, LossHandler lost,
                           Timing timing)
    : socket(socket), camera(camera), cancel(g_cancellable_new()), serial(std::move(serial)),
      lost(std::move(lost)), timing(timing)
{
    thread = std::thread([this] { run(); });
}

ControlProbe::~ControlProbe()
{
    g_cancellable_cancel(cancel);
    thread.join();
    g_object_unref(cancel);
    g_object_unref(camera);
    g_object_unref(socket);
}

bool ControlProbe::send(uint16_t requestId)
{
    uint8_t request[kRequestBytes] = {kGvcpMagic, kAcknowledgeFlag};
    putBigEndian16(request + 2, kReadRegisterCommand);
    putBigEndian16(request + 4, kAddressBytes);
    putBigEndian16(request + 6, requestId);
    putBigEndian32(request + kHeaderBytes, kDeviceModeRegister);
    // A request that cannot leave (no route, the interface down) is one
    // the camera does not answer.
    return g_socket_send_to(socket, camera, reinterpret_cast<const gchar *>(request), sizeof request, nullptr,
                            nullptr)
           == gssize(sizeof request);
}

bool ControlProbe::receiveAnswer(uint16_t newestId)
{
    bool answer = false;
    uint8_t datagram[kLargestAnswer];
    for (;;) {
        const gssize got = g_socket_receive(socket, reinterpret_cast<gchar *>(datagram), sizeof datagram, nullptr,
                                            nullptr);
        if (got < 0)
            return answer;
        if (size_t(got) < kHeaderBytes)
            continue;
        const uint16_t id = bigEndian16(datagram + kAnswerIdOffset);
        if (id != 0 && uint16_t(newestId - id) < kRecentRequests)
            answer = true;
    }
}

void ControlProbe::run()
{
    pthread_setname_np(pthread_self(), "camera probe");
    // The probe's silence is the camera's, not a busy machine's.
    raiseCameraThread();
    const auto period = std::chrono::milliseconds(timing.periodMs);
    const auto silence = std::chrono::milliseconds(timing.silenceMs);
    Clock::time_point lastAnswer = Clock::now();
    int unanswered = 0;
    uint16_t requestId = 0;
    const auto tookAnswer = [&] {
        if (!receiveAnswer(requestId))
            return false;
        lastAnswer = Clock::now();
        answered.fetch_add(1, std::memory_order_relaxed);
        return true;
    };
    while (!g_cancellable_is_cancelled(cancel)) {
        requestId = requestId == UINT16_MAX ? 1 : uint16_t(requestId + 1);
        send(requestId);
        bool answeredNow = false;
        const Clock::time_point due = Clock::now() + period;
        for (Clock::time_point now = Clock::now(); now < due; now = Clock::now()) {
            const auto leftUs = std::chrono::duration_cast<std::chrono::microseconds>(due - now).count();
            if (!g_socket_condition_timed_wait(socket, G_IO_IN, leftUs, cancel, nullptr)) {
                if (g_cancellable_is_cancelled(cancel))
                    return;
                continue;
            }
            answeredNow = tookAnswer() || answeredNow;
        }
        // A probe that a busy machine kept from running past its period
        // reads what arrived meanwhile before it counts the request
        // unanswered.
        answeredNow = answeredNow || tookAnswer();
        unanswered = answeredNow ? 0 : unanswered + 1;
        const auto silentFor = Clock::now() - lastAnswer;
        if (unanswered >= timing.unansweredProbes && silentFor >= silence) {
            const QByteArray why =
                QStringLiteral("its control channel answered none of %1 requests in %2 ms")
                    .arg(unanswered)
                    .arg(std::chrono::duration_cast<std::chrono::milliseconds>(silentFor).count())
                    .toUtf8();
            lost(why.constData());
            return;
        }
    }
}

}  // namespace camcore
