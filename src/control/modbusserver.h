#pragma once

#include <QList>
#include <QObject>
#include <QVector>

// The Modbus TCP server's register tables as the main window fills them.
// (At this stage the tables only: nothing listens yet, so no master can
// read or write them.)
class ModbusServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRegisterCount = 500;
    static constexpr int kStateRegister = 0;       // 1 detecting, 0 stopped
    static constexpr int kParamGroupRegister = 2;  // current parameter group

    explicit ModbusServer(QObject *parent = nullptr);

    quint16 port() const { return tcpPort; }

    // Readable table (written by the interface thread).
    void setReadRegister(int address, int value);
    int readRegister(int address) const;

signals:
    // Registers a master wrote, by address.
    void sigWriteChange(QList<int> writtenAddresses);

private:
    quint16 tcpPort;
    QVector<quint16> readable;
};
