#pragma once

#include <chrono>
#include <memory>
#include <thread>

// Carries the status lamps' writes to the GPIO library in a thread of its
// own, in the order they were given: whoever decides a lamp (the cycle, in
// its real-time thread) goes on at once, whatever the library takes (its
// stand-in appends to a file in the working folder, which a frozen disk
// holds). That thread is the only one that calls the library once it runs.
class LampWriter
{
public:
    LampWriter();
    // Writes what is queued and joins the thread; a library that does not
    // answer within kExitWait keeps the thread until the process ends.
    ~LampWriter();
    LampWriter(const LampWriter &) = delete;
    LampWriter &operator=(const LampWriter &) = delete;

    // Queues lamp `lamp` := `level` and returns at once. A write of the same
    // lamp still waiting gives way to this one, so a library that stalls
    // keeps no more than one write per lamp waiting.
    void write(int lamp, int level);

    static constexpr std::chrono::milliseconds kExitWait{1000};

private:
    struct State;
    static void run(const std::shared_ptr<State> &state);

    // Shared with the thread, which may outlive this object on a library
    // that does not answer.
    std::shared_ptr<State> state;
    std::thread thread;
};
