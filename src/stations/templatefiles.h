#pragma once

#include "detection/roi/detectionview.h"

#include <QFileInfoList>
#include <QRgb>
#include <QString>
#include <QVector>

#include <opencv2/core.hpp>

// The files through which a camera station keeps what was taught: template
// samples "./cammer<c><d>/template<i>.bmp" and ignore masks
// "./cammer<c><d>/ignorepoint.bmp" (camera and position counted from 1).
//
// Images and frame buffers meet row by row: a BMP keeps its rows 4-byte
// aligned, a frame buffer has none, so a width that is not a multiple of 4
// must never be copied as one block.

QString cameraFolder(int camera, int detect);
QString templatePath(int camera, int detect, int sample);
// Last-modified time of a template file as the teaching title shows it
// ("yyyy-MM-dd hh.mm.ss"); empty when the file is missing.
QString templateFileTime(int camera, int detect, int sample);
QString ignoreMaskPath(int camera, int detect);
// The sample number of a template file name ("template12.bmp" gives 12);
// -1 for any other name.
int templateIndexFromName(const QString &fileName);

// The OK or NG pictures in an alarm-image folder, newest first, as the
// teaching panel shows them and the image browser lists them.
QFileInfoList recordPictures(const QString &folder);

// The frame layout of one camera.
struct FrameFormat {
    int width = 0;
    int height = 0;
    bool fourBytePixels = false;  // blue, green, red, ignored byte

    int bytesPerPixel() const { return fourBytePixels ? 4 : 1; }
    int cvType() const { return fourBytePixels ? CV_8UC4 : CV_8UC1; }
    cv::Size size() const { return cv::Size(width, height); }
};

// 256 entries, entry i = (i, i, i): the colour table of 8-bit files.
const QVector<QRgb> &greyColourTable();

// A template sample file as a frame: taken when it has the frame's size and
// the frame's bit depth (8 for grey, 32 for 4-byte cameras); else empty.
cv::Mat readFrameFile(const QString &path, const FrameFormat &format);
// An 8-bit grey-table BMP for a grey frame, RGB32 for a 4-byte frame.
bool writeFrameFile(const QString &path, const cv::Mat &frame);

// An 8-bit file of the frame's size as a mask; else empty.
cv::Mat readMaskFile(const QString &path, const FrameFormat &format);
bool writeMaskFile(const QString &path, const cv::Mat &mask);

// The stand-in template when a position has none: white in the centre block
// (w/4 <= x <= 3*(w/4), h/4 <= y <= 3*(h/4)), black elsewhere, in whole
// pixels for a 4-byte camera.
cv::Mat syntheticSample(const FrameFormat &format);

// Loads every sample slot of one position: sample 0 packed, the others
// read back from their files whenever they are unpacked. Buffers exist only
// for sample 0 (the synthetic one when its file is missing), so a camera
// with many samples costs the memory of one.
TemplateSampleSet loadTemplateSamples(int camera, int detect, int slotCount, const FrameFormat &format);
