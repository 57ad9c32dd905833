#include "modbusserver.h"

#include "machineenv.h"

ModbusServer::ModbusServer(QObject *parent)
    : QObject(parent)
    , tcpPort(MachineEnv::modbusPort())
    , readable(kRegisterCount, 0)
{
    qInfo("Modbus: register tables ready; the TCP server (port %u) is not served yet", unsigned(tcpPort));
}

void ModbusServer::setReadRegister(int address, int value)
{
    if (address < 0 || address >= kRegisterCount) {
        qWarning("Modbus: register %d does not exist (0..%d); not written", address, kRegisterCount - 1);
        return;
    }
    readable[address] = static_cast<quint16>(value);
}

int ModbusServer::readRegister(int address) const
{
    return (address >= 0 && address < kRegisterCount) ? readable.at(address) : 0;
}
