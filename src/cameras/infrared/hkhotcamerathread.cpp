/*
 * Runs the infrared camera's picture conversion on its own thread: after a start delay of up to
 * 300 ms, it calls convertPendingPicture every 30 ms until the run flag is cleared.
 */
#include "cameras/infrared/hkhotcamerathread.h"

#include "cameras/infrared/hikircamera.h"

HKHotCameraThread::HKHotCameraThread(HikIRCamera *camera) : QThread(camera), camera(camera) {}

void HKHotCameraThread::stop()
{
    setRunning(false);
    wait();
    runEnd.take();
}

void HKHotCameraThread::run()
{
    const ThreadEnd::Scope end(runEnd);
    // Let the first pictures arrive; stop requests are honoured meanwhile.
    for (int waited = 0; runFlag && waited < kStartDelayMs; waited += kPassMs)
        msleep(kPassMs);
    while (runFlag) {
        camera->convertPendingPicture();
        msleep(kPassMs);
    }
}
