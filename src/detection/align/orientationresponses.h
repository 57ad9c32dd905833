#pragma once

#include <opencv2/core.hpp>

#include <vector>

// The gradient orientations of one image quantised to eight directions,
// spread over 2 x 2 pixels and turned into byte response tables, so that a
// shape can be scored at every even position of the image with a few
// saturating byte additions per shape point. A point scores 4 where a pixel
// of the 2 x 2 block has the point's direction, 3 where one is a direction
// off, 0 otherwise; opposite directions never count, so a light-on-dark
// part does not match its negative.
//
// This is a coarse, fast stand-in for the exact gradient score: it ranks the
// places of a whole image so that only the best few need the exact score.
class OrientationResponses
{
public:
    static constexpr int kDirections = 8;
    static constexpr int kFullResponse = 4;
    // At most this many points score together: 4 x 63 still fits a byte.
    static constexpr int kMaxPoints = 63;

    // A shape point: its offset from the candidate position and its
    // direction (directionOf of its gradient vector).
    struct Point {
        int dx = 0;
        int dy = 0;
        int direction = 0;
    };

    // Empty: compute() fills it.
    OrientationResponses() = default;
    // From an image's unit gradient vectors and magnitudes (float images of
    // one size). Pixels below minMagnitude have no direction. reach is the
    // largest |dx| or |dy| of any point to be scored.
    OrientationResponses(const cv::Mat &gradX, const cv::Mat &gradY, const cv::Mat &magnitude,
                         float minMagnitude, int reach);
    // The same into this object's buffers, which keep their memory for the
    // next image of the same size.
    void compute(const cv::Mat &gradX, const cv::Mat &gradY, const cv::Mat &magnitude, float minMagnitude,
                 int reach);

    // Sums of the points' responses for every even position (2i, 2j) with
    // x0 <= 2i <= x1 and y0 <= 2j <= y1 (and inside the image, or one past
    // its last even position): scores(j', i') for i = i0 + i', j = j0 + j'.
    // Answers (i0, j0). At most kMaxPoints points. scores shares this
    // object's accumulator: the next call overwrites it.
    cv::Point score(const std::vector<Point> &points, int x0, int y0, int x1, int y1, cv::Mat &scores);

    // The direction (0..7, counter-clockwise in 45-degree steps from +x in
    // image coordinates) nearest to a gradient vector.
    static int directionOf(float gx, float gy);

private:
    int padding = 0;
    int gridWidth = 0;   // with padding on both sides
    int gridHeight = 0;
    // [direction][parity y][parity x]: the response of the 2 x 2 block at
    // (2i + parity x, 2j + parity y), at (j + padding, i + padding).
    std::vector<cv::Mat> tables;
    // Scratch kept between images and scores.
    cv::Mat bits;
    cv::Mat spread;
    cv::Mat grid;
    std::vector<float> strongX;
    std::vector<float> strongY;
    std::vector<float> strongDegrees;
    std::vector<int> strongAt;
    cv::Mat accumulator;
    std::vector<const uchar *> sources;
    void directionBits(const cv::Mat &gradX, const cv::Mat &gradY, const cv::Mat &magnitude, float minMagnitude);
    const cv::Mat &table(int direction, int parityX, int parityY) const
    {
        return tables[(direction * 2 + parityY) * 2 + parityX];
    }
};
