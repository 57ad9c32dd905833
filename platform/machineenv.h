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

constexpr quint16 kDefaultThermalRestHttpPort = 10080;
constexpr quint16 kDefaultThermalRestStreamPort = 10081;

// Address pattern of the thermal REST cameras that discovery probes,
// MOULD_THERMAL_REST_ADDRESSES, "%1" standing for the third number (for
// example "127.0.%1.1"). An installation setting: unset, no address is
// probed, so nothing goes out on a network nobody named.
QString thermalRestAddressPattern();
// The cameras' HTTP port (MOULD_THERMAL_REST_HTTP_PORT, otherwise 10080)
// and raw-stream port (MOULD_THERMAL_REST_STREAM_PORT, otherwise 10081).
quint16 thermalRestHttpPort();
quint16 thermalRestStreamPort();

// Address pattern of the infrared network cameras, MOULD_INFRARED_ADDRESSES,
// "%1" standing for the third number of the local adapter's address (for
// example "127.0.%1.64"). Unset: no camera is logged in to.
QString infraredAddressPattern();

// Address the Modbus server listens on: MOULD_MODBUS_ADDRESS (for example
// 127.0.0.1 in tests, or the plant network's interface), empty for any.
QString modbusAddress();

}  // namespace MachineEnv
