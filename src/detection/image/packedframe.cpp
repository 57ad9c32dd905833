#include "detection/image/packedframe.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <utility>

namespace {

constexpr int kFourthChannel = 3;
// The first three bytes of a pixel as they are: cv::cvtColor between 3 and 4
// channels without a swap moves them untouched and writes 255 into the fourth
// (many times faster than cv::mixChannels).
constexpr uchar kOpaque = 255;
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
        cv::Mat colourBytes;
        cv::cvtColor(picture, colourBytes, cv::COLOR_BGRA2BGR);
        toKeep = colourBytes;
    }
    if (packing == Compressed && encode(toKeep))
        return;
    kept = toKeep.data == picture.data ? picture.clone() : toKeep;
}

PackedFrame PackedFrame::readBack(cv::Size size, int type, Reader read)
{
    PackedFrame frame;
    if (size.empty() || !read)
        return frame;
    frame.pictureSize = size;
    frame.pictureType = type;
    frame.reader = std::make_shared<const Reader>(std::move(read));
    return frame;
}

bool PackedFrame::encode(const cv::Mat &toKeep)
{
    auto bytes = std::make_shared<std::vector<uchar>>();
    const std::vector<int> settings{cv::IMWRITE_PNG_COMPRESSION, kPngLevel, cv::IMWRITE_PNG_STRATEGY,
                                    cv::IMWRITE_PNG_STRATEGY_FILTERED};
    if (!cv::imencode(".png", toKeep, *bytes, settings))
        return false;
    bytes->shrink_to_fit();
    png = std::move(bytes);
    return true;
}

PackedFrame PackedFrame::compressed() const
{
    if (png || reader || kept.empty() || !packable(kept))
        return *this;
    PackedFrame packed = *this;
    if (packed.encode(kept))
        packed.kept.release();
    return packed;
}

cv::Mat PackedFrame::unpack() const
{
    if (empty())
        return cv::Mat();
    if (reader) {
        cv::Mat picture = (*reader)();
        return picture.size() == pictureSize && picture.type() == pictureType ? picture : cv::Mat();
    }
    const cv::Mat held = png ? cv::imdecode(*png, cv::IMREAD_UNCHANGED) : kept;
    if (held.empty())
        return cv::Mat();
    if (!constantFourth)
        return png ? held : held.clone();
    cv::Mat picture;
    cv::cvtColor(held, picture, cv::COLOR_BGR2BGRA);
    if (fourth != kOpaque)
        cv::bitwise_and(picture, cv::Scalar(kOpaque, kOpaque, kOpaque, fourth), picture);
    return picture;
}

size_t PackedFrame::heldBytes() const
{
    return png ? png->size() : kept.total() * kept.elemSize();
}
