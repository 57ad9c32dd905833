// What a camera view shows of its camera's state and latest verdict: a
// camera that is lost or came back at another frame size is shown as such
// on the picture, and the panel's badge, labels, table and title all read
// one verdict value.
#include "views/cammerwidget.h"

#include "stations/stationtexts.h"
#include "base/texttable.h"

#include <QPainter>

namespace {

constexpr int kCameraUnavailableRow = 39;  // "警告：相机丢失，请检查连线！"
constexpr char kFontFamily[] = "SimHei";
constexpr int kFaultFramePx = 6;
constexpr int kFaultTextMaxPx = 40;
constexpr int kFaultTextMinPx = 12;
constexpr int kFaultTextPerHeight = 12;  // the text is a twelfth of the view tall
constexpr int kFaultBoxMarginPx = 12;
const QColor kFaultColour(Qt::red);
const QColor kFaultBackdrop(0, 0, 0, 190);

}  // namespace

QString CammerWidget::faultText() const
{
    if (!cameraStation.connected)
        return textRow(kCameraUnavailableRow).simplified();
    if (!frameFitsView())
        return frameSizeText(cameraStation.deliveredSize(), QSize(frameWidth, frameHeight));
    return QString();
}

ShownVerdict CammerWidget::shownVerdict()
{
    refreshShown();
    ShownVerdict verdict;
    verdict.faultText = faultText();
    const bool faulted = !verdict.faultText.isEmpty();
    verdict.ok = shown.resultOk && !faulted;
    const int detect = shown.verdictDetect;
    // Nothing checked since the program started: no OK to show yet (an NG,
    // whatever gave it, is always shown).
    verdict.checked = faulted || !shown.resultOk || detect >= 0;
    if (params && detect >= 0 && detect < kDetectPositions) {
        verdict.detect = detect;
        verdict.rows = reportRows(*params, detect, shown.roiOk[detect], shown.roiValue[detect], shown.resultOk, faulted);
        // A lost camera is NG whatever was taught; otherwise what changed
        // since the check shows no verdict until the next one.
        if (!faulted) {
            verdict.checked = !verdictUnchecked(detect);
            for (CameraReportRow &row : verdict.rows) {
                if (roiUnchecked(detect, int(row.number) - 1))
                    row = uncheckedRow(row);
            }
        }
    }
    return verdict;
}

void CammerWidget::markUnchecked(int detect, const std::bitset<kMaxRois> &rois, bool verdictVoid)
{
    if (detect < 0 || detect >= kDetectPositions)
        return;
    refreshShown();
    UncheckedRois &marks = unchecked[static_cast<size_t>(detect)];
    const quint64 checks = shown.checks[static_cast<size_t>(detect)];
    if (!marks.marked || marks.since != checks)
        marks = UncheckedRois{checks, true, false, {}};
    marks.verdictVoid = marks.verdictVoid || verdictVoid;
    marks.rois |= rois;
    update();
}

bool CammerWidget::roiUnchecked(int detect, int roi) const
{
    if (detect < 0 || detect >= kDetectPositions || roi < 0 || roi >= kMaxRois)
        return false;
    const UncheckedRois &marks = unchecked[static_cast<size_t>(detect)];
    return marks.marked && marks.since == shown.checks[static_cast<size_t>(detect)] && marks.rois.test(size_t(roi));
}

bool CammerWidget::verdictUnchecked(int detect) const
{
    if (detect < 0 || detect >= kDetectPositions)
        return false;
    const UncheckedRois &marks = unchecked[static_cast<size_t>(detect)];
    return marks.marked && marks.since == shown.checks[static_cast<size_t>(detect)] && marks.verdictVoid;
}

void CammerWidget::drawCameraFault(QPainter &painter)
{
    const QString text = faultText();
    if (text.isEmpty())
        return;
    painter.save();
    painter.resetTransform();
    painter.setPen(QPen(kFaultColour, kFaultFramePx));
    painter.setBrush(Qt::NoBrush);
    const int half = kFaultFramePx / 2;
    painter.drawRect(rect().adjusted(half, half, -half, -half));

    QFont font(QString::fromLatin1(kFontFamily));
    font.setPixelSize(qBound(kFaultTextMinPx, height() / kFaultTextPerHeight, kFaultTextMaxPx));
    painter.setFont(font);
    const QRect area = rect().adjusted(2 * kFaultBoxMarginPx, 0, -2 * kFaultBoxMarginPx, 0);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    QRect box = painter.boundingRect(area, flags, text);
    box.adjust(-kFaultBoxMarginPx, -kFaultBoxMarginPx, kFaultBoxMarginPx, kFaultBoxMarginPx);
    painter.fillRect(box, kFaultBackdrop);
    painter.setPen(kFaultColour);
    painter.drawText(area, flags, text);
    painter.restore();
}
