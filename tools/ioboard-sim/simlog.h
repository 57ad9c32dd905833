#pragma once

#include <QString>

// One time-stamped line per event on standard output, flushed at once so a
// watching test or integrator sees it as it happens:
//   2024-05-02 10:11:12.345 TAG text
namespace SimLog {

void line(const char *tag, const QString &text);

// Lines are dropped while disabled (a board run inside a benchmark).
void setEnabled(bool enabled);

// "5F 02 00 00 61 F5"
QString hexBytes(const uint8_t *bytes, int count);
// "0x3FF"
QString word(quint32 value);

}  // namespace SimLog
