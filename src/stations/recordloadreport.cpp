/*
 * Turns what loading one camera's detection record, its template files and its ignore masks found
 * wrong into log lines and operator notices. reportRecordLoad first decides whether the record can
 * be trusted at all. If it cannot, it marks the whole record damaged and only logs. Otherwise it
 * names the positions with a wrong ROI count and the damaged rows. reportTemplateFiles and
 * reportIgnoreMasks look only at positions that inspect (detection enabled and at least one ROI),
 * up to kDetectPositions. Every text shows the camera and position numbers counted from 1.
 */
#include "stations/recordloadreport.h"

#include "base/operatornotices.h"
#include "stations/templatefiles.h"
#include "base/texttable.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// "相机参数文件打开错误！"
constexpr int kCameraParameterErrorRow = 0;
// Rows named in one notice; the log has them all.
constexpr int kNamedRows = 4;

}  // namespace

void reportRecordLoad(int camera, CammerSingleton &record, const RecordLoadReport &report, bool parameterFileTrusted)
{
    // Either an untrusted parameter file or an unreadable table is enough: no single row can then
    // be relied on, so no rows are named.
    if (!parameterFileTrusted || !report.tableReadable) {
        // The parameter manager told the operator about the file itself.
        record.markAllDamaged();
        qCritical("camera %d: the detection settings cannot be trusted; every check of this camera is NG until the "
                  "parameters are restored or taught again", camera + 1);
        return;
    }
    // Bad-count positions come first, each shown 1-based, then the damaged rows by name; the
    // notice's cut-off below follows this order.
    QStringList named;
    for (int t : report.badCountPositions)
        named << QCoreApplication::translate("CammerWidget", "位置%1：ROI数量错误").arg(t + 1);
    for (const QString &row : report.damagedRows)
        named << QCoreApplication::translate("CammerWidget", "%1 已损坏").arg(row);
    // A load that found nothing wrong gives neither a log line nor a notice.
    if (named.isEmpty())
        return;
    // The log always carries every named entry, joined by commas, whatever the notice leaves out.
    qCritical("camera %d: table %s of PARAM.db is damaged (%s); those positions are NG until taught again",
              camera + 1, qUtf8Printable(record.tableName()), qUtf8Printable(named.join(QStringLiteral(", "))));
    // With 6 entries, shown holds the first 4 and then "...". With exactly 4 there is no ellipsis,
    // because the check is strictly greater.
    QStringList shown = named.mid(0, kNamedRows);
    if (named.size() > kNamedRows)
        shown << QStringLiteral("...");
    // The notice is the text-table row, a line naming the camera (1-based) and the table, then one
    // line per shown entry.
    OperatorNotices::post(textRow(kCameraParameterErrorRow) + QLatin1Char('\n')
                          + QCoreApplication::translate("CammerWidget", "%1号相机 (%2)：")
                                .arg(camera + 1)
                                .arg(record.tableName())
                          + QLatin1Char('\n')
                          + shown.join(QLatin1Char('\n')));
}

namespace {

// A position without ROIs inspects nothing: it needs neither template nor
// mask.
bool inspects(const CammerSingleton &record, const SystemParam &settings, int d)
{
    // Both conditions are needed. A disabled position, or an enabled one with no ROIs, gets no
    // template or mask report.
    return settings.detectEnable[d] != 0 && record.roiCount[d] > 0;
}

}  // namespace

void reportTemplateFiles(int camera, const CammerSingleton &record,
                         const std::array<TemplateSampleSet, kDetectPositions> &samples, int positions,
                         const SystemParam &settings)
{
    // Clipping to kDetectPositions keeps the samples index in range whatever positions says.
    for (int d = 0; d < qMin(positions, int(kDetectPositions)); ++d) {
        if (!inspects(record, settings, d))
            continue;
        const TemplateSampleSet &set = samples[static_cast<size_t>(d)];
        // Each sample index i has its own file, from templatePath(camera, d, i).
        for (int i = 0; i < int(set.present.size()); ++i) {
            const QString file = templatePath(camera, d, i);
            const bool exists = QFileInfo::exists(file);
            // Sample 0 counts as unusable only through firstIsStandIn, whether or not its file
            // exists. Any later sample counts only when its file exists but is not present in the
            // set, so a missing later file is not reported.
            const bool unusable = i == 0 ? set.firstIsStandIn : (exists && !set.present[static_cast<size_t>(i)]);
            if (!unusable)
                continue;
            // The log wording follows exists: an existing file could not be decoded or does not
            // fit, an absent one is missing. The notice text below is chosen the same way.
            qCritical("camera %d position %d: template file %s %s", camera + 1, d + 1, qUtf8Printable(file),
                      exists ? "cannot be decoded or does not fit the camera" : "is missing");
            const QString text =
                exists ? QCoreApplication::translate("CammerWidget", "%1号相机 位置%2：模板文件 %3 无法读取")
                       : QCoreApplication::translate("CammerWidget", "%1号相机 位置%2：模板文件 %3 缺失");
            OperatorNotices::post(text.arg(camera + 1).arg(d + 1).arg(file));
        }
    }
}

void reportIgnoreMasks(int camera, const CammerSingleton &record,
                       const std::array<bool, kDetectPositions> &unusable, int positions, const SystemParam &settings)
{
    for (int d = 0; d < qMin(positions, int(kDetectPositions)); ++d) {
        // A position that is unusable but does not inspect is passed over in silence.
        if (!unusable[static_cast<size_t>(d)] || !inspects(record, settings, d))
            continue;
        const QString file = ignoreMaskPath(camera, d);
        qCritical("camera %d position %d: ignore mask %s cannot be decoded, is cut short or does not fit the camera; "
                  "the position is NG until its ignored points are saved again",
                  camera + 1, d + 1, qUtf8Printable(file));
        OperatorNotices::post(
            QCoreApplication::translate("CammerWidget", "%1号相机 位置%2：忽略点文件 %3 无法读取，该位置判为NG，请重新设置忽略点")
                .arg(camera + 1)
                .arg(d + 1)
                .arg(file));
    }
}
