/*
 * Builds the system settings record's starting values and repairs a loaded one.
 * makeDefaultSystemParam zeroes the record, then InitSystemParam sets its defaults.
 * makeFactorySystemParam adds the factory values on top of those defaults. applyLoadChecks brings
 * each field into range, replacing any value outside it with a fixed fallback. applyRunFields then
 * derives the per-position detection enables and the two trigger inputs from the machine type,
 * mould side, product detection and semi-automatic mode.
 */
#include "params/systemparam.h"

#include <algorithm>
#include <cstring>
#include <iterator>

SystemParam *gpSystemParam = nullptr;
SystemParam *gpSystemParamEdit = nullptr;

namespace {

// Detection positions per camera: a standard machine uses positions 0 and 1, the two-station types
// use positions 0 to 3.
constexpr int kStandardDetectCount = 2;
constexpr int kTwoStationDetectCount = 4;
// Stored in trigInput to mean that either station's input triggers.
constexpr int kEitherStationInput = 255;
// trigInput holds the input number minus one: input 1 is 0, input 3 is 2, input 4 is 3.
constexpr int kInput1 = 0;
constexpr int kInput3 = 2;
constexpr int kInput4 = 3;

// Factory values of the settings the record's defaults leave at 0; the load
// checks fall back to the same values.
constexpr int32_t kFactoryExposure = 30;
constexpr int32_t kFactoryGain = 32;
constexpr int32_t kFactoryContrast = 50;
constexpr int32_t kFactoryGamma = 70;
constexpr int32_t kFactoryTemperatureType = 1;
constexpr int32_t kFactoryCaptureSpeed = 12;
constexpr int32_t kFactoryInputTimeoutS = 60;
constexpr int32_t kMotionCorrectionOff = -1;

// outside lo..hi -> fallback
void clampOr(int32_t &value, int32_t lo, int32_t hi, int32_t fallback)
{
    // Both bounds are inclusive; for example, templateCount 0 with bounds 1..100 becomes 10, while
    // 100 stays.
    if (value < lo || value > hi)
        value = fallback;
}

// Checked without sign: a negative value counts as too large.
void clampUnsignedOr(int32_t &value, uint32_t hi, int32_t fallback)
{
    // The cast turns -1 into 4294967295, so exposeTime -5 becomes 30 just as 20000 does.
    if (static_cast<uint32_t>(value) > hi)
        value = fallback;
}

// N is deduced from the array, so every camera slot of a per-camera array is checked.
template <size_t N>
void clampEachUnsignedOr(int32_t (&values)[N], uint32_t hi, int32_t fallback)
{
    for (int32_t &v : values)
        clampUnsignedOr(v, hi, fallback);
}

}  // namespace

// Sets only the fields named here and leaves every other field as it was, which is why the record
// must be zeroed first.
SystemParam *InitSystemParam(SystemParam *record)
{
    std::fill(std::begin(record->mirrorH), std::end(record->mirrorH), 0);
    std::fill(std::begin(record->mirrorV), std::end(record->mirrorV), 0);
    record->trigInput[0] = 0;
    std::fill(std::begin(record->inputInvert), std::end(record->inputInvert), 0);
    std::fill(std::begin(record->outputInitState), std::end(record->outputInitState), 1);
    std::fill(std::begin(record->detectEnable), std::end(record->detectEnable), 0);
    // Only position 1, the empty cavity, is checked by default.
    record->detectEnable[1] = 1;
    record->separateDetectSignal = 0;
    record->tempAlarmNoStop = 0;
    record->imageZoom = 0;
    record->matchBrightness = 0;
    record->angleCorrection = 0;
    std::fill(std::begin(record->colorAsMono), std::end(record->colorAsMono), 0);
    std::fill(std::begin(record->cameraEnable), std::end(record->cameraEnable), 1);
    // Matches the lower bound that the load checks enforce for detectRows (2..8).
    record->detectRows = 2;
    std::fill(std::begin(record->detectInputs), std::end(record->detectInputs), 0);
    std::fill(std::begin(record->detectTrigger), std::end(record->detectTrigger), 0);
    std::fill(std::begin(record->detectCutMode), std::end(record->detectCutMode), 0);
    std::fill(std::begin(record->inputNameIndex), std::end(record->inputNameIndex), 0);
    std::fill(std::begin(record->outputNameIndex), std::end(record->outputNameIndex), 0);
    record->continuousCapture = 0;
    record->tempSaveInterval = 30;
    std::fill(std::begin(record->spareSystem11A), std::end(record->spareSystem11A), 0);
    std::fill(std::begin(record->spareSystem11B), std::end(record->spareSystem11B), 0);
    return record;
}

SystemParam makeDefaultSystemParam()
{
    SystemParam record;
    // Zeroes every field InitSystemParam does not name, including the arrays and the password
    // bytes.
    std::memset(&record, 0, sizeof record);
    InitSystemParam(&record);
    return record;
}

SystemParam makeFactorySystemParam()
{
    SystemParam record = makeDefaultSystemParam();
    std::fill(std::begin(record.exposeTime), std::end(record.exposeTime), kFactoryExposure);
    std::fill(std::begin(record.adjustPlus), std::end(record.adjustPlus), kFactoryGain);
    std::fill(std::begin(record.contrast), std::end(record.contrast), kFactoryContrast);
    std::fill(std::begin(record.gamma), std::end(record.gamma), kFactoryGamma);
    std::fill(std::begin(record.temperatureType), std::end(record.temperatureType), kFactoryTemperatureType);
    record.captureSpeed = kFactoryCaptureSpeed;
    record.inputTimeout = kFactoryInputTimeoutS;
    record.motionCorrection = kMotionCorrectionOff;
    return record;
}

