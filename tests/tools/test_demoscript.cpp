// The demo script started and stopped again and again, as an operator does
// with Ctrl-C or a service manager with SIGTERM: every stop ends the monitor
// first, which blocks mould close and hears the board confirm that word
// before the simulator and the display go.
#include "buildslowdown.h"
#include "childprocess.h"
#include "workdir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Stops of each kind (Ctrl-C, TERM), each its own test so that neither
// stands for a minute on a loaded machine.
constexpr int kRoundsEach = 5;
constexpr int kStartMs = 120000 * kBuildSlowdown;
constexpr int kStopMs = 120000 * kBuildSlowdown;

// The link's progress line once the port is open: the opening itself, or the
// board taking (or already holding) the first output word right after it.
const QRegularExpression kLinkOpen(
    QStringLiteral("link +IO board (port \\S+ open|on \\S+ (got its first|already holds) output word)"));
const QRegularExpression kConfirmed(QStringLiteral("monitor: leaving: the IO board confirmed output word 0x[0-9a-f]+"));

class DemoScriptTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        for (const char *program : {"Xvfb", "setsid"}) {
            if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
                GTEST_SKIP() << program << " is not installed (Debian xvfb, util-linux): the demo runs the "
                             << "monitor under Xvfb, each of its programs in a session of its own";
        }
    }

    void TearDown() override
    {
        // A failed round leaves the script running: its own stop ends what
        // it started, in order.
        if (script && script->running()) {
            ::kill(static_cast<pid_t>(script->processId()), SIGTERM);
            script->waitForFinished(kStopMs);
        }
        script.reset();
        WorkDirTest::TearDown();
    }

    // The demo in a folder of the test's, on a free Modbus port, without a
    // display of its own (so under Xvfb).
    void startDemo()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "MOULD_AUTO_ANSWER"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("MOULD_DEMO_DIR"), path(QStringLiteral("demo")));
        env.insert(QStringLiteral("MOULD_BUILD_DIR"), QDir(binDir()).absoluteFilePath(QStringLiteral("..")));
        env.insert(QStringLiteral("MOULD_MODBUS_PORT"), QStringLiteral("0"));
        env.insert(QStringLiteral("MOULD_DEMO_CYCLE"), QStringLiteral("2"));
        output.clear();
        script = std::make_unique<ChildProcess>();
        script->setProcessEnvironment(env);
        script->setProcessChannelMode(QProcess::MergedChannels);
        script->start(QStringLiteral("bash"), {QStringLiteral(MOULD_SOURCE_DIR "/scripts/demo.sh")});
        ASSERT_TRUE(script->waitForStarted());
    }

    // Waits for the script to say something matching `pattern`; false
    // when it ended or the time ran out first.
    bool waitForOutput(const QRegularExpression &pattern, int timeoutMs)
    {
        return QTest::qWaitFor(
            [&] {
                output += QString::fromUtf8(script->readAll());
                return pattern.match(output).hasMatch() || !script->running();
            },
            timeoutMs)
               && pattern.match(output).hasMatch();
    }

    // Ctrl-C at a terminal signals the script's whole process group.
    void pressCtrlC() { ::kill(-static_cast<pid_t>(script->processId()), SIGINT); }
    void sendTerm() { ::kill(static_cast<pid_t>(script->processId()), SIGTERM); }

    std::unique_ptr<ChildProcess> script;
    QString output;
};

enum class Stop { CtrlC, Term };

class DemoScriptStops : public DemoScriptTest, public ::testing::WithParamInterface<Stop>
{
};

