/*
 * Checks CameraInfo's fixed-size text fields. Setters cut over-long input to one byte less than
 * the field and put a NUL in the last byte, and a later shorter value replaces the whole text.
 * Reads stop at the first NUL, and a new record has index and number -1 with both texts empty.
 */
#include "cameras/camerainfo.h"

#include <QByteArray>

#include <gtest/gtest.h>

TEST(CameraInfo, OverlongSerialIsCutAndTerminated)
{
    CameraInfo info;
    info.setSerial(QByteArray(100, 'S'));
    EXPECT_EQ(info.serialText(), QByteArray(kCameraSerialChars - 1, 'S'));
    EXPECT_EQ(info.serial[kCameraSerialChars - 1], '\0');
}

TEST(CameraInfo, OverlongAddressIsCutAndTerminated)
{
    CameraInfo info;
    info.setExtra(QByteArray(200, 'A'));
    EXPECT_EQ(info.extraText(), QByteArray(kCameraExtraChars - 1, 'A'));
    EXPECT_EQ(info.extra[kCameraExtraChars - 1], '\0');
}

TEST(CameraInfo, SerialStopsAtAnEmbeddedNul)
{
    CameraInfo info;
    info.setSerial(QByteArray("AB\0CD", 5));
    EXPECT_EQ(info.serialText(), QByteArray("AB"));
}

TEST(CameraInfo, NewRecordIsUnsetAndEmpty)
{
    const CameraInfo info;
    EXPECT_EQ(info.index, -1);
    EXPECT_EQ(info.number, -1);
    EXPECT_TRUE(info.serialText().isEmpty());
    EXPECT_TRUE(info.extraText().isEmpty());
}

TEST(CameraInfo, ShorterSerialReplacesLongerOneWhole)
{
    CameraInfo info;
    info.setSerial("LONGSERIAL");
    info.setSerial("AB");
    EXPECT_EQ(info.serialText(), QByteArray("AB"));
}

TEST(CameraInfo, UnterminatedFieldIsReadWithinItsSize)
{
    char field[4] = {'a', 'b', 'c', 'd'};
    // terminatedText reads no further than the size given, so a field without a NUL still yields
    // all four bytes.
    EXPECT_EQ(terminatedText(field, 4), QByteArray("abcd"));
}
