#pragma once

// Reading a device value back onto the scale of a setting: the number of
// whole steps it lies above the bottom of its range. A camera whose range is
// empty (or inverted) gives a step of 0; the value then reads 0 instead of
// a division by zero.
int stepsAboveMinimum(double value, double minimum, double step);
