/*
 * Checks the demo folder that prepareDemoFolder() leaves in a test work directory: its databases,
 * the simulated camera frames and taught samples, and the settings switched on for the demo. The
 * fixture prepares the folder after the base SetUp, and cameraRig() loads one camera's stored
 * ROIs, settings and taught sample into an EngineRig for detection. The restart test saves
 * operator changes, prepares the folder again and reloads them. The last test runs each camera's
 * empty and part-left frames through the cavity check and expects every ROI to agree with the
 * overall result.
 */
#include "../detection/enginerig.h"
#include "detection/roi/roiinterface.h"
#include "detection/tools/detecttool.h"
#include "params/parametermanager.h"
#include "workdir.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Index into the per-position arrays; the folder names use it plus one, so position 1 lives in
// directories ending in 2.
constexpr int kCavityPosition = 1;  // the cavity check of the demo
const QSize kFrame(1920, 1080);

// Returns an empty Mat for a missing, unreadable or non-grey file, so callers can test the result
// with empty().
cv::Mat greyFrame(const QString &file)
{
    QImage image(file);
    if (image.isNull() || !image.isGrayscale())
        return cv::Mat();
    // Gives a single 8-bit grey channel whatever grey format the file loaded as, matching CV_8UC1
    // below.
    image = image.convertToFormat(QImage::Format_Grayscale8);
    // Passes bytesPerLine as the row step because QImage rows can be padded beyond width bytes.
    cv::Mat wrapped(image.height(), image.width(), CV_8UC1, image.bits(), static_cast<size_t>(image.bytesPerLine()));
    // The wrapped Mat points into the local QImage's buffer, which is freed on return; the clone
    // owns its own pixels.
    return wrapped.clone();
}

// A demo folder as `mould-monitor-setup --demo` leaves it, judged by the
// detection engine the way the monitor's cavity check would.
class DemoFolderTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        // Runs after the base SetUp, so the folder is prepared inside the fresh work directory.
        prepareDemoFolder();
    }

    // Camera `camera` of the demo with its stored settings, ROIs and taught
    // sample; the engine is trained as the monitor trains it.
    std::unique_ptr<EngineRig> cameraRig(int camera)
    {
        // EXPECT rather than ASSERT throughout, since gtest's ASSERT macros only compile in
        // functions returning void.
        auto rig = std::make_unique<EngineRig>(cv::Size(kFrame.width(), kFrame.height()));
        ParameterManager store;
        store.Init();
        // Copied, so the rig keeps the settings after the local store is destroyed when this
        // function returns.
        rig->settings = *store.activeRecord();
        rig->record = std::make_unique<CammerSingleton>(camera);
        rig->view->cameraIndex = camera;
        const RecordLoadReport report =
            rig->record->loadFromDb(store.paramQuery(), kFrame, &rig->view->roiMasks);
        EXPECT_TRUE(report.tableReadable);
        EXPECT_TRUE(report.damagedRows.isEmpty());
        // Camera 0 and position 1 give "cammer12/template0.bmp"; camera 1 gives "cammer22".
        const cv::Mat sample = greyFrame(path(QStringLiteral("cammer%1%2/template0.bmp").arg(camera + 1).arg(kCavityPosition + 1)));
        EXPECT_FALSE(sample.empty());
        rig->setTemplates(kCavityPosition, {sample});
        rig->build();
        return rig;
    }
};

TEST_F(DemoFolderTest, HoldsTheWorkFolderTheSimulatedFramesAndTheTaughtSamples)
{
    for (const char *file : {"PARAM.db", "SN.db", "paraGroup/default/PARAM.db", "images/edit.png"})
        EXPECT_TRUE(QFile::exists(path(QLatin1String(file)))) << file;
    // The simulated cameras read cammer15 and cammer25; the taught cavity
    // check is position 2 of each camera.
    for (const char *file : {"cammer15/template0.bmp", "cammer15/template1.bmp", "cammer25/template0.bmp",
                             "cammer25/template1.bmp", "cammer12/template0.bmp", "cammer22/template0.bmp"}) {
        const QImage image(path(QLatin1String(file)));
        EXPECT_EQ(image.size(), kFrame) << file;
        EXPECT_EQ(image.depth(), 8) << file << ": the simulated camera copies 8-bit pixels as they are";
        EXPECT_TRUE(image.isGrayscale()) << file;
    }
    // The two frames of one camera must differ, or the OK/NG test below could not tell them apart.
    EXPECT_NE(QImage(path("cammer15/template0.bmp")), QImage(path("cammer15/template1.bmp")));
    EXPECT_NE(QImage(path("cammer15/template0.bmp")), QImage(path("cammer25/template0.bmp")))
        << "the two cameras show different views";
}

// Every screen of the demo has something to show.
TEST_F(DemoFolderTest, StatisticsTheTemperatureChartAndNgImagesAreSwitchedOn)
{
    ParameterManager store;
    store.Init();
    const SystemParam &record = *store.activeRecord();
    EXPECT_EQ(record.resultStatistics, 1);
    EXPECT_EQ(record.tempChart, 1);
    EXPECT_GT(record.ngImageKeep, 0);
    EXPECT_EQ(record.okImageKeep, 0) << "the other rows stay as the default group has them";
}

