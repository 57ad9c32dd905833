#include "stations/templatefiles.h"

#include "base/workerpool.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int kGreyLevels = 256;
constexpr int kGreyBits = 8;
constexpr int kFourByteBits = 32;
constexpr uchar kWhite = 255;
constexpr char kFileFormat[] = "BMP";
constexpr int kScanlineAlignment = 4;

// Copies `rows` rows of `rowBytes` between buffers of different strides.
void copyRows(uchar *destination, int destinationStride, const uchar *source, int sourceStride, int rowBytes,
              int rows)
{
    for (int y = 0; y < rows; ++y)
        std::memcpy(destination + y * destinationStride, source + y * sourceStride, static_cast<size_t>(rowBytes));
}

cv::Mat imageToMat(const QImage &image, int type, int bytesPerPixel)
{
    cv::Mat out(image.height(), image.width(), type);
    const int rowBytes = image.width() * bytesPerPixel;
    copyRows(out.data, static_cast<int>(out.step), image.constBits(), image.bytesPerLine(), rowBytes, image.height());
    // The unused byte of a 4-byte frame is 0, as the drivers deliver it; a
    // BMP file keeps no such byte and reads back as 0xFF.
    if (type == CV_8UC4)
        cv::bitwise_and(out, cv::Scalar(255, 255, 255, 0), out);
    return out;
}

QImage matToImage(const cv::Mat &mat, QImage::Format format, int bytesPerPixel)
{
    QImage image(mat.cols, mat.rows, format);
    if (image.isNull())
        return image;
    if (format == QImage::Format_Indexed8)
        image.setColorTable(greyColourTable());
    copyRows(image.bits(), image.bytesPerLine(), mat.data, static_cast<int>(mat.step), mat.cols * bytesPerPixel,
             mat.rows);
    return image;
}

// Where a BMP file's header keeps what its size depends on.
constexpr int kBmpHeaderBytes = 34;
constexpr int kBmpPixelOffsetAt = 10;
constexpr int kBmpWidthAt = 18;
constexpr int kBmpHeightAt = 22;
constexpr int kBmpBitsAt = 28;
constexpr int kBmpCompressionAt = 30;
constexpr quint32 kBmpUncompressed = 0;
constexpr quint32 kBmpBitFields = 3;

quint32 littleEndianAt(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<uchar>(bytes.at(at + i));
    return value;
}

// Qt's BMP reader takes a file cut short as a whole picture and leaves the
// rows it could not read as they were: a template cut by a power cut would
// be learned as a picture of the mould. Empty when the file holds every row
// its header promises (or is no uncompressed BMP), else what is missing.
QString cutBmpProblem(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray header = file.read(kBmpHeaderBytes);
    if (header.size() < kBmpHeaderBytes || !header.startsWith("BM"))
        return QString();
    const quint32 compression = littleEndianAt(header, kBmpCompressionAt, 4);
    if (compression != kBmpUncompressed && compression != kBmpBitFields)
        return QString();
    const qint64 width = static_cast<qint32>(littleEndianAt(header, kBmpWidthAt, 4));
    const qint64 height = std::abs(static_cast<qint64>(static_cast<qint32>(littleEndianAt(header, kBmpHeightAt, 4))));
    const qint64 bits = littleEndianAt(header, kBmpBitsAt, 2);
    if (width <= 0 || bits <= 0)
        return QString();
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    const qint64 pixelOffset = littleEndianAt(header, kBmpPixelOffsetAt, 4);
    // A damaged header may promise more than any file holds (and more than
    // a 64-bit count): such a file is cut short whatever its size.
    if (height > 0 && rowBytes > (std::numeric_limits<qint64>::max() - pixelOffset) / height)
        return QStringLiteral("%1 bytes, far fewer than its header promises").arg(file.size());
    const qint64 needed = pixelOffset + rowBytes * height;
    if (file.size() >= needed)
        return QString();
    return QStringLiteral("%1 of the %2 bytes its header promises").arg(file.size()).arg(needed);
}

bool validFormat(const FrameFormat &format)
{
    return format.width > 0 && format.height > 0;
}

