// The apply step: checks, question, change log, derived fields, storing,
// and what it asks of the cameras, layout and trained models.
#include "settingsfixture.h"

#include "settings/applysystemparam.h"
#include "base/texttable.h"

#include <functional>

namespace {

// Rows of the text table whose strings the boxes show; the tests compare against textRow of these
// rows, not literal text.
constexpr int kNoAlgorithmRow = 232;
constexpr int kSaveQuestionRow = 234;
constexpr int kRestartImagesRow = 276;
constexpr int kRestartParamsRow = 277;
constexpr int kRestartHardwareRow = 309;

QString warning(int row)
{
    // Builds the expected prompt line in the form the modal hook records it.
    return QStringLiteral("Warnbox: ") + textRow(row);
}

class ApplyTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // A standard machine with both positions enabled and one tool on.
        SystemParam &p = active();
        p.machineType = p.sysFunction = MachineStandard;
        p.productDetect = 1;
        p.semiAutomatic = 0;
        p.productNgPulse = 0;
        p.cavitySameAsProduct = 0;
        p.motionCorrection = -1;
        p.defectAlgo = 1;
        std::fill(std::begin(p.cameraEnable), std::end(p.cameraEnable), 1);
        std::fill(std::begin(p.outputInitState), std::end(p.outputInitState), 1);
        // Run on the active record before it is copied, so active and edit start identical.
        applyRunFields(&p);
        edit() = p;
    }

    QStringList records() const { return host.starting(QStringLiteral("record ")); }
    QStringList pushes() const { return host.starting(QStringLiteral("push ")); }
};

TEST_F(ApplyTest, OneChangedValueIsAskedLoggedInItsOwnWordsStoredAndActive)
{
    // Both records get 5 first, so the only difference is 5 to 7.
    active().filterSize = 5;
    edit() = active();
    edit().filterSize = 7;

    ApplySystemParam(nullptr);

    EXPECT_EQ(prompts, QStringList{QStringLiteral("tipbox: ") + textRow(kSaveQuestionRow)});
    // One change gives one log line that names the field and both values.
    EXPECT_EQ(records(), QStringList{QStringLiteral("record 修改了系统参数，过滤尺寸从5改为7")});
    EXPECT_EQ(active().filterSize, 7);
    EXPECT_TRUE(recordsEqual());
    EXPECT_EQ(stored().filterSize, 7);
    // Repainting comes after logging and storing.
    EXPECT_EQ(host.events.last(), QStringLiteral("repaint"));
}

TEST_F(ApplyTest, OnlyTheMachineTypeLogsTheHeadingAloneAndNotesTheRestart)
{
    edit().sysFunction = MachineTwoColour;
    // The left mould side; the derived-fields table shows type 1 side 0 gives station 1, which is
    // what the host is told here.
    edit().moldSide = 0;

    ApplySystemParam(nullptr);

    // A machine type change logs only its heading row, not a per-field line.
    EXPECT_EQ(records(), QStringList{QStringLiteral("record ") + textRow(235)});
    EXPECT_EQ(active().machineType, MachineTwoColour);
    EXPECT_EQ(stored().machineType, MachineTwoColour);
    EXPECT_EQ(prompts.filter(QStringLiteral("Warnbox")), QStringList{warning(kRestartParamsRow)});
    EXPECT_TRUE(host.events.contains(QStringLiteral("station 1")));
}

TEST_F(ApplyTest, AnUnchangedRecordAsksNothingLogsNothingAndOnlyRepaints)
{
    ApplySystemParam(nullptr);
    EXPECT_TRUE(prompts.isEmpty());
    // With no difference there is no question and no log, and the views are still repainted.
    EXPECT_EQ(host.events, QStringList{QStringLiteral("repaint")});
}

TEST_F(ApplyTest, DecliningRepushesExactlyTheCameraSettingsThatDifferAndDropsTheEdits)
{
    // Every box is answered with cancel, including the save question.
    answer = ModalHook::kAnswerCancel;
    const SystemParam before = active();
    edit().exposeTime[0] += 10;
    edit().adjustPlus[1] += 1;
    edit().mirrorV[1] = 1;
    // Camera 5 is past the two cameras the host reports, so its change is pushed nowhere.
    edit().exposeTime[5] += 10;  // no camera in use there
    edit().filterSize += 1;      // not a camera setting

    ApplySystemParam(nullptr);

    // Only settings that differ on cameras 0 and 1 are pushed back, in camera order, each with its
    // own setting name.
    EXPECT_EQ(pushes(), (QStringList{"push 0 Exposure", "push 1 Gain", "push 1 Mirror"}));
    EXPECT_TRUE(records().isEmpty());
    EXPECT_EQ(std::memcmp(&before, gpSystemParam, sizeof before), 0) << "the active record is untouched";
    // Declining resets the edit copy to the active values as well.
    EXPECT_TRUE(recordsEqual()) << "the edit copy is reset";
}

