// A manual snapshot while detection is stopped: the checks run on a fresh
// frame and show what they found, location included, and the machine does
// nothing with it: no output on the wire changes, nothing is counted and
// no check's outcome goes on to the log, the registers or the result rows.
#include "machinefixture.h"

#include "publish/communicatemanager.h"
#include "publish/iot2bean.h"
#include "results/temperaturechartdata.h"
#include "stations/roilabels.h"

#include <QDir>
#include <QImage>

namespace {

constexpr int kCavity = 1;
constexpr int kFrameWidth = 64;  // the test camera's
constexpr int kFrameHeight = 48;
// The target: a bright block inside the taught ROI (8, 8, 24 x 16).
const QRect kTarget(15, 12, 10, 8);
const cv::Point kTaughtCentre(8 + 24 / 2, 8 + 16 / 2);
const QPoint kMoved(4, 2);

// The empty mould with the target moved by `offset`.
QImage targetPicture(QPoint offset)
{
    QImage picture(kFrameWidth, kFrameHeight, QImage::Format_Grayscale8);
    picture.fill(0x20);
    for (int y = kTarget.top(); y <= kTarget.bottom(); ++y) {
        for (int x = kTarget.left(); x <= kTarget.right(); ++x)
            picture.scanLine(y + offset.y())[x + offset.x()] = 0xF0;
    }
    return picture;
}

QByteArray frameBytes(const QImage &picture)
{
    QByteArray bytes;
    for (int y = 0; y < picture.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(picture.constScanLine(y)), picture.width());
    return bytes;
}

class StoppedSnapshotTest : public CycleTest
{
protected:
    // Camera 0 taught at the cavity: the target's location and a white-spot
    // check that the bright target fails, so the snapshot is an NG.
    CycleEngine *startWithLocation()
    {
        gpSystemParam->motionCorrection = 0;  // location on
        gpSystemParam->rotationCorrection = 0;
        gpSystemParam->maxOffset = 8;
        teachLocation(0, kCavity);
        teachPart(0, {kCavity});
        if (!QDir().mkpath(path(QStringLiteral("cammer12")))
            || !targetPicture(QPoint()).save(path(QStringLiteral("cammer12/template0.bmp"))))
            return nullptr;
        return start();
    }

    // The link has sent the word the machine holds now many times over.
    bool wireSettled()
    {
        const int seen = board.frames().size();
        return QTest::qWaitFor([&] { return board.frames().size() > seen + 10; }, kWaitMs);
    }

    int wireChanges() const { return board.count(QStringLiteral("OUTPUTS"), QString()); }

