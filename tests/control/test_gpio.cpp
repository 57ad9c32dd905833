#include "control/gpio.h"
#include "messagecapture.h"
#include "threadnames.h"
#include "workdir.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The library's trace is written by a thread of its own, a moment later.
constexpr int kTraceWaitMs = 60000;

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
    // The library's own thread writes the trace.
    QTest::qWaitFor([&] { return readFile("gpio-trace.log") == c.expectedTrace; }, kTraceWaitMs);
    EXPECT_EQ(readFile("gpio-trace.log").toStdString(), c.expectedTrace);
    // ... and ends once no line waits: a program's ordered end finds it gone.
    EXPECT_TRUE(QTest::qWaitFor([] { return threadsNamed(QStringLiteral("gpio trace")) == 0; }, kTraceWaitMs));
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

// The trace file takes nothing (a named pipe no one reads: opening it
// waits, as a write on a frozen disk does): the lamp writes return all the
// same, the oldest trace lines go, and once the file takes lines again the
// count comes before the lines kept.
TEST_F(WorkDirTest, aTraceFileThatTakesNothingHoldsNoLampWrite)
{
    ASSERT_TRUE(QFile::copy(binDir() + "/PMXG_DLL.dll", path("PMXG_DLL.dll")));
    ASSERT_EQ(mkfifo(QFile::encodeName(path("gpio-trace.log")).constData(), 0644), 0);
    constexpr int kWrites = 1000;
    constexpr int kKeptLines = 256;  // what the library keeps waiting
    const auto writeLine = [](int i) {
        return QStringLiteral("GPIO_Write %1 %2 -> 1").arg(i % kLampCount).arg(i / kLampCount % 2);
    };
    std::atomic<bool> done{false};
    std::thread lamps([&] {
        setupGpio();
        for (int i = 0; i < kWrites; ++i)
            writeOutput(i % kLampCount, i / kLampCount % 2);
        done = true;
    });
    const bool returned = QTest::qWaitFor([&] { return done.load(); }, kTraceWaitMs);

    // Read from the pipe: the trace's writer goes on.
    const int pipe = ::open(QFile::encodeName(path("gpio-trace.log")).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    QByteArray text;
    QTest::qWaitFor(
        [&] {
            char chunk[4096];
            for (ssize_t n; (n = ::read(pipe, chunk, sizeof chunk)) > 0;)
                text.append(chunk, int(n));
            return done.load() && text.count('\n') >= kKeptLines + 2;
        },
        kTraceWaitMs);
    ::close(pipe);
    lamps.join();
    ASSERT_TRUE(returned) << "the lamp writes waited for the trace file";
    EXPECT_TRUE(GpioAvailable);

    // The newest lines in order, the count of those that went right before
    // them; every line given is written or counted.
    const QStringList lines = QString::fromLatin1(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), kKeptLines) << text.left(2000).toStdString();
    for (int k = 0; k < kKeptLines; ++k)
        EXPECT_EQ(lines.at(lines.size() - kKeptLines + k), writeLine(kWrites - kKeptLines + k));
    EXPECT_TRUE(lines.at(lines.size() - kKeptLines - 1).startsWith(QStringLiteral("trace: ")));
    static const QRegularExpression count(QStringLiteral("^trace: (\\d+) lines dropped$"));
    int accounted = 0;
    for (const QString &line : lines) {
        const QRegularExpressionMatch dropped = count.match(line);
        accounted += dropped.hasMatch() ? dropped.captured(1).toInt() : 1;
    }
    EXPECT_EQ(accounted, 1 + kWrites) << "GPIO_Init and the writes";
}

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
