#pragma once

#include <QByteArray>

// The annotated result images handed from the camera views to the alarm-image
// writer thread. Slot camera * 16 + detect * 2 + ok holds the last NG (ok 0)
// or OK (ok 1) image of one camera and detection position.
//
// Every access holds ImageSaveMutex, and only for the copy: the view paints
// on an image of its own, then copies it in; the writer copies it out (or
// writes it) while holding the lock and clears FirstNgRoi of the slot's
// camera and position. The ready flags that say a slot is due for writing
// belong to the main window.

constexpr int kResultImageCameras = 8;
constexpr int kResultImagePositions = 8;
constexpr int kResultImageOutcomes = 2;  // 0 NG, 1 OK
constexpr int kResultImageSlots = kResultImageCameras * kResultImagePositions * kResultImageOutcomes;

constexpr int resultImageSlotIndex(int camera, int detect, int ok)
{
    return camera * kResultImagePositions * kResultImageOutcomes + detect * kResultImageOutcomes + ok;
}

// RGB32 pixels (blue, green, red, unused byte), rows of width * 4 bytes
// without padding. Empty until a view stores the first image: a slot costs
// memory only once its camera and position produced a result.
struct ResultImage {
    QByteArray pixels;
    int width = 0;
    int height = 0;
};

extern ResultImage ResultImageSlot[kResultImageSlots];

// Number (index + 1) of the first NG ROI of the last NG image per camera and
// position, 0 for none; the writer appends it to the file name.
extern int FirstNgRoi[kResultImageCameras][kResultImagePositions];
