#pragma once

#include "modbussession.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <vector>

class QTcpSocket;

// Serves one Modbus TCP master on its socket: every whole request in the
// connection's own receive buffer is answered from the register bank, in
// order, and the registers a write stored are reported. Lives in the
// server's thread; a child of its socket, so both go when the master
// disconnects.
class ModbusConnection : public QObject
{
    Q_OBJECT
public:
    ModbusConnection(QTcpSocket *socket, ModbusRegisterBank &bank);

signals:
    // Registers one write request stored, ascending.
    void written(QList<int> addresses);

private:
    void receive();
    void reportDropped(int count);

    QTcpSocket *const socket;
    ModbusSession session;
    std::vector<uint8_t> arrival;
    std::vector<uint8_t> replies;
    std::vector<ModbusSession::Written> writes;
    QElapsedTimer sinceDropReport;
    int droppedSinceReport = 0;
};
