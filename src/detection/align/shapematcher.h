#pragma once

#include <opencv2/core.hpp>

#include <vector>

// What a search of an EdgeShapeModel accepts. Angles are in degrees; a score
// equal to minScore is accepted.
struct MatchSearchParams {
    float minScore = 0.0f;
    float angleStart = 0.0f;
    float angleEnd = 0.0f;
    float angleStep = 0.0f;
};

// Where a search found the model: the centre of the model in search-image
// coordinates, its turn and the mean gradient agreement (1 = identical).
// `scored` counts the (position, angle) candidates the search gave the exact
// score, whole or until dropped: its cost, whatever the machine.
struct ShapeMatch {
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    float score = 0.0f;
    long long scored = 0;
};

// A taught shape found again in an 8-bit image by comparing gradient
// directions. The model is the list of edge points of the taught image at
// several pyramid levels, each point with its offset from the level's image
// centre and its unit gradient vector. A search scores candidates by the mean
// dot product of model and image gradient vectors.
//
// The search finds the best candidate of the coarsest level and refines it
// level by level (+-2 pixels, and with rotation +-2 of the coarser level's
// angle steps), taking gradients only where the candidates' points reach.
// Without rotation the coarsest level is scored exhaustively. With rotation
// a first pass ranks every even position of the whole window at angle steps
// that turn the model's farthest point by about a pixel, on quantised
// gradient directions (OrientationResponses); the best places of that pass
// are scored exactly around their position and angle at the coarsest
// level's own angle step. So a search over a whole 1080p frame costs tens of
// milliseconds whatever the target's size and turn range.
//
// Comparing directions rather than grey values keeps the match stable when
// the lighting changes; the sign of the dot product keeps a light-on-dark
// part from matching its dark-on-light negative.
class EdgeShapeModel
{
public:
    // Level 0 is full resolution; each further level halves the previous one.
    struct Level {
        int width = 0;
        int height = 0;
        std::vector<float> pointX;  // column minus half the level's width
        std::vector<float> pointY;  // row minus half the level's height
        std::vector<float> gradX;   // unit gradient vector at the point
        std::vector<float> gradY;
        int pointCount() const { return static_cast<int>(pointX.size()); }
    };

    // Rebuilds the model from an 8-bit image; mask (8-bit, the image's size)
    // limits the edge points, an empty mask lets every edge point count.
    void build(const cv::Mat &image, const cv::Mat &mask);

    // Searches the model in an 8-bit image. false (and a zero match) when no
    // candidate reaches params.minScore; an empty model never does. `score`
    // gets the best candidate's score either way (0 for an empty model).
    bool search(const cv::Mat &image, const MatchSearchParams &params, bool rotate,
                float *x, float *y, float *angle, float *score = nullptr) const;

    // The best candidate whatever its score, for callers that judge it.
    ShapeMatch searchFixed(const cv::Mat &image) const;
    ShapeMatch searchRotated(const cv::Mat &image, const MatchSearchParams &params) const;

    int levelCount() const { return static_cast<int>(levels.size()); }
    const Level &level(int index) const { return levels[index]; }
    bool isEmpty() const { return levels.empty(); }

    // Number of pyramid levels for a model image: the smallest count of at
    // least 1 at which 15 * 2^count exceeds the image's smaller side, so the
    // coarsest level keeps about 15 pixels or more across.
    static int levelsFor(int width, int height);

    // 3 x 3 Sobel sums normalised to unit vectors; on the border rows and
    // columns only the derivative along the border, from the border line and
    // its inner neighbour with weight 2; the four corners 0. All three outputs
    // are float images of the input's size; 0, 0, 0 where the magnitude is 0.
    static void computeGradientVectors(const cv::Mat &image, cv::Mat &gradX, cv::Mat &gradY,
                                       cv::Mat &magnitude);
    // The same vectors inside `region` only (cut to the image), into images
    // of the cut region's size: what the whole image gives there.
    static void computeGradientVectors(const cv::Mat &image, const cv::Rect &region, cv::Mat &gradX,
                                       cv::Mat &gradY);

    // Hysteresis edge detector with four quantised directions, used on the
    // coarsest level where OpenCV's Canny loses too many of the few edges.
    static void computeEdgeMap(const cv::Mat &image, cv::Mat &edges, float highThreshold,
                               float lowThreshold);

private:
    std::vector<Level> levels;
};

// 2 x 2 mean (truncated) into an image of half the size; an odd last row or
// column is dropped.
void halfSampleMean(const cv::Mat &source, cv::Mat &destination);
// The same into destination's own buffer when it has the size already
// (which other headers of that buffer then see change); destination must not
// be source.
void halfSampleMeanInto(const cv::Mat &source, cv::Mat &destination);
