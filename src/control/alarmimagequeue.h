#pragma once

#include <QDateTime>
#include <QImage>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

// An annotated result picture handed to the alarm-image writer: what the
// file's folder and name need travels with the picture.
struct AlarmImage {
    int camera = -1;    // from 0
    int position = -1;  // from 0
    bool ok = false;    // an OK picture; else NG
    // One of an NG picture and the OK picture of its passing re-check,
    // handed over together: both go into the NG folder under the NG's ROI
    // number, the NG first.
    bool recheckPair = false;
    // 1-based number of the first NG ROI, 0 for none: the file name's prefix.
    int firstNgRoi = 0;
    QImage picture;
    QDateTime handedOver;

    // Pictures of the NG folder are kept before any OK picture.
    bool ngFolder() const { return !ok || recheckPair; }
};

// The pictures waiting for the alarm-image writer, written in the order
// they were handed over. The producer (the interface thread) never waits
// for the writer's file work: the lock covers only the list itself.
//
// When the writer falls behind:
// - an OK picture handed over while an OK picture of the same camera and
//   position still waits takes that one's place (the latest result);
// - at `limit` waiting pictures the oldest waiting OK picture is dropped;
//   with none waiting, a new OK picture is dropped; when only NG-folder
//   pictures wait (the writer is stuck for many cycles), the oldest of them
//   goes, so that memory stays bounded. Every drop is logged.
// Once closed, the OK pictures still waiting are dropped and the NG-folder
// pictures are still given out, so that none is lost at exit.
class AlarmImageQueue
{
public:
    // About one verdict's worth of pictures of 8 cameras at 8 positions.
    static constexpr int kDefaultLimit = 64;

    explicit AlarmImageQueue(int limit = kDefaultLimit);

    // Producer. A picture handed over after close() is refused (logged).
    void push(AlarmImage image);
    // Writer: the next picture, waiting while none waits; none once the
    // queue is closed and empty.
    std::optional<AlarmImage> pop();
    // Ends the queue (see above) and wakes the writer.
    void close();
    bool isClosed() const;
    // Writer pauses: waits up to `ms`, returning early when the queue is
    // closed. False when the queue is closed.
    bool pause(int ms);

    int size() const;
    // Pictures taken in and dropped so far (a picture that took another's
    // place counts in both).
    int received() const;
    int dropped() const;

private:
    // The picture to give way for `incoming`: its index, or -1 for
    // `incoming` itself. Called with the lock held on a full queue.
    int victimFor(const AlarmImage &incoming) const;

    const int limit;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<AlarmImage> waiting;
    bool closed = false;
    int receivedCount = 0;
    int droppedCount = 0;
};
