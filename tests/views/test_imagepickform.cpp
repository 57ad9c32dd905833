// The image browser: its groups, what it hides for the live picture, and
// what its lists hold.
#include "teachingfixture.h"

#include "views/imagepickform.h"
#include "stations/templatefiles.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QListView>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class ImagePickFormTest : public TeachingTest
{
protected:
    void SetUp() override
    {
        TeachingTest::SetUp();
        host.state.cameraCount = 2;
    }

    QButtonGroup *group(ImagePickForm &form, const char *name)
    {
        // findChild returns nullptr when no button group has this object name.
        return form.findChild<QButtonGroup *>(QString::fromLatin1(name));
    }
    static QStringList texts(QButtonGroup *g)
    {
        QStringList list;
        // Texts are read by id from 0 upward, so the ids have to run 0..n-1 in button order.
        for (int id = 0; id < g->buttons().size(); ++id)
            list << g->button(id)->text();
        return list;
    }
};

TEST_F(ImagePickFormTest, TwoCamerasGiveTwoCameraButtonsAndAllCameras)
{
    ImagePickForm form(*gpSystemParam);
    EXPECT_EQ(texts(group(form, "cameragroup")), (QStringList{"1号相机", "2号相机", "全部相机"}));
    QSignalSpy cameras(&form, &ImagePickForm::cameraChange);
    // With two cameras there is no button with id 3, and selecting it emits no cameraChange.
    form.selectCamera(3);
    EXPECT_EQ(cameras.count(), 0);
    form.selectCamera(2);
    ASSERT_EQ(cameras.count(), 1);
    EXPECT_EQ(cameras.at(0).at(0).toInt(), 2);
    // The "choose" property is set on the chosen button and cleared on the others.
    EXPECT_TRUE(group(form, "cameragroup")->button(2)->property("choose").toBool());
    EXPECT_FALSE(group(form, "cameragroup")->button(0)->property("choose").toBool());
}

TEST_F(ImagePickFormTest, TheDetectionButtonsFollowTheMachineType)
{
    gpSystemParam->machineType = MachineStandard;
    ImagePickForm standard(*gpSystemParam);
    EXPECT_EQ(texts(group(standard, "detectgroup")), (QStringList{"成品检测", "模腔检测"}));
    gpSystemParam->machineType = MachineRotaryTable;
    ImagePickForm rotary(*gpSystemParam);
    EXPECT_EQ(texts(group(rotary, "detectgroup")),
              (QStringList{"左成品检测", "左模腔检测", "右成品检测", "右模腔检测"}));
}

TEST_F(ImagePickFormTest, TheLivePictureHidesThePositionsAndTheListTemplatesShowThemAgain)
{
    QDir().mkpath(cameraFolder(1, 0));
    const cv::Mat sample(48, 64, CV_8UC1, cv::Scalar(1));
    // Samples 0, 2 and 10 are written so that the list order can be set against the sample
    // numbers.
    for (int i : {0, 2, 10})
        writeFrameFile(templatePath(1, 0, i), sample);
    host.state.shownCamera = 1;
    host.state.teachDetect = 0;
    ImagePickForm form(*gpSystemParam);
    form.show();
    QSignalSpy sources(&form, &ImagePickForm::sourceChange);
    form.selectSource(SourceLive);
    EXPECT_FALSE(group(form, "detectgroup")->button(0)->isVisible());
    EXPECT_FALSE(form.findChild<QListView *>("imageInfoListView")->isVisible());
    form.selectSource(SourceTemplate);
    EXPECT_TRUE(group(form, "detectgroup")->button(0)->isVisible());
    EXPECT_TRUE(form.findChild<QListView *>("imageInfoListView")->isVisible());
    EXPECT_EQ(sources.count(), 2);
    const QStringList rows = form.entries();
    ASSERT_EQ(rows.size(), 3);
    // Entries are sorted by file name as text, so template10 comes before template2.
    EXPECT_TRUE(rows[0].startsWith("template0.bmp "));
    EXPECT_TRUE(rows[1].startsWith("template10.bmp "));
    EXPECT_TRUE(rows[2].startsWith("template2.bmp "));
    // Rows stand for the sample numbers in the names, not for their places.
    EXPECT_EQ(form.entryValue(1), 10);
    EXPECT_EQ(form.entryValue(2), 2);
    // Row 3 is past the three entries and gives -1.
    EXPECT_EQ(form.entryValue(3), -1);
}

TEST_F(ImagePickFormTest, AMissingAlarmFolderGivesAnEmptyList)
{
    ImagePickForm form(*gpSystemParam);
    form.selectCamera(1);
    form.selectSource(SourceNgRecords);
    // A camera with no alarm folder lists nothing.
    EXPECT_TRUE(form.entries().isEmpty());
    const QString folder = teaching.alarmFolder(1, 0, false);
    QDir().mkpath(folder);
    QImage(4, 4, QImage::Format_RGB32).save(folder + "/2026-02-02_08.00.00.jpg");
    // Choosing a detection reloads the list, and this picks up the file written after the
    // NG-record source was selected.
    form.selectDetect(0);
    EXPECT_EQ(form.entries(), QStringList{"2026-02-02_08.00.00.jpg"});
    // For the alarm list, the first row's value is 0.
    EXPECT_EQ(form.entryValue(0), 0);
}

TEST(TemplateFileNames, TheSampleNumberComesFromTheName)
{
    EXPECT_EQ(templateIndexFromName("template0.bmp"), 0);
    EXPECT_EQ(templateIndexFromName("template12.bmp"), 12);
    // The whole name must match: a letter where the digits go, a trailing suffix or another prefix
    // each give -1.
    EXPECT_EQ(templateIndexFromName("templateX.bmp"), -1);
    EXPECT_EQ(templateIndexFromName("template3.bmp.bak"), -1);
    EXPECT_EQ(templateIndexFromName("ignorepoint.bmp"), -1);
}

}  // namespace
