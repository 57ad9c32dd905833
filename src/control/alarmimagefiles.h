#pragma once

#include <QDateTime>
#include <QDir>
#include <QString>

// Where the alarm images of a camera, position and outcome go, what the
// files are called, and how many are kept. The image browser reads the
// same folders and names.
namespace AlarmImageFiles {

constexpr char kRoot[] = "./alarmimage";
constexpr char kNgFolder[] = "NG";
constexpr char kOkFolder[] = "OK";
constexpr char kSuffix[] = ".jpg";
constexpr char kTimeFormat[] = "yyyy-MM-dd_hh.mm.ss";

// "<root>/camera<c+1>/detect<d+1>/NG" (or OK); camera and position from 0.
QString folder(const QString &root, int camera, int position, bool okFolder);

// "<time>.jpg", or "<firstNgRoi>_<time>.jpg" when an NG ROI is known.
QString fileName(const QDateTime &when, int firstNgRoi);

// fileName(), or, when `folder` holds a file of that name already (two
// pictures within one second), the first of "<name>_2.jpg", "<name>_3.jpg"...
// that it does not: a picture never replaces another.
QString freeFileName(const QDir &folder, const QDateTime &when, int firstNgRoi);

// Makes room for one new file: when the folder holds `keep` or more
// images, the oldest go until keep - 1 remain. A file that cannot be
// deleted stays (and is logged). Returns how many were deleted.
int prune(const QDir &folder, int keep);

}  // namespace AlarmImageFiles
