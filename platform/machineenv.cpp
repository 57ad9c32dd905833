/*
 * Reads the machine's runtime settings from environment variables. Each falls back to a built-in
 * value when its variable is unset or invalid.
 */
#include "machineenv.h"

#include <QtGlobal>

namespace MachineEnv {

QString ioPortName(int comPortIndex)
{
    // A non-empty MOULD_IO_PORT takes precedence over the index; otherwise a negative index
    // becomes /dev/ttyS0.
    const QString overridden = qEnvironmentVariable("MOULD_IO_PORT");
    if (!overridden.isEmpty())
        return overridden;
    return QStringLiteral("/dev/ttyS%1").arg(qMax(0, comPortIndex));
}

QString comPortLabel(int comPortIndex)
{
    // Example: index 0 gives COM1.
    return QStringLiteral("COM%1").arg(comPortIndex + 1);
}

namespace {

// 0 (any free port) only where the caller can listen on whatever it gets.
quint16 portFromEnvironment(const char *name, quint16 fallback, bool allowAnyFreePort = false)
{
    bool ok = false;
    const uint port = qEnvironmentVariable(name).toUInt(&ok);
    // Example: "70000" or "abc" gives the fallback; "0" gives the fallback unless any free port is
    // allowed.
    if (ok && port <= 0xFFFF && (port > 0 || allowAnyFreePort))
        return static_cast<quint16>(port);
    return fallback;
}

}  // namespace

quint16 modbusPort()
{
    // Port 0 is accepted here, as the Modbus listener may take any free port.
    return portFromEnvironment("MOULD_MODBUS_PORT", kDefaultModbusPort, true);
}

QString thermalRestAddressPattern()
{
    // Empty when the variable is unset.
    return qEnvironmentVariable("MOULD_THERMAL_REST_ADDRESSES").trimmed();
}

quint16 thermalRestHttpPort()
{
    return portFromEnvironment("MOULD_THERMAL_REST_HTTP_PORT", kDefaultThermalRestHttpPort);
}

quint16 thermalRestStreamPort()
{
    return portFromEnvironment("MOULD_THERMAL_REST_STREAM_PORT", kDefaultThermalRestStreamPort);
}

QString infraredAddressPattern()
{
    return qEnvironmentVariable("MOULD_INFRARED_ADDRESSES").trimmed();
}

QString modbusAddress()
{
    return qEnvironmentVariable("MOULD_MODBUS_ADDRESS");
}

}  // namespace MachineEnv
