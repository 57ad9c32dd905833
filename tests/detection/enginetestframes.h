#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

// Synthetic grey scenes for the registration and detection tests: a dark
// background with shapes of several grey values, corners and curves, so
// that both edge matching and SIFT find plenty to hold on to. Deterministic
// for a given seed.
inline cv::Mat syntheticScene(cv::Size size, int seed = 7, int shapeCount = 150)
{
    cv::Mat img(size, CV_8UC1, cv::Scalar(40));
    cv::RNG rng(static_cast<uint64_t>(seed));
    const int minSide = std::min(size.width, size.height);
    for (int i = 0; i < shapeCount; ++i) {
        const int grey = rng.uniform(90, 240);
        const cv::Point c(rng.uniform(0, size.width), rng.uniform(0, size.height));
        const int r = rng.uniform(minSide / 40 + 3, minSide / 10 + 6);
        switch (i % 3) {
        case 0:
            cv::rectangle(img, cv::Rect(c.x - r, c.y - r / 2, 2 * r, r), cv::Scalar(grey), cv::FILLED);
            break;
        case 1:
            cv::circle(img, c, r, cv::Scalar(grey), cv::FILLED, cv::LINE_AA);
            break;
        default: {
            const cv::Point pts[3] = {c + cv::Point(-r, r), c + cv::Point(r, r / 2), c + cv::Point(0, -r)};
            cv::fillConvexPoly(img, pts, 3, cv::Scalar(grey), cv::LINE_AA);
            break;
        }
        }
    }
    cv::GaussianBlur(img, img, cv::Size(3, 3), 0.8);
    return img;
}

// The scene moved by (dx, dy), uncovered pixels 0.
inline cv::Mat shifted(const cv::Mat &src, int dx, int dy)
{
    cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::Mat out;
    cv::warpAffine(src, out, m, src.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0));
    return out;
}

// The scene turned by angleDeg about `centre` (counter-clockwise on screen
// for a positive angle), bilinear, uncovered pixels 0.
inline cv::Mat turned(const cv::Mat &src, cv::Point2f centre, double angleDeg)
{
    const cv::Mat m = cv::getRotationMatrix2D(centre, angleDeg, 1.0);
    cv::Mat out;
    cv::warpAffine(src, out, m, src.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    return out;
}

// The scene with Gaussian camera noise of the given deviation; the same
// noise for the same seed.
inline cv::Mat withNoise(const cv::Mat &src, double sigma, int seed = 1)
{
    cv::Mat noise(src.size(), CV_16SC1);
    cv::RNG(static_cast<uint64_t>(seed)).fill(noise, cv::RNG::NORMAL, 0, sigma);
    cv::Mat wide;
    src.convertTo(wide, CV_16SC1);
    wide += noise;
    cv::Mat out;
    wide.convertTo(out, CV_8UC1);
    return out;
}

// Largest absolute grey difference inside `area`.
inline double maxDifference(const cv::Mat &a, const cv::Mat &b, cv::Rect area)
{
    double mx = 0;
    cv::Mat diff;
    cv::absdiff(a(area), b(area), diff);
    cv::minMaxLoc(diff, nullptr, &mx);
    return mx;
}