TEST_P(DemoScriptStops, EveryStopLetsTheMonitorConfirmTheWordThatBlocksMouldClose)
{
    for (int round = 0; round < kRoundsEach; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        startDemo();
        ASSERT_TRUE(waitForOutput(kLinkOpen, kStartMs)) << output.toStdString();
        if (GetParam() == Stop::CtrlC)
            pressCtrlC();
        else
            sendTerm();
        ASSERT_TRUE(script->waitForFinished(kStopMs)) << output.toStdString();
        output += QString::fromUtf8(script->readAll());
        EXPECT_TRUE(kConfirmed.match(output).hasMatch()) << output.toStdString();
        // The monitor's own log of this run (the next start renames it).
        const QString log = filesText(path(QStringLiteral("demo/pelmora/workspace/LOG")), QStringLiteral("log*.log"));
        EXPECT_TRUE(log.contains(QLatin1String("leaving: the IO board confirmed output word"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QLatin1String("did not confirm"))) << log.toStdString();
        EXPECT_FALSE(output.contains(QLatin1String("did not confirm"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QLatin1String("killed"))) << output.toStdString();
        EXPECT_TRUE(output.contains(QLatin1String("Stopped."))) << output.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DemoScriptStops, ::testing::Values(Stop::CtrlC, Stop::Term),
                         [](const ::testing::TestParamInfo<Stop> &info) {
                             return info.param == Stop::CtrlC ? std::string("CtrlC") : std::string("Term");
                         });

// A run stopped with a part left in camera 1's mould and its NG hold
// stored: the next run sees the empty mould and starts unheld, and its
// progress lines are its own; what was taught in the first (a template
// replaced) is still there, and the start says so.
TEST_F(DemoScriptTest, EachStartBeginsWithTheEmptyMouldAndItsOwnLog)
{
    startDemo();
    ASSERT_TRUE(waitForOutput(kLinkOpen, kStartMs)) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("cavity check taught"))) << output.toStdString();
    sendTerm();
    ASSERT_TRUE(script->waitForFinished(kStopMs)) << output.toStdString();

    const QString demo = path(QStringLiteral("demo"));
    const QString taught = demo + QStringLiteral("/cammer12/template0.bmp");
    QImage retaught(taught);
    ASSERT_FALSE(retaught.isNull());
    retaught.fill(90);
    ASSERT_TRUE(retaught.save(taught));
    ASSERT_TRUE(QFile::remove(demo + QStringLiteral("/frames/cam1/scene.bmp")));
    ASSERT_TRUE(QFile::copy(demo + QStringLiteral("/cammer15/template1.bmp"),
                            demo + QStringLiteral("/frames/cam1/scene.bmp")));
    ASSERT_TRUE(QFile::copy(demo + QStringLiteral("/cammer15/template1.bmp"),
                            demo + QStringLiteral("/frames/cam1/part.bmp")));
    writeFile(QStringLiteral("demo/nghold.json"), QByteArrayLiteral("{\"kind\": 1}"));

    startDemo();
    ASSERT_TRUE(waitForOutput(kLinkOpen, kStartMs)) << output.toStdString();
    const QDir frames(demo + QStringLiteral("/frames/cam1"));
    EXPECT_EQ(frames.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("scene.bmp")});
    QFile scene(frames.filePath(QStringLiteral("scene.bmp")));
    QFile empty(demo + QStringLiteral("/cammer15/template0.bmp"));
    ASSERT_TRUE(scene.open(QIODevice::ReadOnly) && empty.open(QIODevice::ReadOnly));
    EXPECT_TRUE(scene.readAll() == empty.readAll()) << "camera 1 shows the empty mould";
    EXPECT_EQ(QImage(taught).pixelIndex(10, 10), 90) << "the operator's template stays";
    EXPECT_TRUE(output.contains(QLatin1String("what was taught is kept"))) << output.toStdString();
    // The first line about the monitor is this run's start, not the last
    // run's log: the monitor has not yet written a line when the first
    // progress line is printed.
    const QRegularExpression monitorLine(QStringLiteral("\\] monitor +(.*)"));
    const QRegularExpressionMatch first = monitorLine.match(output);
    ASSERT_TRUE(first.hasMatch()) << output.toStdString();
    EXPECT_EQ(first.captured(1).trimmed(), QStringLiteral("starting")) << output.toStdString();
    sendTerm();
    ASSERT_TRUE(script->waitForFinished(kStopMs)) << output.toStdString();
    // The stored hold went with the part: this run did not start in it. The
    // file itself may be back by now, as the operator's changed template
    // makes the empty mould an NG at the first check.
    const QString log = filesText(path(QStringLiteral("demo/pelmora/workspace/LOG")), QStringLiteral("log*.log"));
    EXPECT_TRUE(log.contains(QLatin1String("leaving:"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QLatin1String("restored (cameras"))) << log.toStdString();
}

}  // namespace
