// One monitor per working folder and per serial line, end to end: a second
// copy started beside a running one (a double click on the desktop) says so
// and ends without touching the board, the databases or the counts, and the
// first one counts on undisturbed.
#include "monitorcyclefixture.h"

#include "control/ngholdrecord.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using namespace monitorcycle;

constexpr int kRefusedExitCode = 3;
constexpr char kRefusal[] = "another monitor runs";

class MonitorSingleInstance : public MonitorCycleTest
{
protected:
    // Every file of the working folder with a digest of what it holds; not
    // the logs and the status lamps' trace, which the running monitor
    // writes, nor the board's link (reading it would take the board's
    // bytes).
    QMap<QString, QByteArray> folderFiles() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(root(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = QDir(root()).relativeFilePath(file);
            if (relative.startsWith(QLatin1String(kLogFolder)) || relative.startsWith(QLatin1String("pelmora/workspace/log_stdout"))
                || relative == QLatin1String("gpio-trace.log") || !QFileInfo(file).isFile())
                continue;
            QFile content(file);
            files.insert(relative, content.open(QIODevice::ReadOnly)
                                       ? QCryptographicHash::hash(content.readAll(), QCryptographicHash::Sha1)
                                       : QByteArray("unreadable"));
        }
        return files;
    }

    // What process `id` wrote into the log folder (glog names its files
    // after the process).
    QString logOf(qint64 id) const
    {
        QString text;
        const QDir logs(path(QString::fromLatin1(kLogFolder)));
        const QString mark = QStringLiteral(".%1.").arg(id);
        for (const QString &name : logs.entryList(QDir::Files)) {
            if (name.contains(mark))
                text += readFile(QString::fromLatin1(kLogFolder) + QLatin1Char('/') + name);
        }
        return text;
    }

    // The counters a Modbus master reads: total and NG.
    std::pair<int, int> modbusCounters()
    {
        const std::vector<uint16_t> r = readRegisters(ModbusRegisterMap::kCountersRegister, 4);
        if (r.size() != 4)
            return {-1, -1};
        return {int(quint32(r[0]) << 16 | r[1]), int(quint32(r[2]) << 16 | r[3])};
    }
};

// A second copy in the folder of a running monitor refuses: its notice (a
// box, answered here) and its log line, and it ends before it opens the
// board, a database or the counts; nothing of the folder changes. The
// first counts every cycle on, and what it counted is what count.txt holds
// when it ends: no copy takes the board over with the counts it read at
// its start.
TEST_F(MonitorSingleInstance, ASecondCopyInTheSameFolderRefusesAndTheFirstCountsOn)
{
    writeCycleParams([](SystemParam &) {});
    ASSERT_TRUE(startCycleMonitor());
    const QMap<QString, QByteArray> before = folderFiles();
    const int simLines = sim.lines().size();

    ChildProcess second;
    ASSERT_TRUE(startMonitorCopy(second, scene.cameraEnvironment()));
    const qint64 secondId = second.processId();
    ASSERT_TRUE(waitFor([&] { return !second.running(); })) << "the second copy must end by itself";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), kRefusedExitCode);

    const QString secondLog = logOf(secondId);
    EXPECT_TRUE(secondLog.contains(QLatin1String(kRefusal))) << secondLog.toStdString();
    EXPECT_TRUE(secondLog.contains(QStringLiteral("Warnbox answered"))) << "told on screen";
    EXPECT_TRUE(secondLog.contains(QStringLiteral("本文件夹已有监视程序在运行"))) << "the box's text";
    for (const char *untouched : {"IO board", "IO thread", "PARAM.db", "count.txt", "Modbus", "camera driver"})
        EXPECT_FALSE(secondLog.contains(QLatin1String(untouched))) << untouched << " in: " << secondLog.toStdString();
    QStringList changed;
    const QMap<QString, QByteArray> after = folderFiles();
    for (const QString &file : before.keys() + after.keys()) {
        if (before.value(file) != after.value(file) && !changed.contains(file))
            changed << file;
    }
    EXPECT_TRUE(changed.isEmpty()) << "written while the second copy ran: " << changed.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("application1.0.0 release"))) << "the first's log is where it was";

    // The first monitor goes on: three more cycles, each counted once.
    for (int cycle = 0; cycle < 3; ++cycle)
        ASSERT_GE(runGoodCycle(), 0) << "cycle " << cycle;
    ASSERT_TRUE(waitForCountFile(3, 0));
    expectCounters(3, 0, {});
    const std::pair<int, int> shown = modbusCounters();
    ASSERT_TRUE(stopMonitor());
    const ProductionCounters stored = readCountFile(path(QString::fromLatin1(kCountFile)));
    EXPECT_EQ(stored.total, shown.first);
    EXPECT_EQ(stored.ng, shown.second);
    EXPECT_GT(sim.lines().size(), simLines);
}

