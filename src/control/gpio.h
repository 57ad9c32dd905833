#pragma once

#include <QString>

// The status lamps of the panel, driven through the GPIO library that the
// program loads from its working folder at start-up. setupGpio runs once
// before any thread that writes a lamp starts; after it, the cycle's status
// lamps (StatusLamps, in the cycle's thread) alone write them.

// False once the library or one of its functions is missing, or its
// initialisation failed; every lamp write is skipped then.
extern bool GpioAvailable;

using GpioWriteFunction = short (*)(int channel, int level);
extern GpioWriteFunction GpioWriteFn;

// File name of the GPIO library, looked up in the working folder.
extern const char kGpioLibraryName[];

// Loads the library and resolves its functions (start-up). The library
// stays loaded for the life of the process.
void setupGpio();

// Drives status lamp `channel` (0 to 3) to `level` (0 or 1) through the
// GPIO library; nothing happens while GPIO is unavailable.
void writeOutput(int channel, int level);
constexpr int kLampCount = 4;
