#pragma once

#include <QString>

#include <optional>

// The two hardware facts the device identity is made of. The panel's own
// system names them the processor id and the board serial; on Linux they come
// from the processor itself and from the firmware's board table.
namespace HostIdentity {

struct Sources {
    QString processorId;  // 16 upper-case hexadecimal digits, or empty
    QString boardSerial;  // trimmed, or empty when unreadable
};

constexpr char kBoardSerialPath[] = "/sys/class/dmi/id/board_serial";
constexpr char kCpuInfoPath[] = "/proc/cpuinfo";

// Both sources of this machine (or of the test seam, when one is set).
Sources read();

// The processor id as the processor reports it: the feature word and the
// signature word of its identification leaf, "%08X%08X" (the same text the
// panel's own system gives for the same processor). Without that instruction
// a "Serial" line of `cpuInfoPath` stands in; empty when there is neither.
QString processorId(const QString &cpuInfoPath = QLatin1String(kCpuInfoPath));

// The "Serial" line of a cpuinfo file (processors that report one); empty
// when there is none.
QString cpuInfoSerial(const QString &cpuInfoPath);

// The board serial from the firmware table; only root may read it on most
// machines, so an unreadable file is simply empty.
QString boardSerial(const QString &path = QLatin1String(kBoardSerialPath));

// Test seam: while set, read() returns these sources.
void setSourcesForTesting(std::optional<Sources> sources);

}  // namespace HostIdentity
