#pragma once

// The run lamp (GPIO lamp 2) blinks once a second while the monitor detects
// and stays lit while it is stopped. Each blink run starts dark.
class StatusLampBlink
{
public:
    static constexpr int kRunLamp = 2;

    // The lamp level for this second's tick.
    int nextLevel(bool stopped);

private:
    bool lit = true;  // the first running tick turns it dark
};
