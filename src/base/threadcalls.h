#pragma once

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// Calls handed to the thread this object lives in and run there from its
// event loop, in the order they were given.
//
// Qt's own queued calls (invokeMethod with a function, a queued lambda) do
// the same, but the function and what it captured travel inside Qt's event
// queue, ordered by Qt's locks, which ThreadSanitizer cannot see in a Qt not
// built for it: every such call reads as a race and hides the real ones.
// Here the functions pass through a std::mutex it follows, and Qt only
// delivers the wake-up, which carries nothing of ours.
class ThreadCalls : public QObject
{
    Q_OBJECT
public:
    explicit ThreadCalls(QObject *parent = nullptr);
    ~ThreadCalls() override;
    ThreadCalls(const ThreadCalls &) = delete;
    ThreadCalls &operator=(const ThreadCalls &) = delete;

    // Queues `work` to run in this object's thread and returns at once.
    // Calls still queued when the object is destroyed are dropped.
    void post(std::function<void()> work);
    // Runs `work` in this object's thread and returns once it ran: at once
    // when called from that thread. The thread's event loop must run (or
    // come to run), as for a blocking queued call.
    void call(const std::function<void()> &work);

private slots:
    void runQueued();

private:
    std::mutex lock;  // guards everything below
    std::condition_variable ran;
    std::deque<std::function<void()>> queued;
    quint64 given = 0;
    quint64 done = 0;
};
