/*
 * Tests one CameraStation fed by a test camera through the StationTest fixture, along with the
 * RecentNgRing it keeps NG frames in. Each fixture test pushes a uniform grey frame into camera(0)
 * and calls GrabFrame to take it into rawFrame. It then calls inspect, pass or judgeUninspected on
 * the cavity position and reads back both the station's own fields and a StationSnapshot. The
 * tests depend on order: a frame is grabbed before it is inspected, and a snapshot taken earlier
 * must keep its pixels while later grabs and checks run.
 */
#include "stationfixture.h"

#include "base/texttable.h"
#include "base/operatornotices.h"
#include "detection/image/imagegeometry.h"
#include "stations/templatefiles.h"

#include <QDir>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

using CameraStationTest = StationTest;

// Every pixel of `frame` is `value`.
bool uniform(const cv::Mat &frame, uchar value)
{
    // An empty Mat has no differing pixels either, so it is rejected first rather than counted as
    // uniform.
    return !frame.empty() && cv::countNonZero(frame != value) == 0;
}

TEST_F(CameraStationTest, AStationOnATestCameraGrabsChecksThePositionAndPassesIt)
{
    CameraStation &station = makeStation();
    ASSERT_TRUE(station.cameraOpen);
    ASSERT_TRUE(station.grabbing);

    ASSERT_TRUE(camera(0).pushFrame(kEmptyMould));
    ASSERT_TRUE(station.GrabFrame());
    // With nothing new pushed, the second grab returns false and newFrames stays 1, so GrabFrame
    // reports only frames the camera delivered.
    EXPECT_FALSE(station.GrabFrame()) << "no new frame";
    EXPECT_EQ(station.newFrames(), 1);
    EXPECT_TRUE(uniform(station.rawFrame, kEmptyMould));
    EXPECT_TRUE(uniform(pixelsOf(station.snapshot().frame), kEmptyMould)) << "the live frame is published";
    ASSERT_TRUE(station.inspect(kCavity, false));
    EXPECT_TRUE(station.resultOk);
    EXPECT_TRUE(station.roiOk[kCavity][0]);

    ASSERT_TRUE(camera(0).pushFrame(kPartLeft));
    ASSERT_TRUE(station.GrabFrame());
    ASSERT_TRUE(station.inspect(kCavity, false));
    EXPECT_FALSE(station.resultOk);
    EXPECT_FALSE(station.roiOk[kCavity][0]);
    // The ROI is NG because its value rose above kWhiteAreaLimit; the empty mould before stayed
    // within it.
    EXPECT_GT(station.roiValue[kCavity][0], kWhiteAreaLimit);
    StationSnapshot shown = station.snapshot();
    EXPECT_FALSE(shown.resultOk);
    EXPECT_EQ(shown.verdictDetect, kCavity);
    EXPECT_FALSE(shown.roiOk[kCavity][0]);
    EXPECT_EQ(shown.roiValue[kCavity][0], station.roiValue[kCavity][0]);
    EXPECT_TRUE(uniform(pixelsOf(shown.frame), kPartLeft)) << "the frame the check ran on";

    // pass overrides the NG verdict: the result, visual, temperature and ROI flags turn OK and the
    // ROI value is zeroed, in both the station and a fresh snapshot.
    station.pass(kCavity);
    shown = station.snapshot();
    EXPECT_TRUE(station.resultOk);
    EXPECT_TRUE(shown.resultOk && shown.visualOk && shown.temperatureOk);
    EXPECT_TRUE(shown.roiOk[kCavity][0]);
    EXPECT_EQ(shown.roiValue[kCavity][0], 0);
}

