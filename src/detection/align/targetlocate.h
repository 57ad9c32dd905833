#pragma once

#include "detection/align/shapematcher.h"

#include <opencv2/core.hpp>

// Search modes of a location model.
enum LocateMode {
    LocateModeNone = 0,
    LocateModeShift = 3,   // translation only
    LocateModeRotate = 4,  // translation and a turn of up to +-angleRange degrees
};

// The edge-shape model of one detection position's target, with the centre
// it was taught at. find() answers how far the live target has to move to
// land on that centre again.
class LocateModel
{
public:
    // Stores the settings, picks the mode and builds the edge model; false
    // (and untrained) for a negative angleRange.
    bool train(const cv::Mat &image, int angleRange, int centreX, int centreY, const cv::Mat &mask);

    // Searches the model in an 8-bit image. On success x, y are the taught
    // centre minus the found centre in search-image coordinates and angle
    // the found turn in degrees (0 without rotation search). `score` gets
    // the best place's agreement with the model (0..1), found or not.
    bool find(const cv::Mat &searchImage, int *x, int *y, double *angle, float *score = nullptr) const;

    bool isTrained() const { return trained; }
    int mode() const { return searchMode; }
    int range() const { return angleRange; }
    const EdgeShapeModel &shapeModel() const { return edgeModel; }

    // A found target must agree with the model at least this well.
    static constexpr float kMinScore = 0.1f;
    // Angle step of the finest level, in degrees.
    static constexpr float kAngleStepDeg = 0.1f;

private:
    bool trained = false;
    int angleRange = 0;
    int centreX = 0;
    int centreY = 0;
    int searchMode = LocateModeNone;
    EdgeShapeModel edgeModel;
};
