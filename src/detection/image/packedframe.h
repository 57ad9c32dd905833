#pragma once

#include <opencv2/core.hpp>

#include <functional>
#include <memory>
#include <vector>

// A picture kept for a long time and read seldom (template samples, recent
// NG frames), held in less memory than the frame it came from; unpack()
// gives back every byte. A 4-byte frame whose fourth byte is the same
// everywhere (the cameras deliver 0 there) is kept as its three colour bytes
// and that one value. Compressed, the picture is also packed losslessly as
// PNG in memory: far smaller, but packing a colour 1920 x 1080 frame takes
// tens of milliseconds, and unpacking it some. 8-bit pictures of 1, 3 or 4
// channels are packed; anything else is kept as a copy of its own. Copies
// share the packed bytes, which never change.
//
// A picture that is kept elsewhere already (a file) need not be held at
// all: readBack() keeps only the way to read it, and unpack() reads it
// anew each time.
class PackedFrame
{
public:
    enum Packing { ColourBytes, Compressed };
    using Reader = std::function<cv::Mat()>;

    PackedFrame() = default;
    explicit PackedFrame(const cv::Mat &picture, Packing packing = Compressed);
    // A picture of `size` and `type` that `read` gives back whenever it is
    // unpacked; what it gives of another size or type (or nothing) unpacks
    // empty.
    static PackedFrame readBack(cv::Size size, int type, Reader read);

    // The picture as it was given, in a buffer of its own; empty for none.
    cv::Mat unpack() const;
    // The same picture compressed (itself when it is already, or cannot be).
    PackedFrame compressed() const;

    bool empty() const { return pictureSize.empty(); }
    void release() { *this = PackedFrame(); }
    cv::Size size() const { return pictureSize; }
    int type() const { return pictureType; }
    // Bytes held for the picture.
    size_t heldBytes() const;

private:
    // The bytes to keep as PNG into png; false when they cannot be.
    bool encode(const cv::Mat &toKeep);

    cv::Size pictureSize;
    int pictureType = 0;
    // Kept as three colour bytes: the fourth byte of every pixel.
    bool constantFourth = false;
    uchar fourth = 0;
    std::shared_ptr<const std::vector<uchar>> png;
    cv::Mat kept;  // the picture, or its colour bytes, when not compressed
    std::shared_ptr<const Reader> reader;  // the picture is read back
};
