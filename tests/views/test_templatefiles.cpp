/*
 * Checks the on-disk template store of a camera station: how camera and sample indices map to
 * folder and file names, how frames and ignore masks go to BMP files and come back byte for byte,
 * and how loadTemplateSamples builds a TemplateSampleSet. The set has one slot per requested
 * sample, with a presence flag and a PackedFrame per slot. Sample 0 is held compressed in memory,
 * and a synthetic white block is used when no file exists. The other samples are read back from
 * their files on unpack. Files that are cut short, of the wrong depth or of the wrong size are not
 * used.
 */
#include "stations/templatefiles.h"
#include "workdir.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each test starts in its own working folder from WorkDirTest, with the folder of camera 0,
// position 0 already made, so the writes below have somewhere to go.
class TemplateFilesTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        // writeFrameFile and cv::imwrite are given paths inside this folder, and neither of them
        // is shown making it, so it must exist before any test writes.
        ASSERT_TRUE(QDir().mkpath(cameraFolder(0, 0)));
    }
};

// A frame whose every byte differs from its neighbours, so a shifted row
// cannot go unnoticed.
cv::Mat patternedFrame(int width, int height, int type)
{
    // The buffer is filled byte by byte over total() * elemSize(), so channels and pixels are
    // treated alike. Neighbouring bytes differ by 7 or 8 modulo 256, so no two neighbours are ever
    // equal.
    cv::Mat frame(height, width, type);
    for (size_t i = 0; i < frame.total() * frame.elemSize(); ++i)
        frame.data[i] = static_cast<uchar>((i * 7 + i / 13) & 0xFF);
    // The fourth channel is cleared so that a colour frame can equal what the reader yields: the
    // 24-bit case below expects the fourth byte to come back as zero.
    if (type == CV_8UC4)  // the unused byte of a frame is 0
        cv::bitwise_and(frame, cv::Scalar(255, 255, 255, 0), frame);
    return frame;
}

// Compares size and type first, then the whole buffer from datastart to dataend. Any byte moved by
// a wrong row stride makes the std::equal fail.
bool sameBytes(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && a.type() == b.type()
        && std::equal(a.datastart, a.dataend, b.datastart, b.dataend);
}

// Zero-based camera and position indices become one-based digits joined without a separator: (0,
// 0) gives cammer11 and (7, 1) gives cammer82. The template number is used as given, so sample 12
// is template12.bmp.
TEST_F(TemplateFilesTest, FoldersAndFilesAreNumberedFromOneWithoutPadding)
{
    EXPECT_EQ(cameraFolder(0, 0), "./cammer11");
    EXPECT_EQ(templatePath(7, 1, 12), "./cammer82/template12.bmp");
    EXPECT_EQ(ignoreMaskPath(2, 3), "./cammer34/ignorepoint.bmp");
}

// With no files, sample 0 of a 640 x 480 grey camera is a white block from a quarter to three
// quarters of each side. That is rows 120..360 and columns 160..480, both ends included, so the
// block holds 321 * 241 = 77361 non-zero pixels, and the count is 1.
TEST_F(TemplateFilesTest, GreyCameraWithoutFilesGetsTheWhiteCentreBlockAsSampleZero)
{
    const TemplateSampleSet set = loadTemplateSamples(0, 0, 10, FrameFormat{640, 480, false});
    ASSERT_EQ(set.count, 1);
    ASSERT_TRUE(set.present[0]);
    const cv::Mat sample = set.samples[0].unpack();
    EXPECT_EQ(sample.at<uchar>(120, 160), 255);
    EXPECT_EQ(sample.at<uchar>(360, 480), 255) << "both ends inclusive";
    EXPECT_EQ(sample.at<uchar>(119, 160), 0);
    EXPECT_EQ(sample.at<uchar>(120, 159), 0);
    EXPECT_EQ(sample.at<uchar>(361, 480), 0);
    EXPECT_EQ(sample.at<uchar>(360, 481), 0);
    EXPECT_EQ(cv::countNonZero(sample), (480 - 160 + 1) * (360 - 120 + 1));
}

