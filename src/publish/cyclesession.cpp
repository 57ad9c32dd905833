/*
 * Builds the two text forms a cycle session uses: entry keys such as "1;3", and NG masks such as
 * "00000101" for cameras 0 and 2.
 */
#include "publish/cyclesession.h"

namespace {

constexpr int kMaskCameras = 8;

}  // namespace

QString sessionEntryKey(int camera, int detectIndex)
{
    return QStringLiteral("%1;%2").arg(camera).arg(detectIndex);
}

QString ngMask(const QSet<int> &cameras)
{
    QString mask(kMaskCameras, QLatin1Char('0'));
    for (int camera : cameras) {
        if (camera >= 0 && camera < kMaskCameras)
            mask[kMaskCameras - 1 - camera] = QLatin1Char('1');
    }
    return mask;
}
