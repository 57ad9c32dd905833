#pragma once

#include <QString>

// What the panel PC fixes and a test or an integrator may override through
// the environment.
namespace MachineEnv {

constexpr quint16 kDefaultModbusPort = 502;

// Serial device of the IO board: MOULD_IO_PORT, otherwise the Windows name
// "COM<n>" (n = comPortIndex + 1) mapped to the Linux "/dev/ttyS<n-1>".
QString ioPortName(int comPortIndex);

// The Windows-style name of the IO board's port, for log lines.
QString comPortLabel(int comPortIndex);

// TCP port of the Modbus server: MOULD_MODBUS_PORT, otherwise 502.
quint16 modbusPort();

}  // namespace MachineEnv
