#pragma once

#include <QString>

// The detection position the demo teaches: the cavity check of every
// cycle (mould open).
constexpr int kDemoPosition = 1;
// Cameras the monitor simulates when none is found.
constexpr int kDemoCameras = 2;

// Whether prepareDemoFolder taught the demo's cavity (a new folder) or kept
// what the folder holds (a later start of the demo).
enum class DemoTeaching { Taught, Kept };

// Builds a working folder for the demo on top of prepareWorkFolder:
// - for each simulated camera c (from 0), the frames it shows in
//   "cammer<c*10+15>/": template0.bmp the empty mould, template1.bmp the same
//   mould with a part left in it (a snapshot alternates between them);
// - the taught position kDemoPosition, unless its template sample
//   "cammer<c+1><kDemoPosition+1>/template0.bmp" is there already (taught
//   before: the folder's ROIs, limits and templates stay as the operator
//   left them): that sample (the empty mould) and, in the camera's
//   detection table of PARAM.db, two ROIs over the cavity: the defect tool
//   (learned from the sample) and a white-spot area (bright plastic where
//   the cavity is dark);
// - with that first teaching, production statistics, the temperature chart
//   and NG image keeping switched on in PARAM.db.
// The simulated cameras' pictures are replaced; the other parameter rows
// stay as they are.
bool prepareDemoFolder(const QString &folder, const QString &toolDir, QString *error,
                       DemoTeaching *teaching = nullptr);
