#pragma once

#include "params/systemparam.h"

// What start-up fixes for the whole run: a change to the settings it comes
// from takes effect with the next start. The machine makes it and hands it,
// by value, to the cycle, the stations and the screens; nothing else holds
// it, so two machines in one process each keep their own.
struct RunLayout {
    int cameraCount = 0;      // cameras opened, simulated ones included
    int positionCount = 2;    // detection positions per camera
    int templateSlots = 1;    // template samples per position (at least 1)
    bool simulation = false;  // no real camera opened: simulated ones stand in

    // The positions and template slots of `record` as a start on it takes
    // them; no camera yet.
    static RunLayout of(const SystemParam &record);
};
