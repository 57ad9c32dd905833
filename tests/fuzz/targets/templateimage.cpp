#include "fuzztargets.h"

#include "stations/templatefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// One folder for the whole run: a file is written and read per input.
const QString &imagePath()
{
    static QTemporaryDir folder;
    static const QString path = QDir(folder.path()).filePath(QStringLiteral("template0.bmp"));
    return path;
}

// Grey and 4-byte frames, with rows a multiple of 4 bytes and not.
const FrameFormat kFormats[] = {{8, 6, false}, {6, 5, false}, {8, 6, true}, {3, 7, true}, {1, 1, false}};

}  // namespace

int fuzzTemplateImage(const uint8_t *data, size_t size)
{
    const QString &path = imagePath();
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    for (const FrameFormat &format : kFormats) {
        // A file is taken as a frame of the camera's size and kind, or not.
        const cv::Mat frame = readFrameFile(path, format);
        if (!frame.empty()) {
            FUZZ_CHECK(frame.cols == format.width && frame.rows == format.height && frame.type() == format.cvType());
            FUZZ_CHECK(frame.isContinuous() || frame.step[0] >= size_t(format.width * format.bytesPerPixel()));
            // What is taken is stored and read back unchanged.
            QTemporaryDir again;
            const QString copy = QDir(again.path()).filePath(QStringLiteral("copy.bmp"));
            FUZZ_CHECK(writeFrameFile(copy, frame));
            const cv::Mat reread = readFrameFile(copy, format);
            FUZZ_CHECK(!reread.empty() && cv::countNonZero(reread.reshape(1) != frame.reshape(1)) == 0);
        }
        const cv::Mat mask = readMaskFile(path, format);
        if (!mask.empty())
            FUZZ_CHECK(mask.cols == format.width && mask.rows == format.height && mask.type() == CV_8UC1);
    }
    return 0;
}
