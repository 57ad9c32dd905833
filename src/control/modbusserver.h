#pragma once

#include "modbusregistermap.h"
#include "modbuswrites.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QVector>

#include <atomic>
#include <memory>

class QSemaphore;
class QThreadPool;

// The Modbus TCP server for unit 1: read holding registers (3) and write
// multiple registers (16) on the register map. The listener and its
// connections run in a one-thread pool with an event loop of their own;
// the tables are shared with the interface thread through the map's lock,
// and registers a master wrote reach the interface thread only through the
// queued sigWriteChange.
class ModbusServer : public QObject
{
    Q_OBJECT
public:
    // Listens on MOULD_MODBUS_ADDRESS / MOULD_MODBUS_PORT (any address,
    // port 502 by default). Returns once listening started or failed; on
    // failure the tables still work and no master can reach them.
    explicit ModbusServer(QObject *parent = nullptr);
    // Port 0 takes any free port (see serverPort()).
    ModbusServer(const QHostAddress &address, quint16 port, QObject *parent = nullptr);
    // Stops the listener, closes every connection and waits for the thread.
    ~ModbusServer() override;

    bool isListening() const { return listening.load(); }
    // The port listened on (0 when not listening).
    quint16 serverPort() const { return boundPort.load(); }

    // Readable table, interface thread.
    void setReadData(int address, quint16 value) { map.setReadData(address, value); }
    void setReadDataRange(int start, const QVector<quint16> &values) { map.setReadDataRange(start, values); }
    // Written table: out unchanged for an address outside it.
    void getWriteData(int address, quint16 &out) const { map.getWriteData(address, out); }

    ModbusRegisterMap &registers() { return map; }
    const ModbusRegisterMap &registers() const { return map; }

    // Stops listening and drops every connection; the tables stay. Called
    // before the program restarts, so that the new instance finds the port
    // free. Safe to call more than once.
    void close();

signals:
    // Registers one write request stored, with the values it stored.
    // Emitted in the server's thread.
    void sigWriteChange(ModbusWrittenRegisters written);
    // Ends the listener's event loop.
    void readyToClose();

private:
    void start(const QHostAddress &address, quint16 port);
    void listen(const QHostAddress &address, quint16 port, QSemaphore *started);

    ModbusRegisterMap map;
    std::unique_ptr<QThreadPool> socketThreadPool;
    std::atomic<bool> listening{false};
    std::atomic<quint16> boundPort{0};
};
