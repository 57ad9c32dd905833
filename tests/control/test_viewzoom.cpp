/*
 * Checks ViewZoom's zoom and pan arithmetic by setting its public fields directly, then reading
 * pan and zoom back after changeZoom or panTo.
 */
#include "control/viewzoom.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewZoom, ZoomKeepsTheProbedPointInPlace)
{
    ViewZoom view;
    view.zoom = 2.0;
    view.panX = -100;
    view.panY = -50;
    view.probeX = 100;
    view.probeY = 50;
    // The content point under the probe is ((100 + 100) / 2, (50 + 50) / 2) = (100, 50). At zoom
    // 4, keeping it under the probe needs pan 100 - 4 * 100 = -300 and 50 - 4 * 50 = -150.
    view.changeZoom(4.0f);
    EXPECT_DOUBLE_EQ(view.panX, -300);
    EXPECT_DOUBLE_EQ(view.panY, -150);
    EXPECT_DOUBLE_EQ(view.zoom, 4.0);
}

TEST(ViewZoom, BackToOneDropsThePan)
{
    ViewZoom view;
    view.zoom = 3.0;
    view.panX = -40;
    view.panY = -70;
    view.changeZoom(1.0f);
    EXPECT_DOUBLE_EQ(view.panX, 0);
    EXPECT_DOUBLE_EQ(view.panY, 0);
    EXPECT_DOUBLE_EQ(view.zoom, 1.0);
}

TEST(ViewZoom, PanHasNoEffectAtZoomOne)
{
    ViewZoom view;
    view.lastMouseX = 10;
    view.lastMouseY = 10;
    EXPECT_FALSE(view.panTo(50, 60));
    EXPECT_DOUBLE_EQ(view.panX, 0);
    EXPECT_DOUBLE_EQ(view.panY, 0);
}

TEST(ViewZoom, PanFollowsTheDragWhenZoomed)
{
    ViewZoom view;
    view.changeZoom(2.0f);
    view.lastMouseX = 10;
    view.lastMouseY = 20;
    EXPECT_TRUE(view.panTo(15, 12));
    // Each call adds the move since the last mouse position and then stores the new position. The
    // moves (5, -8) and then (10, 0) sum to (15, -8).
    EXPECT_TRUE(view.panTo(25, 12));
    EXPECT_DOUBLE_EQ(view.panX, 15);
    EXPECT_DOUBLE_EQ(view.panY, -8);
}

}  // namespace
