#include "control/savefialimagethread.h"

#include "control/alarmimagefiles.h"
#include "params/systemparam.h"

#include <QDateTime>
#include <QDir>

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
    , pending(settings.maxPending)
{
    setObjectName(QStringLiteral("SaveFialImageThread"));
}

SaveFialImageThread::~SaveFialImageThread()
{
    stop();
}

void SaveFialImageThread::hand(AlarmImage image)
{
    if (image.camera < 0 || image.camera >= kCameraSlots || image.position < 0 || image.position >= kDetectPositions
        || image.picture.isNull()) {
        qWarning("alarm image of camera %d, position %d not queued: %s", image.camera + 1, image.position + 1,
                 image.picture.isNull() ? "no picture" : "no such camera or position");
        return;
    }
    pending.push(std::move(image));
}

void SaveFialImageThread::stop()
{
    pending.close();
    wait();
    // wait() orders the loop's last reads of the settings before whatever
    // the caller does next (the destructor frees them), but through Qt's own
    // locks, which ThreadSanitizer does not see; this pair shows it the order.
    runEnded.load(std::memory_order_acquire);
}

void SaveFialImageThread::run()
{
    while (std::optional<AlarmImage> image = pending.pop())
        write(*image);
    runEnded.store(true, std::memory_order_release);
}

void SaveFialImageThread::write(const AlarmImage &image)
{
    const QString path = writeFile(image);
    if (!path.isEmpty() && settings.published)
        settings.published(image.camera, image.position, image.ok, path);
    // The pair's second file gets a name at least a second later; the pause
    // between other files only spreads the disk work. Both are skipped
    // while the NG pictures are written at exit (names stay apart anyway).
    pending.pause(image.recheckPair && !image.ok ? settings.pairPauseMs : settings.filePauseMs);
}

// Prunes the folder and writes the file; the file's path, or an empty text
// when it could not be written (logged, and then not published).
QString SaveFialImageThread::writeFile(const AlarmImage &image)
{
    const bool ngFolder = image.ngFolder();
    const QDir folder(AlarmImageFiles::folder(settings.root, image.camera, image.position, !ngFolder));
    // Someone may have cleared the image folders while the monitor runs.
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        qWarning("alarm image folder %s could not be created", qUtf8Printable(folder.path()));
    AlarmImageFiles::prune(folder, ngFolder ? settings.ngKeep : settings.okKeep);
    const QString path = folder.absoluteFilePath(
        AlarmImageFiles::freeFileName(folder, QDateTime::currentDateTime(), image.firstNgRoi));
    if (!settings.save(image.picture, path)) {
        qWarning("alarm image %s could not be written", qUtf8Printable(path));
        return QString();
    }
    return path;
}
