#pragma once

#include "modbusframes.h"

#include <modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <vector>

// Clients of the Modbus server in tests, on loopback only.

// libmodbus as a real master.
class LibModbusClient
{
public:
    static constexpr int kTimeoutSeconds = 10;

    explicit LibModbusClient(uint16_t port)
        : ctx(modbus_new_tcp("127.0.0.1", port))
    {
        modbus_set_slave(ctx, 1);
        modbus_set_response_timeout(ctx, kTimeoutSeconds, 0);
    }
    ~LibModbusClient()
    {
        modbus_close(ctx);
        modbus_free(ctx);
    }
    LibModbusClient(const LibModbusClient &) = delete;
    LibModbusClient &operator=(const LibModbusClient &) = delete;

    bool connect() { return modbus_connect(ctx) == 0; }
    void close() { modbus_close(ctx); }

    std::optional<std::vector<uint16_t>> read(int start, int count)
    {
        std::vector<uint16_t> values(static_cast<size_t>(count));
        if (modbus_read_registers(ctx, start, count, values.data()) != count)
            return std::nullopt;
        return values;
    }

    bool write(int start, const std::vector<uint16_t> &values)
    {
        return modbus_write_registers(ctx, start, int(values.size()), values.data()) == int(values.size());
    }

    // Sends a PDU as it stands (libmodbus adds the header) without reading
    // anything back.
    bool sendRaw(const modbusframes::Bytes &pdu)
    {
        modbusframes::Bytes raw{1};  // unit
        raw.insert(raw.end(), pdu.begin(), pdu.end());
        return modbus_send_raw_request(ctx, raw.data(), int(raw.size())) > 0;
    }

    // The next whole reply as it came, header included.
    modbusframes::Bytes receiveRaw()
    {
        modbusframes::Bytes reply(MODBUS_TCP_MAX_ADU_LENGTH);
        const int size = modbus_receive_confirmation(ctx, reply.data());
        reply.resize(static_cast<size_t>(size > 0 ? size : 0));
        return reply;
    }

    modbus_t *context() { return ctx; }

private:
    modbus_t *ctx;
};

// A plain TCP socket, for byte streams no Modbus library would send.
class RawSocketClient
{
public:
    // receiveBuffer: bytes the kernel may hold for this client (0 keeps the
    // default); a small one makes the server wait for room.
    explicit RawSocketClient(uint16_t port, int receiveBuffer = 0)
        : fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        if (receiveBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        timeval timeout{LibModbusClient::kTimeoutSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    ~RawSocketClient() { ::close(fd); }
    RawSocketClient(const RawSocketClient &) = delete;
    RawSocketClient &operator=(const RawSocketClient &) = delete;

    bool isConnected() const { return connected; }

    bool send(const modbusframes::Bytes &bytes)
    {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }

    // Exactly `count` bytes, or fewer when the time-out passed first.
    modbusframes::Bytes receive(size_t count)
    {
        modbusframes::Bytes bytes(count);
        size_t got = 0;
        while (got < count) {
            const ssize_t n = ::recv(fd, bytes.data() + got, count - got, 0);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        bytes.resize(got);
        return bytes;
    }

private:
    int fd;
    bool connected = false;
};
