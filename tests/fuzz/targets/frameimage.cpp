/*
 * Writes the input to one frame.png in a temporary folder and renders that file through
 * camcore::renderPictureFile for four sensor setups differing in size, pixel format and mirroring.
 * A rendered frame must hold exactly packedFrameBytes for that sensor. Once the file is judged no
 * picture, the remaining sensors are skipped, since the same bytes would be judged the same way.
 */
#include "fuzztargets.h"

#include "pixelconvert.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// One folder for the whole run: a file is written and read per input.
const QString &picturePath()
{
    static QTemporaryDir folder;
    static const QString path = QDir(folder.path()).filePath(QStringLiteral("frame.png"));
    return path;
}

struct Sensor {
    int width;
    int height;
    uint32_t format;
    bool mirrorX;
    bool mirrorY;
};

const Sensor kSensors[] = {
    {16, 12, camcore::PixelFormat::Mono8, false, false},
    {7, 5, camcore::PixelFormat::RGB8, true, false},
    {16, 12, camcore::PixelFormat::BayerRG8, true, true},
    {3, 9, camcore::PixelFormat::Mono16, false, true},
};

}  // namespace

int fuzzFrameImage(const uint8_t *data, size_t size)
{
    const QString &path = picturePath();
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    for (const Sensor &sensor : kSensors) {
        // The frame a picture becomes is a whole frame of the sensor.
        std::vector<uint8_t> pixels;
        const camcore::PictureRender outcome = camcore::renderPictureFile(
            QFile::encodeName(path).toStdString(), sensor.width, sensor.height, sensor.format, sensor.mirrorX,
            sensor.mirrorY, pixels);
        if (outcome == camcore::PictureRender::Rendered)
            FUZZ_CHECK(pixels.size() == camcore::packedFrameBytes(sensor.width, sensor.height, sensor.format));
        if (outcome == camcore::PictureRender::NotAPicture)
            return 0;
    }
    return 0;
}
