#pragma once

#include <QString>

// Labels of the machine inputs and outputs shown by the status bar, and the
// operator's own names from "name.txt".
extern QString IoInputNames[10];
extern QString IoOutputNames[10];
extern QString CustomNames[18];

// The serial text bound to each camera slot (NUL-terminated).
constexpr int kCameraSerialBytes = 100;
extern char CameraSerials[8][kCameraSerialBytes];

// Reads "name.txt" when present, otherwise labels inputs and outputs 1..5
// for the machine type in the current language.
void loadIoLabels(int machineType);
