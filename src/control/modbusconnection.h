#pragma once

#include "control/modbuscodec/modbussession.h"
#include "control/modbuswrites.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <vector>

// Serves one Modbus TCP master on its connected socket: every whole request
// in the connection's own receive buffer is answered from the register
// bank, in order, and the registers a write stored are reported. Lives in
// the server's thread.
//
// The socket is driven straight through notifiers of the event loop: one
// poll, one receive and one send per request. While replies wait for room
// in the socket, no further request is read, so a master that sends without
// reading cannot make the server hoard replies.
class ModbusConnection : public QObject
{
    Q_OBJECT
public:
    // Takes over the connected socket `descriptor`; it is closed with the
    // connection.
    ModbusConnection(qintptr descriptor, ModbusRegisterBank &bank, QObject *parent = nullptr);
    ~ModbusConnection() override;

    QString peer() const { return peerText; }
    // Time since the master last sent anything (or connected).
    qint64 idleMs() const { return sinceActivity.elapsed(); }
    qint64 idleNs() const { return sinceActivity.nsecsElapsed(); }
    // Ends the connection from this side; `closed` follows.
    void disconnectMaster() { close(); }

signals:
    // Registers one write request stored, with the values it stored.
    void written(ModbusWrittenRegisters registers);
    // The master went (or the socket failed); the connection can be deleted.
    void closed();

private:
    void receive();
    void sendPending();
    void close();
    void reportDropped(int count);

    int descriptor;
    QSocketNotifier readable;
    QSocketNotifier writable;
    ModbusSession session;
    std::vector<uint8_t> arrival;
    std::vector<uint8_t> pending;  // replies not yet taken by the socket
    std::vector<ModbusSession::Written> writes;
    QString peerText;
    QElapsedTimer sinceDropReport;
    QElapsedTimer sinceActivity;
    int droppedSinceReport = 0;
};
