// The annotated result pictures a station stages for the alarm-image
// writer, painted from its own detection data in whatever thread the
// verdict is decided.
#include "stations/camerastation.h"

#include "detection/tools/detecttool.h"
#include "detection/roi/roiinterface.h"
#include "stations/roilabels.h"
#include "params/systemparam.h"
#include "base/texttable.h"

#include <QPainter>

#include <opencv2/imgproc.hpp>

namespace {

constexpr char kFontFamily[] = "SimHei";
constexpr int kMarkLeftPx = 5;
constexpr int kDoorLabelBelowPx = 30;
constexpr int kReleaseLineLeftPx = 55;  // right of the "OK"/"NG" mark
constexpr int kDoorDetectRow = 265;     // "安全门触发检测"

QFont resultFont(int imageWidth)
{
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPointSize(resultFontPointSize(imageWidth));
    return font;
}

}  // namespace

// Counts the ROIs that can be drawn at a position: roiCount is clamped to 0..kMaxRois and then to
// the number of shapes held there, and a position with no shape list gives 0. For example, a
// roiCount of 5 with 3 shapes gives 3, and a roiCount of -2 gives 0. `detect` must already be
// checked against the position range, as saveResultImage does.
int CameraStation::drawableRois(const CammerSingleton &record, int detect)
{
    const int shapes = detect < record.roiShapes.size() ? record.roiShapes[detect].size() : 0;
    return qMin(qBound(0, record.roiCount[detect], kMaxRois), shapes);
}

// Turns detectFrame into an opaque RGB32 picture. A four-channel frame is copied with its fourth
// byte forced to 255, and any other type is converted as grey. An empty frame gives a null image.
QImage CameraStation::detectionPicture() const
{
    if (detectFrame.empty())
        return QImage();
    // Painted straight into the picture that is staged: no scratch buffer
    // that another camera or a paint might share.
    QImage picture(detectFrame.cols, detectFrame.rows, QImage::Format_RGB32);
    // This Mat header shares the QImage's pixels and uses its row stride (bytesPerLine), so what
    // OpenCV writes below lands directly in the picture.
    cv::Mat pixels(picture.height(), picture.width(), CV_8UC4, picture.bits(), size_t(picture.bytesPerLine()));
    // The fourth byte is set so the picture is opaque wherever it is shown.
    if (detectFrame.type() == CV_8UC4)
        cv::bitwise_or(detectFrame, cv::Scalar(0, 0, 0, 255), pixels);
    else
        cv::cvtColor(detectFrame, pixels, cv::COLOR_GRAY2BGRA);
    return picture;
}

