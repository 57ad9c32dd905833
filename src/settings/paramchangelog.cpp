/*
 * Builds the operation-log sentence for an applied settings change by comparing two SystemParam
 * records field by field. Three tables drive it: leading items, per-camera items repeated over
 * every camera slot, and trailing items. Each Item pairs an accessor with a Form, and the Form
 * picks the text-table sentence and how the values fill it. The sentence starts with the heading,
 * then adds a fragment for each field whose value differs, in table order, and ends with the
 * password note when the password changed. Unchanged fields add nothing.
 */
#include "settings/paramchangelog.h"

#include "params/systemparam.h"
#include "base/texttable.h"

#include <QCoreApplication>

#include <cstring>

namespace {

// Rows of the shared text table. Each fragment starts with its own separator, so fragments are
// simply appended after the heading.
constexpr int kHeadingRow = 235;      // "修改了系统参数"
constexpr int kDelayRow = 236;        // "，%1延时从%2改为%3"
constexpr int kRecheckRow = 239;      // "，%1检测自动重检次数从%2改为%3"
constexpr int kSwitchRow = 240;       // "，%1 改为"
constexpr int kNumericRow = 245;      // "，%1从%2改为%3"
constexpr int kPasswordRow = 249;     // "，密码已被修改"
constexpr int kActiveRow = 250;       // "启用"
constexpr int kInactiveRow = 251;     // "不用"
constexpr int kNoCloseRow = 252;      // "禁止合模"
constexpr int kAllowCloseRow = 253;   // "允许合模"
constexpr int kProductRow = 263;      // "成品"
constexpr int kCavityRow = 264;       // "模腔"

// Literal labels go through the translator in this context.
constexpr char kContext[] = "ApplySystemParam";

using Field = int32_t (*)(const SystemParam &);

// Delay, Recheck and Numeric report both the old and the new value. The three switch forms report
// only the new state.
enum class Form {
    Delay,
    Recheck,
    Numeric,
    Switch,
    // Motion correction is on at 0 and off at -1.
    SwitchOnAtZero,
    // Stop clamping when detection stops: "禁止合模" / "允许合模".
    SwitchClamp,
};

// labelRow and literal are alternatives: the literal is used only when labelRow is 0.
struct Item {
    Field field;
    Form form;
    int labelRow;          // text row of the label, or 0 for the literal
    const char *literal;   // translated label when labelRow is 0
};

// A nonzero labelRow reads the caption from the text table. Otherwise the literal is translated in
// kContext, which must match the context given to QT_TRANSLATE_NOOP for the lookup to find it.
QString label(const Item &item)
{
    // A caption broken over two lines on its page reads as one in a line
    // of the log.
    return item.labelRow ? textRow(item.labelRow).simplified() : QCoreApplication::translate(kContext, item.literal);
}

// The items before the per-camera ones.
const Item kLeadingItems[] = {
    {[](const SystemParam &p) { return p.trigInDelay[0]; }, Form::Delay, kProductRow, nullptr},
    {[](const SystemParam &p) { return p.trigInDelay[1]; }, Form::Delay, kCavityRow, nullptr},
    {[](const SystemParam &p) { return p.cavityRecheck; }, Form::Recheck, kCavityRow, nullptr},
    {[](const SystemParam &p) { return p.filterSize; }, Form::Numeric, 22, nullptr},
    {[](const SystemParam &p) { return p.alarmArea; }, Form::Numeric, 24, nullptr},
    {[](const SystemParam &p) { return p.semiAutomatic; }, Form::Switch, 174, nullptr},
    {[](const SystemParam &p) { return p.productDetect; }, Form::Switch, 175, nullptr},
    {[](const SystemParam &p) { return p.motionCorrection; }, Form::SwitchOnAtZero, 176, nullptr},
    {[](const SystemParam &p) { return p.cavitySameAsProduct; }, Form::Switch, 177, nullptr},
    {[](const SystemParam &p) { return p.templateAutoUpdate; }, Form::Switch, 400, nullptr},
};

// Per camera, in this order: exposure, gain, sharpness, contrast, gamma,
// distance, reflected-temperature type; each with its own sentence.
struct CameraItem {
    // A pointer to a member array holding one value per camera slot. It is applied with .* and
    // then indexed by slot.
    int32_t (SystemParam::*field)[kCameraSlots];
    // A text row with three markers: the 1-based camera number, the old value and the new value.
    int row;
};
// The order of this table is the order of the fragments within each camera.
const CameraItem kCameraItems[] = {
    {&SystemParam::exposeTime, 237}, {&SystemParam::adjustPlus, 238}, {&SystemParam::sharp, 246},
    {&SystemParam::contrast, 247},   {&SystemParam::gamma, 365},      {&SystemParam::distance, 576},
    {&SystemParam::temperatureType, 577},
};

// The order here is the log order after the camera fragments. Two items have no text row and use
// literals marked for translation in the "ApplySystemParam" context.
const Item kTrailingItems[] = {
    {[](const SystemParam &p) { return p.captureSpeed; }, Form::Numeric, 244, nullptr},
    {[](const SystemParam &p) { return p.grayChannel; }, Form::Switch, 271, nullptr},
    {[](const SystemParam &p) { return p.autoExposure; }, Form::Switch, 387, nullptr},
    {[](const SystemParam &p) { return p.matchBrightness; }, Form::Switch, 582, nullptr},
    {[](const SystemParam &p) { return p.autoWDR; }, Form::Switch, 388, nullptr},
    {[](const SystemParam &p) { return p.noLensOptimize; }, Form::Switch, 337, nullptr},
    {[](const SystemParam &p) { return p.externalTrigger; }, Form::Switch, 519, nullptr},
    {[](const SystemParam &p) { return p.defectAlgo; }, Form::Switch, 196, nullptr},
    {[](const SystemParam &p) { return p.spotAlgo; }, Form::Switch, 197, nullptr},
    {[](const SystemParam &p) { return p.ignoreAreaAlgo; }, Form::Switch, 198, nullptr},
    {[](const SystemParam &p) { return p.manualLocateArea; }, Form::Switch, 199, nullptr},
    {[](const SystemParam &p) { return p.angleCorrection; }, Form::Switch, 0, QT_TRANSLATE_NOOP("ApplySystemParam", "角度矫正")},
    {[](const SystemParam &p) { return p.showAlgoDetail; }, Form::Switch, 200, nullptr},
    {[](const SystemParam &p) { return p.blackSpotArea; }, Form::Switch, 390, nullptr},
    {[](const SystemParam &p) { return p.whiteSpotArea; }, Form::Switch, 391, nullptr},
    {[](const SystemParam &p) { return p.whiteSpotCount; }, Form::Switch, 520, nullptr},
    {[](const SystemParam &p) { return p.similarity; }, Form::Switch, 397, nullptr},
    {[](const SystemParam &p) { return p.tempAlarm; }, Form::Switch, 570, nullptr},
    {[](const SystemParam &p) { return p.comPort; }, Form::Numeric, 269, nullptr},
    {[](const SystemParam &p) { return p.inputTimeout; }, Form::Numeric, 336, nullptr},
    {[](const SystemParam &p) { return p.preCutClose; }, Form::Numeric, 166, nullptr},
    {[](const SystemParam &p) { return p.ejectorPulse; }, Form::Numeric, 168, nullptr},
    {[](const SystemParam &p) { return p.closePulse; }, Form::Numeric, 169, nullptr},
    {[](const SystemParam &p) { return p.spareInputUse; }, Form::Numeric, 203, nullptr},
    {[](const SystemParam &p) { return p.spareOutputUse; }, Form::Numeric, 334, nullptr},
    {[](const SystemParam &p) { return p.outputInitState[0]; }, Form::Numeric, 273, nullptr},
    {[](const SystemParam &p) { return p.outputInitState[1]; }, Form::Numeric, 274, nullptr},
    {[](const SystemParam &p) { return p.outputInitState[2]; }, Form::Numeric, 275, nullptr},
    {[](const SystemParam &p) { return p.outputInitState[3]; }, Form::Numeric, 281, nullptr},
    {[](const SystemParam &p) { return p.cutEjectorOnClose; }, Form::Switch, 178, nullptr},
    {[](const SystemParam &p) { return p.noCloseWhenStopped; }, Form::SwitchClamp, 179, nullptr},
    {[](const SystemParam &p) { return p.productNoEjectorCtrl; }, Form::Switch, 192, nullptr},
    {[](const SystemParam &p) { return p.productNgPulse; }, Form::Switch, 190, nullptr},
    {[](const SystemParam &p) { return p.closeCutAfterCavityOk; }, Form::Switch, 193, nullptr},
    {[](const SystemParam &p) { return p.doorClearsAlarm; }, Form::Switch, 195, nullptr},
    {[](const SystemParam &p) { return p.doorTriggersDetect; }, Form::Switch, 265, nullptr},
    {[](const SystemParam &p) { return p.okNgPulse; }, Form::Switch, 202, nullptr},
    {[](const SystemParam &p) { return p.templateCount; }, Form::Numeric, 185, nullptr},
    {[](const SystemParam &p) { return p.ngImageKeep; }, Form::Numeric, 186, nullptr},
    {[](const SystemParam &p) { return p.okImageKeep; }, Form::Numeric, 187, nullptr},
    {[](const SystemParam &p) { return p.diffFactor; }, Form::Numeric, 188, nullptr},
    {[](const SystemParam &p) { return p.autoLogoutTime; }, Form::Numeric, 189, nullptr},
    {[](const SystemParam &p) { return p.maxOffset; }, Form::Numeric, 213, nullptr},
    {[](const SystemParam &p) { return p.screenOffTime; }, Form::Numeric, 243, nullptr},
    {[](const SystemParam &p) { return p.minSpot; }, Form::Numeric, 181, nullptr},
    {[](const SystemParam &p) { return p.rotationCorrection; }, Form::Numeric, 403, nullptr},
    {[](const SystemParam &p) { return p.imageZoom; }, Form::Switch, 0, QT_TRANSLATE_NOOP("ApplySystemParam", "图像放大缩小")},
    {[](const SystemParam &p) { return p.pswSkipMould; }, Form::Switch, 194, nullptr},
    {[](const SystemParam &p) { return p.pswAddTemplate; }, Form::Switch, 341, nullptr},
    {[](const SystemParam &p) { return p.isPswUsed; }, Form::Switch, 170, nullptr},
};

// Plain decimal, with a minus sign for negatives: -1 gives "-1".
QString number(int32_t value)
{
    return QString::number(value);
}

// Returns the fragment for one changed item. Only the three value forms use `before`. The switch
// forms state only where `after` landed.
QString itemText(const Item &item, int32_t before, int32_t after)
{
    // One substitution pass, so a "%" in a label is never taken for a marker.
    switch (item.form) {
    case Form::Delay:
        return textRow(kDelayRow).arg(label(item), number(before), number(after));
    case Form::Recheck:
        return textRow(kRecheckRow).arg(label(item), number(before), number(after));
    case Form::Numeric:
        return textRow(kNumericRow).arg(label(item), number(before), number(after));
    case Form::Switch:
        // Any nonzero new value reads as on, so both 1 and 2 give the active row.
        return textRow(kSwitchRow).arg(label(item)) + textRow(after ? kActiveRow : kInactiveRow);
    case Form::SwitchOnAtZero:
        // Inverted sense: after == 0 gives the active row, and -1 or any other nonzero value gives
        // the inactive row.
        return textRow(kSwitchRow).arg(label(item)) + textRow(after == 0 ? kActiveRow : kInactiveRow);
    case Form::SwitchClamp:
        // Nonzero means clamping is forbidden, so 1 gives the no-close row and 0 gives the
        // allow-close row.
        return textRow(kSwitchRow).arg(label(item)) + textRow(after ? kNoCloseRow : kAllowCloseRow);
    }
    // Reached only for a Form value outside the enum. The empty result adds nothing to the log.
    return QString();
}

// Walks the half-open range [begin, end) and reads each item's field from both records. An item is
// appended only when the two values differ, so an unchanged setting contributes nothing.
void appendItems(QString &log, const Item *begin, const Item *end, const SystemParam &before,
                 const SystemParam &after)
{
    for (const Item *item = begin; item != end; ++item) {
        const int32_t old = item->field(before);
        const int32_t now = item->field(after);
        if (old != now)
            log += itemText(*item, old, now);
    }
}

// The stored text is meant to end in a NUL, but a record read from a foreign
// file may fill all 100 bytes: never read past them.
bool samePassword(const SystemParam &a, const SystemParam &b)
{
    // Stops at the first NUL or after kPasswordBytes bytes, whichever comes first. Bytes after a
    // NUL are not compared.
    return std::strncmp(a.password, b.password, kPasswordBytes) == 0;
}

}  // namespace

// The heading is always added, so two identical records give the heading alone.
QString paramChangeLog(const SystemParam &before, const SystemParam &after)
{
    QString log = textRow(kHeadingRow);
    appendItems(log, std::begin(kLeadingItems), std::end(kLeadingItems), before, after);
    // Every camera slot, also those beyond the cameras in use.
    for (int c = 0; c < kCameraSlots; ++c) {
        for (const CameraItem &item : kCameraItems) {
            const int32_t old = (before.*item.field)[c];
            const int32_t now = (after.*item.field)[c];
            if (old != now)
                log += textRow(item.row).arg(number(c + 1), number(old), number(now));
        }
    }
    appendItems(log, std::begin(kTrailingItems), std::end(kTrailingItems), before, after);
    // The fragment never shows the password itself, only that it changed.
    if (!samePassword(before, after))
        log += textRow(kPasswordRow);
    return log;
}
