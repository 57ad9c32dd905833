#pragma once

#include "control/modbusregistermap.h"
#include "control/modbuswrites.h"
#include "base/threadcalls.h"
#include "base/threadend.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QVector>

#include <atomic>
#include <memory>

class QSemaphore;
class QThreadPool;

// How many masters the server serves and for how long it keeps an idle one.
struct ModbusServerLimits {
    // Masters served at once. A master beyond them closes the connection
    // that has been idle longest, so that no number of masters can use up
    // the program's file descriptors (its databases and count file need
    // them too).
    static constexpr int kMaxConnections = 16;
    // A connection on which no request came for this long is closed.
    static constexpr int kIdleTimeoutMs = 60000;

    int maxConnections = kMaxConnections;
    int idleTimeoutMs = kIdleTimeoutMs;
};

// The Modbus TCP server for unit 1: read holding registers (3) and write
// multiple registers (16) on the register map. The listener and its
// connections run in a one-thread pool with an event loop of their own;
// the tables are shared through the map's lock with the threads that fill
// them (the cycle's among them), and registers a master wrote reach the
// thread this object lives in only through sigWriteChange, emitted there.
class ModbusServer : public QObject
{
    Q_OBJECT
public:
    using Limits = ModbusServerLimits;
    // Serving: at once, or from startServing() on. Until then connections
    // wait in the listen queue, so that no master reads a register the
    // program has not filled yet (the counters, at start).
    enum class Serving { Now, Later };

    // Listens on MOULD_MODBUS_ADDRESS / MOULD_MODBUS_PORT (any address,
    // port 502 by default). Returns once listening started or failed; on
    // failure the tables still work and no master can reach them.
    explicit ModbusServer(QObject *parent = nullptr, Serving serving = Serving::Now);
    // Port 0 takes any free port (see serverPort()).
    ModbusServer(const QHostAddress &address, quint16 port, QObject *parent = nullptr,
                 Serving serving = Serving::Now, Limits limits = Limits());
    // Stops the listener, closes every connection and waits for the thread.
    ~ModbusServer() override;

    bool isListening() const { return listening.load(); }
    // The port listened on (0 when not listening).
    quint16 serverPort() const { return boundPort.load(); }

    // Readable table, any thread.
    void setReadData(int address, quint16 value) { map.setReadData(address, value); }
    void setReadDataRange(int start, const QVector<quint16> &values) { map.setReadDataRange(start, values); }
    // Written table: out unchanged for an address outside it.
    void getWriteData(int address, quint16 &out) const { map.getWriteData(address, out); }

    ModbusRegisterMap &registers() { return map; }
    const ModbusRegisterMap &registers() const { return map; }

    // Begins accepting masters (Serving::Later). Any thread.
    void startServing();

    // Stops listening and drops every connection; the tables stay. Called
    // before the program restarts, so that the new instance finds the port
    // free. Safe to call more than once.
    void close();

    // A write request a connection stored, from the server's thread: it is
    // reported in this object's thread.
    void reportWritten(const ModbusWrittenRegisters &written);

signals:
    // Registers one write request stored, with the values it stored.
    // Emitted in the thread this object lives in, in the order stored.
    void sigWriteChange(ModbusWrittenRegisters written);
    // Ends the listener's event loop.
    void readyToClose();
    // Lets the listener accept (Serving::Later).
    void servingStarted();

private:
    void start(const QHostAddress &address, quint16 port, Serving serving);
    void listen(const QHostAddress &address, quint16 port, Serving serving, QSemaphore *started);

    ModbusRegisterMap map;
    Limits limits;
    // Stored writes on their way to this object's thread; it outlives the
    // server's thread, which close() ends.
    ThreadCalls ownerCalls;
    std::unique_ptr<QThreadPool> socketThreadPool;
    ThreadEnd listenEnd;
    std::atomic<bool> listening{false};
    std::atomic<quint16> boundPort{0};
};
