/*
 * Keeps the host-side image levels under one mutex and rebuilds a 256-entry lookup table whenever
 * contrast, gamma or either enable switch changes, so apply() on the frame thread only runs the
 * table and a flip, and skips the table when it maps every value to itself. setImageLevel and
 * getImageLevel use the camera's feature when the device has it and fall back to HostIsp
 * otherwise.
 */
#include "hostisp.h"

#include "coredevice.h"
#include "pixelconvert.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace camcore {

namespace {

constexpr double kMidGrey = 127.5;
constexpr double kFullScale = 255.0;
constexpr double kSmallestGamma = 0.01;

}  // namespace

const char *featureOf(IspLevel level)
{
    switch (level) {
    case IspLevel::Sharpness: return "Sharpness";
    case IspLevel::Contrast: return "Contrast";
    case IspLevel::Gamma: return "Gamma";
    }
    return "";
}

void HostIsp::setLevel(IspLevel level, int value)
{
    std::lock_guard<std::mutex> guard(lock);
    switch (level) {
    // Sharpness only changes what level() returns, so the table is not rebuilt; unlike contrast
    // and gamma it is not clamped at 0.
    case IspLevel::Sharpness: sharpnessValue = value; return;
    case IspLevel::Contrast: contrastPercent = std::max(0, value); break;
    case IspLevel::Gamma: gammaHundredths = std::max(0, value); break;
    }
    rebuildTable();
}

int HostIsp::level(IspLevel level) const
{
    std::lock_guard<std::mutex> guard(lock);
    switch (level) {
    case IspLevel::Sharpness: return sharpnessValue;
    case IspLevel::Contrast: return contrastPercent;
    case IspLevel::Gamma: return gammaHundredths;
    }
    return 0;
}

void HostIsp::setContrastEnabled(bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    contrastOn = on;
    rebuildTable();
}

void HostIsp::setGammaEnabled(bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    gammaOn = on;
    rebuildTable();
}

void HostIsp::setMirrorX(bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    mirrorX = on;
}

void HostIsp::setMirrorY(bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    mirrorY = on;
}

void HostIsp::restoreDefaults()
{
    std::lock_guard<std::mutex> guard(lock);
    contrastPercent = kNeutral;
    gammaHundredths = kNeutral;
    sharpnessValue = 0;
    mirrorX = false;
    mirrorY = false;
    rebuildTable();
}

void HostIsp::rebuildTable()
{
    // Contrast 150 gives slope 1.5: value 200 maps to (200 - 127.5) * 1.5 + 127.5 = 236.25, stored
    // as 236, while 0 falls below 0 and is clamped.
    const double slope = contrastOn ? contrastPercent / double(kNeutral) : 1.0;
    // Gamma 200 gives exponent 0.5, so 64 becomes 255 * sqrt(64 / 255), about 127.7, stored as
    // 128; a gamma of 0 is held at 0.01, giving exponent 100.
    const double exponent =
        gammaOn ? 1.0 / std::max(kSmallestGamma, gammaHundredths / double(kNeutral)) : 1.0;
    tableIsIdentity = true;
    for (int v = 0; v < 256; ++v) {
        double out = (v - kMidGrey) * slope + kMidGrey;
        out = std::clamp(out, 0.0, kFullScale);
        out = kFullScale * std::pow(out / kFullScale, exponent);
        table[size_t(v)] = uint8_t(std::lround(std::clamp(out, 0.0, kFullScale)));
        tableIsIdentity = tableIsIdentity && table[size_t(v)] == v;
    }
}

void HostIsp::apply(uint8_t *pixels, int width, int height, uint32_t format) const
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    const int channels = format == PixelFormat::Mono8 ? 1 : 3;
    if (format != PixelFormat::Mono8 && format != PixelFormat::RGB8 && format != PixelFormat::BGR8)
        return;
    cv::Mat image(height, width, CV_8UC(channels), pixels);
    // The lock is held for the whole frame, so a setter called meanwhile waits until the table and
    // flip are done.
    std::lock_guard<std::mutex> guard(lock);
    if (!tableIsIdentity) {
        const cv::Mat lut(1, 256, CV_8UC1, const_cast<uint8_t *>(table.data()));
        cv::LUT(image, lut, image);
    }
    // cv::flip code -1 flips both axes, 1 mirrors left to right for mirrorX, 0 top to bottom for
    // mirrorY.
    if (mirrorX || mirrorY)
        cv::flip(image, image, mirrorX && mirrorY ? -1 : mirrorX ? 1 : 0);
}

Status setImageLevel(Device &device, HostIsp &isp, IspLevel level, int value)
{
    if (device.has(featureOf(level)))
        return device.setWholeUnits(featureOf(level), value);
    isp.setLevel(level, value);
    return Status::Ok;
}

Status getImageLevel(const Device &device, const HostIsp &isp, IspLevel level, int *value)
{
    if (!value)
        return Status::InvalidArgument;
    if (device.has(featureOf(level)))
        return device.getWholeUnits(featureOf(level), value);
    *value = isp.level(level);
    return Status::Ok;
}

}  // namespace camcore
