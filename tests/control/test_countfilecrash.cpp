#include "control/productioncounters.h"
#include "workdir.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

constexpr int kRounds = 25;
constexpr int kWaitMs = 20000;

ProductionCounters allEqual(int32_t value)
{
    ProductionCounters counters = {};
    for (int c = 0; c < ProductionCounters::kCameras; ++c) {
        counters.cameraTotal[c] = value;
        counters.cameraNg[c] = value;
    }
    counters.total = value;
    counters.ng = value;
    return counters;
}

using CountFileCrashTest = WorkDirTest;

// A child process writes the counters over and over and is killed (SIGKILL)
// at an arbitrary point of a write; every round, the file must still hold
// the last counters the child finished storing, or the ones it was storing.
TEST_F(CountFileCrashTest, AWriterKilledMidWriteNeverLosesTheStoredCounters)
{
    const QString writer = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("count-writer"));
    int32_t kept = 0;
    for (int round = 0; round < kRounds; ++round) {
        QProcess child;
        child.setWorkingDirectory(root());
        child.start(writer, QStringList());
        ASSERT_TRUE(child.waitForStarted(kWaitMs));
        // Kill after a different number of finished writes each round.
        const int writes = 1 + (round * 7) % 23;
        int32_t lastStored = kept;
        int seen = 0;
        while (seen < writes) {
            ASSERT_TRUE(child.canReadLine() || child.waitForReadyRead(kWaitMs)) << "round " << round;
            while (child.canReadLine()) {
                lastStored = child.readLine().trimmed().toInt();
                ++seen;
            }
        }
        child.kill();
        ASSERT_TRUE(child.waitForFinished(kWaitMs));
        while (child.canReadLine())
            lastStored = child.readLine().trimmed().toInt();

        const QByteArray text = readFile(QStringLiteral("count.txt")).toUtf8();
        const int32_t loaded = readCountFile(path(QStringLiteral("count.txt"))).total;
        EXPECT_TRUE(loaded == lastStored || loaded == lastStored + 1)
            << "round " << round << ": " << loaded << " loaded, " << lastStored << " stored";
        EXPECT_EQ(text, allEqual(loaded).toText()) << "round " << round << ": the file is whole";
        ASSERT_GE(loaded, kept) << "round " << round;
        kept = loaded;
    }
    EXPECT_GT(kept, kRounds);
}

}  // namespace
