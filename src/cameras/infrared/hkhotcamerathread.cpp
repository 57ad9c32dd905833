#include "hkhotcamerathread.h"

#include "hikircamera.h"

HKHotCameraThread::HKHotCameraThread(HikIRCamera *camera) : QThread(camera), camera(camera) {}

void HKHotCameraThread::run()
{
    // Let the first pictures arrive; stop requests are honoured meanwhile.
    for (int waited = 0; runFlag && waited < kStartDelayMs; waited += kPassMs)
        msleep(kPassMs);
    while (runFlag) {
        camera->convertPendingPicture();
        msleep(kPassMs);
    }
}