TEST_F(ApplyTest, DecliningAChangedAutomaticModeRepushesExposureAndShadingOfEveryCamera)
{
    answer = ModalHook::kAnswerCancel;
    edit().autoExposure = !active().autoExposure;
    edit().autoWDR = !active().autoWDR;
    ApplySystemParam(nullptr);
    // Each toggled mode re-pushes for every camera in use, camera by camera, Exposure before
    // AutoWDR.
    EXPECT_EQ(pushes(), (QStringList{"push 0 Exposure", "push 0 AutoWDR", "push 1 Exposure", "push 1 AutoWDR"}));
}

struct Refusal {
    const char *name;
    std::function<void(SystemParam &)> change;
    std::function<QString()> warning;
};

class RefusalTest : public ApplyTest, public ::testing::WithParamInterface<Refusal>
{
};

// The dialog closes all the same, so the cameras get the active values
// back; nothing is stored.
TEST_P(RefusalTest, WarnsChangesNothingAndUndoesTheLiveCameraValues)
{
    const SystemParam before = active();
    GetParam().change(edit());
    // A live camera value is added on top, so the test can check it is pushed back after the
    // refusal.
    edit().gamma[0] += 3;
    const SystemParam edited = edit();

    ApplySystemParam(nullptr);

    EXPECT_EQ(prompts, QStringList{GetParam().warning()});
    // Only the changed gamma goes back to camera 0; the refusal's own change is not a camera
    // setting.
    EXPECT_EQ(pushes(), QStringList{"push 0 Gamma"});
    EXPECT_EQ(std::memcmp(&before, gpSystemParam, sizeof before), 0);
    // The edit copy keeps the operator's values, so they can be corrected and applied again.
    EXPECT_EQ(std::memcmp(&edited, gpSystemParamEdit, sizeof edited), 0) << "the operator's values stay";
    EXPECT_TRUE(records().isEmpty());
    // A refused apply ends before repainting.
    EXPECT_FALSE(host.events.contains(QStringLiteral("repaint")));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(Refusal{"NoDetectionTool",
                              [](SystemParam &p) {
                                  p.defectAlgo = p.spotAlgo = p.whiteSpotArea = p.whiteSpotCount = 0;
                                  p.blackSpotArea = p.similarity = p.tempAlarm = 0;
                                  // Every detection tool is off and only the ignore-area tool is
                                  // on, which still counts as no tool.
                                  p.ignoreAreaAlgo = 1;  // inspects nothing by itself
                              },
                              [] { return warning(kNoAlgorithmRow); }},
                      Refusal{"NoCameraInUseEnabled",
                              [](SystemParam &p) {
                                  std::fill(std::begin(p.cameraEnable), std::end(p.cameraEnable), 0);
                                  // Only camera 2 is enabled, but the host has two cameras (0 and
                                  // 1), so no camera in use is enabled.
                                  p.cameraEnable[2] = 1;  // beyond the two in use
                              },
                              [] {
                                  return QStringLiteral("Warnbox: 所有相机均未启用，请重新确认要启用的相机");
                              }}),
    [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

TEST_F(ApplyTest, WithoutCamerasInUseTheCameraWarningAlwaysShows)
{
    // With no cameras in use no enable flag can count, so any change meets the camera warning.
    host.cameras = 0;
    edit().filterSize += 1;
    ApplySystemParam(nullptr);
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Warnbox: 所有相机均未启用，请重新确认要启用的相机")});
}

// --- derived fields ---

struct Derived {
    int type;
    int side;
    int productDetect;
    int semi;
    int enable[4];
    int trig[2];
    // The station deriveAppliedFields returns, or U when it leaves the station alone.
    int station;
};

class DerivedFieldsTest : public ::testing::TestWithParam<Derived>
{
};

TEST_P(DerivedFieldsTest, FollowTheMachineTypeAndMouldSide)
{
    const Derived &c = GetParam();
    SystemParam p = makeDefaultSystemParam();
    p.sysFunction = c.type;
    p.machineType = MachineStandard;
    p.moldSide = c.side;
    p.productDetect = c.productDetect;
    p.semiAutomatic = c.semi;
    // Positions that the derivation does not set keep 7, which shows which ones it left alone.
    std::fill(std::begin(p.detectEnable), std::end(p.detectEnable), 7);  // untouched stays 7
    // 99 is a sentinel; every row expects both trigger inputs to be replaced.
    p.trigInput[0] = p.trigInput[1] = 99;

    // The machine type is taken from sysFunction, whatever machineType held before.
    EXPECT_EQ(deriveAppliedFields(&p), c.station);
    EXPECT_EQ(p.machineType, c.type);
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(p.detectEnable[d], c.enable[d]) << "position " << d;
    EXPECT_EQ(p.trigInput[0], c.trig[0]);
    EXPECT_EQ(p.trigInput[1], c.trig[1]);
}

// For type 1 side 0 the table expects positions 0 and 1 on, 2 and 3 off, trigger inputs {0, 2},
// and station 1. Side 9 gives the same row.
constexpr int U = kStationUnchanged;
INSTANTIATE_TEST_SUITE_P(
    MachineTypesAndSides, DerivedFieldsTest,
    ::testing::Values(
        // type side product semi   enable 0..3     trig   station
        Derived{0, 0, 1, 0, {1, 1, 7, 7}, {0, 0}, U}, Derived{0, 1, 1, 1, {1, 1, 7, 7}, {0, 2}, U},
        Derived{0, 2, 0, 0, {0, 1, 7, 7}, {0, 0}, U},
        Derived{1, 0, 1, 0, {1, 1, 0, 0}, {0, 2}, 1}, Derived{1, 1, 1, 0, {0, 0, 1, 1}, {0, 3}, 0},
        Derived{1, 2, 1, 0, {1, 1, 1, 1}, {0, 255}, U}, Derived{1, 2, 0, 1, {0, 1, 0, 1}, {0, 255}, U},
        Derived{2, 0, 1, 0, {1, 1, 0, 0}, {0, 0}, 1}, Derived{2, 0, 1, 1, {1, 1, 0, 0}, {0, 2}, 1},
        Derived{2, 1, 1, 0, {0, 0, 1, 1}, {3, 3}, 0}, Derived{2, 1, 0, 1, {0, 0, 0, 1}, {3, 2}, 0},
        Derived{2, 2, 1, 0, {1, 1, 1, 1}, {255, 255}, U}, Derived{2, 2, 1, 1, {1, 1, 1, 1}, {255, 2}, U},
        // A side outside 0..3 is the left side, as loading makes it.
        Derived{1, 9, 1, 0, {1, 1, 0, 0}, {0, 2}, 1}, Derived{2, -1, 1, 0, {1, 1, 0, 0}, {0, 0}, 1}));

TEST_F(ApplyTest, AStandardMachineIdlesOutputsSixToEightReleasedOnlyWhileTheEjectorPulsesOnAnNg)
{
    // Pulse 1 first, then 0, so the second pass must set outputs 6 to 8 back to 1 after the first
    // cleared them.
    for (const int pulse : {1, 0}) {
        edit().productNgPulse = pulse;
        edit().outputInitState[8] = edit().outputInitState[9] = 1;
        // Taken from the active record on each pass, so the second pass still differs from the
        // value the first one stored.
        edit().filterSize = active().filterSize + 1;  // something to apply
        ApplySystemParam(nullptr);
        for (int o = 5; o <= 7; ++o)
            EXPECT_EQ(active().outputInitState[o], pulse ? 0 : 1) << "pulse " << pulse << ", output " << o + 1;
        // Outputs 9 and 10 (indices 8 and 9) were set to 1 and must not follow the pulse rule.
        EXPECT_EQ(active().outputInitState[8], 1) << "outputs 9 and 10 keep theirs";
    }
}

// --- what the running system is told ---

struct Trigger {
    const char *name;
    std::function<void(SystemParam &)> change;
    QStringList expected;  // in order, after filtering out pushes and boxes
};

class TriggerTest : public ApplyTest, public ::testing::WithParamInterface<Trigger>
{
};

TEST_P(TriggerTest, RetrainsCopiesAndRestartsWhatTheChangeAffects)
{
    GetParam().change(edit());
    ApplySystemParam(nullptr);
    QStringList work;
    for (const QString &e : qAsConst(host.events)) {
        // Drops log lines and boxes but keeps pushes, trainings, copies, restarts and layout
        // updates, in the order requested.
        if (!e.startsWith(QStringLiteral("record")) && !e.startsWith(QStringLiteral("tipbox"))
            && !e.startsWith(QStringLiteral("Warnbox")) && e != QStringLiteral("repaint"))
            work << e;
    }
    EXPECT_EQ(work, GetParam().expected);
}

// Every camera and position pair in camera-major order, Locate before Angle.
const QStringList kLocateAngleBoth = {"train 0 0 Locate", "train 0 0 Angle", "train 0 1 Locate", "train 0 1 Angle",
                                      "train 1 0 Locate", "train 1 0 Angle", "train 1 1 Locate", "train 1 1 Angle"};

INSTANTIATE_TEST_SUITE_P(
    Changes, TriggerTest,
    ::testing::Values(
        Trigger{"MotionCorrection", [](SystemParam &p) { p.motionCorrection = 0; }, kLocateAngleBoth},
        Trigger{"RotationCorrection", [](SystemParam &p) { p.rotationCorrection += 5; }, kLocateAngleBoth},
        Trigger{"MaxOffset", [](SystemParam &p) { p.maxOffset += 10; }, kLocateAngleBoth},
        Trigger{"ProductDetectionOff",
                [](SystemParam &p) { p.productDetect = 0; },
                {"train 0 1 Locate", "train 0 1 Roi", "train 1 1 Locate", "train 1 1 Roi"}},
        Trigger{"CavitySameAsProduct",
                [](SystemParam &p) { p.cavitySameAsProduct = 1; },
                {"copy 0", "train 0 0 Locate", "train 0 0 Roi", "train 0 1 Locate", "train 0 1 Roi", "copy 1",
                 "train 1 0 Locate", "train 1 0 Roi", "train 1 1 Locate", "train 1 1 Roi"}},
        Trigger{"CavitySameAsProductWithCorrection",
                [](SystemParam &p) {
                    p.cavitySameAsProduct = 1;
                    // With correction on, all Locate and Angle trainings come first. After that
                    // only Roi is retrained after each copy, because Locate was already redone.
                    p.motionCorrection = 0;
                },
                kLocateAngleBoth
                    + QStringList{"copy 0", "train 0 0 Roi", "train 0 1 Roi", "copy 1", "train 1 0 Roi",
                                  "train 1 1 Roi"}},
        Trigger{"CavitySameWithoutProductDetectionCopiesNothing",
                [](SystemParam &p) {
                    p.cavitySameAsProduct = 1;
                    // With product detection off the cavity has nothing to copy from, so only
                    // position 1 is retrained, the same as in ProductDetectionOff.
                    p.productDetect = 0;
                },
                {"train 0 1 Locate", "train 0 1 Roi", "train 1 1 Locate", "train 1 1 Roi"}},
        Trigger{"DiffFactor",
                [](SystemParam &p) { p.diffFactor += 1; },
                {"train 0 0 Roi", "train 0 1 Roi", "train 1 0 Roi", "train 1 1 Roi"}},
        Trigger{"CaptureSpeed", [](SystemParam &p) { p.captureSpeed += 1; }, {"restart"}},
        Trigger{"CameraEnable", [](SystemParam &p) { p.cameraEnable[1] = 0; }, {"layout"}},
        Trigger{"ExternalTrigger",
                [](SystemParam &p) { p.externalTrigger = !p.externalTrigger; },
                {"push 0 Trigger", "push 1 Trigger"}},
        Trigger{"DelayAlone", [](SystemParam &p) { p.trigInDelay[1] += 5; }, {}}),
    [](const ::testing::TestParamInfo<Trigger> &info) { return std::string(info.param.name); });

struct Note {
    const char *name;
    std::function<void(SystemParam &)> change;
    int row;
};

class RestartNoteTest : public ApplyTest, public ::testing::WithParamInterface<Note>
{
};

TEST_P(RestartNoteTest, ShowsTheRestartNoteOfTheChange)
{
    GetParam().change(edit());
    ApplySystemParam(nullptr);
    // Exactly one warning appears, and it is the restart note for the changed field.
    EXPECT_EQ(prompts.filter(QStringLiteral("Warnbox")), QStringList{warning(GetParam().row)});
}

// Each case changes one field and names the text row of the restart note it must raise.
INSTANTIATE_TEST_SUITE_P(
    Notes, RestartNoteTest,
    ::testing::Values(Note{"TemplateCount", [](SystemParam &p) { p.templateCount += 1; }, kRestartImagesRow},
                      Note{"OkImages", [](SystemParam &p) { p.okImageKeep += 1; }, kRestartImagesRow},
                      Note{"ComPort", [](SystemParam &p) { p.comPort += 1; }, kRestartHardwareRow},
                      Note{"ColourCamera", [](SystemParam &p) { p.colorAsMono[3] = !p.colorAsMono[3]; },
                           kRestartHardwareRow},
                      Note{"GreyChannel", [](SystemParam &p) { p.grayChannel = !p.grayChannel; }, kRestartHardwareRow},
                      Note{"MachineType", [](SystemParam &p) { p.sysFunction = MachineRotaryTable; },
                           kRestartParamsRow}),
    [](const ::testing::TestParamInfo<Note> &info) { return std::string(info.param.name); });

}  // namespace
