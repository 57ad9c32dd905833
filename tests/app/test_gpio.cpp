/*
 * Parameterised tests of setupGpio for three states of the library in the working folder: absent,
 * a full build, or a build lacking its init entry. An environment variable can also fix the init
 * result. Each case checks GpioAvailable, whether GpioWriteFn was resolved, the one info line
 * expected (or that no message appeared at all) and the whole text of gpio-trace.log.
 */
#include "app/gpio.h"
#include "messagecapture.h"
#include "workdir.h"

#include <QFile>

namespace {

// Selects which prepared build install() copies into the working folder, if any.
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
    // The init-result variable is cleared before the base teardown so a failing-init case cannot
    // affect later tests.
    void TearDown() override
    {
        qunsetenv("MOULD_GPIO_INIT_RESULT");
        WorkDirTest::TearDown();
    }

    // Missing copies nothing. The other two copy a different source from binDir but always to the
    // same destination name, so setupGpio cannot tell them apart by name.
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
    // A null initResult leaves the variable unset; TearDown clears it in every case.
    if (c.initResult)
        qputenv("MOULD_GPIO_INIT_RESULT", c.initResult);

    // The capture must exist before setupGpio runs, or its info line would be missed.
    MessageCapture messages;
    setupGpio();

    EXPECT_EQ(GpioAvailable, c.available);
    EXPECT_EQ(GpioWriteFn != nullptr, c.writeResolved);
    if (c.expectedMessage) {
        EXPECT_TRUE(messages.contains(QString::fromUtf8(c.expectedMessage))) << messages.all().join('\n').toStdString();
    } else {
        EXPECT_TRUE(messages.all().isEmpty()) << messages.all().join('\n').toStdString();
    }
    // An empty trace in the missing and no-init cases shows the init call never happened; the
    // other two cases expect exactly one init line ending in the result returned.
    EXPECT_EQ(readFile("gpio-trace.log").toStdString(), c.expectedTrace);
}

// The lambda turns each case's name into the test name.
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

// Nothing is installed here, so loading fails. The test expects exactly one info line, and that
// line is longer than its fixed prefix, so the loader's error text follows the prefix.
TEST_F(WorkDirTest, gpioLoadFailureNamesTheLibraryError)
{
    MessageCapture messages;
    setupGpio();
    const QStringList info = messages.ofType(QtInfoMsg);
    ASSERT_EQ(info.size(), 1);
    EXPECT_TRUE(info.first().startsWith(QStringLiteral("PMXG_DLL.dll 加载失败:")));
    EXPECT_GT(info.first().size(), QStringLiteral("PMXG_DLL.dll 加载失败:").size());
}

}  // namespace
