#pragma once

#include "cameras/cameradriverbase.h"

namespace cv {
class Mat;
}

// Stands in for camera hardware: two grey cameras whose frames are the
// bitmaps "cammer15/template0.bmp", "cammer15/template1.bmp" (camera 0) and
// "cammer25/..." (camera 1) in the working folder. A frame is produced only by
// softTrigger (the operator's manual snapshot), alternating the two files.
// Its calls come one at a time, from whichever thread its station runs in.
class SimulateCamera : public CameraDriverBase
{
public:
    static constexpr int kDeviceCount = 2;
    static constexpr int kTemplateCount = 2;

    explicit SimulateCamera(const CameraInfo &info = CameraInfo());

    bool openCamera() override;
    void closeCamera() override {}
    bool startGrab() override { return true; }
    void stopGrab() override {}
    void stopAndClose() override {}
    bool reconnect() override { return false; }
    void softTrigger() override;
    // Copies the buffer on every call but reports no new frame: the view
    // shows the last snapshot while the cycle never counts a simulated frame
    // as fresh.
    bool copyFrame(void *dst) override;
    bool copyFrameStamped(void *dst, qint64 *capturedUs) override;
    // Reports frames always so the view never thinks the camera lost;
    // *frames is left as it is.
    bool frameDelta(int *frames) override { return true; }
    QString iid() const override;
    QList<CameraInfo> enumerate() override;
    CameraInterface *create(const CameraInfo &info) override;
    int cameraType() const override { return CameraTypeSimulated; }
    bool isConnected() override { return true; }

    // Path of the template the next softTrigger loads.
    QString nextTemplatePath() const;

private:
    // The image in the frame layout (grey: 8 bits, colour: blue, green,
    // red, 0), or false when it cannot become one frame.
    bool storeImage(const cv::Mat &image, const QString &path);

    int templateCounter = 0;
};
