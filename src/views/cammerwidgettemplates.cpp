// Template samples, ignore masks and the copy of a position's ROIs to its
// partner position.
#include "cammerwidget.h"

#include "roiinterface.h"
#include "systemparam.h"
#include "viewglobals.h"
#include "viewsettings.h"

#include <QDir>
#include <QJsonObject>

namespace {

// Usable positions are bounded both by DetectCount and by kDetectPositions, the size of the
// per-position arrays, so an index that passes here is valid in either.
bool positionInUse(int detect)
{
    return detect >= 0 && detect < qMin(DetectCount, int(kDetectPositions));
}

// Creates the camera and position folder, with any missing parents, before a file is written into
// it. A failure only logs a warning, and the caller still attempts the write.
void makeFolderFor(int camera, int detect)
{
    const QString folder = cameraFolder(camera, detect);
    if (!QDir().mkpath(folder))
        qWarning("cannot create folder %s", qUtf8Printable(folder));
}

}  // namespace

// The slot count is TemplateCount when positive, else the view settings' count, and at least 1.
// For example, TemplateCount 0 with a setting of 5 gives 5, and both at 0 gives 1.
void CammerWidget::loadTemplates()
{
    const int slotCount = qMax(1, TemplateCount > 0 ? TemplateCount : viewSettings().templateCount);
    for (int d = 0; d < qMin(DetectCount, int(kDetectPositions)); ++d)
        templateSamples[static_cast<size_t>(d)] = loadTemplateSamples(cameraIndex, d, slotCount, frameFormat());
}

// Makes the current raw frame the template in slot 0 of the position, both in memory and on disk.
// It does nothing for a position out of range or when there is no frame.
void CammerWidget::SaveReTrainImage(int detect)
{
    if (!positionInUse(detect) || rawFrame.empty())
        return;
    rawFrame.copyTo(detectFrame);
    showRawFrame();
    TemplateSampleSet &set = templateSamples[static_cast<size_t>(detect)];
    // A position that loaded no slots gets one, so that slot 0 exists below.
    if (set.samples.empty()) {
        set.samples.resize(1);
        set.present.assign(1, false);
    }
    // A buffer of its own: the slot may hold the synthetic sample.
    set.samples[0] = detectFrame.clone();
    set.firstIsStandIn = false;
    // count tallies the occupied slots, so it grows only when slot 0 was empty before; replacing
    // an existing sample leaves it unchanged.
    if (!set.present[0]) {
        set.present[0] = true;
        ++set.count;
    }
    makeFolderFor(cameraIndex, detect);
    writeFrameFile(templatePath(cameraIndex, detect, 0), set.samples[0]);
}

void CammerWidget::LoadIgnoreMasks()
{
    for (int d = 0; d < qMin(DetectCount, int(kDetectPositions)); ++d) {
        // No file: no buffer either (an empty mask ignores nothing); the
        // teaching makes one when it marks the first pixel.
        ignoreMask[static_cast<size_t>(d)] = readMaskFile(ignoreMaskPath(cameraIndex, d), frameFormat());
    }
}

// An untouched, empty mask is written as an all-zero mask of frame size, so a file is written even
// before any pixel was marked.
void CammerWidget::SaveIgnoreMask(int detect)
{
    if (!positionInUse(detect))
        return;
    makeFolderFor(cameraIndex, detect);
    const cv::Mat &mask = ignoreMask[static_cast<size_t>(detect)];
    writeMaskFile(ignoreMaskPath(cameraIndex, detect),
                  mask.empty() ? cv::Mat(cv::Mat::zeros(frameHeight, frameWidth, CV_8UC1)) : mask);
}

// The index is clamped rather than checked, so any value edits some valid mask. The buffer is
// created lazily, all zero, the first time it is asked for while the frame has pixels.
cv::Mat &CammerWidget::IgnoreMaskForEdit(int detect)
{
    cv::Mat &mask = ignoreMask[static_cast<size_t>(qBound(0, detect, kDetectPositions - 1))];
    if (mask.empty() && pixelCount > 0)
        mask = cv::Mat::zeros(frameHeight, frameWidth, CV_8UC1);
    return mask;
}

// Copies ROIs from a position to its partner by machine type. On a standard machine position 0
// goes to 1; on a two-station machine 0 goes to 2 and 1 to 3, in the order the position combo
// lists them. Other machine types copy nothing.
void CammerWidget::CopyPara()
{
    switch (viewSettings().machineType) {
    case MachineStandard:
        copyPosition(0, 1);
        break;
    case MachineTwoColour:
    case MachineRotaryTable:
        copyPosition(1, 3);
        copyPosition(0, 2);
        break;
    default:
        break;
    }
}

// Replaces the ROI shapes and per-ROI tables of `to` with copies of those of `from`. Each shape is
// duplicated through a JSON round trip into a new object of the same type, so the two positions
// never share a shape object.
void CammerWidget::copyPosition(int from, int to)
{
    CammerSingleton &record = *params;
    // Grows the shape lists until both indices exist; for example, with one list and from 0, to 1,
    // one empty list is appended.
    while (record.roiShapes.size() <= qMax(from, to))
        record.roiShapes.append(RoiShapeList());
    // The counted ROIs, clamped to [0, kMaxRois], bound the table copies below.
    const int count = qBound(0, record.roiCount[from], kMaxRois);
    record.roiCount[to] = count;
    CammerSingleton::clearRoiList(record.roiShapes[to]);
    for (ROIInterface *shape : record.roiShapes[from]) {
        QJsonObject form;
        shape->saveJson(form);
        ROIInterface *copy = createRoiShape(shape->type());
        copy->loadJson(form);
        copy->updateBounds();
        record.roiShapes[to].append(copy);
    }
    // Masks are cloned, so editing one position's mask leaves the partner's alone.
    for (int k = 0; k < count; ++k) {
        if (k < record.roiShapes[to].size())
            record.roiShapes[to][k]->setSelected(false);
        roiMasks[static_cast<size_t>(to)][static_cast<size_t>(k)] =
            roiMasks[static_cast<size_t>(from)][static_cast<size_t>(k)].clone();
        record.shapeType[to][k] = record.shapeType[from][k];
        record.toolParam[to][k] = record.toolParam[from][k];
        record.lowerLimit[to][k] = record.lowerLimit[from][k];
        record.upperLimit[to][k] = record.upperLimit[from][k];
        record.toolType[to][k] = record.toolType[from][k];
    }
}