TEST_F(TemplateFilesTest, ColourCameraSyntheticSampleIsACentreBlockOfWholePixels)
{
    // The block is laid out in whole 4-byte pixels: the point at row 100, column 320 lies above
    // row 120 and must be black. A block measured in bytes would end at a different place.
    const cv::Mat sample = syntheticSample(FrameFormat{640, 480, true});
    ASSERT_EQ(sample.type(), CV_8UC4);
    EXPECT_EQ(sample.at<cv::Vec4b>(240, 320), cv::Vec4b(255, 255, 255, 0));
    EXPECT_EQ(sample.at<cv::Vec4b>(360, 480), cv::Vec4b(255, 255, 255, 0));
    EXPECT_EQ(sample.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 0));
    EXPECT_EQ(sample.at<cv::Vec4b>(100, 320), cv::Vec4b(0, 0, 0, 0)) << "not only the first quarter of the bytes";
}

TEST_F(TemplateFilesTest, TemplateOfAnotherDepthIsIgnored)
{
    // A 32-bit file saved as template 1 for a grey camera is not taken: its slot stays absent and
    // empty, and only the synthetic sample 0 counts.
    QImage colour(640, 480, QImage::Format_RGB32);
    colour.fill(Qt::white);
    ASSERT_TRUE(colour.save(templatePath(0, 0, 1), "BMP"));
    const TemplateSampleSet set = loadTemplateSamples(0, 0, 3, FrameFormat{640, 480, false});
    EXPECT_FALSE(set.present[1]);
    EXPECT_TRUE(set.samples[1].empty());
    EXPECT_EQ(set.count, 1) << "only the synthetic sample 0";
}

TEST_F(TemplateFilesTest, FramesOfAnyWidthRoundTripByteExact)
{
    struct Case {
        int width;
        int type;
    };
    // BMP rows are padded to a multiple of 4 bytes. A grey row of 641 needs 3 pad bytes, a row of
    // 642 needs 2 and a row of 640 needs none. A colour row of 643 at 4 bytes per pixel is aligned
    // but has an odd width, so each case tests another stride.
    for (const Case &c : {Case{642, CV_8UC1}, Case{641, CV_8UC1}, Case{643, CV_8UC4}, Case{640, CV_8UC1}}) {
        const cv::Mat frame = patternedFrame(c.width, 5, c.type);
        ASSERT_TRUE(writeFrameFile(templatePath(0, 0, 0), frame)) << c.width;
        // The reader is told the expected size and depth, and it returns the frame in that layout.
        const cv::Mat back = readFrameFile(templatePath(0, 0, 0), FrameFormat{c.width, 5, c.type == CV_8UC4});
        EXPECT_TRUE(sameBytes(frame, back)) << c.width;
    }
}

TEST_F(TemplateFilesTest, FilesWrittenByAnotherProgramReadAsTheirPixels)
{
    struct Case {
        int width;
        bool colour;
    };
    // Files written by cv::imwrite: 3-channel frames become 24-bit BMPs, whose 640-pixel rows are
    // 1920 bytes and aligned, while rows of 642 pixels are 1926 bytes and need 2 pad bytes. Grey
    // frames become 8-bit BMPs.
    for (const Case &c : {Case{640, true}, Case{642, true}, Case{640, false}, Case{642, false}}) {
        // A 24-bit or an 8-bit grey BMP, as an image tool writes them.
        const cv::Mat written = patternedFrame(c.width, 6, c.colour ? CV_8UC3 : CV_8UC1);
        ASSERT_TRUE(cv::imwrite(templatePath(0, 0, 0).toStdString(), written)) << c.width;
        // A colour file is read into 4 bytes per pixel, with a zero fourth byte appended to each
        // pixel. The expected grey frame is the written one unchanged.
        cv::Mat expected = written;
        if (c.colour)
            cv::merge(std::vector<cv::Mat>{written, cv::Mat::zeros(written.size(), CV_8UC1)}, expected);
        const cv::Mat back = readFrameFile(templatePath(0, 0, 0), FrameFormat{c.width, 6, c.colour});
        EXPECT_TRUE(sameBytes(expected, back)) << c.width << " " << c.colour;
    }
}

