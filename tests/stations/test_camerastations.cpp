// The stations as the mould cycle asks them (CycleCameras), answering as
// the camera views did before them.
#include "stationfixture.h"

#include "cameradiscovery.h"
#include "camerastations.h"
#include "templatefiles.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kStaleMs = 3000;

class CameraStationsTest : public StationTest, public CameraStationsHost
{
protected:
    void SetUp() override
    {
        StationTest::SetUp();
        savedCount = OpenCameraCount;
    }

    void TearDown() override
    {
        set.reset();
        OpenCameraCount = savedCount;
        StationTest::TearDown();
    }

    // Two opened cameras, as start-up opens them: a grey one and a simulated
    // colour one, each with its cavity ROI (failing names output 3).
    CameraStations &open()
    {
        teachCavity(0, kFailedOutput);
        teachCavity(1);
        TestCamera::Options simulated;
        simulated.cameraType = CameraTypeSimulated;
        QList<CameraInterface *> list{openCamera("SN-SET-1"), openCamera("SN-SET-2", simulated)};
        camera(1).setColor(true);
        OpenCameraCount = list.size();
        set = std::make_unique<CameraStations>(this);
        set->open(list);
        return *set;
    }

    // CameraStationsHost
    void detected(const DetectOutcome &outcome) override
    {
        calls << QStringLiteral("outcome %1 %2 %3 row %4")
                     .arg(outcome.camera)
                     .arg(outcome.detect)
                     .arg(outcome.ok)
                     .arg(outcome.row ? outcome.row->camera : -1);
    }
    void saveResultImage(int c, int d, bool ok) override { calls << QStringLiteral("save %1 %2 %3").arg(c).arg(d).arg(ok); }
    void updateResultImage(int c, int d, bool ok) override
    {
        calls << QStringLiteral("update %1 %2 %3").arg(c).arg(d).arg(ok);
    }
    void handOverResultImages(int c, int d, bool ng, bool ok) override
    {
        calls << QStringLiteral("hand over %1 %2 %3 %4").arg(c).arg(d).arg(ng).arg(ok);
    }
    void resultsReset() override { calls << QStringLiteral("reset"); }

    static constexpr int kFailedOutput = 3;
    std::unique_ptr<CameraStations> set;
    QStringList calls;
    int savedCount = 0;
};

TEST_F(CameraStationsTest, SlotsFramesAndWhyACameraCannotBeInspected)
{
    CameraStations &cams = open();
    EXPECT_EQ(cams.count(), 2);
    EXPECT_TRUE(cams.exists(0));
    EXPECT_TRUE(cams.exists(1));
    EXPECT_FALSE(cams.exists(2));
    EXPECT_FALSE(cams.exists(-1));
    EXPECT_EQ(cams.whyUninspected(2, kStaleMs), CameraWatch::Uninspected::NoEngine);

    ASSERT_TRUE(camera(0).pushFrame(kEmptyMould));
    cams.takeFrames();
    EXPECT_EQ(cams.station(0)->newFrames(), 1);
    EXPECT_EQ(cams.whyUninspected(0, kStaleMs), CameraWatch::Uninspected::None);
    EXPECT_EQ(cams.uninspectable(), 0);

    cams.station(0)->connected = false;
    EXPECT_EQ(cams.whyUninspected(0, kStaleMs), CameraWatch::Uninspected::Lost);
    EXPECT_EQ(cams.uninspectable(), 0b01);
    cams.station(0)->connected = true;

    camera(1).clearCalls();
    camera(0).clearCalls();
    cams.whiteBalance();
    cams.triggerSimulated();
    EXPECT_EQ(camera(0).callCount("whiteBalanceOnce"), 0) << "a grey camera";
    EXPECT_EQ(camera(0).callCount("softTrigger"), 0) << "a real camera";
    EXPECT_EQ(camera(1).callCount("whiteBalanceOnce"), 1);
    EXPECT_EQ(camera(1).callCount("softTrigger"), 1);
}

