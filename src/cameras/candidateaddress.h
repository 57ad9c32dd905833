#pragma once

#include <QString>

// The address a discovery pattern gives for one third number: "%1" in the
// pattern is replaced by the number, and the result must be a literal IPv4
// address. Empty (and a log line) when the pattern is unset or makes no
// such address, so a mistyped setting never turns into a look-up.
QString candidateAddress(const QString &pattern, int thirdNumber);
