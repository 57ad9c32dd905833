#pragma once

#include "base/threadend.h"

#include <QThread>

#include <atomic>

class HikIRCamera;

// The infrared camera's conversion thread: every 30 ms it turns the newest
// decoded picture, if one waits, into the camera's frame. Stop: clear the
// run flag, then wait (it ends within one pass).
class HKHotCameraThread : public QThread
{
public:
    static constexpr int kPassMs = 30;
    static constexpr int kStartDelayMs = 300;

    explicit HKHotCameraThread(HikIRCamera *camera);

    void setRunning(bool running) { runFlag = running; }
    // Clears the run flag and waits for the thread to end.
    void stop();

protected:
    void run() override;

private:
    HikIRCamera *const camera;
    std::atomic<bool> runFlag{false};
    ThreadEnd runEnd;
};
