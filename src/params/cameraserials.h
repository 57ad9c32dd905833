#pragma once

#include <QStringList>

constexpr int kSerialSlots = 8;
constexpr int kCameraSerialBytes = 100;

// The serial text bound to each camera slot, NUL-terminated; the saved
// camera order.
struct CameraSerialTable {
    char text[kSerialSlots][kCameraSerialBytes] = {};
};

// What loading the serial rows found.
struct CameraSerialLoad {
    bool readable = false;  // every serial row could be read
    CameraSerialTable serials;
    // Serial rows not in the table ("serialNB5"): the slot reads "0" and
    // nothing is inserted until the camera order is saved.
    QStringList missingRows;
};

// The serials start-up loaded (see publishLoadedParams).
extern char CameraSerials[kSerialSlots][kCameraSerialBytes];

// The camera order being chosen: entry k (k below the camera count) is the
// camera slot that the camera now at position k is to take. Identity at
// start-up and whenever the camera-order dialog opens.
extern int CameraOrder[kSerialSlots];
