#pragma once

#include "detection/roi/cammersingleton.h"
#include "detection/roi/detectionview.h"

#include <array>

// What loading one camera's detection record and template files found
// wrong, told to the log (naming the file and what is wrong) and to the
// operator. `camera` counts from 0.

// Damaged ROI rows and counts; with an untrusted parameter file every
// position of the record is marked damaged first.
void reportRecordLoad(int camera, CammerSingleton &record, const RecordLoadReport &report, bool parameterFileTrusted);

// Template files of the positions in use with ROIs that are missing, cannot
// be decoded or do not fit the camera.
void reportTemplateFiles(int camera, const CammerSingleton &record,
                         const std::array<TemplateSampleSet, kDetectPositions> &samples, int positions,
                         const SystemParam &settings);

// Ignore-mask files of the positions in use with ROIs that are there but
// cannot be used (`unusable`, see DetectionView::ignoreMaskUnusable).
void reportIgnoreMasks(int camera, const CammerSingleton &record,
                       const std::array<bool, kDetectPositions> &unusable, int positions, const SystemParam &settings);
