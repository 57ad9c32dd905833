/*
 * Carries out the fixture's steps. SetUp and TearDown both turn recording off and clear
 * TestControl's call log and failures, so each test starts bare. TearDown also releases every
 * camera that open or adopt put in the list, and then chooses no emulated cameras. The helpers
 * push frames of one byte value through TestControl and read frames back through copyFrame.
 */
#include "emulatedcameras.h"

#include "cameras/cameradriverbase.h"

#include <algorithm>

using namespace camcore;

void EmulatedCameraTest::SetUp()
{
    TestControl::setRecording(false);
    TestControl::clearCalls();
    TestControl::clearFailures();
}

void EmulatedCameraTest::TearDown()
{
    // Each camera stops grabbing before it closes, and it is closed before qDeleteAll deletes it.
    for (CameraInterface *camera : cameras) {
        camera->stopGrab();
        camera->closeCamera();
    }
    qDeleteAll(cameras);
    cameras.clear();
    TestControl::configure(TestControl::emulatedOnly({}));
    TestControl::setRecording(false);
    TestControl::clearCalls();
    TestControl::clearFailures();
}

EmulatedCameraSetup EmulatedCameraTest::cameraSetup(Vendor vendor, const std::string &serial, bool colour)
{
    return TestControl::pushedFramesCamera(vendor, serial, colour, kWidth, kHeight);
}

void EmulatedCameraTest::use(const std::vector<EmulatedCameraSetup> &list)
{
    TestControl::configure(TestControl::emulatedOnly(list));
}

void EmulatedCameraTest::recordFromHere()
{
    TestControl::clearCalls();
    TestControl::setRecording(true);
}

std::vector<std::string> EmulatedCameraTest::calls(const std::vector<std::string> &only)
{
    return TestControl::callTexts(only);
}

bool EmulatedCameraTest::push(const std::string &serial, uint32_t format, uint8_t value, int width, int height,
                              size_t bytes)
{
    // With bytes zero, the frame has the packed size for width, height and format. A nonzero bytes
    // gives a frame of exactly that many bytes instead, for example one shorter than whole. Every
    // byte holds value.
    const size_t whole = packedFrameBytes(width, height, format);
    std::vector<uint8_t> pixels(bytes ? bytes : whole, value);
    return TestControl::pushFrame(serial, FrameView::packed(pixels.data(), pixels.size(), width, height, format));
}

QByteArray EmulatedCameraTest::take(CameraInterface *camera)
{
    auto *driver = dynamic_cast<CameraDriverBase *>(camera);
    if (!driver)
        return QByteArray();
    // The buffer is filled with 0x5A first, so bytes that copyFrame leaves unwritten do not look
    // like the zeroes or grey values the checks expect. A camera not derived from CameraDriverBase
    // has no frameBytes to read and gives an empty array.
    QByteArray frame(int(driver->frameBytes()), char(0x5A));
    return camera->copyFrame(frame.data()) ? frame : QByteArray();
}

bool EmulatedCameraTest::isGreyColourFrame(const QByteArray &frame, uint8_t value)
{
    // A 32-bit frame at 64x48 is 12288 bytes. An empty frame, or one whose size is not a multiple
    // of four, fails before any pixel is read.
    if (frame.isEmpty() || frame.size() % 4)
        return false;
    for (int i = 0; i < frame.size(); i += 4) {
        if (uchar(frame[i]) != value || uchar(frame[i + 1]) != value || uchar(frame[i + 2]) != value || frame[i + 3] != 0)
            return false;
    }
    return true;
}