// Location leaves the part of the detect frame that no ROI reads to be
// moved when the frame is read: the frame shown, the recent-NG frame and the
// result picture all carry the whole moved frame.
TEST_F(CameraStationTest, EveryReaderOfTheDetectFrameGetsTheWholeLocatedFrame)
{
    CameraStation &station = makeStation();
    ASSERT_TRUE(camera(0).pushFrame(kEmptyMould));
    station.GrabFrame();
    ASSERT_EQ(station.detectFrame.type(), CV_8UC1);
    cv::Mat aligned(station.alignedFrame.size(), CV_8UC1);
    // Random bytes make any pixel left unmoved, or moved by the wrong amount, differ from the
    // reference.
    cv::randu(aligned, 0, 256);
    const cv::Point shift(3, -2);
    cv::Mat located;
    shiftImage(aligned, located, shift.x, shift.y);
    // Before each reader, detectFrame is zeroed and the shift is only started, so the reader
    // itself must complete the move to see the located pixels.
    const auto locate = [&] {
        aligned.copyTo(station.alignedFrame);
        station.detectFrame.setTo(0);
        station.detectMove.startShift(station.alignedFrame, station.detectFrame, shift);
        ASSERT_TRUE(station.detectMove.pending());
    };

    locate();
    station.ShowDetectionFrame(true);
    EXPECT_EQ(cv::norm(pixelsOf(station.snapshot().frame), located, cv::NORM_INF), 0.0) << "the frame shown";

    locate();
    station.StoreRecentNg(kCavity);
    EXPECT_EQ(cv::norm(station.recentNg.frames[kCavity][0].unpack(), located, cv::NORM_INF), 0.0)
        << "the recent NG frame";

    locate();
    station.saveResultImage(kCavity, false, false, LangSimplifiedChinese);
    const ResultImageStage::Entry *staged = station.resultImages.find(kCavity, false);
    ASSERT_TRUE(staged && !staged->picture.isNull());
    const QImage picture = staged->picture.convertToFormat(QImage::Format_RGB32);
    // Wraps the RGB32 bytes without copying; `picture` outlives every use of `bgra`.
    const cv::Mat bgra(picture.height(), picture.width(), CV_8UC4, const_cast<uchar *>(picture.bits()),
                       size_t(picture.bytesPerLine()));
    // Marks and labels are drawn in colour; every grey pixel is the frame's.
    std::vector<cv::Mat> planes;
    cv::split(bgra, planes);
    // A pixel counts as grey only when all three planes agree; requiring more than half to be grey
    // keeps the comparison below from passing on a few pixels.
    const cv::Mat grey = (planes[0] == planes[1]) & (planes[1] == planes[2]);
    EXPECT_GT(cv::countNonZero(grey), static_cast<int>(grey.total() / 2));
    // On every grey pixel the blue plane must equal the located frame exactly.
    EXPECT_EQ(cv::countNonZero((planes[0] != located) & grey), 0) << "the result picture";
}

TEST_F(CameraStationTest, ACameraThatCannotBeInspectedIsNgOnEveryRoiAndShownSo)
{
    CameraStation &station = makeStation();
    ASSERT_TRUE(camera(0).pushFrame(kEmptyMould));
    station.GrabFrame();
    ASSERT_TRUE(station.inspect(kCavity, false));
    ASSERT_TRUE(station.snapshot().resultOk);

    // The station's last check passed, so this shows that judgeUninspected alone turns every flag
    // NG and clears the defect map.
    station.judgeUninspected(kCavity);
    const StationSnapshot shown = station.snapshot();
    EXPECT_FALSE(shown.resultOk);
    EXPECT_FALSE(shown.visualOk);
    EXPECT_FALSE(shown.roiOk[kCavity][0]);
    EXPECT_EQ(shown.verdictDetect, kCavity);
    EXPECT_EQ(cv::countNonZero(pixelsOf(shown.defectMap)), 0) << "no defect of an earlier frame";
}

