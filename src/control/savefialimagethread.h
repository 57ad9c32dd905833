#pragma once

#include "control/alarmimagefiles.h"
#include "control/alarmimagequeue.h"

#include <QImage>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// What the alarm-image writer does and with whom it talks.
struct AlarmImageWriterSettings {
    int ngKeep = 0;  // NG files kept per folder
    int okKeep = 0;  // OK files kept per folder
    QString root = QString::fromLatin1(AlarmImageFiles::kRoot);
    // Pictures that may wait before OK pictures are dropped (AlarmImageQueue).
    int maxPending = AlarmImageQueue::kDefaultLimit;

    // Pauses: after each file, and after the NG file of an NG-then-OK pair
    // (so that the second file's name is at least a second later).
    int filePauseMs = 200;
    int pairPauseMs = 1000;

    // Told of every file written (camera and position from 0, true for an
    // OK image). Called in the writer thread.
    std::function<void(int camera, int position, bool ok, const QString &path)> published;
    // Encodes and writes one image; the default saves a JPEG by the file's
    // suffix at the default quality.
    std::function<bool(const QImage &image, const QString &path)> save;
};

// The alarm-image writer. The interface thread hands it annotated pictures
// (hand()), which only queues them; this thread takes them in that order,
// writes each as a JPEG into its folder, keeps the folder at its keep count
// and tells the publishing link where the file is.
class SaveFialImageThread : public QThread
{
    Q_OBJECT
public:
    explicit SaveFialImageThread(AlarmImageWriterSettings settings, QObject *parent = nullptr);
    // Stops the thread (see stop()).
    ~SaveFialImageThread() override;

    // Queues a picture; never waits for file work. A picture of a camera or
    // position out of range, or without pixels, is logged and dropped.
    void hand(AlarmImage image);
    // Ends the writer: OK pictures still waiting are dropped, the NG ones
    // are written first. Safe to call more than once.
    void stop();

    const AlarmImageQueue &queue() const { return pending; }

protected:
    void run() override;

private:
    void write(const AlarmImage &image);
    QString writeFile(const AlarmImage &image);

    const AlarmImageWriterSettings settings;
    AlarmImageQueue pending;
    std::atomic<bool> runEnded{false};  // set as the loop ends (see stop())
};
