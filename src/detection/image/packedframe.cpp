#include "detection/image/packedframe.h"

#include <opencv2/imgcodecs.hpp>

namespace {

constexpr int kFourthChannel = 3;
constexpr int kColourPairs = 3;
const int kColourBytes[] = {0, 0, 1, 1, 2, 2};  // from, to: blue, green, red
// The filtered strategy packs camera pictures smallest, at about the speed
// of the others; a higher level gains little for its time.
constexpr int kPngLevel = 1;

bool packable(const cv::Mat &picture)
{
    return picture.depth() == CV_8U && (picture.channels() == 1 || picture.channels() == 3 || picture.channels() == 4);
}

// The value every pixel has in its fourth byte; false when they differ.
bool constantFourthByte(const cv::Mat &picture, uchar *value)
{
    cv::Mat plane;
    cv::extractChannel(picture, plane, kFourthChannel);
    double low = 0;
    double high = 0;
    cv::minMaxLoc(plane, &low, &high);
    *value = static_cast<uchar>(low);
    return low == high;
}

}  // namespace

PackedFrame::PackedFrame(const cv::Mat &picture, Packing packing)
{
    if (picture.empty())
        return;
    pictureSize = picture.size();
    pictureType = picture.type();
    if (!packable(picture)) {
        kept = picture.clone();
        return;
    }
    cv::Mat toKeep = picture;
    if (picture.channels() == 4 && constantFourthByte(picture, &fourth)) {
        constantFourth = true;
        toKeep = cv::Mat(pictureSize, CV_8UC3);
        cv::mixChannels(&picture, 1, &toKeep, 1, kColourBytes, kColourPairs);
    }
    if (packing == Compressed) {
        auto bytes = std::make_shared<std::vector<uchar>>();
        const std::vector<int> settings{cv::IMWRITE_PNG_COMPRESSION, kPngLevel, cv::IMWRITE_PNG_STRATEGY,
                                        cv::IMWRITE_PNG_STRATEGY_FILTERED};
        if (cv::imencode(".png", toKeep, *bytes, settings)) {
            bytes->shrink_to_fit();
            png = std::move(bytes);
            return;
        }
    }
    kept = toKeep.data == picture.data ? picture.clone() : toKeep;
}

cv::Mat PackedFrame::unpack() const
{
    if (empty())
        return cv::Mat();
    const cv::Mat held = png ? cv::imdecode(*png, cv::IMREAD_UNCHANGED) : kept;
    if (held.empty())
        return cv::Mat();
    if (!constantFourth)
        return png ? held : held.clone();
    cv::Mat picture(pictureSize, pictureType, cv::Scalar(0, 0, 0, fourth));
    cv::mixChannels(&held, 1, &picture, 1, kColourBytes, kColourPairs);
    return picture;
}

size_t PackedFrame::heldBytes() const
{
    return png ? png->size() : kept.total() * kept.elemSize();
}
