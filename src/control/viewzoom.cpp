#include "control/viewzoom.h"

void ViewZoom::changeZoom(float z)
{
    if (z == static_cast<float>(kMinZoom)) {
        panX = 0;
        panY = 0;
    } else {
        // The image distance of the probe from the pan origin is taken at
        // single precision, as the zoom bar's value is, so that the same bar
        // position always lands on the same pan.
        const float unzoomedX = static_cast<float>((probeX - panX) / zoom);
        const float unzoomedY = static_cast<float>((probeY - panY) / zoom);
        panX = probeX - double(unzoomedX) * z;
        panY = probeY - double(unzoomedY) * z;
    }
    zoom = z;
}

bool ViewZoom::panTo(int x, int y)
{
    if (zoom <= kMinZoom)
        return false;
    panX += x - lastMouseX;
    panY += y - lastMouseY;
    lastMouseX = x;
    lastMouseY = y;
    return true;
}

void ViewZoom::reset()
{
    zoom = kMinZoom;
    panX = 0;
    panY = 0;
}