// Paints the verdict mark, the optional door-check line, each ROI outline with its NG boxes, and
// then the ROI labels into a picture of the detection frame. The picture is staged under (detect,
// ok) for markResultImage and takeResultImage. A position out of range or an empty frame only
// logs, and nothing is staged.
void CameraStation::saveResultImage(int detect, bool ok, bool doorCheck, int language)
{
    const DataLock data = lockData();
    if (detect < 0 || detect >= kResultImagePositions || detectFrame.empty()) {
        qWarning("camera %d: no result image for position %d, outcome %d", cameraIndex + 1, detect, int(ok));
        return;
    }
    completeDetectFrame();
    QImage picture = detectionPicture();
    const SystemParam &settings = systemRecord;
    const int width = picture.width();
    const int baseLine = resultBaseLine(width);
    // 1-based index of the first failing ROI, or 0 when every ROI passes. For example, roiOk
    // {true, false, false} gives 2.
    int firstNg = 0;
    {
        // The painter is scoped so it ends before the picture is moved into the stage.
        QPainter painter(&picture);
        painter.setFont(resultFont(width));
        painter.setPen(ok ? Qt::green : Qt::red);
        painter.drawText(kMarkLeftPx, baseLine, ok ? QStringLiteral("OK") : QStringLiteral("NG"));
        if (doorCheck)
            painter.drawText(kMarkLeftPx, baseLine + kDoorLabelBelowPx, textRow(kDoorDetectRow, language));

        const CammerSingleton &record = *params;
        const int count = drawableRois(record, detect);
        const QFontMetrics metrics = painter.fontMetrics();
        QVector<QRect> wanted;
        QStringList texts;
        QList<bool> oks;
        for (int k = 0; k < count; ++k) {
            const bool roiGood = roiOk[detect][k];
            if (!roiGood) {
                if (firstNg == 0)
                    firstNg = k + 1;
                painter.setPen(Qt::red);
                const NgBoxCells &cells = ngBoxes[detect][k];
                // cells[0][0] holds the box count, clamped to kMaxNgBoxes. Boxes 1..count follow
                // as x1, y1, x2, y2 corners, so a box (10, 20, 50, 80) is drawn as a 40×60
                // rectangle.
                const int boxes = qBound(0, cells[0][0], kMaxNgBoxes);
                // Temperature-tool ROIs get only the red outline, never NG boxes.
                if (record.toolType[detect][k] != ToolTemperature) {
                    for (int b = 1; b <= boxes; ++b) {
                        const NgBoxCell &box = cells[static_cast<size_t>(b)];
                        painter.drawRect(box[0], box[1], box[2] - box[0], box[3] - box[1]);
                    }
                }
            } else {
                painter.setPen(Qt::green);
            }
            // The outline is drawn with the pen chosen above: red for a failing ROI, green for a
            // passing one.
            ROIInterface *shape = record.roiShapes[detect][k];
            shape->draw(&painter);
            const QPoint anchor = shape->anchor();
            const RoiLabelInput label{k + 1, record.toolType[detect][k], record.lowerLimit[detect][k],
                                      record.upperLimit[detect][k], roiValue[detect][k]};
            // The text, its wanted rectangle at the shape's anchor (sized by the text's advance
            // and the font height) and its outcome are appended in step, so index k of each list
            // belongs to the same ROI.
            texts << resultImageLabel(label, count, shape->bounds.left(), width, settings.showAlgoDetail != 0,
                                      settings.alarmArea);
            wanted << labelRectAt(anchor.x(), anchor.y(), QSize(metrics.horizontalAdvance(texts.last()), metrics.height()));
            oks << roiGood;
        }
        // Labels after every outline, none over another.
        const QVector<QRect> placed = placeLabels(wanted, picture.rect());
        for (int i = 0; i < placed.size(); ++i) {
            painter.setPen(oks.at(i) ? Qt::green : Qt::red);
            painter.drawText(placed.at(i), Qt::AlignLeft | Qt::AlignVCenter, texts.at(i));
        }
    }
    // The picture is moved in, together with firstNg, which the handover copies to the alarm
    // image.
    resultImages.store(detect, ok, std::move(picture), firstNg);
}

// Adds a red line to the right of the already staged mark, on the same baseline. It returns false
// only when no picture is staged for (detect, ok). An empty line paints nothing and still returns
// true.
bool CameraStation::markResultImage(int detect, bool ok, const QString &line)
{
    const DataLock data = lockData();
    ResultImageStage::Entry *waiting = resultImages.find(detect, ok);
    if (!waiting || waiting->picture.isNull()) {
        qWarning("camera %d: no result image of position %d, outcome %d to mark", cameraIndex + 1, detect, int(ok));
        return false;
    }
    if (!line.isEmpty()) {
        QImage &image = waiting->picture;
        QPainter painter(&image);
        painter.setFont(resultFont(image.width()));
        painter.setPen(Qt::red);
        painter.drawText(kReleaseLineLeftPx, resultBaseLine(image.width()), line);
    }
    return true;
}

// Removes the staged entry under the data lock, so the handover receives the picture and its
// firstNgRoi.
ResultImageStage::Entry CameraStation::takeResultImage(int detect, bool ok)
{
    const DataLock data = lockData();
    return resultImages.take(detect, ok);
}
