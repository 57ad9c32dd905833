#pragma once

#include <array>
#include <cstdint>
#include <mutex>

namespace camcore {

// The image settings a camera library applies on the host for a camera
// that lacks them as features: contrast and gamma through a lookup table,
// mirroring by flipping. Sharpness has no host-side counterpart and is only
// kept. Set from the caller's thread, applied on the frame thread.
class HostIsp
{
public:
    // Percent: 100 leaves the image as it is.
    static constexpr int kNeutral = 100;

    void setContrast(int percent);
    void setGamma(int hundredths);
    void setContrastEnabled(bool on);
    void setGammaEnabled(bool on);
    void setMirror(bool horizontal, bool vertical);
    void setSharpness(int value);
    int contrast() const;
    int gamma() const;
    int sharpness() const;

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

}  // namespace camcore
