#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// The thread that talks to one camera's driver: the link watch and its
// reconnection, the settings, starting and stopping the grab. A camera that
// no longer answers holds each of those calls for seconds (a reconnection
// searches the network and waits for it); here that wait is its own thread's
// alone, never the screen's, the cycle's or another camera's.
//
// Commands run one after another in the order they were posted; posting
// never waits for them. Once the watch is started, `notice` runs every
// kNoticeInterval and `watch` every kWatchInterval between the commands.
class StationLink
{
public:
    static constexpr std::chrono::milliseconds kNoticeInterval{50};
    static constexpr std::chrono::milliseconds kWatchInterval{1000};

    // name: the thread's name ("link 1"). nice: as WorkerPool's.
    StationLink(const std::string &name, int nice, std::function<void()> notice, std::function<void()> watch);
    // Ends the thread after the call it is in; commands not begun are
    // dropped (the program or the station is going).
    ~StationLink();
    StationLink(const StationLink &) = delete;
    StationLink &operator=(const StationLink &) = delete;

    // Queues `command` and returns at once. It must not throw.
    void post(std::function<void()> command);
    // The periodic watch begins (once the station is in the machine's run).
    void startWatch();
    // Returns once every command posted before has run: for tests and for
    // whoever must know the driver has taken a setting.
    void settle();
    // The calling thread is this link's.
    bool isCurrent() const { return std::this_thread::get_id() == worker.get_id(); }

private:
    void run(const std::string &name, int nice);

    const std::function<void()> notice;
    const std::function<void()> watch;
    std::mutex lock;  // guards everything below but `worker`
    std::condition_variable woken;
    std::condition_variable ran;
    std::deque<std::function<void()>> queued;
    unsigned long long posted = 0;
    unsigned long long done = 0;
    bool watching = false;
    bool stopping = false;
    std::thread worker;
};
