/*
 * Fills and reads the fixed-size text fields of a device record so they never overrun and always
 * end in a NUL. Writers go through copyTerminated and readers through terminatedText.
 */
#include "cameras/camerainfo.h"

#include <QtGlobal>

#include <cstring>

void registerCameraMetaTypes()
{
    qRegisterMetaType<CAMERA_TYPE>("CAMERA_TYPE");
}

int copyTerminated(char *dst, int capacity, const char *text, int textBytes)
{
    // A null destination or a capacity of zero or less writes nothing and returns 0.
    if (!dst || capacity <= 0)
        return 0;
    int length = 0;
    if (text && textBytes > 0) {
        const void *nul = std::memchr(text, '\0', size_t(textBytes));
        // The copy stops at the first NUL, e.g. "AB\0CD" with 5 bytes gives length 2; with
        // capacity 2 only "A" is kept.
        length = nul ? int(static_cast<const char *>(nul) - text) : textBytes;
    }
    length = qMin(length, capacity - 1);
    if (length > 0)
        std::memcpy(dst, text, size_t(length));
    // Zeroing the rest of the field also clears bytes left over from longer earlier text.
    std::memset(dst + length, 0, size_t(capacity - length));
    return length;
}

QByteArray terminatedText(const char *field, int capacity)
{
    // qstrnlen stops at capacity, so a field without a NUL yields all its bytes.
    return QByteArray(field, int(qstrnlen(field, uint(capacity))));
}

void CameraInfo::setSerial(const QByteArray &text)
{
    copyTerminated(serial, kCameraSerialChars, text.constData(), text.size());
}

void CameraInfo::setExtra(const QByteArray &text)
{
    copyTerminated(extra, kCameraExtraChars, text.constData(), text.size());
}

QByteArray CameraInfo::serialText() const
{
    return terminatedText(serial, kCameraSerialChars);
}

QByteArray CameraInfo::extraText() const
{
    return terminatedText(extra, kCameraExtraChars);
}