// How a file of the frame's kind decodes: RGB32 for 32 bits, Indexed8 for 8.
QImage::Format decodedFormat(int depth)
{
    return depth == kFourByteBits ? QImage::Format_RGB32 : QImage::Format_Indexed8;
}

// An image file of the frame's size and the given bit depth as a buffer of
// the format; empty when it is missing or does not fit (a mismatched file is
// treated as absent). A file whose header promises the frame's size and
// kind is decoded straight into the returned buffer: a template file is read
// many times at start-up, on many threads, and a second frame-sized buffer
// for each read would stay behind in each thread's heap.
cv::Mat readSizedFile(const QString &path, const FrameFormat &format, int depth)
{
    if (!validFormat(format))
        return cv::Mat();
    const QString cut = cutBmpProblem(path);
    if (!cut.isEmpty()) {
        qWarning("%s is cut short (%s); not used", qUtf8Printable(path), qUtf8Printable(cut));
        return cv::Mat();
    }
    QImageReader reader(path);
    cv::Mat pixels;
    QImage image;
    const QImage::Format kind = decodedFormat(depth);
    // Qt's decoders take scanlines as 32-bit aligned (a BMP row is read with
    // its padding), so only such a buffer is decoded into.
    const bool alignedRows = (format.width * format.bytesPerPixel()) % kScanlineAlignment == 0;
    // A header that declares another size is refused before anything is
    // decoded: a damaged one may declare millions of rows.
    const QSize declared = reader.size();
    if (declared.isValid() && declared != QSize(format.width, format.height)) {
        qInfo("%s: %dx%d does not fit the camera's %dx%d images; not used", qUtf8Printable(path), declared.width(),
              declared.height(), format.width, format.height);
        return cv::Mat();
    }
    if (alignedRows && declared == QSize(format.width, format.height) && reader.imageFormat() == kind) {
        pixels.create(format.height, format.width, format.cvType());
        image = QImage(pixels.data, pixels.cols, pixels.rows, static_cast<int>(pixels.step), kind);
    }
    if (!reader.read(&image))
        return cv::Mat();
    if (image.width() != format.width || image.height() != format.height || image.depth() != depth) {
        qInfo("%s: %dx%d, %d bits does not fit the camera's %dx%d, %d-bit images; not used", qUtf8Printable(path),
              image.width(), image.height(), image.depth(), format.width, format.height, depth);
        return cv::Mat();
    }
    if (pixels.empty() || image.constBits() != pixels.data)
        return imageToMat(image, format.cvType(), format.bytesPerPixel());
    // Decoded in place; the unused byte is 0, as imageToMat leaves it.
    if (format.cvType() == CV_8UC4)
        cv::bitwise_and(pixels, cv::Scalar(255, 255, 255, 0), pixels);
    return pixels;
}

// Sample `slot` from its file, empty when the file is missing or does not
// fit. Slot 0 is kept packed: the teaching may delete every file and go on
// with it. The other slots are read back from their files when a model
// learns them or the teaching shows them, so a camera holds one sample.
PackedFrame loadSample(const QString &path, const FrameFormat &format, int slot)
{
    const cv::Mat sample = readFrameFile(path, format);
    if (sample.empty() || slot == 0)
        return PackedFrame(sample);
    // Found where it was at the start, whatever folder is current later.
    const QString file = QFileInfo(path).absoluteFilePath();
    return PackedFrame::readBack(sample.size(), sample.type(), [file, format] { return readFrameFile(file, format); });
}

}  // namespace

QString cameraFolder(int camera, int detect)
{
    return QStringLiteral("./cammer%1%2").arg(camera + 1).arg(detect + 1);
}

QString templatePath(int camera, int detect, int sample)
{
    return QStringLiteral("%1/template%2.bmp").arg(cameraFolder(camera, detect)).arg(sample);
}

QString templateFileTime(int camera, int detect, int sample)
{
    static const QString format = QStringLiteral("yyyy-MM-dd hh.mm.ss");
    const QFileInfo file(templatePath(camera, detect, sample));
    return file.exists() ? file.lastModified().toString(format) : QString();
}

int templateIndexFromName(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^template(\\d{1,6})\\.bmp$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QFileInfoList recordPictures(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Time);
}

