#pragma once

// Frames shared by the detection benchmarks: 1920 x 1080 grey scenes.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace bench {

const cv::Size kFrame(1920, 1080);

// A grey scene of `shapes` shapes of different grey values: 2500 give a busy
// mould with inserts, ejector pins and cavities, a few hundred a sparse one.
inline cv::Mat scene(int seed, int shapes = 2500)
{
    cv::Mat img(kFrame, CV_8UC1, cv::Scalar(40));
    cv::RNG rng(static_cast<uint64_t>(seed));
    for (int i = 0; i < shapes; ++i) {
        const int grey = rng.uniform(90, 240);
        const cv::Point c(rng.uniform(0, kFrame.width), rng.uniform(0, kFrame.height));
        const int r = rng.uniform(4, 40);
        if (i % 2)
            cv::rectangle(img, cv::Rect(c.x - r, c.y - r / 2, 2 * r, r), cv::Scalar(grey), cv::FILLED);
        else
            cv::circle(img, c, r, cv::Scalar(grey), cv::FILLED, cv::LINE_AA);
    }
    cv::GaussianBlur(img, img, cv::Size(3, 3), 0.8);
    return img;
}

inline cv::Mat withNoise(const cv::Mat &img, int seed)
{
    cv::Mat noise(img.size(), CV_16SC1);
    cv::RNG rng(static_cast<uint64_t>(seed));
    rng.fill(noise, cv::RNG::NORMAL, 0, 2);
    cv::Mat out;
    img.convertTo(out, CV_16SC1);
    out += noise;
    out.convertTo(out, CV_8UC1);
    return out;
}

// The turn (degrees, counter-clockwise on screen) about `centre` followed by
// the shift, as a 2 x 3 matrix.
inline cv::Mat turnAndShift(cv::Point2f centre, double turnDeg, cv::Point2f shift)
{
    cv::Mat m = cv::getRotationMatrix2D(centre, turnDeg, 1.0);
    m.at<double>(0, 2) += shift.x;
    m.at<double>(1, 2) += shift.y;
    return m;
}

inline cv::Mat warped(const cv::Mat &img, const cv::Mat &affine)
{
    cv::Mat out;
    cv::warpAffine(img, out, affine, img.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    return out;
}

}  // namespace bench
