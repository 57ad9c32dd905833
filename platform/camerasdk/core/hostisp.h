#pragma once

#include "corestatus.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace camcore {

class Device;

// The image levels a camera library keeps on the host for a camera that
// lacks them as features, each named by the GenICam feature it stands in for.
enum class IspLevel { Sharpness, Contrast, Gamma };
const char *featureOf(IspLevel level);

// The image settings a camera library applies on the host for a camera
// that lacks them as features: contrast and gamma through a lookup table,
// mirroring by flipping. Sharpness has no host-side counterpart and is only
// kept. Set from the caller's thread, applied on the frame thread.
class HostIsp
{
public:
    // Contrast and gamma in percent: 100 leaves the image as it is.
    static constexpr int kNeutral = 100;

    void setLevel(IspLevel level, int value);
    int level(IspLevel level) const;
    void setContrastEnabled(bool on);
    void setGammaEnabled(bool on);
    void setMirrorX(bool on);
    void setMirrorY(bool on);
    // The factory settings: contrast and gamma neutral, sharpness 0, no
    // mirroring. The enable switches stay as the caller set them.
    void restoreDefaults();

    // In place, on a packed Mono8, RGB8 or BGR8 frame.
    void apply(uint8_t *pixels, int width, int height, uint32_t format) const;

private:
    void rebuildTable();

    mutable std::mutex lock;
    int contrastPercent = kNeutral;
    int gammaHundredths = kNeutral;
    int sharpnessValue = 0;
    bool contrastOn = true;
    bool gammaOn = true;
    bool mirrorX = false;
    bool mirrorY = false;
    bool tableIsIdentity = true;
    std::array<uint8_t, 256> table{};
};

// Sharpness, contrast and gamma as the vendor libraries set and read them:
// the camera's feature in whole units where the camera has it, the host
// processor's level where it has not.
Status setImageLevel(Device &device, HostIsp &isp, IspLevel level, int value);
Status getImageLevel(const Device &device, const HostIsp &isp, IspLevel level, int *value);

}  // namespace camcore