// The demo prepares its folder at every start: what the operator taught and
// set in one run (a ROI added, its limit raised, a screen switched off, a
// template replaced) is there in the next; only the cameras' pictures are
// drawn anew.
TEST_F(DemoFolderTest, ARestartKeepsWhatTheOperatorTaughtAndSet)
{
    constexpr int kCamera = 0;
    const QString sample = QStringLiteral("cammer1%1/template0.bmp").arg(kCavityPosition + 1);
    const QString picture = QStringLiteral("cammer15/template0.bmp");
    int taughtRois = 0;
    {
        ParameterManager store;
        store.Init();
        CammerSingleton record(kCamera);
        ASSERT_TRUE(record.loadFromDb(store.paramQuery(), kFrame, nullptr).tableReadable);
        taughtRois = record.roiCount[kCavityPosition];
        ASSERT_GE(taughtRois, 1);
        ROIInterface *shape = createRoiShape(RoiShapeRect);
        shape->bounds = QRect(100, 100, 60, 40);
        // Takes the count before the increment, so the new ROI sits at index taughtRois, the index
        // checked after the restart.
        const int k = record.roiCount[kCavityPosition]++;
        record.toolType[kCavityPosition][k] = ToolSpot;
        record.shapeType[kCavityPosition][k] = RoiShapeRect;
        record.upperLimit[kCavityPosition][k] = 4321;
        record.roiShapes[kCavityPosition].append(shape);
        // Changes the first taught ROI's limit to check that edits to existing rows also survive.
        record.upperLimit[kCavityPosition][0] = 777;
        ASSERT_TRUE(record.saveToDb(store.paramQuery()));
        SystemParam settings = *store.activeRecord();
        settings.tempChart = 0;
        ASSERT_TRUE(SystemParam::SaveToDb(&settings, store.paramQuery()));
    }
    QImage replaced(path(sample));
    // Fills with 90, the value read back at (10, 10) after the restart.
    replaced.fill(90);
    ASSERT_TRUE(replaced.save(path(sample)));
    // Deleted so that the restart has to draw the camera picture again, checked at the end.
    ASSERT_TRUE(QFile::remove(path(picture)));

    prepareDemoFolder();

    ParameterManager store;
    store.Init();
    CammerSingleton record(kCamera);
    ASSERT_TRUE(record.loadFromDb(store.paramQuery(), kFrame, nullptr).tableReadable);
    ASSERT_EQ(record.roiCount[kCavityPosition], taughtRois + 1) << "the ROI added is there, no ROI twice";
    EXPECT_EQ(record.upperLimit[kCavityPosition][taughtRois], 4321);
    EXPECT_EQ(record.roiShapes[kCavityPosition][taughtRois]->bounds, QRect(100, 100, 60, 40));
    EXPECT_EQ(record.upperLimit[kCavityPosition][0], 777) << "a changed limit stays";
    EXPECT_EQ(store.activeRecord()->tempChart, 0) << "a setting the operator changed stays";
    EXPECT_EQ(QImage(path(sample)).pixelIndex(10, 10), 90) << "the template the operator took stays";
    EXPECT_EQ(QImage(path(picture)).size(), kFrame) << "the camera's picture is drawn anew";
}

TEST_F(DemoFolderTest, CavityCheckJudgesTheEmptyMouldOkAndTheLeftPartNg)
{
    // The store exists only inside the lambda; the settings come out as a returned copy.
    const SystemParam settings = [] {
        ParameterManager store;
        store.Init();
        return *store.activeRecord();
    }();
    ASSERT_NE(settings.detectEnable[kCavityPosition], 0) << "the demo's position is checked in every cycle";

    for (int camera = 0; camera < 2; ++camera) {
        SCOPED_TRACE(camera);
        std::unique_ptr<EngineRig> rig = cameraRig(camera);
        ASSERT_GE(rig->record->roiCount[kCavityPosition], 1);
        // Camera 0 reads "cammer15/", camera 1 reads "cammer25/".
        const QString frames = QStringLiteral("cammer%1/").arg(camera * 10 + 15);

        rig->detect(greyFrame(path(frames + "template0.bmp")), kCavityPosition);
        EXPECT_TRUE(rig->view->resultOk) << "the empty mould";
        for (int k = 0; k < rig->record->roiCount[kCavityPosition]; ++k)
            EXPECT_TRUE(rig->view->roiOk[kCavityPosition][k]) << "ROI " << k;

        // The part-left frame must turn every ROI NG, not just the overall result.
        rig->detect(greyFrame(path(frames + "template1.bmp")), kCavityPosition);
        EXPECT_FALSE(rig->view->resultOk) << "a part left in the mould";
        for (int k = 0; k < rig->record->roiCount[kCavityPosition]; ++k)
            EXPECT_FALSE(rig->view->roiOk[kCavityPosition][k]) << "ROI " << k << " lies over the cavity";
    }
}

}  // namespace
