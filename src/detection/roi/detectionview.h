#pragma once

#include "detection/align/locateresult.h"
#include "detection/roi/cammersingleton.h"
#include "detection/image/deferredmove.h"
#include "detection/image/packedframe.h"

#include <opencv2/core.hpp>

#include <array>
#include <vector>

// Cells per ROI in the NG-box table: cell 0 holds the box count (or, for a
// temperature ROI, the reported spot), cells 1..99 the boxes.
constexpr int kNgBoxCells = 100;
constexpr int kMaxNgBoxes = kNgBoxCells - 1;

using NgBoxCell = std::array<int, 4>;  // left, top, right, bottom in frame pixels
using NgBoxCells = std::array<NgBoxCell, kNgBoxCells>;

// The template samples of one detection position: a slot per sample, each a
// frame-size image with its present flag. Samples are kept packed, or only
// read back from where they are kept (their files): a camera keeps many of
// them, and they are read only to train and to be shown. A sample that
// cannot be read back unpacks empty.
struct TemplateSampleSet {
    std::vector<PackedFrame> samples;
    std::vector<bool> present;
    int count = 0;  // samples in use
    int shown = 0;  // slot the view shows
    // Slot 0 holds the stand-in: no usable file was there for it.
    bool firstIsStandIn = false;
};

// The frame buffers, masks and result fields of one camera that the
// detection engine reads and writes. The camera's station owns it (it is
// large: keep it on the heap); the engine never touches a widget.
struct DetectionView {
    int cameraIndex = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    bool colorFrames = false;  // 4-byte pixels (blue, green, red, 0)
    bool thermal = false;
    // Colour frames are inspected on their grey plane (true) or hue plane,
    // as chosen at start-up.
    bool greyChannel = true;

    // Frame-size images: CV_8UC4 for a colour camera, else CV_8UC1.
    cv::Mat rawFrame;
    // The raw frame itself (shared) when nothing turns it and location does
    // not move it.
    cv::Mat alignedFrame;
    cv::Mat detectFrame;
    cv::Mat greyFrame;  // CV_8UC1, colour cameras only
    // Location moves the aligned frame into detectFrame piecewise: the
    // engine moves the areas its inspection reads, and whoever wants the
    // whole detect frame (the view, a result picture, a snapshot) calls
    // completeDetectFrame() first; whoever writes detectFrame otherwise
    // drops the move. Completing only writes the pixels detectFrame already
    // stands for, hence const.
    mutable DeferredMove detectMove;
    void completeDetectFrame() const
    {
        if (detectMove.writesInto(detectFrame))
            detectMove.complete();
        else
            detectMove.drop();
    }

    RoiMaskTable roiMasks;      // of the committed record
    RoiMaskTable editRoiMasks;  // of the edit copy
    std::array<cv::Mat, kDetectPositions> ignoreMask;  // frame size, non-zero = ignored
    // The position's ignore-mask file is there but cannot be used (it does
    // not decode, is cut short or does not fit the frame). Inspecting
    // without the points the operator chose to ignore could judge either
    // way, so the position is NG until its mask is saved again.
    std::array<bool, kDetectPositions> ignoreMaskUnusable{};
    std::array<TemplateSampleSet, kDetectPositions> templateSamples;
    CammerSingleton *editParams = nullptr;

    bool resultOk = true;
    bool visualOk = true;
    bool temperatureOk = true;
    bool roiOk[kDetectPositions][kMaxRois] = {};
    int roiValue[kDetectPositions][kMaxRois] = {};
    NgBoxCells ngBoxes[kDetectPositions][kMaxRois] = {};
    cv::Mat defectMap;  // frame size, 255 = pixel counted by its ROI
    // Per position: where location found the target in the latest check.
    std::array<LocateResult, kDetectPositions> located{};
    bool previewActive = false;
};