// Without the points the operator chose to ignore, a position can be judged
// either way; it ran on without them and no one was told.
TEST_F(CameraStationTest, AnIgnoreMaskThatCannotBeReadIsToldAndItsPositionIsNgUntilTheMaskIsSavedAgain)
{
    ASSERT_TRUE(QDir().mkpath(cameraFolder(0, kCavity)));
    // A file at the mask path that cannot be read as a mask picture.
    writeFile(ignoreMaskPath(0, kCavity), "BM no picture in here");
    // Drains notices raised earlier so the filter below sees only those from makeStation.
    OperatorNotices::instance().take();
    CameraStation &station = makeStation();
    const QStringList notices =
        OperatorNotices::instance().take().filter(QStringLiteral("cammer1%1/ignorepoint.bmp").arg(kCavity + 1));
    ASSERT_EQ(notices.size(), 1) << "told once, naming the file";
    EXPECT_TRUE(notices.first().contains(QStringLiteral("1号相机"))) << notices.first().toStdString();

    ASSERT_TRUE(camera(0).pushFrame(kEmptyMould));
    ASSERT_TRUE(station.GrabFrame());
    ASSERT_TRUE(station.inspect(kCavity, false));
    // Inspection still runs without the mask, but the position comes out NG even for an empty
    // mould.
    EXPECT_FALSE(station.resultOk) << "the empty mould is not passed without the mask";

    // Saving the mask restores it, and the same empty frame then passes.
    station.SaveIgnoreMask(kCavity);
    ASSERT_TRUE(camera(0).pushFrame(kEmptyMould));
    ASSERT_TRUE(station.GrabFrame());
    ASSERT_TRUE(station.inspect(kCavity, false));
    EXPECT_TRUE(station.resultOk) << "a saved mask is inspected with again";
}

// A colour frame as a detection leaves it: fourth byte 0, `value` in the
// colour bytes, a square of another colour.
cv::Mat ngFrame(int value)
{
    // 160×120, four channels; each colour byte differs, so a swapped channel order would fail
    // sameBytes.
    cv::Mat frame(120, 160, CV_8UC4, cv::Scalar(value, value + 1, value + 2, 0));
    cv::rectangle(frame, cv::Rect(20, 10, 40, 30), cv::Scalar(200, 100, value, 0), cv::FILLED);
    return frame;
}

