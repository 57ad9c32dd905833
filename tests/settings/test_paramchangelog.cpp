// The operation-log line of an applied settings change.
#include "settingsfixture.h"

#include "settings/paramchangelog.h"

#include <functional>

namespace {

// One parameterised case: a name for the generated test, a change applied to two copies of the
// active parameters, and the expected text after the fixed prefix.
struct LogCase {
    const char *name;
    std::function<void(SystemParam &before, SystemParam &after)> change;
    const char *items;  // what follows "修改了系统参数"
};

class ChangeLogTest : public SettingsTest, public ::testing::WithParamInterface<LogCase>
{
};

TEST_P(ChangeLogTest, NamesEachChangedSettingInItsOwnWords)
{
    // Both copies start equal, so only the fields the case touches differ.
    SystemParam before = active();
    SystemParam after = before;
    GetParam().change(before, after);
    // The result is the fixed prefix followed by one item per changed field. An empty items string
    // means no field is named.
    EXPECT_EQ(paramChangeLog(before, after), QStringLiteral("修改了系统参数") + QString::fromUtf8(GetParam().items));
}

// The cases show the following rules. A motionCorrection of -1 is off and 0 is on. Camera 8's
// exposure is named even past the cameras in use. A password change is reported without its value.
// Changes to sysFunction and moldSide produce no item.
INSTANTIATE_TEST_SUITE_P(
    Items, ChangeLogTest,
    ::testing::Values(
        LogCase{"FilterSize", [](SystemParam &b, SystemParam &a) { b.filterSize = 5, a.filterSize = 7; },
                "，过滤尺寸从5改为7"},
        LogCase{"ProductDelay", [](SystemParam &b, SystemParam &a) { b.trigInDelay[0] = 10, a.trigInDelay[0] = 25; },
                "，成品延时从10改为25"},
        LogCase{"CavityRecheck", [](SystemParam &b, SystemParam &a) { b.cavityRecheck = 0, a.cavityRecheck = 2; },
                "，模腔检测自动重检次数从0改为2"},
        LogCase{"SwitchOn", [](SystemParam &b, SystemParam &a) { b.semiAutomatic = 0, a.semiAutomatic = 1; },
                "，半自动 改为启用"},
        LogCase{"SwitchOff", [](SystemParam &b, SystemParam &a) { b.isPswUsed = 1, a.isPswUsed = 0; },
                "，启用密码保护 改为不用"},
        LogCase{"MotionCorrectionOnAtZero",
                [](SystemParam &b, SystemParam &a) { b.motionCorrection = -1, a.motionCorrection = 0; },
                "，运动矫正 改为启用"},
        LogCase{"MotionCorrectionOff",
                [](SystemParam &b, SystemParam &a) { b.motionCorrection = 0, a.motionCorrection = -1; },
                "，运动矫正 改为不用"},
        LogCase{"ClampWhenStopped",
                [](SystemParam &b, SystemParam &a) { b.noCloseWhenStopped = 0, a.noCloseWhenStopped = 1; },
                "，停止检测时禁止合模 改为禁止合模"},
        LogCase{"CameraBeyondThoseInUse",
                [](SystemParam &b, SystemParam &a) { b.exposeTime[7] = 100, a.exposeTime[7] = 200; },
                "，8号相机曝光时间从100改为200"},
        LogCase{"LiteralLabel", [](SystemParam &b, SystemParam &a) { b.angleCorrection = 0, a.angleCorrection = 1; },
                "，角度矫正 改为启用"},
        LogCase{"Password", [](SystemParam &, SystemParam &a) { std::strcpy(a.password, "4321"); },
                "，密码已被修改"},
        LogCase{"MachineTypeHasNoItem",
                [](SystemParam &b, SystemParam &a) { b.sysFunction = 0, a.sysFunction = 1, a.moldSide = 2; }, ""},
        LogCase{"InTableOrder",
                [](SystemParam &b, SystemParam &a) {
                    // The fields are assigned pulse, filter size, delay, yet the log lists delay,
                    // filter size, pulse. Items follow a fixed order, not the order of assignment.
                    b.okNgPulse = 0, a.okNgPulse = 1;
                    b.filterSize = 3, a.filterSize = 4;
                    b.trigInDelay[1] = 0, a.trigInDelay[1] = 5;
                },
                "，模腔延时从0改为5，过滤尺寸从3改为4，OK和NG各输出脉冲 改为启用"}),
    [](const ::testing::TestParamInfo<LogCase> &info) { return std::string(info.param.name); });

TEST_F(SettingsTest, TheLogSpeaksTheInterfaceLanguage)
{
    // Both the prefix and the item wording follow the global Language at the time of the call.
    Language = LangEnglish;
    SystemParam before = active();
    SystemParam after = before;
    before.filterSize = 5;
    after.filterSize = 7;
    EXPECT_EQ(paramChangeLog(before, after),
              QStringLiteral("System parameters changed, Filter size changed from 5 to 7"));
}

// A password that fills all 100 bytes has no end marker; the comparison
// stays inside the field.
TEST_F(SettingsTest, APasswordWithoutEndMarkerIsComparedWithinItsField)
{
    SystemParam before = active();
    // Fills every byte, so no NUL ends the text.
    std::memset(before.password, 'x', kPasswordBytes);
    SystemParam after = before;
    EXPECT_EQ(paramChangeLog(before, after), QStringLiteral("修改了系统参数"));
    // A difference in the very last byte is still reported, so the whole field, and no more, is
    // compared.
    after.password[kPasswordBytes - 1] = 'y';
    EXPECT_EQ(paramChangeLog(before, after), QStringLiteral("修改了系统参数，密码已被修改"));
}

}  // namespace
