/*
 * Builds the mapping between a SystemParam record and the number rows of table sysparam. paramRows
 * makes, for one record and one language variable, a list of named rows whose positions hold
 * pointers into them. The list is therefore valid only while both live, and it must be rebuilt for
 * another record. The loader walks paramRowLoadOrder, finds each row with findParamRow and stores
 * numbers through the load pointers. The saver walks paramRowSaveOrder, and paramRowText reads
 * through the save pointers. The password row has no ParamRow and is handled by name.
 */
#include "params/paramrows.h"

#include <QStringList>

#include <cstring>

namespace {

// A chainable helper: each add appends one position. The order of the calls is the order of the
// numbers in the stored row, so reordering them changes what existing rows mean.
struct RowBuilder {
    ParamRow row;

    explicit RowBuilder(const char *name)
        : row{name, {}}
    {
    }
    RowBuilder &add(int32_t &field)
    {
        row.positions.push_back({&field, &field});
        return *this;
    }
    // In the two-field form, loading fills one field while saving reads another. In numFailDetect
    // the first number loads into machineType but is saved from sysFunction.
    RowBuilder &add(int32_t &loadInto, int32_t &saveFrom)
    {
        row.positions.push_back({&loadInto, &saveFrom});
        return *this;
    }
    // Both ends are included: range(f, 4, 5) adds f[4] and f[5]. No bound is checked, so last must
    // lie inside the array.
    RowBuilder &range(int32_t *fields, int first, int last)
    {
        for (int i = first; i <= last; ++i)
            add(fields[i]);
        return *this;
    }
};

}  // namespace

std::vector<ParamRow> paramRows(SystemParam &r, int &language)
{
    std::vector<ParamRow> rows;
    rows.push_back(RowBuilder("trigInDelay").range(r.trigInDelay, 0, 7).row);
    rows.push_back(RowBuilder("exposeTime").range(r.exposeTime, 0, 3).row);
    rows.push_back(RowBuilder("adjustPlus").range(r.adjustPlus, 0, 3).row);
    // r.spare sits in many rows. Each load into it overwrites the previous one, and every save
    // writes the same value to each place it holds.
    rows.push_back(RowBuilder("numFailDetect")
                       .add(r.machineType, r.sysFunction)
                       .add(r.moldSide).add(r.autoExposure).add(r.autoWDR).add(r.spare)
                       .add(r.blackSpotArea).add(r.whiteSpotArea).add(r.similarity)
                       .row);
    // Stored under the row name numAllDetect, this row carries gamma elements 0..7.
    rows.push_back(RowBuilder("numAllDetect").range(r.gamma, 0, 7).row);
    rows.push_back(RowBuilder("isPswUsed").add(r.isPswUsed).row);
    rows.push_back(RowBuilder("system1")
                       .add(r.semiAutomatic).add(r.productDetect).add(r.cavitySameAsProduct)
                       .add(r.motionCorrection).add(r.noCloseWhenStopped).add(r.preCutClose)
                       .add(r.cavityRecheck).add(r.okImageKeep).add(r.spare)
                       .row);
    // Position 13 is the language passed by reference, so loading writes into the caller's
    // variable and saving reads it. That int must outlive the returned rows.
    rows.push_back(RowBuilder("system2")
                       .add(r.cutEjectorOnClose).add(r.templateCount).add(r.minSpot)
                       .add(r.ngImageKeep).add(r.ejectorPulse).add(r.closePulse)
                       .add(r.productNgPulse).add(r.closeCutAfterCavityOk)
                       .add(r.productNoEjectorCtrl).add(r.pswSkipMould).add(r.pswAddTemplate)
                       .add(r.spare).add(language).add(r.spareOutputUse).add(r.maxOffset)
                       .add(r.screenOffTime).add(r.captureSpeed).add(r.inputTimeout)
                       .row);
    rows.push_back(RowBuilder("system3")
                       .add(r.spareInputUse).add(r.doorClearsAlarm).add(r.diffFactor)
                       .add(r.defectAlgo).add(r.spotAlgo).add(r.ignoreAreaAlgo)
                       .add(r.manualLocateArea).add(r.showAlgoDetail).add(r.autoLogoutTime)
                       .add(r.spareSystem3).add(r.doorTriggersDetect)
                       .row);
    rows.push_back(RowBuilder("system4").add(r.templateAutoUpdate).add(r.filterSize).add(r.alarmArea).row);
    rows.push_back(RowBuilder("sharp").range(r.sharp, 0, 3).row);
    rows.push_back(RowBuilder("contrast").range(r.contrast, 0, 3).row);
    // The camera arrays are split: elements 0..3 of exposeTime, adjustPlus, sharp and contrast
    // have their own rows, 4..5 are here and 6..7 are in system6.
    rows.push_back(RowBuilder("system5")
                       .range(r.exposeTime, 4, 5).range(r.adjustPlus, 4, 5)
                       .range(r.sharp, 4, 5).range(r.contrast, 4, 5)
                       .add(r.okNgPulse).add(r.rotationCorrection).add(r.cutEjectorOnProductAlarm)
                       .add(r.externalTrigger).add(r.cutCloseOnCavityAlarm)
                       .row);
    rows.push_back(RowBuilder("system6")
                       .range(r.exposeTime, 6, 7).range(r.adjustPlus, 6, 7)
                       .range(r.sharp, 6, 7).range(r.contrast, 6, 7)
                       .add(r.debounceTime).add(r.resultStatistics).add(r.spareSystem6)
                       .add(r.pswStopDetect)
                       .row);
    // outputInitState elements 0..4 are scattered at positions 5, 6, 7, 9 and 15. LoadFromDb then
    // copies element 4 into elements 5 and up.
    rows.push_back(RowBuilder("system7")
                       .add(r.comPort).add(r.spare).add(r.grayChannel).add(r.showManualSnap)
                       .add(r.outputInitState[0]).add(r.outputInitState[1]).add(r.outputInitState[2])
                       .add(r.noLensOptimize).add(r.outputInitState[3]).add(r.showFactoryParams)
                       .add(r.templateIsNg).add(r.spareSystem7).add(r.showRoiLive).add(r.spare)
                       .add(r.outputInitState[4]).add(r.alarmDuration).add(r.imageZoom)
                       .add(r.spare).add(r.spare).add(r.whiteSpotCount)
                       .row);
    rows.push_back(RowBuilder("system8")
                       .add(r.detectRows).range(r.detectTrigger, 0, 7).range(r.detectCutMode, 0, 7)
                       .add(r.ejectorCutAfterProductOk).add(r.enableLog).add(r.matchBrightness)
                       .row);
    rows.push_back(RowBuilder("system9")
                       .range(r.detectInputs, 0, 7).add(r.spare).add(r.tempAlarm)
                       .range(r.distance, 0, 7).add(r.continuousCapture).add(r.tempChart)
                       .row);
    // temperatureType is split: elements 0..3 are here and 4..7 are in system11.
    rows.push_back(RowBuilder("system10")
                       .range(r.inputNameIndex, 0, 7).range(r.outputNameIndex, 0, 7)
                       .range(r.temperatureType, 0, 3)
                       .row);
    rows.push_back(RowBuilder("system11")
                       .range(r.spareSystem11A, 0, 7).range(r.spareSystem11B, 0, 7)
                       .range(r.temperatureType, 4, 7)
                       .row);
    rows.push_back(RowBuilder("system12")
                       .add(r.angleCorrection).add(r.firstDelay).add(r.secondDelay)
                       .range(r.spareSystem12, 0, 5).add(r.separateDetectSignal)
                       .add(r.tempAlarmNoStop).add(r.tempSaveInterval).range(r.colorAsMono, 0, 7)
                       .row);
    rows.push_back(RowBuilder("mirror")
                       .range(r.mirrorH, 0, 7).range(r.mirrorV, 0, 7)
                       .row);
    rows.push_back(RowBuilder("enable").range(r.cameraEnable, 0, 7).row);
    return rows;
}

