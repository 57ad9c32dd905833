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

// TCP port of the Modbus server: MOULD_MODBUS_PORT, otherwise 502; 0 takes
// any free port (tests).
quint16 modbusPort();

// Address the Modbus server listens on: MOULD_MODBUS_ADDRESS (for example
// 127.0.0.1 in tests, or the plant network's interface), empty for any.
QString modbusAddress();

}  // namespace MachineEnv
