#pragma once

// The image zoom and pan shared by every camera view. The zoom keeps the
// last pressed image point (the probe) in place; panning moves the zoomed
// image with a drag and does nothing at zoom 1.
struct ViewZoom {
    static constexpr double kMinZoom = 1.0;
    static constexpr double kMaxZoom = 5.0;

    double zoom = kMinZoom;
    double panX = 0;  // view pixels
    double panY = 0;
    int probeX = 0;  // image coordinates of the last pressed point
    int probeY = 0;
    int lastMouseX = 0;  // last position of a pan drag
    int lastMouseY = 0;

    // New zoom factor z from the zoom bar.
    void changeZoom(float z);
    // A drag to (x, y); false (nothing moved) at zoom 1.
    bool panTo(int x, int y);
    // Back to the whole image.
    void reset();
};
