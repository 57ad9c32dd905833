#pragma once

#include "alarmimagefiles.h"
#include "threadend.h"

#include <QImage>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>

// What the alarm-image writer does and with whom it talks.
struct AlarmImageWriterSettings {
    int cameraCount = 0;   // opened cameras
    int positionCount = 0; // detection positions in use
    int ngKeep = 0;        // NG files kept per folder
    int okKeep = 0;        // OK files kept per folder
    QString root = QString::fromLatin1(AlarmImageFiles::kRoot);

    // Pauses: after each file, after the NG file of an NG-then-OK pair (so
    // that the second file's name is at least a second later), and after
    // each camera's pass.
    int filePauseMs = 200;
    int pairPauseMs = 1000;
    int cameraPauseMs = 100;

    // Told of every file written (camera and position from 0, true for an
    // OK image). Called in the writer thread.
    std::function<void(int camera, int position, bool ok, const QString &path)> published;
    // Encodes and writes one image; the default saves a JPEG by the file's
    // suffix at the default quality.
    std::function<bool(const QImage &image, const QString &path)> save;
};

// The alarm-image writer. The interface thread only stores an annotated
// image and raises its flag (resultimages.h); this thread picks flagged
// images up camera by camera, position by position, NG before OK, writes
// each as a JPEG into its folder, keeps the folder at its keep count and
// tells the publishing link where the file is.
//
// ImageSaveMutex is held only to read flags, to copy one buffer out and to
// reset the first NG ROI: never while encoding, pruning, publishing or
// pausing, so the interface thread is never held up by file work.
class SaveFialImageThread : public QThread
{
    Q_OBJECT
public:
    explicit SaveFialImageThread(AlarmImageWriterSettings settings, QObject *parent = nullptr);
    // Stops the thread (flag, wake, wait).
    ~SaveFialImageThread() override;

    // Safe to call more than once.
    void stop();

protected:
    void run() override;

private:
    void writeCamera(int camera, QImage &image);
    void writePosition(int camera, int position, QImage &image);
    bool copyOut(int index, QImage &image);
    QString writeFile(int camera, int position, bool ngFolder, int firstNgRoi, const QImage &image);
    bool pause(int ms);
    bool stopping() const { return stopRequested.load(std::memory_order_relaxed); }

    const AlarmImageWriterSettings settings;
    std::atomic<bool> stopRequested{false};
    ThreadEnd runEnd;
    QMutex pauseMutex;
    QWaitCondition wakeUp;
};
