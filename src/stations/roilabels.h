#pragma once

#include "detection/align/locateresult.h"

#include <QRect>
#include <QString>
#include <QVector>

#include <optional>

// The texts a camera view writes beside each ROI, on screen and in the
// result images. Pure functions, so the rules are tested without painting.

struct RoiLabelInput {
    int number = 0;  // ROI index + 1
    int tool = 0;    // DetectToolType
    int lower = 0;
    int upper = 0;
    int value = 0;
};

// The limit shown for a ROI: the global alarm area for a defect ROI unless
// the tools' own parameters are shown; "lower" for similarity, "lower--upper"
// for blob and (low 16 bits) temperature, else the upper limit.
QString roiLimitText(const RoiLabelInput &roi, bool showAlgoDetail, int alarmArea);

// On screen: "n: limit / value " while a position has at most 10 ROIs,
// "n: value" from 11 on (the labels would cover the picture).
QString overlayLabel(const RoiLabelInput &roi, int roisInPosition, bool showAlgoDetail, int alarmArea);

// On screen, a ROI whose value is not shown (not checked since it was
// drawn or changed, or a template's): "n: limit" while a position has at
// most 10 ROIs, "n" from 11 on.
QString uncheckedLabel(const RoiLabelInput &roi, int roisInPosition, bool showAlgoDetail, int alarmArea);

// In a result image: "n:limit/value", or "n:value" when the position has
// more than 10 ROIs or the ROI starts within 165 pixels of the right edge.
QString resultImageLabel(const RoiLabelInput &roi, int roisInPosition, int roiLeft, int imageWidth,
                         bool showAlgoDetail, int alarmArea);

// The limits a ROI's value is judged by, as the tool has them: both for the
// blob and the temperature (the value must lie between), the lower alone
// for the similarity, the upper alone for the others (the global alarm area
// for a defect ROI unless the tools' own parameters are shown).
struct RoiLimits {
    std::optional<int> lower;
    std::optional<int> upper;
};
RoiLimits roiLimits(const RoiLabelInput &roi, bool showAlgoDetail, int alarmArea);

// "值 300（10..20）", "值 70（下限 80）", "值 300（上限 100）", in the
// interface language.
QString valueWithLimits(int value, const RoiLimits &limits);

// In an NG hold, the label of an NG ROI says which ROI failed, with its tool,
// its value and its limits: "NG 2 斑点检测：值 300（10..20）".
QString holdNgLabel(const RoiLabelInput &roi, bool showAlgoDetail, int alarmArea);

// The label of the target-location ROI after a check: "n: 定位 85（下限 10）"
// with the turn when location searched for one ("... 2.5°"), or "n: 未找到目标
// 6（下限 10）", in the interface language. The value is the agreement of the
// best place with the taught target in percent; the limit the least that
// counts as found.
QString locationLabel(int number, const LocateResult &result);
int locationLowerLimitPercent();

// Top of a label whose anchor is at y: above the anchor, unless that would
// leave the picture.
int labelTop(int anchorY);

// The rectangle a label of `size` wants: from `left`, its middle on the
// middle of a 25-pixel line at labelTop(anchorY).
QRect labelRectAt(int left, int anchorY, const QSize &size);

// Where labels go so that none covers another: each wants its rectangle
// (beside its ROI's anchor) and is moved into `area` where it fits; one that
// would meet a label placed before it moves down or up by whole label
// heights, the nearest free place first, and to a column beside when its
// own column is full. Labels placed earlier keep their places. With the
// labels' own ROIs given (`rois`, one per label, on the same scale), a
// label also keeps clear of the other ROIs where a place a few label
// heights from its own allows it, so it never lies over another ROI's
// marks when it need not.
QVector<QRect> placeLabels(const QVector<QRect> &wanted, const QRect &area, const QVector<QRect> &rois = {});

// Result-image lettering: small on frames up to 640 pixels wide.
int resultFontPointSize(int imageWidth);
int resultBaseLine(int imageWidth);
