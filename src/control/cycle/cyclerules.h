#pragma once

#include "params/systemparam.h"

// Shared by the parts of the cycle: what the outputs are (n from 0, output
// n+1), and the rules every part reads the same way.
namespace CycleOutput {
constexpr int kMouldClose = 0;  // on: mould close blocked
constexpr int kEjector = 1;     // on: ejection blocked
constexpr int kAlarm = 2;
constexpr int kDelayed = 4;  // output 5, after inputs 4 and 5
}  // namespace CycleOutput

namespace CycleRules {

constexpr int kProductKind = 0;
constexpr int kCavityKind = 1;
constexpr int kMsPerTenth = 100;
constexpr int kMsPerSecond = 1000;

inline bool isSet(int32_t field)
{
    return field != 0;
}

// Two-colour machines and rotary tables detect per station (positions k
// and k+2).
inline bool twoStations(const SystemParam &p)
{
    return p.machineType == MachineTwoColour || p.machineType == MachineRotaryTable;
}

// A setting in tenths or in seconds as a timer interval: never negative,
// and at most what a timer takes (about 24.8 days), however large the
// stored value.
int timerMs(int32_t count, int msPerUnit);

}  // namespace CycleRules