void applyLoadChecks(SystemParam *r, int *language)
{
    clampEachUnsignedOr(r->exposeTime, 10000, kFactoryExposure);
    clampEachUnsignedOr(r->adjustPlus, 10000, kFactoryGain);
    clampEachUnsignedOr(r->sharp, 10000, 0);
    clampEachUnsignedOr(r->contrast, 10000, kFactoryContrast);
    clampEachUnsignedOr(r->gamma, 10000, kFactoryGamma);
    clampEachUnsignedOr(r->temperatureType, 2, kFactoryTemperatureType);
    // Only -1 (off) and 0 (on) are allowed; 1 becomes -1.
    clampOr(r->motionCorrection, kMotionCorrectionOff, 0, kMotionCorrectionOff);
    clampOr(r->templateCount, 1, 100, 10);
    clampOr(r->ngImageKeep, 0, 10000, 0);
    clampOr(r->okImageKeep, 0, 10000, 0);
    // Zero means never and is kept; 10 becomes 600, and so does 10000.
    if (r->screenOffTime != 0 && (r->screenOffTime < 30 || r->screenOffTime > 9999))
        r->screenOffTime = 600;
    clampOr(r->captureSpeed, 0, 100, kFactoryCaptureSpeed);
    clampOr(r->diffFactor, 0, 4, 0);
    clampOr(r->autoLogoutTime, 0, 10000, 0);
    clampUnsignedOr(r->cavityRecheck, 10000, 0);
    clampOr(r->ejectorPulse, 0, 10000, 0);
    clampOr(r->closePulse, 0, 10000, 0);
    clampOr(r->inputTimeout, 0, 100000000, kFactoryInputTimeoutS);
    clampOr(r->filterSize, 1, 100, 3);
    clampOr(r->alarmArea, 1, 100000, 100);
    clampOr(r->maxOffset, 1, 8000, 8000);
    clampOr(r->comPort, 0, 100, 0);
    clampOr(r->minSpot, 1, 100, 3);
    clampOr(r->machineType, MachineStandard, MachineRotaryTable, MachineStandard);
    // Set after the machine type is checked, so the settings page never shows a type outside 0..2.
    r->sysFunction = r->machineType;
    // A standard machine's mould side is left unchecked here; applyRunFields checks it again for
    // the other types.
    if (r->machineType != MachineStandard)
        clampOr(r->moldSide, 0, 3, 0);
    clampOr(r->preCutClose, 0, 10000, 0);
    clampOr(r->rotationCorrection, 0, 180, 0);
    clampOr(r->spare, 0, 100000000, 0);
    clampOr(r->detectRows, 2, 8, 2);
    // A null language pointer skips this check; otherwise values outside 0..3, negatives included,
    // become 0.
    if (language)
        clampUnsignedOr(*language, 3, 0);

    // At least one inspection tool is always offered.
    if (!r->defectAlgo && !r->spotAlgo && !r->blackSpotArea && !r->whiteSpotArea
        && !r->similarity && !r->whiteSpotCount)
        r->defectAlgo = 1;
}

int detectPositionsFor(int machineType)
{
    // Any type other than standard, even an unknown one, gives 4.
    return machineType == MachineStandard ? kStandardDetectCount : kTwoStationDetectCount;
}

RunFields applyRunFields(SystemParam *r)
{
    // Position 0 follows product detection and position 1 is always on. The second trigger is
    // input 3 in semi-automatic mode, otherwise input 1.
    if (r->machineType == MachineStandard) {
        r->detectEnable[0] = r->productDetect;
        r->detectEnable[1] = 1;
        r->trigInput[0] = kInput1;
        r->trigInput[1] = r->semiAutomatic ? kInput3 : kInput1;
        return {kStandardDetectCount, kStationUnchanged};
    }

    // Checked again here so that an out-of-range side such as 7 becomes 0 (left) instead of
    // reaching the both-sides branch.
    clampOr(r->moldSide, 0, 3, 0);
    // Any nonzero productDetect enables the position as 1.
    const int32_t p = r->productDetect ? 1 : 0;
    const bool semi = r->semiAutomatic != 0;
    const bool twoColour = r->machineType == MachineTwoColour;
    int station = kStationUnchanged;

    switch (r->moldSide) {
    case 0:  // left
        r->detectEnable[0] = p;
        r->detectEnable[1] = 1;
        r->detectEnable[2] = 0;
        r->detectEnable[3] = 0;
        station = 1;
        r->trigInput[0] = kInput1;
        r->trigInput[1] = twoColour ? kInput3 : (semi ? kInput3 : kInput1);
        break;
    case 1:  // right
        r->detectEnable[0] = 0;
        r->detectEnable[1] = 0;
        r->detectEnable[2] = p;
        r->detectEnable[3] = 1;
        station = 0;
        r->trigInput[0] = twoColour ? kInput1 : kInput4;
        r->trigInput[1] = twoColour ? kInput4 : (semi ? kInput3 : kInput4);
        break;
    // Sides 2 and 3 enable all four positions and leave the station unchanged. A two-colour
    // machine triggers input 1 first, then either station. Other types use either station first,
    // then input 3 in semi-automatic mode or either station otherwise.
    default:  // both sides
        r->detectEnable[0] = p;
        r->detectEnable[1] = 1;
        r->detectEnable[2] = p;
        r->detectEnable[3] = 1;
        r->trigInput[0] = twoColour ? kInput1 : kEitherStationInput;
        r->trigInput[1] = twoColour ? kEitherStationInput : (semi ? kInput3 : kEitherStationInput);
        break;
    }
    return {kTwoStationDetectCount, station};
}