QString ignoreMaskPath(int camera, int detect)
{
    return cameraFolder(camera, detect) + QStringLiteral("/ignorepoint.bmp");
}

const QVector<QRgb> &greyColourTable()
{
    // Never destroyed: the station files' writer, kept for the process, may
    // still write a picture while the program's statics are torn down.
    static const QVector<QRgb> *const table = [] {
        auto *entries = new QVector<QRgb>;
        entries->reserve(kGreyLevels);
        for (int i = 0; i < kGreyLevels; ++i)
            entries->append(qRgb(i, i, i));
        return entries;
    }();
    return *table;
}

cv::Mat readFrameFile(const QString &path, const FrameFormat &format)
{
    return readSizedFile(path, format, format.fourBytePixels ? kFourByteBits : kGreyBits);
}

bool writeFrameFile(const QString &path, const cv::Mat &frame)
{
    if (frame.empty() || (frame.type() != CV_8UC1 && frame.type() != CV_8UC4))
        return false;
    const bool grey = frame.type() == CV_8UC1;
    const QImage image = matToImage(frame, grey ? QImage::Format_Indexed8 : QImage::Format_RGB32, grey ? 1 : 4);
    if (image.isNull() || !image.save(path, kFileFormat)) {
        qWarning("cannot write %s", qUtf8Printable(path));
        return false;
    }
    return true;
}

cv::Mat readMaskFile(const QString &path, const FrameFormat &format)
{
    return readSizedFile(path, FrameFormat{format.width, format.height, false}, kGreyBits);
}

bool writeMaskFile(const QString &path, const cv::Mat &mask)
{
    if (mask.empty() || mask.type() != CV_8UC1)
        return false;
    const QImage image = matToImage(mask, QImage::Format_Indexed8, 1);
    if (image.isNull() || !image.save(path, kFileFormat)) {
        qWarning("cannot write %s", qUtf8Printable(path));
        return false;
    }
    return true;
}

cv::Mat syntheticSample(const FrameFormat &format)
{
    if (!validFormat(format))
        return cv::Mat();
    cv::Mat sample = cv::Mat::zeros(format.size(), format.cvType());
    const int w = format.width;
    const int h = format.height;
    // Both ends inclusive, clipped to the frame.
    const cv::Range columns(w / 4, std::min(w, 3 * (w / 4) + 1));
    const cv::Range rows(h / 4, std::min(h, 3 * (h / 4) + 1));
    const cv::Scalar white = format.fourBytePixels ? cv::Scalar(kWhite, kWhite, kWhite, 0) : cv::Scalar(kWhite);
    sample(rows, columns).setTo(white);
    return sample;
}

TemplateSampleSet loadTemplateSamples(int camera, int detect, int slotCount, const FrameFormat &format)
{
    TemplateSampleSet set;
    const int count = std::max(1, slotCount);
    set.samples.resize(static_cast<size_t>(count));
    set.present.assign(static_cast<size_t>(count), false);
    // Read and packed side by side: packing a whole frame takes a while. On
    // threads of our own rather than OpenCV's parallel loop, whose hand-over
    // to TBB's workers ThreadSanitizer cannot follow; a failure comes back
    // through its task's future.
    {
        WorkerPool readers(std::min(count, usableCoreCount()), "template read");
        std::vector<std::future<void>> read;
        for (int i = 0; i < count; ++i) {
            auto task = std::make_shared<std::packaged_task<void()>>([&set, &format, camera, detect, i] {
                set.samples[static_cast<size_t>(i)] = loadSample(templatePath(camera, detect, i), format, i);
            });
            read.push_back(task->get_future());
            readers.start([task] { (*task)(); });
        }
        readers.waitForDone();
        for (std::future<void> &sample : read)
            sample.get();
    }
    for (int i = 0; i < count; ++i) {
        if (set.samples[static_cast<size_t>(i)].empty())
            continue;
        set.present[static_cast<size_t>(i)] = true;
        ++set.count;
    }
    if (!set.present[0]) {
        set.firstIsStandIn = true;
        set.samples[0] = PackedFrame(syntheticSample(format));
        set.present[0] = !set.samples[0].empty();
        set.count += set.present[0] ? 1 : 0;
    }
    return set;
}
