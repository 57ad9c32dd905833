#include "../detection/enginerig.h"
#include "params/parametermanager.h"
#include "workdir.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

constexpr int kCavityPosition = 1;  // the cavity check of the demo
const QSize kFrame(1920, 1080);

cv::Mat greyFrame(const QString &file)
{
    QImage image(file);
    if (image.isNull() || !image.isGrayscale())
        return cv::Mat();
    image = image.convertToFormat(QImage::Format_Grayscale8);
    cv::Mat wrapped(image.height(), image.width(), CV_8UC1, image.bits(), static_cast<size_t>(image.bytesPerLine()));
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
        prepareDemoFolder();
    }

    // Camera `camera` of the demo with its stored settings, ROIs and taught
    // sample; the engine is trained as the monitor trains it.
    std::unique_ptr<EngineRig> cameraRig(int camera)
    {
        auto rig = std::make_unique<EngineRig>(cv::Size(kFrame.width(), kFrame.height()));
        ParameterManager store;
        store.Init();
        rig->settings = *store.activeRecord();
        rig->record = std::make_unique<CammerSingleton>(camera);
        rig->view->cameraIndex = camera;
        const RecordLoadReport report =
            rig->record->loadFromDb(store.paramQuery(), kFrame, &rig->view->roiMasks);
        EXPECT_TRUE(report.tableReadable);
        EXPECT_TRUE(report.damagedRows.isEmpty());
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

TEST_F(DemoFolderTest, CavityCheckJudgesTheEmptyMouldOkAndTheLeftPartNg)
{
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
        const QString frames = QStringLiteral("cammer%1/").arg(camera * 10 + 15);

        rig->detect(greyFrame(path(frames + "template0.bmp")), kCavityPosition);
        EXPECT_TRUE(rig->view->resultOk) << "the empty mould";
        for (int k = 0; k < rig->record->roiCount[kCavityPosition]; ++k)
            EXPECT_TRUE(rig->view->roiOk[kCavityPosition][k]) << "ROI " << k;

        rig->detect(greyFrame(path(frames + "template1.bmp")), kCavityPosition);
        EXPECT_FALSE(rig->view->resultOk) << "a part left in the mould";
        for (int k = 0; k < rig->record->roiCount[kCavityPosition]; ++k)
            EXPECT_FALSE(rig->view->roiOk[kCavityPosition][k]) << "ROI " << k << " lies over the cavity";
    }
}

}  // namespace
