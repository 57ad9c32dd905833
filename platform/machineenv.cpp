#include "machineenv.h"

#include <QtGlobal>

namespace MachineEnv {

QString ioPortName(int comPortIndex)
{
    const QString overridden = qEnvironmentVariable("MOULD_IO_PORT");
    if (!overridden.isEmpty())
        return overridden;
    return QStringLiteral("/dev/ttyS%1").arg(qMax(0, comPortIndex));
}

QString comPortLabel(int comPortIndex)
{
    return QStringLiteral("COM%1").arg(comPortIndex + 1);
}

quint16 modbusPort()
{
    bool ok = false;
    const uint port = qEnvironmentVariable("MOULD_MODBUS_PORT").toUInt(&ok);
    if (ok && port <= 0xFFFF)
        return static_cast<quint16>(port);
    return kDefaultModbusPort;
}

QString modbusAddress()
{
    return qEnvironmentVariable("MOULD_MODBUS_ADDRESS");
}

}  // namespace MachineEnv