bool sameBytes(const cv::Mat &a, const cv::Mat &b)
{
    // Size and type are compared first because norm needs matching arrays; NORM_INF of 0 means no
    // byte differs.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

TEST(RecentNgRing, AStoredFrameIsCompressedLaterAndReadsTheSameBeforeAndAfter)
{
    RecentNgRing ring;
    const cv::Mat frame = ngFrame(40);
    ring.store(1, frame);
    EXPECT_EQ(ring.counter[1], 1);
    const PackedFrame &entry = ring.frames[1][0];
    // Three bytes per pixel: the fourth byte is not held.
    EXPECT_EQ(entry.heldBytes(), frame.total() * 3) << "colour bytes at once";
    EXPECT_TRUE(sameBytes(entry.unpack(), frame));
    // Once compressed, the entry holds under a tenth of its raw bytes and still unpacks to the
    // same frame.
    ring.adoptCompressed(true);
    EXPECT_LT(entry.heldBytes(), frame.total() * 3 / 10);
    EXPECT_TRUE(sameBytes(entry.unpack(), frame));
    EXPECT_TRUE(ring.frames[0][0].empty());
}

TEST(RecentNgRing, ACompressionNeverReplacesALaterFrameOfItsEntry)
{
    RecentNgRing ring;
    // kEntries + 2 stores wrap the ring, so slots 0 and 1 are written twice; frame i sits in slot
    // i % kEntries.
    const int frames = RecentNgRing::kEntries + 2;
    for (int i = 0; i < frames; ++i)
        ring.store(0, ngFrame(10 * (i + 1)));
    // Compression runs after the wrap, and each slot must hold its latest frame, compressed.
    ring.adoptCompressed(true);
    EXPECT_EQ(ring.counter[0], frames);
    for (int i = frames - RecentNgRing::kEntries; i < frames; ++i) {
        const PackedFrame &entry = ring.frames[0][static_cast<size_t>(i % RecentNgRing::kEntries)];
        EXPECT_TRUE(sameBytes(entry.unpack(), ngFrame(10 * (i + 1)))) << "frame " << i;
        EXPECT_LT(entry.heldBytes(), ngFrame(0).total() * 3 / 10) << "frame " << i;
    }
}

TEST_F(CameraStationTest, APublishedPictureIsNeverWrittenAgain)
{
    CameraStation &station = makeStation();
    ASSERT_TRUE(camera(0).pushFrame(kEmptyMould));
    station.GrabFrame();
    const StationPicture live = station.snapshot().frame;
    ASSERT_TRUE(uniform(pixelsOf(live), kEmptyMould));

    ASSERT_TRUE(camera(0).pushFrame(kPartLeft));
    station.GrabFrame();
    ASSERT_TRUE(station.inspect(kCavity, false));
    const StationSnapshot checked = station.snapshot();
    EXPECT_TRUE(uniform(pixelsOf(checked.frame), kPartLeft));
    // The earlier snapshot keeps its empty-mould pixels after later grabs.
    EXPECT_TRUE(uniform(pixelsOf(live), kEmptyMould)) << "a paint still holding the older frame keeps it";
    // The snapshot frame does not share rawFrame's buffer.
    EXPECT_NE(pixelsOf(checked.frame).data, station.rawFrame.data) << "never the station's own buffer";
    // Cloned, since the comparison after the next check must not read the same memory.
    const cv::Mat defects = pixelsOf(checked.defectMap).clone();

    // The next check finds the mould empty; the defects shown with the NG
    // stay as they were until a new snapshot is taken.
    ASSERT_TRUE(camera(0).pushFrame(kEmptyMould));
    station.GrabFrame();
    ASSERT_TRUE(station.inspect(kCavity, false));
    EXPECT_TRUE(uniform(pixelsOf(checked.frame), kPartLeft));
    EXPECT_EQ(cv::countNonZero(pixelsOf(checked.defectMap) != defects), 0);
    EXPECT_GT(cv::countNonZero(pixelsOf(checked.defectMap)), 0);
    // Only a new snapshot shows the empty defect map of the empty-mould check.
    EXPECT_EQ(cv::countNonZero(pixelsOf(station.snapshot().defectMap)), 0);
}

TEST_F(CameraStationTest, TeachingPicturesAndAnExternalTriggerKeepTheLiveFrameOffTheScreen)
{
    struct Observer : StationObserver {
        int changes = 0;
        QStringList records;
        void stationRecord(const QString &line) override { records << line; }
        void stationChanged() override { ++changes; }
    } observer;
    CameraStation &station = makeStation();
    station.setObserver(&observer);

    struct Case {
        const char *name;
        bool live;
        int externalTrigger;
        bool published;
    };
    // A frame is published only when live frames are shown and no external trigger is set; the
    // other two cases still take the frame.
    const Case cases[] = {
        {"live frames", true, 0, true},
        {"a teaching picture shown", false, 0, false},
        {"external trigger", true, 1, false},
    };
    uchar value = 0x30;
    for (const Case &c : cases) {
        station.showLiveFrames(c.live);
        gpSystemParam->externalTrigger = c.externalTrigger;
        // A changed frameSerial is how publishing is told apart from taking.
        const quint64 before = station.snapshot().frameSerial;
        ASSERT_TRUE(camera(0).pushFrame(++value));
        EXPECT_TRUE(station.GrabFrame()) << c.name;
        EXPECT_TRUE(uniform(station.rawFrame, value)) << c.name << ": the frame is taken";
        EXPECT_EQ(station.snapshot().frameSerial != before, c.published) << c.name;
    }
    // Back to live frames: the newest is shown at once, though no new one came.
    station.showLiveFrames(true);
    gpSystemParam->externalTrigger = 0;
    // No new frame, so GrabFrame is false; switching back still publishes the last taken frame.
    EXPECT_FALSE(station.GrabFrame());
    EXPECT_TRUE(uniform(pixelsOf(station.snapshot().frame), value));
    EXPECT_GT(observer.changes, 0);
    station.setObserver(nullptr);
}

}  // namespace