TEST_F(CameraStationsTest, ChecksVerdictsAndTheirRoiOutputs)
{
    CameraStations &cams = open();
    ASSERT_TRUE(camera(0).pushFrame(kPartLeft));
    cams.takeFrames();
    ASSERT_TRUE(cams.inspect(0, kCavity));
    EXPECT_EQ(calls, QStringList{"outcome 0 1 0 row 0"}) << "the outcome and its row handed on";
    EXPECT_FALSE(cams.verdict(0).ok);
    EXPECT_FALSE(cams.verdict(0).visualOk);
    EXPECT_TRUE(cams.verdict(0).temperatureOk);
    EXPECT_EQ(cams.failedRoiOutputs(0, kCavity), QVector<int>{kFailedOutput});

    cams.judgeUninspected(1, kCavity);
    EXPECT_EQ(calls.last(), "outcome 1 1 0 row 1");
    EXPECT_FALSE(cams.verdict(1).ok);
    cams.pass(1, kCavity);
    EXPECT_TRUE(cams.verdict(1).ok);
    EXPECT_TRUE(cams.station(1)->snapshot().resultOk);

    cams.resetResults(DetectCount);
    EXPECT_EQ(calls.last(), "reset");
    EXPECT_TRUE(cams.verdict(0).ok);
    EXPECT_TRUE(cams.failedRoiOutputs(0, kCavity).isEmpty());
    cams.markNg(0);
    EXPECT_FALSE(cams.verdict(0).ok);
    EXPECT_FALSE(cams.station(0)->snapshot().resultOk) << "shown NG again";

    calls.clear();
    cams.saveResultImage(0, kCavity, false);
    cams.updateResultImage(1, 0, true);
    cams.handOverResultImages(0, kCavity, false, true);
    EXPECT_EQ(calls, (QStringList{"save 0 1 0", "update 1 0 1", "hand over 0 1 0 1"}));
}

TEST_F(CameraStationsTest, PositionMarksSamplesAndTheKeptRawFrame)
{
    CameraStations &cams = open();
    cams.setPositionMark(0, kCavity);
    cams.setPositionMark(0, 0);
    cams.setPositionMark(5, 0);  // no such camera: nothing
    EXPECT_TRUE(cams.positionMark(0, kCavity));
    cams.clearPositionMark(0, kCavity);
    EXPECT_FALSE(cams.positionMark(0, kCavity));
    EXPECT_TRUE(cams.positionMark(0, 0));
    cams.clearPositionMarks(0);
    EXPECT_FALSE(cams.positionMark(0, 0));

    cams.station(0)->IgnoreMaskForEdit(kCavity).setTo(255);
    cams.station(0)->SaveIgnoreMask(kCavity);
    cams.startSampling(0, 1u << kCavity);
    EXPECT_FALSE(cams.sampleDue(0, 0));
    EXPECT_TRUE(cams.sampleDue(0, kCavity));
    EXPECT_FALSE(cams.sampleDue(7, kCavity));
    EXPECT_EQ(cv::countNonZero(cams.station(0)->ignoreMask[kCavity]), 0) << "the old ignore mask goes";
    EXPECT_EQ(cv::countNonZero(readMaskFile(ignoreMaskPath(0, kCavity), cams.station(0)->frameFormat())), 0);

    ASSERT_TRUE(camera(0).pushFrame(kPartLeft));
    cams.takeFrames();
    cams.markNg(0);
    cams.takeSample(0, kCavity);
    EXPECT_FALSE(cams.sampleDue(0, kCavity));
    EXPECT_TRUE(cams.verdict(0).ok) << "a learning pass is OK";
    const cv::Mat sample = readFrameFile(templatePath(0, kCavity, 0), cams.station(0)->frameFormat());
    ASSERT_FALSE(sample.empty());
    EXPECT_EQ(sample.at<uchar>(0, 0), kPartLeft);

    // The raw frame is kept only while the setting is on.
    const QString folder = QStringLiteral("./originalimage/cammer1%1").arg(kCavity + 1);
    ASSERT_TRUE(QDir().mkpath(folder));
    cams.saveRawFrame(0, kCavity);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    cams.setSaveRawFrames(true);
    cams.saveRawFrame(0, kCavity);
    const QStringList kept = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept.first().startsWith(QStringLiteral("template"))) << kept.first().toStdString();
}

}  // namespace
