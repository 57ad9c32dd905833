// The annotated result images a camera view hands to the alarm-image writer.
#include "cammerwidget.h"

#include "cameraviewhost.h"
#include "detecttool.h"
#include "roilabels.h"
#include "systemparam.h"
#include "texttable.h"
#include "viewsettings.h"

#include <QPainter>

namespace {

constexpr char kFontFamily[] = "SimHei";
constexpr int kMarkLeftPx = 5;
constexpr int kDoorLabelBelowPx = 30;
constexpr int kReleaseLineLeftPx = 55;  // right of the "OK"/"NG" mark
constexpr int kDoorDetectRow = 265;  // "安全门触发检测"

bool outcomeInRange(int detect, int ok)
{
    return detect >= 0 && detect < kResultImagePositions && (ok == kResultImageNg || ok == kResultImageOk);
}

QFont resultFont(int imageWidth)
{
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPointSize(resultFontPointSize(imageWidth));
    return font;
}

}  // namespace

void CammerWidget::SaveFailImage(int detect, int ok)
{
    if (!outcomeInRange(detect, ok) || detectFrame.empty() || rgbFrame.empty()) {
        qWarning("camera %d: no result image for position %d, outcome %d", cameraIndex + 1, detect, ok);
        return;
    }
    toRgbFrame(detectFrame);
    const CameraViewState state = currentViewState();
    const SystemParam &settings = viewSettings();
    const int baseLine = resultBaseLine(frameWidth);
    int firstNg = 0;
    {
        QPainter painter(&rgbImage);
        painter.setFont(resultFont(frameWidth));
        painter.setPen(ok == 1 ? Qt::green : Qt::red);
        painter.drawText(kMarkLeftPx, baseLine, ok == 1 ? QStringLiteral("OK") : QStringLiteral("NG"));
        if (state.doorDetectRunning)
            painter.drawText(kMarkLeftPx, baseLine + kDoorLabelBelowPx, textRow(kDoorDetectRow));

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
                const int boxes = qBound(0, cells[0][0], kMaxNgBoxes);
                if (record.toolType[detect][k] != ToolTemperature) {
                    for (int b = 1; b <= boxes; ++b) {
                        const NgBoxCell &box = cells[static_cast<size_t>(b)];
                        painter.drawRect(box[0], box[1], box[2] - box[0], box[3] - box[1]);
                    }
                }
            } else {
                painter.setPen(Qt::green);
            }
            ROIInterface *shape = record.roiShapes[detect][k];
            shape->draw(&painter);
            const QPoint anchor = shape->anchor();
            const RoiLabelInput label{k + 1, record.toolType[detect][k], record.lowerLimit[detect][k],
                                      record.upperLimit[detect][k], roiValue[detect][k]};
            texts << resultImageLabel(label, count, shape->bounds.left(), frameWidth, settings.showAlgoDetail != 0,
                                      settings.alarmArea);
            wanted << labelRectAt(anchor.x(), anchor.y(), QSize(metrics.horizontalAdvance(texts.last()), metrics.height()));
            oks << roiGood;
        }
        // Labels after every outline, none over another.
        const QVector<QRect> placed = placeLabels(wanted, rgbImage.rect());
        for (int i = 0; i < placed.size(); ++i) {
            painter.setPen(oks.at(i) ? Qt::green : Qt::red);
            painter.drawText(placed.at(i), Qt::AlignLeft | Qt::AlignVCenter, texts.at(i));
        }
    }

    // The painting buffer is shared by the views: the picture that waits
    // for the writer is a copy of its own.
    resultImages.store(detect, ok == kResultImageOk, rgbImage.copy(), firstNg);
}

void CammerWidget::UpdateFailImage(int detect, int ok)
{
    if (!outcomeInRange(detect, ok))
        return;
    CameraViewHost *host = cameraViewHost();
    const int state = host ? host->failImageState(cameraIndex, detect) : 0;
    const FailImageUpdate step = failImageUpdate(state);
    ResultImageStage::Entry *waiting = resultImages.find(detect, ok == kResultImageOk);
    if (!waiting || waiting->picture.isNull()) {
        qWarning("camera %d: no result image of position %d, outcome %d to mark", cameraIndex + 1, detect, ok);
        return;
    }
    const QString text = (step.prefixRow >= 0 ? textRow(step.prefixRow) : QString())
        + (step.methodRow >= 0 ? textRow(step.methodRow) : QString());
    if (!text.isEmpty()) {
        QImage &image = waiting->picture;
        QPainter painter(&image);
        painter.setFont(resultFont(image.width()));
        painter.setPen(Qt::red);
        painter.drawText(kReleaseLineLeftPx, resultBaseLine(image.width()), text);
    }
    if (host && step.nextState != state)
        host->setFailImageState(cameraIndex, detect, step.nextState);
}
