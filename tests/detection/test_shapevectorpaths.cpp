// The vector code of the edge-shape search's pyramid, gradients and
// orientation responses against plain per-pixel computations of what they
// are defined to give, bit for bit; and searches on several threads at once,
// each with its own kept buffers.
#include "detection/align/orientationresponses.h"
#include "detection/align/shapematcher.h"

#include "enginetestframes.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Images of every kind of content the gradients meet: noise, flat areas,
// the largest sums either way, and ramps.
enum class Content { Noise, Flat, Checker, Ramp, Blocks };

cv::Mat makeImage(cv::Size size, Content content, int seed)
{
    cv::Mat img(size, CV_8UC1, cv::Scalar(0));
    switch (content) {
    case Content::Noise:
        cv::RNG(seed).fill(img, cv::RNG::UNIFORM, 0, 256);
        break;
    case Content::Flat:
        img.setTo(137);
        break;
    case Content::Checker:
        for (int r = 0; r < size.height; ++r)
            for (int c = 0; c < size.width; ++c)
                img.at<uchar>(r, c) = ((r / 2 + c) % 2) ? 255 : 0;
        break;
    case Content::Ramp:
        for (int r = 0; r < size.height; ++r)
            for (int c = 0; c < size.width; ++c)
                img.at<uchar>(r, c) = static_cast<uchar>((7 * c + 3 * r) & 255);
        break;
    case Content::Blocks:
        // Flat areas with edges between them, and a little noise on one.
        img.setTo(40);
        cv::rectangle(img, cv::Rect(size.width / 4, size.height / 4, size.width / 2 + 1, size.height / 2 + 1),
                      cv::Scalar(210), cv::FILLED);
        cv::Mat half = img(cv::Rect(0, 0, std::max(1, size.width / 3), size.height));
        cv::Mat noise(half.size(), CV_8UC1);
        cv::RNG(seed).fill(noise, cv::RNG::UNIFORM, 0, 5);
        half += noise;
        break;
    }
    return img;
}

struct Gradient {
    float x = 0.0f;
    float y = 0.0f;
    float magnitude = 0.0f;
};

// The 3 x 3 Sobel sums, on the border rows and columns only the derivative
// along the border from the border line and its inner neighbour, corners 0;
// then magnitude and unit vector, all 0 where the magnitude is.
Gradient plainGradient(const cv::Mat &img, int r, int c)
{
    const int rows = img.rows;
    const int cols = img.cols;
    auto at = [&](int rr, int cc) { return static_cast<int>(img.at<uchar>(rr, cc)); };
    int x = 0;
    int y = 0;
    const bool borderRow = r == 0 || r == rows - 1;
    const bool borderColumn = c == 0 || c == cols - 1;
    if (rows < 2 || cols < 2 || (borderRow && borderColumn)) {
        x = 0;
        y = 0;
    } else if (borderRow) {
        const int inner = r == 0 ? 1 : rows - 2;
        x = 2 * (at(r, c + 1) + at(inner, c + 1)) - 2 * (at(r, c - 1) + at(inner, c - 1));
    } else if (borderColumn) {
        const int inner = c == 0 ? 1 : cols - 2;
        y = 2 * (at(r + 1, c) + at(r + 1, inner)) - 2 * (at(r - 1, c) + at(r - 1, inner));
    } else {
        x = at(r - 1, c + 1) + 2 * at(r, c + 1) + at(r + 1, c + 1) - at(r - 1, c - 1) - 2 * at(r, c - 1) -
            at(r + 1, c - 1);
        y = at(r + 1, c - 1) + 2 * at(r + 1, c) + at(r + 1, c + 1) - at(r - 1, c - 1) - 2 * at(r - 1, c) -
            at(r - 1, c + 1);
    }
    Gradient g;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    g.magnitude = std::sqrt(fx * fx + fy * fy);
    if (g.magnitude != 0.0f) {
        g.x = fx / g.magnitude;
        g.y = fy / g.magnitude;
    }
    return g;
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

const cv::Size kSizes[] = {{1, 1},  {2, 2},  {3, 3},   {2, 9},    {9, 2},   {5, 17},
                           {17, 5}, {33, 9}, {40, 21}, {63, 31},  {64, 32}, {97, 13}};
const Content kContents[] = {Content::Noise, Content::Flat, Content::Checker, Content::Ramp, Content::Blocks};

}  // namespace