TEST_F(TemplateFilesTest, IgnoreMaskOfOddWidthRoundTripsAndAWrongSizeIsNotUsed)
{
    // A mask of width 642 round-trips exactly, but asking for width 640 yields an empty mat rather
    // than a cropped or shifted one.
    const cv::Mat mask = patternedFrame(642, 7, CV_8UC1);
    ASSERT_TRUE(writeMaskFile(ignoreMaskPath(0, 0), mask));
    EXPECT_TRUE(sameBytes(mask, readMaskFile(ignoreMaskPath(0, 0), FrameFormat{642, 7, false})));
    EXPECT_TRUE(readMaskFile(ignoreMaskPath(0, 0), FrameFormat{640, 7, false}).empty());
}

// Qt's reader took a file cut by a power cut as a whole picture, its missing
// rows left as the buffer held them: the template was learned as a picture
// of the mould and no one was told.
TEST_F(TemplateFilesTest, AFileCutShortIsNotUsed)
{
    struct Case {
        const char *name;
        int type;
        bool mask;
        // -1 keeps half of the file. Any other value keeps all but the last byte, as the resize
        // below shows.
        qint64 keptBytes;  // of the file, -1: half of it
    };
    const Case cases[] = {
        {"grey template cut in half", CV_8UC1, false, -1},
        {"colour template cut in half", CV_8UC4, false, -1},
        {"colour template short of one byte", CV_8UC4, false, -2},
        {"ignore mask cut in half", CV_8UC1, true, -1},
    };
    for (const Case &c : cases) {
        const cv::Mat frame = patternedFrame(640, 48, c.type);
        const QString file = c.mask ? ignoreMaskPath(0, 0) : templatePath(0, 0, 0);
        ASSERT_TRUE(c.mask ? writeMaskFile(file, frame) : writeFrameFile(file, frame)) << c.name;
        const FrameFormat format{640, 48, c.type == CV_8UC4};
        // The intact file must read, so an empty result after the cut can only come from the cut.
        ASSERT_FALSE((c.mask ? readMaskFile(file, format) : readFrameFile(file, format)).empty()) << c.name;
        QFile cut(file);
        const qint64 size = cut.size();
        // For the "short of one byte" case, size - 1 drops just the final byte of the last row.
        ASSERT_TRUE(cut.resize(c.keptBytes == -1 ? size / 2 : size - 1)) << c.name;
        EXPECT_TRUE((c.mask ? readMaskFile(file, format) : readFrameFile(file, format)).empty()) << c.name;
        if (!c.mask) {
            // Loading a set whose only template is cut must report sample 0 through
            // firstIsStandIn.
            const TemplateSampleSet set = loadTemplateSamples(0, 0, 1, format);
            EXPECT_TRUE(set.firstIsStandIn) << c.name << ": told as a template that cannot be read";
        }
    }
}

