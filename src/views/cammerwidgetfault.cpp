// What a camera view shows of its camera's state and latest verdict: a
// camera that is lost or came back at another frame size is shown as such
// on the picture, and the panel's badge, labels, table and title all read
// one verdict value.
#include "cammerwidget.h"

#include "camerainterface.h"
#include "texttable.h"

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

QString frameSizeText(QSize delivered, QSize expected)
{
    return CammerWidget::tr("图像尺寸已变为 %1x%2（应为 %3x%4）")
        .arg(delivered.width())
        .arg(delivered.height())
        .arg(expected.width())
        .arg(expected.height());
}

}  // namespace

bool CammerWidget::frameFitsView() const
{
    if (!camera || !cameraOpen)
        return true;
    int width = 0;
    int height = 0;
    camera->frameSize(&width, &height);
    return width == frameWidth && height == frameHeight && camera->isColor() == colorFrames;
}

bool CammerWidget::noteFrameFit(bool fits)
{
    if (fits != frameMisfitNoted)
        return fits;
    frameMisfitNoted = !fits;
    int width = 0;
    int height = 0;
    camera->frameSize(&width, &height);
    if (fits) {
        qInfo("camera %d delivers %dx%d frames again", cameraIndex + 1, frameWidth, frameHeight);
    } else {
        // Templates, ROIs and masks were taught on the old size: frames of
        // another size are never inspected, and the camera is NG until it
        // delivers its own size again.
        qWarning("camera %d now delivers %dx%d %s frames, its view holds %dx%d %s ones: its frames are not taken "
                 "and it is NG until it delivers those again",
                 cameraIndex + 1, width, height, camera->isColor() ? "colour" : "grey", frameWidth, frameHeight,
                 colorFrames ? "colour" : "grey");
        insertRecord(tr("%1号相机：%2，判为NG")
                         .arg(cameraIndex + 1)
                         .arg(frameSizeText(QSize(width, height), QSize(frameWidth, frameHeight))));
    }
    update();
    return fits;
}

QString CammerWidget::faultText() const
{
    if (!connected)
        return textRow(kCameraUnavailableRow).simplified();
    if (!frameFitsView()) {
        int width = 0;
        int height = 0;
        camera->frameSize(&width, &height);
        return frameSizeText(QSize(width, height), QSize(frameWidth, frameHeight));
    }
    return QString();
}

ShownVerdict CammerWidget::shownVerdict() const
{
    ShownVerdict verdict;
    verdict.faultText = faultText();
    const bool faulted = !verdict.faultText.isEmpty();
    verdict.ok = resultOk && !faulted;
    if (params && verdictDetect >= 0 && verdictDetect < kDetectPositions) {
        verdict.detect = verdictDetect;
        verdict.rows = reportRows(*params, verdictDetect, roiOk[verdictDetect], roiValue[verdictDetect], resultOk,
                                  faulted);
    }
    return verdict;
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
