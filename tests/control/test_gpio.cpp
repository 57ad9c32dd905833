#include "control/gpio.h"
#include "messagecapture.h"
#include "workdir.h"

#include <QFile>

#include <utility>
#include <vector>

namespace {

enum class Library { Missing, Full, WithoutInit };

struct GpioCase {
    const char *name;
    Library library;
    const char *initResult;      // MOULD_GPIO_INIT_RESULT, or nullptr
    bool available;              // GpioAvailable afterwards
    bool writeResolved;          // GpioWriteFn set
    const char *expectedMessage; // info line that must appear, or nullptr
    const char *expectedTrace;   // whole gpio-trace.log
};

class GpioSetup : public WorkDirTest, public ::testing::WithParamInterface<GpioCase>
{
protected:
    void TearDown() override
    {
        qunsetenv("MOULD_GPIO_INIT_RESULT");
        WorkDirTest::TearDown();
    }

    void install(Library library)
    {
        if (library == Library::Missing)
            return;
        const QString source = binDir() + (library == Library::Full ? "/PMXG_DLL.dll" : "/PMXG_DLL_noinit.dll");
        ASSERT_TRUE(QFile::copy(source, path("PMXG_DLL.dll"))) << source.toStdString();
    }
};

TEST_P(GpioSetup, followsTheLibraryItFinds)
{
    const GpioCase &c = GetParam();
    install(c.library);
    if (c.initResult)
        qputenv("MOULD_GPIO_INIT_RESULT", c.initResult);

    MessageCapture messages;
    setupGpio();

    EXPECT_EQ(GpioAvailable, c.available);
    EXPECT_EQ(GpioWriteFn != nullptr, c.writeResolved);
    if (c.expectedMessage) {
        EXPECT_TRUE(messages.contains(QString::fromUtf8(c.expectedMessage))) << messages.all().join('\n').toStdString();
    } else {
        EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join('\n').toStdString();
    }
    EXPECT_EQ(readFile("gpio-trace.log").toStdString(), c.expectedTrace);
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, GpioSetup,
    ::testing::Values(
        GpioCase{"missingLibraryOnlySwitchesLampsOff", Library::Missing, nullptr, false, false,
                 "PMXG_DLL.dll 加载失败:", ""},
        GpioCase{"libraryWithoutInitIsNeverInitialised", Library::WithoutInit, nullptr, false, false,
                 "GPIO_Init 函数解析失败", ""},
        GpioCase{"failedInitSilentlyEndsSetUp", Library::Full, "-1", false, false, nullptr,
                 "GPIO_Init 65535 0 -> -1\n"},
        GpioCase{"completeLibraryDrivesTheLamps", Library::Full, nullptr, true, true, "初始化成功",
                 "GPIO_Init 65535 0 -> 0\n"}),
    [](const ::testing::TestParamInfo<GpioCase> &info) { return std::string(info.param.name); });

TEST_F(WorkDirTest, gpioLoadFailureNamesTheLibraryError)
{
    MessageCapture messages;
    setupGpio();
    const QStringList info = messages.ofType(QtInfoMsg);
    ASSERT_EQ(info.size(), 1);
    EXPECT_TRUE(info.first().startsWith(QStringLiteral("PMXG_DLL.dll 加载失败:")));
    EXPECT_GT(info.first().size(), QStringLiteral("PMXG_DLL.dll 加载失败:").size());
}

// --- writing a lamp ----------------------------------------------------------

std::vector<std::pair<int, int>> lampWrites;
short lampAnswer = 1;

short fakeGpioWrite(int channel, int level)
{
    lampWrites.emplace_back(channel, level);
    return lampAnswer;
}

class LampTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedAvailable = GpioAvailable;
        savedWrite = GpioWriteFn;
        lampWrites.clear();
        lampAnswer = 1;
        GpioAvailable = true;
        GpioWriteFn = &fakeGpioWrite;
    }
    void TearDown() override
    {
        GpioAvailable = savedAvailable;
        GpioWriteFn = savedWrite;
    }

private:
    bool savedAvailable = false;
    GpioWriteFunction savedWrite = nullptr;
};

TEST_F(LampTest, lampWriteReachesTheLibrary)
{
    MessageCapture messages;
    writeOutput(2, 1);
    writeOutput(0, 0);
    EXPECT_EQ(lampWrites, (std::vector<std::pair<int, int>>{{2, 1}, {0, 0}}));
    EXPECT_TRUE(messages.all().isEmpty());
}

TEST_F(LampTest, refusedLampWriteIsLoggedOnce)
{
    lampAnswer = 0;
    MessageCapture messages;
    writeOutput(3, 1);
    EXPECT_EQ(messages.ofType(QtInfoMsg), QStringList{QStringLiteral("LED 写入失败")});
}

TEST_F(LampTest, gpioUnavailableDoesNothingAndLogsNothing)
{
    GpioAvailable = false;
    MessageCapture messages;
    writeOutput(1, 1);
    EXPECT_TRUE(lampWrites.empty());
    EXPECT_TRUE(messages.all().isEmpty());
}

// A library without GPIO_Write leaves lamps alone: no call through a null
// pointer, no failure line for a write that never happened.
TEST_F(LampTest, unresolvedWriteFunctionIsNeverCalled)
{
    GpioWriteFn = nullptr;
    MessageCapture messages;
    writeOutput(1, 1);
    writeOutput(0, 0);
    EXPECT_TRUE(lampWrites.empty());
    EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join('\n').toStdString();
}

TEST_F(LampTest, lampsThatDoNotExistAreNotWritten)
{
    MessageCapture messages;
    writeOutput(4, 1);
    writeOutput(-1, 0);
    writeOutput(0, 2);
    EXPECT_TRUE(lampWrites.empty());
    EXPECT_EQ(messages.ofType(QtWarningMsg).size(), 3);
}

}  // namespace
