#pragma once

#include <QByteArray>

// Annotated result images on their way to the alarm-image writer: one
// entry per camera (8), detection position (8) and outcome (NG, OK), entry
// camera * 16 + position * 2 + outcome. The camera views paint into an
// entry's buffer, the verdict raises its ready flag, the writer copies the
// buffer out and clears the flag.
//
// Every access to an entry and to FirstNgRoiNumber holds ImageSaveMutex,
// and only for the copy or the flag: nobody paints, encodes or touches a
// file under it.
constexpr int kResultImageBytesPerPixel = 4;

struct ResultImageEntry {
    QByteArray buffer;  // width x height pixels of 4 bytes (RGB32) once stored
    int width = 0;
    int height = 0;
    bool ready = false;

    int imageBytes() const { return width * height * kResultImageBytesPerPixel; }
};

constexpr int kResultImageCameras = 8;
constexpr int kResultImagePositions = 8;
constexpr int kResultImageOutcomes = 2;
constexpr int kResultImageNg = 0;
constexpr int kResultImageOk = 1;
constexpr int kResultImageEntries = kResultImageCameras * kResultImagePositions * kResultImageOutcomes;

extern ResultImageEntry ResultImageSlot[kResultImageEntries];
// 1-based number of the first NG ROI in the NG image of a camera and
// position, 0 for none; set by the camera view, read and reset by the
// writer for the file name.
extern int FirstNgRoiNumber[kResultImageCameras][kResultImagePositions];

// The entry index; -1 outside the table.
int resultImageIndex(int camera, int position, int outcome);

// The main window, at construction, before the writer starts: the entries
// of every position and outcome of `camera` take images of width x height,
// every flag false. The size never changes afterwards. A buffer takes its
// memory when its first image is stored, so positions a mould does not
// use cost nothing.
void allocateResultImages(int camera, int width, int height);
// Empties the whole table (a window that is destroyed, tests).
void releaseResultImages();

// Copies a painted image of width x height x 4 bytes into its entry; false
// (nothing copied) when the entry has no buffer of that size.
bool storeResultImage(int camera, int position, int outcome, const uchar *pixels, int bytes);
// Marks an entry's image as waiting to be written (after it was stored).
void raiseResultImage(int camera, int position, int outcome);
// The camera view, painting an NG image: records the ROI as the first NG
// ROI of that camera and position unless one is recorded already.
void noteFirstNgRoi(int camera, int position, int roiNumber);