// A flat frame with one rectangle compresses well. For width 643 in colour the raw size is 643 *
// 64 * 4 = 164608 bytes, so sample 0 must hold fewer than 16460. In grey the limit is 4115 bytes.
TEST_F(TemplateFilesTest, LoadedSamplesAreKeptPackedAndUnpackAsTheirFiles)
{
    for (const bool colour : {false, true}) {
        const FrameFormat format{643, 64, colour};
        const int type = colour ? CV_8UC4 : CV_8UC1;
        cv::Mat smooth(format.size(), type, cv::Scalar(40, 90, 140, 0));
        smooth(cv::Rect(100, 10, 300, 40)).setTo(cv::Scalar(200, 30, 60, 0));
        const cv::Mat patterned = patternedFrame(format.width, format.height, type);
        ASSERT_TRUE(writeFrameFile(templatePath(0, 0, 0), smooth));
        ASSERT_TRUE(writeFrameFile(templatePath(0, 0, 1), patterned));
        const TemplateSampleSet set = loadTemplateSamples(0, 0, 2, format);
        ASSERT_EQ(set.count, 2) << colour;
        EXPECT_TRUE(sameBytes(set.samples[0].unpack(), smooth)) << colour;
        EXPECT_TRUE(sameBytes(set.samples[1].unpack(), patterned)) << colour;
        EXPECT_LT(set.samples[0].heldBytes(), smooth.total() * smooth.elemSize() / 10) << colour;
    }
}

// The teaching may delete every template file and go on with sample 0
// alone; the other samples are their files.
TEST_F(TemplateFilesTest, SampleZeroIsKeptAndTheOthersAreReadBackFromTheirFiles)
{
    // Sample 0 keeps its bytes in memory (heldBytes > 0). Sample 1 holds none and decodes its file
    // each time it is unpacked.
    const FrameFormat format{64, 48, true};
    const cv::Mat first = patternedFrame(64, 48, CV_8UC4);
    cv::Mat second = first.clone();
    second(cv::Rect(5, 5, 20, 10)).setTo(cv::Scalar(9, 99, 199, 0));
    ASSERT_TRUE(writeFrameFile(templatePath(0, 0, 0), first));
    ASSERT_TRUE(writeFrameFile(templatePath(0, 0, 1), second));
    const TemplateSampleSet set = loadTemplateSamples(0, 0, 2, format);
    ASSERT_EQ(set.count, 2);
    EXPECT_GT(set.samples[0].heldBytes(), 0u);
    EXPECT_EQ(set.samples[1].heldBytes(), 0u);
    EXPECT_TRUE(sameBytes(set.samples[1].unpack(), second));

    // Unpacking sample 1 after switching the current folder must still read the file it was loaded
    // from.
    const QString otherFolder = QDir::current().filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(otherFolder));
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(otherFolder));
    const cv::Mat fromElsewhere = set.samples[1].unpack();
    ASSERT_TRUE(QDir::setCurrent(working));
    EXPECT_TRUE(sameBytes(fromElsewhere, second)) << "the file it was loaded from, whatever folder is current";

    // After both files are deleted, sample 0 still unpacks from memory, while sample 1 unpacks to
    // an empty mat.
    ASSERT_TRUE(QFile::remove(templatePath(0, 0, 0)));
    ASSERT_TRUE(QFile::remove(templatePath(0, 0, 1)));
    EXPECT_TRUE(sameBytes(set.samples[0].unpack(), first));
    EXPECT_TRUE(set.samples[1].unpack().empty()) << "a sample whose file is gone";
}

TEST_F(TemplateFilesTest, OnlySamplesThatExistHoldABuffer)
{
    const FrameFormat format{64, 48, true};
    ASSERT_TRUE(writeFrameFile(templatePath(0, 0, 0), patternedFrame(64, 48, CV_8UC4)));
    ASSERT_TRUE(writeFrameFile(templatePath(0, 0, 3), patternedFrame(64, 48, CV_8UC4)));
    // One hundred slots are asked for and only samples 0 and 3 exist on disk. The vector still has
    // a hundred entries, but only two are non-empty. Sample 3 counts as present even though it
    // holds no bytes of its own.
    const TemplateSampleSet set = loadTemplateSamples(0, 0, 100, format);
    EXPECT_EQ(set.count, 2);
    ASSERT_EQ(set.samples.size(), 100u);
    int buffers = 0;
    for (const PackedFrame &sample : set.samples)
        buffers += sample.empty() ? 0 : 1;
    EXPECT_EQ(buffers, 2);
    EXPECT_TRUE(set.present[3]);
}

}  // namespace
