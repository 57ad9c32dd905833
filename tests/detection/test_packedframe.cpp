/*
 * Tests PackedFrame, which holds a cv::Mat in one of two packings, ColourBytes or Compressed, and
 * hands a copy back through unpack(). Each case from roundTrips is run through both packings. The
 * tests check that the bytes come back exactly, that the frame keeps nothing of the caller's
 * buffers, what heldBytes reports, and that compressed() matches compressing at once. readBack
 * frames hold only a size, a type and a reader; the reader runs at each unpack. Empty,
 * default-built and released frames unpack to an empty matrix.
 */
#include "detection/image/packedframe.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

namespace {

// Every byte different from its neighbours, so that a channel or row mixed
// up shows.
cv::Mat patterned(int width, int height, int type)
{
    cv::Mat picture(height, width, type);
    // A fixed seed fills the same bytes on every run, so a failing case fails the same way again.
    cv::RNG rng(7);
    // For 8-bit types the half-open range 0..256 covers every byte value; the 16-bit and float
    // cases get values below 256 in their wider types.
    rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
    return picture;
}

bool sameBytes(const cv::Mat &a, const cv::Mat &b)
{
    // NORM_INF of the difference is the largest absolute element difference, so 0 means every
    // element matches. Size and type are compared first because cv::norm on two matrices needs
    // them to agree.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// The name is streamed into each failure message so the failing case can be told apart.
struct RoundTrip {
    std::string name;
    cv::Mat picture;
};

std::vector<RoundTrip> roundTrips()
{
    // Widths of 641 to 643 give grey rows 641 bytes long and four-channel rows 2572 bytes long.
    // Neither is a multiple of 8.
    cv::Mat fourthZero = patterned(643, 5, CV_8UC4);
    // The clone keeps the same colour bytes as fourthZero, so the two cases differ only in channel
    // 3: all 0 in one, all 255 in the other.
    cv::Mat fourthOpaque = fourthZero.clone();
    cv::Mat fourthPlane(fourthZero.size(), CV_8UC1, cv::Scalar(0));
    cv::insertChannel(fourthPlane, fourthZero, 3);
    // fourthPlane + 255 is a plane of 255s written into channel 3 of the opaque copy; fourthPlane
    // itself stays all zero.
    cv::insertChannel(fourthPlane + 255, fourthOpaque, 3);
    // The region taken from this 100-wide picture has a row step of 100 bytes but only 41 bytes of
    // pixels per row, so its rows are not contiguous.
    const cv::Mat wide = patterned(100, 40, CV_8UC1);
    return {
        {"grey", patterned(641, 7, CV_8UC1)},
        {"three bytes", patterned(642, 6, CV_8UC3)},
        {"fourth byte 0", fourthZero},
        {"fourth byte 255", fourthOpaque},
        {"fourth byte varies", patterned(64, 9, CV_8UC4)},
        {"a region of a larger picture", wide(cv::Rect(3, 5, 41, 17))},
        {"16 bits, kept as a copy", patterned(30, 4, CV_16UC1)},
        {"float, kept as a copy", patterned(30, 4, CV_32FC3)},
        {"one pixel", patterned(1, 1, CV_8UC4)},
    };
}

TEST(PackedFrame, EveryPictureUnpacksByteExactInEitherPacking)
{
    for (const PackedFrame::Packing packing : {PackedFrame::ColourBytes, PackedFrame::Compressed}) {
        for (const RoundTrip &c : roundTrips()) {
            const PackedFrame packed(c.picture, packing);
            EXPECT_EQ(packed.size(), c.picture.size()) << c.name;
            EXPECT_EQ(packed.type(), c.picture.type()) << c.name;
            EXPECT_FALSE(packed.empty()) << c.name;
            // The packing enum is streamed as its integer value.
            EXPECT_TRUE(sameBytes(packed.unpack(), c.picture)) << c.name << ", packing " << packing;
        }
    }
}

TEST(PackedFrame, HoldsNothingOfTheCallersBuffers)
{
    for (const PackedFrame::Packing packing : {PackedFrame::ColourBytes, PackedFrame::Compressed}) {
        for (const RoundTrip &c : roundTrips()) {
            // The clone lets the test overwrite picture while c.picture stays as the reference.
            cv::Mat picture = c.picture.clone();
            const PackedFrame packed(picture, packing);
            cv::Mat first = packed.unpack();
            // After the frame is built, the source is overwritten with 1s and the first unpacked
            // result with 2s. A second unpack must still equal the original, so neither buffer may
            // be the frame's storage.
            picture.setTo(cv::Scalar::all(1));
            first.setTo(cv::Scalar::all(2));
            EXPECT_TRUE(sameBytes(packed.unpack(), c.picture)) << c.name << ", packing " << packing;
        }
    }
}

TEST(PackedFrame, ACameraFrameKeepsThreeBytesAPixelOrFarLessCompressed)
{
    // A smooth colour frame as a camera gives it: fourth byte 0.
    cv::Mat frame(1080, 1920, CV_8UC4, cv::Scalar(70, 80, 90, 0));
    cv::rectangle(frame, cv::Rect(200, 100, 600, 400), cv::Scalar(30, 160, 210, 0), cv::FILLED);
    // 1920 x 1080 x 4 bytes gives 8,294,400. With every fourth byte 0, ColourBytes must keep
    // exactly three of every four bytes, 6,220,800. Compressed must stay under a twentieth,
    // 414,720.
    const size_t frameBytes = frame.total() * frame.elemSize();
    EXPECT_EQ(PackedFrame(frame, PackedFrame::ColourBytes).heldBytes(), frameBytes / 4 * 3);
    EXPECT_LT(PackedFrame(frame, PackedFrame::Compressed).heldBytes(), frameBytes / 20);
    // A varying fourth byte is kept, so 64 x 9 pixels hold all 2304 bytes.
    EXPECT_EQ(PackedFrame(patterned(64, 9, CV_8UC4), PackedFrame::ColourBytes).heldBytes(), 64u * 9u * 4u)
        << "a fourth byte that varies is kept";
}

TEST(PackedFrame, ColourBytesCompressedLaterHoldWhatCompressingAtOnceHolds)
{
    for (const RoundTrip &c : roundTrips()) {
        const PackedFrame colourBytes(c.picture, PackedFrame::ColourBytes);
        const PackedFrame later = colourBytes.compressed();
        const PackedFrame atOnce(c.picture, PackedFrame::Compressed);
        EXPECT_EQ(later.heldBytes(), atOnce.heldBytes()) << c.name;
        EXPECT_EQ(later.size(), c.picture.size()) << c.name;
        EXPECT_EQ(later.type(), c.picture.type()) << c.name;
        EXPECT_TRUE(sameBytes(later.unpack(), c.picture)) << c.name;
        EXPECT_TRUE(sameBytes(colourBytes.unpack(), c.picture)) << c.name << ": the original stays as it was";
        // Compressing an already compressed frame holds the same number of bytes.
        EXPECT_EQ(atOnce.compressed().heldBytes(), atOnce.heldBytes()) << c.name;
    }
    EXPECT_TRUE(PackedFrame().compressed().empty());
}

TEST(PackedFrame, AnEmptyPictureAndAReleasedOneHoldNothing)
{
    const PackedFrame none(cv::Mat{});
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(none.unpack().empty());
    EXPECT_EQ(none.heldBytes(), 0u);
    EXPECT_TRUE(PackedFrame().unpack().empty());

    PackedFrame packed(patterned(20, 10, CV_8UC1));
    // release() empties only the frame it is called on. The copy made before still unpacks the 20
    // by 10 picture.
    const PackedFrame copy = packed;
    packed.release();
    EXPECT_TRUE(packed.empty());
    EXPECT_TRUE(packed.unpack().empty());
    EXPECT_EQ(copy.unpack().size(), cv::Size(20, 10)) << "a copy keeps the picture";
}

TEST(PackedFrame, APictureReadBackHoldsNothingAndUnpacksWhatItsReaderGivesWhenItFits)
{
    const cv::Mat picture = patterned(40, 8, CV_8UC4);
    struct Case {
        const char *what;
        cv::Mat given;
        bool unpacks;
    };
    const Case cases[] = {
        {"the picture", picture, true},
        {"another size", patterned(41, 8, CV_8UC4), false},
        {"another type", patterned(40, 8, CV_8UC1), false},
        {"nothing", cv::Mat(), false},
    };
    for (const Case &c : cases) {
        int reads = 0;
        // The lambda captures reads and the case by reference. It clones so that each call returns
        // a fresh matrix.
        const PackedFrame packed = PackedFrame::readBack(picture.size(), picture.type(), [&] {
            ++reads;
            return c.given.clone();
        });
        EXPECT_FALSE(packed.empty()) << c.what;
        EXPECT_EQ(packed.size(), picture.size()) << c.what;
        EXPECT_EQ(packed.type(), picture.type()) << c.what;
        EXPECT_EQ(packed.heldBytes(), 0u) << c.what;
        // A readBack frame holds no bytes, even after compressed().
        EXPECT_EQ(packed.compressed().heldBytes(), 0u) << c.what;
        EXPECT_EQ(reads, 0) << c.what << ": nothing is read until it is unpacked";
        const cv::Mat unpacked = packed.unpack();
        // Each unpack calls the reader exactly once. The result is returned only when the reader's
        // size and type match the declared ones; any other result, including an empty one, unpacks
        // as empty.
        EXPECT_EQ(reads, 1) << c.what;
        if (c.unpacks)
            EXPECT_TRUE(sameBytes(unpacked, picture)) << c.what;
        else
            EXPECT_TRUE(unpacked.empty()) << c.what;
    }
    // An empty declared size gives an empty frame, whatever the reader would return.
    EXPECT_TRUE(PackedFrame::readBack(cv::Size(), CV_8UC1, [] { return cv::Mat(); }).empty());
}

}  // namespace