// All 23 names appear, the password included. The read order differs from the save order: sharp
// and contrast are read after system4 but written right after exposeTime.
const std::vector<const char *> &paramRowLoadOrder()
{
    // The static local is built once, and the returned reference stays valid for the whole run.
    static const std::vector<const char *> order = {
        "trigInDelay", "exposeTime", "adjustPlus", "numFailDetect", "numAllDetect", "isPswUsed",
        kPasswordRow, "system1", "system2", "system3", "system4", "sharp", "contrast",
        "system5", "system6", "system7", "system8", "system9", "system10", "system11",
        "system12", "mirror", "enable"};
    return order;
}

const std::vector<const char *> &paramRowSaveOrder()
{
    static const std::vector<const char *> order = {
        "trigInDelay", "exposeTime", "sharp", "contrast", "adjustPlus", "numFailDetect",
        "numAllDetect", "isPswUsed", kPasswordRow, "system1", "system2", "system3", "system4",
        "system5", "system6", "system7", "system8", "system9", "system10", "system11",
        "system12", "mirror", "enable"};
    return order;
}

// A linear strcmp search. The pointer it returns is into rows and dangles once rows is destroyed.
// It gives nullptr for "password" or for an unknown name.
const ParamRow *findParamRow(const std::vector<ParamRow> &rows, const char *name)
{
    for (const ParamRow &row : rows) {
        if (std::strcmp(row.name, name) == 0)
            return &row;
    }
    return nullptr;
}

QString paramRowText(const std::vector<ParamRow> &rows, const SystemParam &record, const char *name)
{
    // The password is read up to its first NUL and capped at kPasswordBytes, so an unterminated
    // buffer is not read past its end.
    if (std::strcmp(name, kPasswordRow) == 0)
        return QString::fromLatin1(record.password, static_cast<int>(strnlen(record.password, kPasswordBytes)));
    const ParamRow *row = findParamRow(rows, name);
    // An unknown name yields an empty string.
    if (!row)
        return QString();
    QStringList numbers;
    numbers.reserve(static_cast<int>(row->positions.size()));
    // Values are read through the save pointers. A row whose save fields hold 5, -1 and 0 gives "5
    // -1 0", and for numFailDetect the first number is sysFunction.
    for (const ParamRowSlot &position : row->positions)
        numbers << QString::number(*position.save);
    return numbers.join(QLatin1Char(' '));
}
