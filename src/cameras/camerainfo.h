#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <cstdint>

// Kind of a camera. A camera view treats bit 1 as temperature-capable and 0
// as simulated.
enum CAMERA_TYPE : int32_t {
    CameraTypeSimulated = 0,
    CameraTypeVisible = 1,
    CameraTypeThermal = 2,
};
Q_DECLARE_METATYPE(CAMERA_TYPE)

// Registers CAMERA_TYPE under its own name for queued connections.
void registerCameraMetaTypes();

constexpr int kCameraSerialChars = 64;
constexpr int kCameraExtraChars = 129;

// One device a driver found. Plain record, copied by value. The two text
// fields are always NUL-terminated: drivers fill them through setSerial and
// setExtra, which cut over-long text instead of running past the field.
struct CameraInfo {
    int32_t index = -1;   // place among the devices its driver found
    int32_t number = -1;  // running device number, where a driver has one
    QString iid;          // the driver's type key
    char serial[kCameraSerialChars] = {};  // serial number or network address
    char extra[kCameraExtraChars] = {};    // network address of thermal cameras
    QString name;         // channel name of the infrared camera

    void setSerial(const QByteArray &text);
    void setExtra(const QByteArray &text);
    QByteArray serialText() const;
    QByteArray extraText() const;
};

// Copies at most capacity - 1 bytes of text (up to its first NUL) into dst
// and always terminates it. Returns the number of bytes copied.
int copyTerminated(char *dst, int capacity, const char *text, int textBytes);

// The text of a fixed-size character field up to its first NUL, never
// reading past the field when the NUL is missing.
QByteArray terminatedText(const char *field, int capacity);