    // The publishing link's session of cycle results, open as a cycle's
    // would be, so an entry handed on would show.
    static Iot2BeanNS::Iot2Bean *openPublishingSession()
    {
        auto *iot = qobject_cast<Iot2BeanNS::Iot2Bean *>(
            CommunicateManager::GetInstance()->findBean(QStringLiteral("Iot2Bean")));
        if (!iot)
            return nullptr;
        iot->setEnabled(true);
        CommunicateManager::GetInstance()->beginSession(CycleSession());
        return iot;
    }
    // The result rows the result store took today (each ROI of each row).
    static QList<ResultKey> resultRows() { return TemperatureChartData::GetInstance()->todayRoiResults().keys(); }
};

TEST_F(StoppedSnapshotTest, ShowsWhereLocationFoundTheTargetAndChangesNoOutputCountOrRecord)
{
    ASSERT_NE(startWithLocation(), nullptr);
    startStop();
    ASSERT_EQ(cycle->state().runState, int(RunStopped));
    pass();
    ASSERT_TRUE(wireSettled());
    const quint32 word = gpControlPort->outputWord();
    const int changes = wireChanges();
    const QByteArray countedBefore = counters().toText();
    const int verdicts = screen.verdicts;
    const QStringList log = records();
    QVector<quint16> verdictRegisters;
    for (int address = 150; address <= 155; ++address)
        verdictRegisters << reg(address);
    const QList<ResultKey> rows = resultRows();
    Iot2BeanNS::Iot2Bean *published = openPublishingSession();
    ASSERT_NE(published, nullptr);
    ASSERT_TRUE(published->session());

    ASSERT_TRUE(camera(0)->pushFrame(frameBytes(targetPicture(kMoved))));
    cycle->manualTrigger(kCavity);
    pass();
    const std::optional<CycleSession> session = published->session();
    published->setEnabled(false);

    const StationSnapshot shown = station(0).snapshot();
    const LocateResult &located = shown.located[kCavity];
    EXPECT_TRUE(located.searched);
    EXPECT_TRUE(located.found);
    EXPECT_EQ(located.taughtCentre, kTaughtCentre);
    EXPECT_EQ(located.foundCentre, kTaughtCentre + cv::Point(kMoved.x(), kMoved.y()));
    EXPECT_GE(located.scorePercent, locationLowerLimitPercent());
    EXPECT_FALSE(shown.resultOk) << "the snapshot's own verdict is shown";
    EXPECT_EQ(shown.verdictDetect, kCavity);
    EXPECT_EQ(cycle->state().screenMode, int(ScreenShowResult)) << "shown as a verdict is";
    EXPECT_EQ(cycle->state().currentDetect, kCavity);
    EXPECT_EQ(cycle->state().manualTrigDetect, machine->runLayout().positionCount)
        << "the request is taken, not left for the next start";

    ASSERT_TRUE(wireSettled());
    EXPECT_EQ(cycle->state().runState, int(RunStopped));
    EXPECT_NE(cycle->state().screenMode, int(ScreenNgHold)) << "an NG seen while stopped holds nothing";
    EXPECT_EQ(gpControlPort->outputWord(), word);
    EXPECT_EQ(wireChanges(), changes) << "no output word changed on the board";
    EXPECT_EQ(counters().toText(), countedBefore);
    EXPECT_EQ(screen.verdicts, verdicts);
    for (int address = 150; address <= 155; ++address)
        EXPECT_EQ(reg(address), verdictRegisters.at(address - 150)) << "register " << address;
    EXPECT_EQ(records(), log);
    EXPECT_EQ(resultRows(), rows) << "no result row";
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->entries.isEmpty()) << "nothing published";

    // The display ends as it began: stopped, on no other position.
    cycle->TimerShow();
    EXPECT_EQ(cycle->state().screenMode, int(ScreenNormal));
    EXPECT_EQ(cycle->state().currentDetect, kCavity);
    EXPECT_EQ(gpControlPort->outputWord(), word);
}

// While detection runs the snapshot is checked as before: a verdict that
// acts and whose outcome goes on, with the same location result shown.
TEST_F(StoppedSnapshotTest, ASnapshotWhileRunningShowsTheSameLocationAndGoesOn)
{
    ASSERT_NE(startWithLocation(), nullptr);
    const int verdicts = screen.verdicts;

    ASSERT_TRUE(camera(0)->pushFrame(frameBytes(targetPicture(kMoved))));
    cycle->manualTrigger(kCavity);
    pass();

    const LocateResult located = station(0).snapshot().located[kCavity];
    EXPECT_TRUE(located.found);
    EXPECT_EQ(located.foundCentre, kTaughtCentre + cv::Point(kMoved.x(), kMoved.y()));
    EXPECT_GT(screen.verdicts, verdicts) << "the snapshot's verdict goes on";
    EXPECT_EQ(cycle->state().screenMode, int(ScreenNgHold)) << "the part left holds the press";
}

// A request made while stopped is not kept for later: the start of
// detection does not take an uncounted snapshot that releases mould close.
TEST_F(StoppedSnapshotTest, AStoppedSnapshotIsNotTakenAgainWhenDetectionStarts)
{
    ASSERT_NE(startWithLocation(), nullptr);
    startStop();
    ASSERT_TRUE(camera(0)->pushFrame(frameBytes(targetPicture(QPoint()))));
    cycle->manualTrigger(kCavity);
    pass();
    cycle->TimerShow();
    const int verdicts = screen.verdicts;

    startStop();
    ASSERT_EQ(cycle->state().runState, int(RunDetecting));
    pass();
    EXPECT_EQ(screen.verdicts, verdicts) << "no check ran at the start";
}

}  // namespace
