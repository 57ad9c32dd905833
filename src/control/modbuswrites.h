#pragma once

#include <QMap>
#include <QMetaType>

// The registers one write request of a master stored: address -> the value
// it wrote. The value travels with the report, because the written table
// may hold a later write's value by the time the interface thread acts on
// it.
using ModbusWrittenRegisters = QMap<int, quint16>;
Q_DECLARE_METATYPE(ModbusWrittenRegisters)
