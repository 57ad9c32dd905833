#pragma once

#include <QString>

// The status lamps of the panel, driven through the GPIO library that the
// program loads from its working folder at start-up.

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
