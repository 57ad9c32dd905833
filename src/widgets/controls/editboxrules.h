#pragma once

#include <QString>

// The arithmetic of a number box, apart from its widgets.

// Into [minimum, maximum]; a value of exactly 0 below the minimum stays 0
// when zero is allowed.
int clampBoxValue(int value, int minimum, int maximum, bool zeroAllowed);

// Display mode 0: the integer; mode 2: value / divisor with up to 6
// significant digits (125 / 10 shows "12.5", 120 / 10 shows "12").
// Other modes leave the text alone: *changesText is set to false.
QString boxDisplayText(int value, int displayMode, int divisor, bool *changesText);

// value * 10 + digit, held at the int range instead of overflowing.
int appendDecimalDigit(int value, int digit);

// Caption of a step button: "+ 0.1", "- 5", ...
QString stepCaption(char sign, int step, int divisor);