TEST(GradientVectorPaths, EveryPixelIsThePlainComputationsBitForBit)
{
    for (const cv::Size &size : kSizes) {
        for (const Content content : kContents) {
            const cv::Mat img = makeImage(size, content, size.width * 31 + size.height);
            cv::Mat gx, gy, mag;
            EdgeShapeModel::computeGradientVectors(img, gx, gy, mag);
            int wrong = 0;
            for (int r = 0; r < size.height; ++r) {
                for (int c = 0; c < size.width; ++c) {
                    const Gradient g = plainGradient(img, r, c);
                    if (!sameBits(gx.at<float>(r, c), g.x) || !sameBits(gy.at<float>(r, c), g.y) ||
                        !sameBits(mag.at<float>(r, c), g.magnitude))
                        ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0) << size << " content " << static_cast<int>(content);
        }
    }
}

TEST(GradientVectorPaths, RegionsAtOddPlacesAreThePlainComputationsBitForBit)
{
    // Regions that start and end at every remainder of the vector width,
    // on and off the borders, into outputs that already have a buffer.
    const cv::Mat img = makeImage(cv::Size(75, 23), Content::Noise, 3);
    cv::Mat rx, ry;
    for (int x = 0; x < 20; x += 3) {
        for (int width = 1; x + width <= img.cols; width += 7) {
            for (const int y : {0, 1, 10, 21}) {
                const cv::Rect region(x, y, width, img.rows - y);
                EdgeShapeModel::computeGradientVectors(img, region, rx, ry);
                ASSERT_EQ(rx.size(), region.size());
                int wrong = 0;
                for (int r = 0; r < region.height; ++r) {
                    for (int c = 0; c < region.width; ++c) {
                        const Gradient g = plainGradient(img, region.y + r, region.x + c);
                        if (!sameBits(rx.at<float>(r, c), g.x) || !sameBits(ry.at<float>(r, c), g.y))
                            ++wrong;
                    }
                }
                EXPECT_EQ(wrong, 0) << region;
            }
        }
    }
}

TEST(HalfSampleMeanPaths, EveryPixelIsTheTruncatedMeanIntoANewOrAKeptBuffer)
{
    cv::Mat kept;
    for (const cv::Size &size : {cv::Size(1, 1), cv::Size(2, 2), cv::Size(31, 3), cv::Size(32, 4),
                                 cv::Size(33, 5), cv::Size(65, 8), cv::Size(100, 41), cv::Size(100, 41)}) {
        for (const Content content : kContents) {
            const cv::Mat src = makeImage(size, content, size.area());
            cv::Mat fresh;
            halfSampleMean(src, fresh);
            halfSampleMeanInto(src, kept);
            ASSERT_EQ(fresh.size(), cv::Size(size.width / 2, size.height / 2));
            ASSERT_EQ(kept.size(), fresh.size());
            int wrong = 0;
            for (int r = 0; r < fresh.rows; ++r) {
                for (int c = 0; c < fresh.cols; ++c) {
                    const int sum = src.at<uchar>(2 * r, 2 * c) + src.at<uchar>(2 * r, 2 * c + 1) +
                                    src.at<uchar>(2 * r + 1, 2 * c) + src.at<uchar>(2 * r + 1, 2 * c + 1);
                    if (fresh.at<uchar>(r, c) != sum / 4 || kept.at<uchar>(r, c) != sum / 4)
                        ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0) << size << " content " << static_cast<int>(content);
        }
    }
}

namespace {

// What score() is defined to give at the even position (2i, 2j): per point
// the best agreement of its direction with a direction of the 2 x 2 block at
// the position plus its offset (4 the same, 3 one off; nothing for a block
// that starts outside the image), the directions being
// cv::phase's of the whole image's unit vectors where the magnitude counts.
cv::Mat plainScores(const cv::Mat &gx, const cv::Mat &gy, const cv::Mat &mag, float minMagnitude,
                    const std::vector<OrientationResponses::Point> &points, cv::Point first, cv::Size size)
{
    cv::Mat degrees;
    cv::phase(gx, gy, degrees, true);
    auto directionAt = [&](int r, int c) {
        if (r < 0 || c < 0 || r >= gx.rows || c >= gx.cols || !(mag.at<float>(r, c) >= minMagnitude))
            return -1;
        return static_cast<int>(std::floor(degrees.at<float>(r, c) / 45.0f + 0.5f)) & 7;
    };
    cv::Mat out(size, CV_8U);
    for (int j = 0; j < size.height; ++j) {
        for (int i = 0; i < size.width; ++i) {
            int sum = 0;
            for (const OrientationResponses::Point &p : points) {
                const int x = 2 * (first.x + i) + p.dx;
                const int y = 2 * (first.y + j) + p.dy;
                int best = 0;
                // A block starts at a pixel of the image, or is empty.
                const bool inside = x >= 0 && y >= 0 && x < gx.cols && y < gx.rows;
                for (int by = 0; by < 2 && inside; ++by) {
                    for (int bx = 0; bx < 2; ++bx) {
                        const int d = directionAt(y + by, x + bx);
                        if (d < 0)
                            continue;
                        const int apart = std::min((d - p.direction + 8) % 8, (p.direction - d + 8) % 8);
                        best = std::max(best, apart == 0 ? 4 : apart == 1 ? 3 : 0);
                    }
                }
                sum += best;
            }
            out.at<uchar>(j, i) = static_cast<uchar>(std::min(sum, 255));
        }
    }
    return out;
}

}  // namespace

TEST(OrientationResponsePaths, ScoresAreThoseOfTheWholeImagesDirections)
{
    // Large images take only their strong pixels' angles; an image smaller
    // than a long enough call takes the whole image's. One object computes
    // them all one after the other, as a search thread's kept one does.
    constexpr float kMinMagnitude = 20.0f;
    const std::vector<OrientationResponses::Point> points = {
        {0, 0, 0}, {3, -2, 1}, {-4, 1, 2}, {5, 5, 3}, {-1, -5, 4}, {2, 3, 5}, {-3, -3, 6}, {4, -1, 7}, {1, 2, 2}};
    OrientationResponses responses;
    for (const cv::Size &size : {cv::Size(97, 61), cv::Size(9, 7), cv::Size(97, 61), cv::Size(40, 33)}) {
        for (const Content content : {Content::Noise, Content::Blocks, Content::Flat}) {
            cv::Mat img = makeImage(size, content, size.area());
            cv::GaussianBlur(img, img, cv::Size(3, 3), 0.8);
            cv::Mat gx, gy, mag;
            EdgeShapeModel::computeGradientVectors(img, gx, gy, mag);
            responses.compute(gx, gy, mag, kMinMagnitude, 6);
            cv::Mat scores;
            const cv::Point first = responses.score(points, 0, 0, size.width - 1, size.height - 1, scores);
            ASSERT_FALSE(scores.empty()) << size;
            const cv::Mat expected = plainScores(gx, gy, mag, kMinMagnitude, points, first, scores.size());
            EXPECT_EQ(cv::norm(scores, expected, cv::NORM_INF), 0.0)
                << size << " content " << static_cast<int>(content);
        }
    }
}

TEST(EdgeShapeSearchThreads, SearchesOnSeveralThreadsAtOnceFindWhatOneThreadFinds)
{
    // Each thread keeps its own frame-size buffers: searches of frames of
    // different sizes, at once on several threads, over and over.
    struct Job {
        EdgeShapeModel model;
        cv::Mat live;
        MatchSearchParams params;
        ShapeMatch alone;
    };
    std::vector<Job> jobs(4);
    const cv::Size frames[] = {{640, 480}, {320, 240}, {500, 380}, {641, 479}};
    for (size_t k = 0; k < jobs.size(); ++k) {
        Job &job = jobs[k];
        const cv::Mat scene = syntheticScene(frames[k], static_cast<int>(5 + k));
        const cv::Point centre(frames[k].width / 2, frames[k].height / 2);
        const int side = k % 2 ? 40 : 100;
        job.model.build(scene(cv::Rect(centre.x - side / 2, centre.y - side / 2, side, side)).clone(), cv::Mat());
        job.live = withNoise(shifted(turned(scene, centre, 3.0 * static_cast<double>(k)), 5, -4), 2.0);
        job.params.minScore = 0.1f;
        job.params.angleStep = 0.1f;
        job.params.angleStart = -15.0f;
        job.params.angleEnd = 15.0f;
        job.alone = job.model.searchRotated(job.live, job.params);
    }
    constexpr int kRounds = 3;
    std::vector<std::vector<ShapeMatch>> found(jobs.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < jobs.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
                for (size_t k = 0; k < jobs.size(); ++k)
                    found[t].push_back(jobs[(k + t) % jobs.size()].model.searchRotated(
                        jobs[(k + t) % jobs.size()].live, jobs[(k + t) % jobs.size()].params));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (size_t t = 0; t < jobs.size(); ++t) {
        ASSERT_EQ(found[t].size(), kRounds * jobs.size());
        for (size_t n = 0; n < found[t].size(); ++n) {
            const ShapeMatch &alone = jobs[(n % jobs.size() + t) % jobs.size()].alone;
            const ShapeMatch &m = found[t][n];
            EXPECT_TRUE(m.x == alone.x && m.y == alone.y && m.angle == alone.angle && m.score == alone.score &&
                        m.scored == alone.scored)
                << "thread " << t << " search " << n;
        }
    }
}
