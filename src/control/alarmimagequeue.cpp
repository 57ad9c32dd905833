/*
 * Holds a bounded list of alarm pictures between a producer and one writer, guarded by a single
 * mutex and condition variable. push decides under the lock whether a picture is taken, replaces a
 * waiting OK picture or displaces another, and logs only after unlocking. pop blocks the writer
 * until a picture or the close arrives. close drops the waiting OK pictures but keeps the
 * NG-folder ones for the writer to drain.
 */
#include "control/alarmimagequeue.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace {

QByteArray describe(const AlarmImage &image)
{
    return QStringLiteral("%1 picture of camera %2, position %3 handed over at %4")
        .arg(QLatin1String(image.ok ? "OK" : "NG"))
        .arg(image.camera + 1)
        .arg(image.position + 1)
        .arg(image.handedOver.toString(QStringLiteral("hh:mm:ss.zzz")))
        .toUtf8();
}

}  // namespace

// A limit below 1 becomes 1, so a full queue always holds a picture to weigh against the newcomer.
AlarmImageQueue::AlarmImageQueue(int limit)
    : limit(qMax(limit, 1))
{
}

void AlarmImageQueue::push(AlarmImage image)
{
    enum { Taken, Replaced, DroppedFull, Refused } outcome = Taken;
    // Whatever leaves the queue is moved here, so its picture is freed and described only after
    // the lock is released.
    AlarmImage gone;  // freed and logged outside the lock
    int waitingNow = 0;
    {
        const std::lock_guard<std::mutex> locker(lock);
        if (closed) {
            outcome = Refused;
            gone = std::move(image);
        } else {
            // Only OK-folder pictures are replaced: NG-folder ones, including recheck-pair OK
            // pictures, skip the search.
            const auto older = image.ngFolder()
                ? waiting.end()
                : std::find_if(waiting.begin(), waiting.end(), [&image](const AlarmImage &w) {
                      return !w.ngFolder() && w.camera == image.camera && w.position == image.position;
                  });
            if (older != waiting.end()) {
                outcome = Replaced;
                gone = std::exchange(*older, std::move(image));
            } else if (int(waiting.size()) >= limit) {
                outcome = DroppedFull;
                // For example, at limit 3 with [NG a, OK b, NG c] waiting, an incoming picture
                // evicts b and the list becomes [a, c, incoming].
                const int victim = victimFor(image);
                if (victim < 0) {
                    gone = std::move(image);
                } else {
                    gone = std::move(waiting[size_t(victim)]);
                    waiting.erase(waiting.begin() + victim);
                    waiting.push_back(std::move(image));
                }
            } else {
                waiting.push_back(std::move(image));
            }
            // A picture counts as received whenever it was not refused, even if it was then
            // dropped; a replacement adds one dropped for the picture it pushed out.
            ++receivedCount;
            if (outcome != Taken)
                ++droppedCount;
        }
        waitingNow = int(waiting.size());
    }
    // Notified after unlocking, so the woken writer does not block on the lock straight away.
    changed.notify_all();
    switch (outcome) {
    case Taken:
        break;
    case Replaced:
        qInfo("alarm image writer behind: the %s is replaced by a newer one before it was written",
              describe(gone).constData());
        break;
    case DroppedFull:
        qWarning("alarm image writer behind, %d pictures waiting: the %s is dropped", waitingNow,
                 describe(gone).constData());
        break;
    case Refused:
        qWarning("alarm image writer has ended: the %s is not written", describe(gone).constData());
        break;
    }
}

int AlarmImageQueue::victimFor(const AlarmImage &incoming) const
{
    const auto oldestOk =
        std::find_if(waiting.begin(), waiting.end(), [](const AlarmImage &w) { return !w.ngFolder(); });
    if (oldestOk != waiting.end())
        return int(oldestOk - waiting.begin());
    // With only NG-folder pictures waiting, an NG-folder newcomer displaces the oldest (index 0),
    // while an OK newcomer is itself dropped.
    return incoming.ngFolder() ? 0 : -1;
}

std::optional<AlarmImage> AlarmImageQueue::pop()
{
    std::unique_lock<std::mutex> locker(lock);
    changed.wait(locker, [this] { return closed || !waiting.empty(); });
    // Empty here means closed and drained, which is the writer's signal to end.
    if (waiting.empty())
        return std::nullopt;
    AlarmImage next = std::move(waiting.front());
    waiting.pop_front();
    return next;
}

void AlarmImageQueue::close()
{
    std::vector<AlarmImage> gone;
    {
        const std::lock_guard<std::mutex> locker(lock);
        if (closed)
            return;
        closed = true;
        // stable_partition keeps the NG-folder pictures at the front in the order they were handed
        // over; the OK tail is moved out and counted as dropped.
        const auto ok = std::stable_partition(waiting.begin(), waiting.end(),
                                              [](const AlarmImage &w) { return w.ngFolder(); });
        std::move(ok, waiting.end(), std::back_inserter(gone));
        waiting.erase(ok, waiting.end());
        droppedCount += int(gone.size());
    }
    changed.notify_all();
    if (!gone.empty())
        qWarning("alarm image writer ends: %d OK pictures not written", int(gone.size()));
}

bool AlarmImageQueue::isClosed() const
{
    const std::lock_guard<std::mutex> locker(lock);
    return closed;
}

bool AlarmImageQueue::pause(int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(ms, 0));
    std::unique_lock<std::mutex> locker(lock);
    // Only close ends the wait early; a push notification fails the predicate and the wait goes
    // on.
    changed.wait_until(locker, deadline, [this] { return closed; });
    return !closed;
}

int AlarmImageQueue::size() const
{
    const std::lock_guard<std::mutex> locker(lock);
    return int(waiting.size());
}

int AlarmImageQueue::received() const
{
    const std::lock_guard<std::mutex> locker(lock);
    return receivedCount;
}

int AlarmImageQueue::dropped() const
{
    const std::lock_guard<std::mutex> locker(lock);
    return droppedCount;
}
