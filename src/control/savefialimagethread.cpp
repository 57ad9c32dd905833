#include "savefialimagethread.h"

#include "alarmimagefiles.h"
#include "globals.h"
#include "resultimages.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QMutexLocker>

#include <cstring>
#include <mutex>
#include <utility>

namespace {

bool saveJpeg(const QImage &image, const QString &path)
{
    return image.save(path);
}

}  // namespace

SaveFialImageThread::SaveFialImageThread(AlarmImageWriterSettings writerSettings, QObject *parent)
    : QThread(parent)
    , settings([&writerSettings] {
        if (!writerSettings.save)
            writerSettings.save = saveJpeg;
        return std::move(writerSettings);
    }())
{
    setObjectName(QStringLiteral("SaveFialImageThread"));
}

SaveFialImageThread::~SaveFialImageThread()
{
    stop();
}

void SaveFialImageThread::stop()
{
    {
        QMutexLocker locker(&pauseMutex);
        stopRequested = true;
        wakeUp.wakeAll();
    }
    wait();
    runEnd.take();
}

void SaveFialImageThread::run()
{
    const ThreadEnd::Scope end(runEnd);
    const int cameras = qBound(0, settings.cameraCount, kResultImageCameras);
    QImage images[kResultImageCameras];
    while (!stopping()) {
        for (int c = 0; c < cameras && !stopping(); ++c) {
            writeCamera(c, images[c]);
            pause(settings.cameraPauseMs);
        }
        if (cameras == 0)
            pause(settings.cameraPauseMs);
    }
}

// One image object per camera, reused for all its positions and passes.
void SaveFialImageThread::writeCamera(int camera, QImage &image)
{
    const int positions = qBound(0, settings.positionCount, kResultImagePositions);
    for (int d = 0; d < positions && !stopping(); ++d)
        writePosition(camera, d, image);
}

void SaveFialImageThread::writePosition(int camera, int position, QImage &image)
{
    bool ng = false;
    bool ok = false;
    int firstNgRoi = 0;
    QSize size;
    {
        const std::lock_guard<std::mutex> locker(*ImageSaveMutex);
        const ResultImageEntry &ngEntry = ResultImageSlot[resultImageIndex(camera, position, kResultImageNg)];
        ng = ngEntry.ready;
        ok = ResultImageSlot[resultImageIndex(camera, position, kResultImageOk)].ready;
        firstNgRoi = FirstNgRoiNumber[camera][position];
        size = QSize(ngEntry.width, ngEntry.height);  // the same for every entry of a camera
    }
    if (!ng && !ok)
        return;
    if (image.size() != size || image.format() != QImage::Format_RGB32)
        image = QImage(size, QImage::Format_RGB32);

    for (const int outcome : {kResultImageNg, kResultImageOk}) {
        if (stopping() || !copyOut(resultImageIndex(camera, position, outcome), image))
            continue;
        const bool okImage = outcome == kResultImageOk;
        // An OK image that comes with an NG image is the passing re-check:
        // it joins the NG image in the NG folder, under the same prefix.
        const bool ngFolder = !okImage || ng;
        const QString path = writeFile(camera, position, ngFolder, firstNgRoi, image);
        if (!path.isEmpty() && settings.published)
            settings.published(camera, position, okImage, path);
        // The pair's second file must get a name at least a second later.
        pause(!okImage && ng && ok ? settings.pairPauseMs : settings.filePauseMs);
    }
    if (ng) {
        const std::lock_guard<std::mutex> locker(*ImageSaveMutex);
        FirstNgRoiNumber[camera][position] = 0;
    }
}

// Copies a flagged buffer into `image` (already of its size) and clears the
// flag, in one hold of the lock. False when the flag is not raised.
bool SaveFialImageThread::copyOut(int index, QImage &image)
{
    const std::lock_guard<std::mutex> locker(*ImageSaveMutex);
    ResultImageEntry &entry = ResultImageSlot[index];
    if (!entry.ready)
        return false;
    entry.ready = false;
    const qsizetype bytes = entry.buffer.size();
    if (bytes != entry.imageBytes() || bytes != image.sizeInBytes())
        return false;
    std::memcpy(image.bits(), entry.buffer.constData(), static_cast<size_t>(bytes));
    return true;
}

// Prunes the folder and writes the file; the file's path, or an empty text
// when it could not be written (logged, and then not published).
QString SaveFialImageThread::writeFile(int camera, int position, bool ngFolder, int firstNgRoi, const QImage &image)
{
    const QDir folder(AlarmImageFiles::folder(settings.root, camera, position, !ngFolder));
    // Someone may have cleared the image folders while the monitor runs.
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        qWarning("alarm image folder %s could not be created", qUtf8Printable(folder.path()));
    AlarmImageFiles::prune(folder, ngFolder ? settings.ngKeep : settings.okKeep);
    const QString path = QStringLiteral("%1/%2").arg(
        folder.absolutePath(), AlarmImageFiles::fileName(QDateTime::currentDateTime(), firstNgRoi));
    if (!settings.save(image, path)) {
        qWarning("alarm image %s could not be written", qUtf8Printable(path));
        return QString();
    }
    return path;
}

bool SaveFialImageThread::pause(int ms)
{
    // A wait condition may wake early; the pair's second file must still be
    // named a whole second later, or it would take the first one's name.
    const QDeadlineTimer deadline(qMax(ms, 0));
    QMutexLocker locker(&pauseMutex);
    while (!stopping() && !deadline.hasExpired())
        wakeUp.wait(&pauseMutex, deadline);
    return !stopping();
}
