/*
 * Teaches a location model from an image and a taught centre, then finds it in live frames and
 * turns the found position into the shift and turn back to that centre. train() has to come first,
 * because it sets the mode that find() switches on. A model that was never trained, or was trained
 * with a negative range, answers false with a score of 0.
 */
#include "detection/align/targetlocate.h"

bool LocateModel::train(const cv::Mat &image, int range, int x, int y, const cv::Mat &mask)
{
    angleRange = range;
    centreX = x;
    centreY = y;
    if (range < 0) {
        trained = false;
        searchMode = LocateModeNone;
        return false;
    }
    // A range of 0 searches translation only, and any positive range also searches turns from
    // -range to +range degrees.
    searchMode = range == 0 ? LocateModeShift : LocateModeRotate;
    edgeModel.build(image.clone(), mask.empty() ? cv::Mat() : mask.clone());
    trained = true;
    return true;
}

bool LocateModel::find(const cv::Mat &searchImage, int *x, int *y, double *angle, float *score) const
{
    MatchSearchParams params;
    params.minScore = kMinScore;
    params.angleStep = kAngleStepDeg;
    bool rotate = false;
    switch (searchMode) {
    case LocateModeShift:
        break;
    case LocateModeRotate:
        params.angleStart = static_cast<float>(-angleRange);
        params.angleEnd = static_cast<float>(angleRange);
        rotate = true;
        break;
    default:
        if (score)
            *score = 0.0f;
        return false;
    }
    float px = 0.0f;
    float py = 0.0f;
    float found = 0.0f;
    const bool ok = edgeModel.search(searchImage, params, rotate, &px, &py, &found, score);
    if (x)
        *x = static_cast<int>(static_cast<float>(centreX) - px);
    if (y)
        *y = static_cast<int>(static_cast<float>(centreY) - py);
    if (angle)
        *angle = rotate ? static_cast<double>(found) : 0.0;
    return ok;
}