// Two working folders on one serial line (a copy of the installation
// started by mistake): the second refuses before its IO link opens.
TEST_F(MonitorSingleInstance, ASecondMonitorOnTheSameSerialLineRefuses)
{
    writeCycleParams([](SystemParam &) {});
    ASSERT_TRUE(startFreshMonitor());
    QTemporaryDir otherFolder;
    ASSERT_TRUE(otherFolder.isValid());
    QProcess setup;
    setup.start(QDir(binDir()).filePath(QStringLiteral("mould-monitor-setup")), {otherFolder.path()});
    ASSERT_TRUE(setup.waitForFinished(kStartTimeoutMs));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();

    ChildProcess second;
    second.setWorkingDirectory(otherFolder.path());
    ASSERT_TRUE(startMonitorCopy(second));
    ASSERT_TRUE(waitFor([&] { return !second.running(); })) << "the second copy must end by itself";
    EXPECT_EQ(second.exitCode(), kRefusedExitCode);
    QString secondLog;
    const QDir logs(otherFolder.filePath(QString::fromLatin1(kLogFolder)));
    for (const QString &name : logs.entryList({QStringLiteral("log*.log")}, QDir::Files)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            secondLog += QString::fromUtf8(file.readAll());
    }
    EXPECT_TRUE(secondLog.contains(QLatin1String(kRefusal))) << secondLog.toStdString();
    EXPECT_TRUE(secondLog.contains(QStringLiteral("IO板串口")));
    EXPECT_FALSE(secondLog.contains(QStringLiteral("IO thread"))) << "its IO link never started";
    EXPECT_TRUE(monitor.running());
    EXPECT_TRUE(stopMonitor());
}

struct FirstWordCase {
    const char *name;
    bool invertedOutputs;  // every output idles at 1
    int pulseMode;
    bool storedHold;       // "nghold.json" of a monitor that died in a hold
    quint16 firstWord;     // logical
    const char *how;       // sent, or found on the board
};

class MonitorFirstWord : public MonitorSingleInstance, public ::testing::WithParamInterface<FirstWordCase>
{
};

// The start's first word is on the line before the cameras are even looked
// for: it blocks mould close (in pulse mode the idle word, which the board
// already holds), with a stored hold's alarm, after the stored output
// levels.
TEST_P(MonitorFirstWord, IsOnTheLineBeforeTheCamerasAreLookedFor)
{
    const FirstWordCase &c = GetParam();
    writeCycleParams([&](SystemParam &p) {
        p.okNgPulse = c.pulseMode;
        if (c.invertedOutputs)
            std::fill(std::begin(p.outputInitState), std::end(p.outputInitState), 1);
    });
    if (c.storedHold) {
        NgHoldRecord hold;
        hold.since = QDateTime::currentDateTime();
        ASSERT_TRUE(hold.save(path(QString::fromLatin1(NgHoldRecord::kFile))));
    }
    ASSERT_TRUE(startFreshMonitor());

    const QString log = logText();
    const quint16 raw = quint16(c.firstWord ^ idleWord);
    const QString firstWordLine = QStringLiteral("%1 output word 0x%2").arg(QLatin1String(c.how)).arg(raw, 3, 16, QLatin1Char('0'));
    const int portOpen = log.indexOf(QStringLiteral("IO board port"));
    const int word = log.indexOf(firstWordLine);
    const int discovery = log.indexOf(QStringLiteral("camera driver"));
    ASSERT_GE(discovery, 0);
    ASSERT_GE(portOpen, 0);
    EXPECT_LT(portOpen, discovery) << "the IO link opens before the cameras are looked for";
    ASSERT_GE(word, 0) << firstWordLine.toStdString() << " not logged";
    EXPECT_LT(word, discovery) << "the board holds the first word before the cameras are looked for";

    // And that is what the board got first.
    const int firstOutputs = sim.indexOf(kOutputsTag, kAnyText);
    if (QLatin1String(c.how) == QLatin1String("got its first")) {
        ASSERT_GE(firstOutputs, 0);
        EXPECT_EQ(logicalWord(firstOutputs), c.firstWord);
    }
    EXPECT_TRUE(stopMonitor());
}

INSTANTIATE_TEST_SUITE_P(
    Start, MonitorFirstWord,
    ::testing::Values(FirstWordCase{"mouldCloseBlocked", false, 0, false, kMouldCloseBlocked, "got its first"},
                      FirstWordCase{"invertedOutputs", true, 0, false, kMouldCloseBlocked, "got its first"},
                      FirstWordCase{"storedHoldRaisesTheAlarm", false, 0, true, kMouldCloseBlocked | kAlarm,
                                    "got its first"},
                      FirstWordCase{"pulseModeIdles", false, 1, false, 0, "already holds"}),
    [](const ::testing::TestParamInfo<FirstWordCase> &info) { return std::string(info.param.name); });

}  // namespace
