// The real monitor against the IO-board simulator: what a fresh start in a
// prepared folder leaves behind, and what reaches the board.
#include "endtoendtest.h"

#include <QDir>

namespace {

const QString kPollHex = QStringLiteral("5F 02 00 00 61 F5");
// The start word: every output at its idle level (the default idle level 1
// on the wire) but mould close, blocked until a check releases it.
const QString kStartOutputsHex = QStringLiteral("5F 01 FE FF 5D F5");
const QString kStartLine = QStringLiteral("程序启动，相机数2");

using MonitorEndToEnd = EndToEndTest;

TEST_F(MonitorEndToEnd, WithoutACameraTheStartIsRecordedForTwoSimulatedCameras)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(startMonitor());

    const QString startRows = QStringLiteral("select remarks from RECORD order by rowid");
    ASSERT_TRUE(waitFor([&] {
        const QList<QVariantList> rows = queryDb(QStringLiteral("RECORD.db"), startRows);
        return rows.size() >= 2 && rows.at(1).value(0).toString() == kStartLine;
    })) << "RECORD.db holds its automatic first row and the start line";
    EXPECT_TRUE(waitForLogLine(QStringLiteral("no camera opened, running with 2 simulated cameras")));
    EXPECT_TRUE(logText().contains(QStringLiteral("没有检测到可用的摄像机"))) << "the no-camera question was answered";

    QStringList missing;
    for (int camera = 1; camera <= 2; ++camera) {
        for (int position = 1; position <= 8; ++position) {
            for (const QString &folder : {QStringLiteral("alarmimage/camera%1/detect%2/NG"),
                                          QStringLiteral("alarmimage/camera%1/detect%2/OK"),
                                          QStringLiteral("cammer%1%2"), QStringLiteral("originalimage/cammer%1%2")}) {
                const QString relative = folder.arg(camera).arg(position);
                if (!QDir(path(relative)).exists())
                    missing << relative;
            }
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(' ').toStdString();

    // The lamps are written in a thread of their own.
    QStringList lampWrites;
    ASSERT_TRUE(waitFor([&] {
        lampWrites = readFile(QStringLiteral("gpio-trace.log")).split('\n').filter(QStringLiteral("GPIO_Write"));
        return lampWrites.size() >= 4;
    }));
    EXPECT_EQ(lampWrites.mid(0, 4),
              (QStringList{QStringLiteral("GPIO_Write 3 1 -> 1"), QStringLiteral("GPIO_Write 2 1 -> 1"),
                           QStringLiteral("GPIO_Write 1 1 -> 1"), QStringLiteral("GPIO_Write 0 1 -> 1")}));
    EXPECT_FALSE(readFile(QStringLiteral("host-commands.log")).contains(QStringLiteral("reboot")));
}

// The link polls first and answers the board's disagreeing echo with the
// start word; once the echo agrees only requests follow. A reply already
// under way when the word went out may still show the old echo, so the word
// may go out a second time, never more.
TEST_F(MonitorEndToEnd, TheLinkPollsThenWritesTheStartWordUntilTheEchoAgrees)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(startMonitor());
    ASSERT_TRUE(waitForSimFrame(kStartOutputsHex));
    ASSERT_TRUE(waitFor([&] {
        const QStringList frames = sim.frames();
        return frames.size() >= frames.lastIndexOf(kStartOutputsHex) + 100;
    })) << "the link goes on polling";

    const QStringList frames = sim.frames();
    const int firstWrite = frames.indexOf(kStartOutputsHex);
    ASSERT_GT(firstWrite, 0);
    for (int i = 0; i < firstWrite; ++i)
        EXPECT_EQ(frames.at(i), kPollHex) << "frame " << i << " before the outputs";
    EXPECT_LE(frames.count(kStartOutputsHex), 2);
    const int lastWrite = frames.lastIndexOf(kStartOutputsHex);
    for (int i = lastWrite + 1; i < frames.size(); ++i)
        EXPECT_NE(frames.at(i).left(5), QStringLiteral("5F 01")) << "an output frame after the echo agreed";
    EXPECT_TRUE(sim.logged(QStringLiteral("OUTPUTS"), QStringLiteral("0x3FE was 0x000")));
}

// A board that goes away is reported to the operator (log and operation
// log); when it comes back on the same port the link resumes by itself.
TEST_F(MonitorEndToEnd, ABoardThatGoesAwayIsReportedAndTheLinkResumesWhenItReturns)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(startMonitor());
    ASSERT_TRUE(waitForLogLine(QStringLiteral("IO board link up")));

    // Waits for an operation-log row containing `text`.
    const auto waitForRecord = [this](const QString &text) {
        const QString rows = QStringLiteral("select remarks from RECORD");
        return waitFor([&] {
            for (const QVariantList &row : queryDb(QStringLiteral("RECORD.db"), rows)) {
                if (row.value(0).toString().contains(text))
                    return true;
            }
            return false;
        });
    };

    sim.stop();
    ASSERT_TRUE(waitForLogLine(QStringLiteral("IO board link lost")));
    EXPECT_TRUE(waitForRecord(QStringLiteral("IO板通讯中断"))) << "the operation log names the lost link";

    ASSERT_TRUE(startSim());
    EXPECT_TRUE(waitForSimFrame(kPollHex)) << "the link reopens the port and polls again";
    EXPECT_TRUE(waitForRecord(QStringLiteral("IO板通讯恢复"))) << "the operation log names the return";
}

}  // namespace
