/*
 * Keeps the shared table of result images, one entry per camera, position and outcome, and the
 * first NG ROI number of each camera and position, always under ImageSaveMutex.
 * allocateResultImages fixes an entry's size and empties it. storeResultImage accepts only an
 * image of exactly that many bytes: it copies into an existing buffer in place, or builds the
 * first buffer outside the lock and swaps it in. raiseResultImage then flags the entry ready only
 * if it holds data.
 */
#include "resultimages.h"

#include "globals.h"

#include <mutex>

#include <cstring>

ResultImageEntry ResultImageSlot[kResultImageEntries];
int FirstNgRoiNumber[kResultImageCameras][kResultImagePositions] = {};

int resultImageIndex(int camera, int position, int outcome)
{
    if (camera < 0 || camera >= kResultImageCameras || position < 0 || position >= kResultImagePositions
        || outcome < 0 || outcome >= kResultImageOutcomes)
        return -1;
    // Camera 2, position 3, OK (1) gives (2 * 8 + 3) * 2 + 1 = 39; camera 7, position 7, outcome 1
    // gives 127, the last entry.
    return (camera * kResultImagePositions + position) * kResultImageOutcomes + outcome;
}

void allocateResultImages(int camera, int width, int height)
{
    if (camera < 0 || camera >= kResultImageCameras || width <= 0 || height <= 0)
        return;
    const std::lock_guard<std::mutex> locker(*ImageSaveMutex);
    for (int d = 0; d < kResultImagePositions; ++d) {
        for (int k = 0; k < kResultImageOutcomes; ++k) {
            ResultImageEntry &entry = ResultImageSlot[resultImageIndex(camera, d, k)];
            // Only the size is set here; the buffer stays empty until the first store gives it
            // memory.
            entry.buffer.clear();
            entry.width = width;
            entry.height = height;
            entry.ready = false;
        }
        // A new size also forgets the recorded NG ROI of each position.
        FirstNgRoiNumber[camera][d] = 0;
    }
}

void releaseResultImages()
{
    const std::lock_guard<std::mutex> locker(*ImageSaveMutex);
    // Width and height fall back to 0, so every store fails until the camera is allocated again.
    for (ResultImageEntry &entry : ResultImageSlot)
        entry = ResultImageEntry{};
    std::memset(FirstNgRoiNumber, 0, sizeof FirstNgRoiNumber);
}

bool storeResultImage(int camera, int position, int outcome, const uchar *pixels, int bytes)
{
    const int index = resultImageIndex(camera, position, outcome);
    if (index < 0 || pixels == nullptr)
        return false;
    int expected = 0;
    {
        const std::lock_guard<std::mutex> locker(*ImageSaveMutex);
        ResultImageEntry &entry = ResultImageSlot[index];
        expected = entry.imageBytes();
        // With a buffer of the right size already present, the pixels are copied in place under
        // the lock. A 640 x 480 entry expects 640 * 480 * 4 = 1228800 bytes.
        if (expected > 0 && bytes == expected && entry.buffer.size() == expected) {
            std::memcpy(entry.buffer.data(), pixels, static_cast<size_t>(bytes));
            return true;
        }
    }
    // `expected` was read under the lock above; 0 means the entry was never allocated.
    if (expected == 0 || bytes != expected) {
        qWarning("result image of camera %d, position %d not stored: %d bytes given, %d expected", camera + 1,
                 position + 1, bytes, expected);
        return false;
    }
    // The first image of this entry: its memory is taken outside the lock.
    QByteArray buffer(reinterpret_cast<const char *>(pixels), bytes);
    const std::lock_guard<std::mutex> locker(*ImageSaveMutex);
    // The entry's previous empty buffer leaves with the local and is freed after the lock is
    // released.
    ResultImageSlot[index].buffer.swap(buffer);
    return true;
}

void raiseResultImage(int camera, int position, int outcome)
{
    const int index = resultImageIndex(camera, position, outcome);
    if (index < 0)
        return;
    const std::lock_guard<std::mutex> locker(*ImageSaveMutex);
    // An entry that never received an image has nothing to write.
    ResultImageSlot[index].ready = !ResultImageSlot[index].buffer.isEmpty();
}

void noteFirstNgRoi(int camera, int position, int roiNumber)
{
    if (resultImageIndex(camera, position, kResultImageNg) < 0)
        return;
    const std::lock_guard<std::mutex> locker(*ImageSaveMutex);
    int &first = FirstNgRoiNumber[camera][position];
    // Only the first call since the last allocation or release records a number; later ROIs of the
    // same image leave it unchanged.
    if (first == 0)
        first = roiNumber;
}
