#include "paramfixture.h"

#include <functional>

namespace {

// One row written before the load and the single number read back afterwards.
struct LoadCheckCase {
    const char *name;
    const char *row;
    const char *value;
    // Returns one int, so some cases fold several fields into one number and one EXPECT covers
    // them all: exposeTime[4] * 100000 + exposeTime[5] reads 3000007 for 30 and 7.
    std::function<int(const SystemParam &, const LoadedParams &)> field;
    int expected;
};

class LoadChecks : public ParamStoreTest, public ::testing::WithParamInterface<LoadCheckCase>
{
};

TEST_P(LoadChecks, storedValueLoadsCorrected)
{
    // Each case changes one row of the default PARAM.db; load() then destroys any earlier manager
    // and initialises a new one from the file.
    const LoadCheckCase &c = GetParam();
    setRow(c.row, c.value);
    const SystemParam &p = load();
    EXPECT_EQ(c.field(p, manager->loaded()), c.expected);
}

// system2 positions: 13 Language, 16 screenOffTime.
QString system2With(int position, const QString &value)
{
    // The base row holds 18 numbers, with 8000, 600, 12 and 60 at positions 15 to 18.
    QStringList numbers = QString("0 10 3 0 0 0 0 0 0 0 0 0 0 0 8000 600 12 60").split(' ');
    // Positions count from 1, so system2With(16, "15") replaces index 15, the 600, giving a row
    // ending "8000 15 12 60".
    numbers[position - 1] = value;
    return numbers.join(' ');
}

// The cases below keep only c_str() pointers, so the strings live at namespace scope for the whole
// run; temporaries would leave those pointers dangling.
const std::string s2ScreenOff15 = system2With(16, "15").toStdString();
const std::string s2ScreenOff0 = system2With(16, "0").toStdString();
const std::string s2ScreenOff9999 = system2With(16, "9999").toStdString();
const std::string s2ScreenOff10000 = system2With(16, "10000").toStdString();
const std::string s2Language7 = system2With(13, "7").toStdString();
const std::string s2LanguageNeg = system2With(13, "-1").toStdString();
const std::string s2Language3 = system2With(13, "3").toStdString();

// Read off the cases: a screen-off time of 0 or 9999 stays, while 15 and 10000 become 600. A
// language of 7 or -1 reads 0, and 3 stays. An exposure of -5 reads 30 and 10000 reads 100. "0x10
// 010 5" reads 16, 8 and 5, because the prefixes choose base 16 and base 8 (160805 in the folded
// form). A token that is no number zeroes the rest of its row: "4 5 x 7" gives 4500.
INSTANTIATE_TEST_SUITE_P(
    Record, LoadChecks,
    ::testing::Values(
        LoadCheckCase{"screenOff15Becomes600", "system2", s2ScreenOff15.c_str(), [](const SystemParam &p, const LoadedParams &) { return p.screenOffTime; }, 600},
        LoadCheckCase{"screenOff0StaysNever", "system2", s2ScreenOff0.c_str(), [](const SystemParam &p, const LoadedParams &) { return p.screenOffTime; }, 0},
        LoadCheckCase{"screenOff9999Stays", "system2", s2ScreenOff9999.c_str(), [](const SystemParam &p, const LoadedParams &) { return p.screenOffTime; }, 9999},
        LoadCheckCase{"screenOff10000Becomes600", "system2", s2ScreenOff10000.c_str(), [](const SystemParam &p, const LoadedParams &) { return p.screenOffTime; }, 600},
        LoadCheckCase{"languageOutOfRangeReadsChinese", "system2", s2Language7.c_str(), [](const SystemParam &, const LoadedParams &l) { return l.params.language; }, 0},
        LoadCheckCase{"negativeLanguageReadsChinese", "system2", s2LanguageNeg.c_str(), [](const SystemParam &, const LoadedParams &l) { return l.params.language; }, 0},
        LoadCheckCase{"japaneseStays", "system2", s2Language3.c_str(), [](const SystemParam &, const LoadedParams &l) { return l.params.language; }, 3},
        LoadCheckCase{"negativeExposureIsCheckedWithoutSign", "exposeTime", "-5 0 0 0", [](const SystemParam &p, const LoadedParams &) { return p.exposeTime[0]; }, 30},
        LoadCheckCase{"exposure10000IsHeldToItsPagesRange", "exposeTime", "10000 0 0 0", [](const SystemParam &p, const LoadedParams &) { return p.exposeTime[0]; }, 100},
        LoadCheckCase{"exposureOfCamera5FromSystem5", "system5", "20001 7 0 0 0 0 0 0 0 0 0 0 0", [](const SystemParam &p, const LoadedParams &) { return p.exposeTime[4] * 100000 + p.exposeTime[5]; }, 30 * 100000 + 7},
        LoadCheckCase{"gammaDefaultsTo70", "numAllDetect", "10001 0 0 0 0 0 0 0", [](const SystemParam &p, const LoadedParams &) { return p.gamma[0]; }, 70},
        LoadCheckCase{"negativeTemperatureTypeIs1", "system10", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 -1 2 0 0", [](const SystemParam &p, const LoadedParams &) { return p.temperatureType[0] * 10 + p.temperatureType[1]; }, 12},
        LoadCheckCase{"negativeRecheckIs0", "system1", "0 0 0 0 0 0 -3 0 0", [](const SystemParam &p, const LoadedParams &) { return p.cavityRecheck; }, 0},
        LoadCheckCase{"motionCorrectionOutOfRangeIsOff", "system1", "0 0 0 1 0 0 0 0 0", [](const SystemParam &p, const LoadedParams &) { return p.motionCorrection; }, -1},
        LoadCheckCase{"templateCount0Becomes10", "system2", "0 0 3 0 0 0 0 0 0 0 0 0 0 0 8000 600 12 60", [](const SystemParam &p, const LoadedParams &) { return p.templateCount; }, 10},
        LoadCheckCase{"detectRows9Becomes2", "system8", "9 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", [](const SystemParam &p, const LoadedParams &) { return p.detectRows; }, 2},
        LoadCheckCase{"hexNumbersReadAsHex", "trigInDelay", "0x10 010 5 0 0 0 0 0", [](const SystemParam &p, const LoadedParams &) { return p.trigInDelay[0] * 10000 + p.trigInDelay[1] * 100 + p.trigInDelay[2]; }, 16 * 10000 + 8 * 100 + 5},
        LoadCheckCase{"badTokenZeroesTheRestOfTheRow", "trigInDelay", "4 5 x 7 8 9 1 2", [](const SystemParam &p, const LoadedParams &) { return p.trigInDelay[0] * 1000 + p.trigInDelay[1] * 100 + p.trigInDelay[2] * 10 + p.trigInDelay[3]; }, 4500},
        LoadCheckCase{"reservedPositionsShareOneField", "system9", "0 0 0 0 0 0 0 0 77 0 0 0 0 0 0 0 0 0 0 0", [](const SystemParam &p, const LoadedParams &) { return p.spare; }, 77}),
    [](const ::testing::TestParamInfo<LoadCheckCase> &info) { return std::string(info.param.name); });

// A row of 12 numbers is read with zeros for the missing positions, and the checks then run on
// those zeros.
TEST_F(ParamStoreTest, shortSystem2RowReadsZerosThenChecks)
{
    setRow("system2", "1 20 3 4 5 6 1 0 1 1 1 0");
    const SystemParam &p = load();
    // Position 2 of this row, not position 3, ends up in templateCount.
    EXPECT_EQ(p.templateCount, 20);
    EXPECT_EQ(manager->loaded().params.language, 0);
    EXPECT_EQ(p.spareOutputUse, 0);
    // maxOffset reads 8000 although the row has no number at its position.
    EXPECT_EQ(p.maxOffset, 8000);
    // A screen-off time of 0 is kept and not raised to 600.
    EXPECT_EQ(p.screenOffTime, 0);
    EXPECT_EQ(p.captureSpeed, 0);
    EXPECT_EQ(p.inputTimeout, 0);
}

// With every tool switch stored as 0, the load still offers defect detection.
TEST_F(ParamStoreTest, everyToolSwitchOffOffersDefectDetection)
{
    setRow("numFailDetect", "0 0 0 0 0 0 0 0");
    setRow("system3", "0 0 0 0 0 1 1 0 0 0 0");
    setRow("system7", "0 0 0 0 1 1 1 0 1 0 0 0 0 0 1 0 0 0 0 0");
    EXPECT_EQ(load().defectAlgo, 1);
}

// Indexes 5 up to kMachineOutputs - 1 are outputs 6 and onward; all of them must read 0 with this
// row.
TEST_F(ParamStoreTest, idleLevelsOfOutputs6To10FollowOutput5)
{
    setRow("system7", "0 0 0 0 1 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0");
    const SystemParam &p = load();
    for (int i = 5; i < kMachineOutputs; ++i)
        EXPECT_EQ(p.outputInitState[i], 0) << i;
    EXPECT_EQ(p.outputInitState[0], 1);
    EXPECT_EQ(p.outputInitState[1], 0);
}

// The numFailDetect and system1 texts are written as they stand; every other field is the value
// expected after the load.
struct RunFieldCase {
    const char *name;
    const char *numFailDetect;  // machine type, side, ...
    const char *system1;        // semi-automatic, product detection, ...
    int machineType;
    int moldSide;
    int detectCount;
    int enable[4];
    int trig0;
    int trig1;
    // kStationUnchanged where the load sets no station.
    int station;
};

class RunFields : public ParamStoreTest, public ::testing::WithParamInterface<RunFieldCase>
{
};

TEST_P(RunFields, deriveFromMachineAndSide)
{
    const RunFieldCase &c = GetParam();
    setRow("numFailDetect", c.numFailDetect);
    setRow("system1", c.system1);
    const SystemParam &p = load();
    EXPECT_EQ(p.machineType, c.machineType);
    EXPECT_EQ(p.sysFunction, c.machineType);
    EXPECT_EQ(p.moldSide, c.moldSide);
    EXPECT_EQ(manager->loaded().params.detectCount, c.detectCount);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.detectEnable[i], c.enable[i]) << "position " << i;
    EXPECT_EQ(p.trigInput[0], c.trig0);
    EXPECT_EQ(p.trigInput[1], c.trig1);
    EXPECT_EQ(manager->loaded().params.station, c.station);
}

// Read off the cases: an unknown machine type 5 reads as standard with 2 positions, and the
// two-station types read 4. A bad side 7 on a rotary table reads 0 with station 1, and the right
// side on a two-colour machine enables positions 2 and 3 with station 0. Both sides leave the
// station unchanged, and the rotary both-sides case sets both trigger inputs to 255.
INSTANTIATE_TEST_SUITE_P(
    Record, RunFields,
    ::testing::Values(
        RunFieldCase{"unknownMachineTypeIsStandard", "5 0 0 0 0 1 0 0", "0 1 0 -1 0 0 0 0 0", 0, 0, 2, {1, 1, 0, 0}, 0, 0, kStationUnchanged},
        RunFieldCase{"standardWithoutProductDetection", "0 0 0 0 0 0 0 0", "0 0 0 -1 0 0 0 0 0", 0, 0, 2, {0, 1, 0, 0}, 0, 0, kStationUnchanged},
        RunFieldCase{"standardSemiAutomaticTriggersCavityOnInput3", "0 0 0 0 0 0 0 0", "1 0 0 -1 0 0 0 0 0", 0, 0, 2, {0, 1, 0, 0}, 0, 2, kStationUnchanged},
        RunFieldCase{"rotaryWithBadSideWatchesTheLeft", "2 7 0 0 0 0 0 0", "0 1 0 -1 0 0 0 0 0", 2, 0, 4, {1, 1, 0, 0}, 0, 0, 1},
        RunFieldCase{"twoColourRight", "1 1 0 0 0 0 0 0", "0 1 0 -1 0 0 0 0 0", 1, 1, 4, {0, 0, 1, 1}, 0, 3, 0},
        RunFieldCase{"rotaryRightSemiAutomatic", "2 1 0 0 0 0 0 0", "1 0 0 -1 0 0 0 0 0", 2, 1, 4, {0, 0, 0, 1}, 3, 2, 0},
        RunFieldCase{"twoColourBothSides", "1 3 0 0 0 0 0 0", "0 5 0 -1 0 0 0 0 0", 1, 3, 4, {1, 1, 1, 1}, 0, 255, kStationUnchanged},
        RunFieldCase{"rotaryBothSides", "2 2 0 0 0 0 0 0", "0 0 0 -1 0 0 0 0 0", 2, 2, 4, {0, 1, 0, 1}, 255, 255, kStationUnchanged}),
    [](const ::testing::TestParamInfo<RunFieldCase> &info) { return std::string(info.param.name); });

// A product flag of 5 on a standard machine is kept as stored and not narrowed to 0 or 1.
TEST_F(ParamStoreTest, standardMachineKeepsTheStoredProductFlagAsItIs)
{
    setRow("system1", "0 5 0 -1 0 0 0 0 0");
    EXPECT_EQ(load().detectEnable[0], 5);
}

TEST(LanguageLoadCheck, languageOutOfRangeInTheParametersReadsSimplifiedChinese)
{
    // No database here: applyLoadChecks corrects the language passed by pointer along with the
    // record.
    SystemParam record = makeDefaultSystemParam();
    int stored = 7;
    applyLoadChecks(&record, &stored);
    // The text table is filled after the correction, so textRow reads in the language that was
    // corrected to.
    fillTextTable();
    EXPECT_EQ(stored, LangSimplifiedChinese);
    // Row 0 of the table in Simplified Chinese is expected.
    EXPECT_EQ(textRow(0, stored), QStringLiteral("相机参数文件打开错误！"));
}

}  // namespace
