#pragma once

#include "cameras/camerainterface.h"
#include "testcontrol.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Driver tests on emulated cameras: each test chooses its cameras, records
// the library calls it wants to see, and leaves no camera open or chosen.
class EmulatedCameraTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    static constexpr int kWaitMs = 30000;

    void SetUp() override;
    void TearDown() override;

    // A small emulated camera that sends only the frames a test pushes.
    static camcore::EmulatedCameraSetup cameraSetup(camcore::Vendor vendor, const std::string &serial, bool colour = true);
    void use(const std::vector<camcore::EmulatedCameraSetup> &cameras);

    // Enumerates with a prototype of Driver and opens the camera of serial
    // the way discovery does (create, setColor, openCamera); null when it is
    // not listed or does not open. The test owns nothing: TearDown closes it.
    template <class Driver>
    Driver *open(const QByteArray &serial, bool colour)
    {
        Driver prototype;
        for (const CameraInfo &info : prototype.enumerate()) {
            if (info.serialText() != serial)
                continue;
            auto *camera = static_cast<Driver *>(prototype.create(info));
            camera->setColor(colour);
            if (!camera->openCamera()) {
                delete camera;
                return nullptr;
            }
            cameras.append(camera);
            return camera;
        }
        return nullptr;
    }
    // Takes a camera the test made itself into the same care.
    void adopt(CameraInterface *camera) { cameras.append(camera); }

    // Recorded library calls from now on.
    static void recordFromHere();
    static std::vector<std::string> calls(const std::vector<std::string> &only = {});

    // A frame of one value (every byte), pushed as if the camera sent it.
    static bool push(const std::string &serial, uint32_t format, uint8_t value, int width = kWidth,
                     int height = kHeight, size_t bytes = 0);
    // The frame copyFrame hands over, or empty when there is no new one.
    static QByteArray take(CameraInterface *camera);
    // Every pixel of a 32-bit frame is (value, value, value, 0).
    static bool isGreyColourFrame(const QByteArray &frame, uint8_t value);

    QList<CameraInterface *> cameras;
};
