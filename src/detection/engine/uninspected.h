#pragma once

#include "detection/roi/cammersingleton.h"
#include "detection/roi/detectionview.h"
#include "detection/engine/detectoutcome.h"

// A camera that could not be inspected at position t (its link is down, it
// stopped delivering or delivers frames of another size, its frame was
// unusable, no ROI could be evaluated) is NG as surely as one that found a
// fault, and says so everywhere a verdict shows: every evaluated ROI of the
// position NG without a value, the camera's flags NG, and a result row that
// the statistics count NG like the production counters do.
DetectOutcome uninspectedOutcome(const CammerSingleton &record, int camera, int t);

// The same for the camera of `view`, whose detect frame becomes the last
// frame taken, which the alarm image then shows. Nothing is judged for a
// position outside 0..7.
DetectOutcome judgeUninspected(const CammerSingleton &record, DetectionView &view, int t);

// The NG result row of a camera that was not inspected at position t: one
// NG entry, without measured values, per evaluated ROI of the position, and
// one for a position without any, so that the row counts.
DetectRound uninspectedRound(const CammerSingleton &record, int t);
