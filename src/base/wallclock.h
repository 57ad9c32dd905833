#pragma once

#include <QDate>
#include <QDateTime>

// The calendar time the program stamps its records with: the result rows
// and the day and hour they count in, the cycle's start, the operation log's
// day. It is the system clock, moved by MOULD_TEST_CLOCK_OFFSET_S seconds
// (may be negative) when that is set, so a test can run the program across
// midnight without touching the machine's clock. The variable is read once,
// at the first call; the demo and an installation never set it.
QDateTime wallClockNow();
QDate wallClockToday();
