/*
 * Tests the camera grid. cameraGridShape turns a count of enabled cameras into row sizes and
 * whether the report table stands beside each view. CameraWgtBox lays its CammerWidget panels out
 * in those rows and switches between the grid and a single camera. It reports the shown camera
 * through shownCameraChanged, which the fixture writes back into the fake host's state. Each
 * panel's title stack swaps title pages by screen mode and shows status, counters and the NG or OK
 * result from the station.
 */
#include "viewfixture.h"

#include "views/cameragridshape.h"
#include "views/camerareportform.h"
#include "views/camerawgtbox.h"
#include "views/camerawgtdatawidget.h"
#include "views/camerawgttitle.h"
#include "views/cammerwidget.h"
#include "widgets/controls/multiplebtngroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(CameraGridShape, RowsFollowTheNumberOfEnabledCameras)
{
    struct Case {
        int cameras;
        QList<int> rows;
        bool beside;
    };
    // Each case gives the rows for a count and whether the report stands beside the view. That
    // holds for one camera and for four or more.
    const Case cases[] = {
        {1, {1}, true},       {2, {2}, false},      {3, {3}, false},       {4, {2, 2}, true},
        {5, {2, 2, 1}, true}, {6, {2, 2, 2}, true}, {7, {3, 3, 1}, true}, {8, {3, 3, 2}, true},
    };
    for (const Case &c : cases) {
        const CameraGridShape shape = cameraGridShape(c.cameras);
        EXPECT_EQ(shape.rows, c.rows) << c.cameras;
        EXPECT_EQ(shape.reportBeside, c.beside) << c.cameras;
    }
    // With no cameras the shape has no rows at all.
    EXPECT_TRUE(cameraGridShape(0).rows.isEmpty());
}

class CameraGridTest : public ViewTest
{
protected:
    void TearDown() override
    {
        grid.reset();
        ViewTest::TearDown();
    }

    // Appends count stations with distinct serial numbers to list and starts with shownCamera
    // equal to count, which means all cameras. Calling it again without clearing list keeps the
    // old stations.
    CameraWgtBox &box(int count)
    {
        for (int i = 0; i < count; ++i)
            list << &makeStation(i, openCamera(TestCamera::Options(), false, QByteArray("SN-GRID-000") + QByteArray::number(i)));
        host.state.cameraCount = count;
        host.state.shownCamera = count;
        grid = std::make_unique<CameraWgtBox>(list, nullptr);
        QObject::connect(grid.get(), &CameraWgtBox::shownCameraChanged,
                         [this](int shown) { host.state.shownCamera = shown; });
        grid->resize(1200, 900);
        return *grid;
    }

    // The group button of camera id on panel p's running title.
    QAbstractButton *titleButton(int p, int id)
    {
        // Page 0 of the title stack is the running title. Its group buttons are found by the
        // object name "btnGroup" and by camera id.
        auto *title = qobject_cast<CameraWgt_DataWidget_Title *>(grid->dataWidget(p)->titleStack->widget(0));
        return title->cameraButtons->findChild<QButtonGroup *>(QStringLiteral("btnGroup"))->button(id);
    }

    static QList<int> rowSizes(const CameraWgtBox &grid)
    {
        QList<int> sizes;
        for (QSplitter *row : grid.rows())
            sizes << row->count();
        return sizes;
    }

    QList<CameraStation *> list;
    std::unique_ptr<CameraWgtBox> grid;
};

// With camera 1 of 5 disabled, four panels remain, laid out as the shape for four, {2, 2}. The
// disabled panel is hidden.
TEST_F(CameraGridTest, DisabledCamerasLeaveNoHoles)
{
    CameraWgtBox &grid = box(5);
    grid.dataWidget(1)->enabled = false;
    grid.relayoutGrid();
    grid.resetSplitterSizes(true);
    EXPECT_EQ(rowSizes(grid), (QList<int>{2, 2}));
    EXPECT_TRUE(grid.dataWidget(1)->isHidden());
}

TEST_F(CameraGridTest, OneCameraAloneAndBackToTheGrid)
{
    CameraWgtBox &grid = box(3);
    grid.relayoutGrid();
    grid.show();
    // A click on a view shows that camera alone and hides the others.
    QTest::mouseClick(grid.cammerWidget(2), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(host.state.shownCamera, 2);
    EXPECT_TRUE(grid.dataWidget(0)->isHidden());
    EXPECT_FALSE(grid.dataWidget(2)->isHidden());
    EXPECT_TRUE(grid.dataWidget(2)->currentTitle()->cameraButtons->isVisibleTo(grid.dataWidget(2)));

    // The all-cameras button sets the shown camera back to the camera count and restores the grid.
    titleButton(2, MultipleBtnGroup::kAllCamerasId)->click();
    EXPECT_EQ(host.state.shownCamera, 3) << "all cameras: the camera count";
    EXPECT_FALSE(grid.dataWidget(0)->isHidden());
    EXPECT_FALSE(grid.dataWidget(2)->currentTitle()->cameraButtons->isVisibleTo(grid.dataWidget(2)));
}

// Indexes at or past the count, and negative ones, both give null.
TEST_F(CameraGridTest, ViewsAreFoundByIndexAndNullOutside)
{
    CameraWgtBox &grid = box(2);
    ASSERT_NE(grid.cammerWidget(1), nullptr);
    EXPECT_EQ(grid.cammerWidget(1)->cameraIndex, 1);
    EXPECT_EQ(grid.cammerWidget(2), nullptr);
    EXPECT_EQ(grid.dataWidget(-1), nullptr);
}

// With every camera disabled no row is built, and resizing the splitters must still succeed.
TEST_F(CameraGridTest, NoEnabledCameraSizesNothing)
{
    CameraWgtBox &grid = box(2);
    grid.dataWidget(0)->enabled = false;
    grid.dataWidget(1)->enabled = false;
    grid.relayoutGrid();
    grid.resetSplitterSizes(true);
    EXPECT_TRUE(grid.rows().isEmpty());
}

TEST_F(CameraGridTest, ViewTakesTheNewestFrameOnce)
{
    CameraWgtBox &grid = box(1);
    CammerWidget *view = grid.cammerWidget(0);
    ASSERT_EQ(view->station().frameBytes, cameras[0]->frameBytes());
    EXPECT_TRUE(cameras[0]->isGrabbing()) << "the view starts grabbing";
    // Pushes a uniform grey frame of value 0x40. The view takes it once, then reports no new frame
    // until another arrives.
    ASSERT_TRUE(cameras[0]->pushFrame(uchar(0x40)));
    EXPECT_TRUE(view->GrabFrame());
    EXPECT_FALSE(view->GrabFrame()) << "no new frame";
    EXPECT_EQ(view->newFrames(), 1);
    EXPECT_EQ(view->frameImage().pixelColor(3, 3), QColor(0x40, 0x40, 0x40));
}

TEST_F(CameraGridTest, DisabledCamerasButtonWarnsAndChangesNothing)
{
    CameraWgtBox &grid = box(3);
    grid.dataWidget(1)->enabled = false;
    grid.relayoutGrid();
    // Showing camera 0 alone first, so the title's camera buttons are active.
    grid.slotChangeCameraLayout(0);
    titleButton(0, 1)->click();
    // A disabled camera's button only raises a warning prompt. The single view of camera 0 stays,
    // while an enabled camera's button still switches.
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Warnbox: 此相机未启用！")});
    EXPECT_EQ(host.state.shownCamera, 0);
    EXPECT_FALSE(grid.dataWidget(0)->isHidden());
    titleButton(0, 2)->click();
    EXPECT_EQ(host.state.shownCamera, 2);
}

TEST_F(CameraGridTest, OwnCameraButtonIsDisabled)
{
    box(2);
    // A panel's button for its own camera is disabled, since that camera is already shown.
    EXPECT_FALSE(titleButton(1, 1)->isEnabled());
    EXPECT_TRUE(titleButton(1, 0)->isEnabled());
}

TEST_F(CameraGridTest, TablesStandBesideFromFourCameras)
{
    for (int n : {1, 2, 3, 4}) {
        // The grid and list are reset on each pass because box appends to list.
        grid.reset();
        list.clear();
        CameraWgtBox &g = box(n);
        g.relayoutGrid();
        // Matches the shape table: the report is beside for one camera or more than three.
        EXPECT_EQ(g.dataWidget(0)->reportBeside, n == 1 || n > 3) << n;
    }
}

TEST_F(CameraGridTest, TitleModeFollowsTheScreen)
{
    CameraWgtBox &grid = box(1);
    CameraWgt_DataWidget *panel = grid.dataWidget(0);
    // The NG hold title is page 1 and hides the report. The normal title brings both back.
    panel->changeTitleMode(CameraViewState::NgHold);
    EXPECT_EQ(panel->titleStack->currentIndex(), 1);
    EXPECT_TRUE(panel->report->isHidden());
    panel->changeTitleMode(CameraViewState::Normal);
    EXPECT_EQ(panel->titleStack->currentIndex(), 0);
    EXPECT_FALSE(panel->report->isHidden());
    panel->changeTitleMode(CameraViewState::EditPage);
    auto *setRoi = qobject_cast<CameraWgt_DataWidget_Title_SetROI *>(panel->currentTitle());
    ASSERT_NE(setRoi, nullptr);
    EXPECT_EQ(setRoi->imageInfo->text(), QStringLiteral("模板数 1 / 1   "));
}

TEST_F(CameraGridTest, HideButtonOnlyOnTheRunningScreens)
{
    CameraWgtBox &grid = box(1);
    grid.relayoutGrid();
    grid.show();
    CameraWgt_DataWidget *panel = grid.dataWidget(0);
    panel->changeTitleMode(CameraViewState::Normal);
    EXPECT_TRUE(panel->hideButton->isVisible());
    for (int mode : {CameraViewState::NgHold, CameraViewState::EditPage}) {
        // The host's screen mode is set together with the title mode, so the panel and the host
        // agree on the screen.
        host.state.screenMode = mode;
        panel->changeTitleMode(mode);
        EXPECT_FALSE(panel->hideButton->isVisible()) << mode;
    }
    host.state.screenMode = CameraViewState::ShowResult;
    panel->changeTitleMode(CameraViewState::ShowResult);
    EXPECT_TRUE(panel->hideButton->isVisible());
    // On a running screen the hide button hides the report table.
    panel->hideButton->click();
    EXPECT_TRUE(panel->report->isHidden());
}

TEST_F(CameraGridTest, RunningTitleShowsStatusCountersAndResult)
{
    CameraWgtBox &grid = box(1);
    // While delaying, the status shows green text with the running delay, 1.5. The total of 12
    // appears in cyan.
    host.state.stepPhase = CameraViewState::Delaying;
    host.state.runningDelay = 1.5;
    host.totals[0] = 12;
    host.ngs[0] = 2;
    auto *title = qobject_cast<CameraWgt_DataWidget_Title_Normal *>(grid.dataWidget(0)->currentTitle());
    ASSERT_NE(title, nullptr);
    title->updateInfo();
    EXPECT_EQ(title->runStatus->text(),
              QStringLiteral("<font style='color:#00FF00;'>1号相机 成品 检测中 1.5</font>"));
    EXPECT_TRUE(title->detectReport->text().contains(QStringLiteral("<font style='color:#00ffff;'>12</font>")));
    // Before any result is published the title shows an em dash, not OK.
    EXPECT_EQ(title->result->text(), QString(QChar(0x2014))) << "nothing checked yet: no OK";
    grid.cammerWidget(0)->station().resultOk = false;
    // The result reaches the title only after publishResults, followed by a refresh through
    // updateInfo.
    grid.cammerWidget(0)->station().publishResults();
    title->updateInfo();
    EXPECT_EQ(title->result->text(), "NG");
    EXPECT_FALSE(title->result->property("isok").toBool());
}

TEST_F(CameraGridTest, AnNgAtTheFirstRefreshIsShown)
{
    CameraWgtBox &grid = box(1);
    // An NG published before the title's first refresh still shows on that first updateInfo.
    grid.cammerWidget(0)->station().resultOk = false;
    grid.cammerWidget(0)->station().publishResults();
    auto *title = qobject_cast<CameraWgt_DataWidget_Title_Normal *>(grid.dataWidget(0)->currentTitle());
    title->updateInfo();
    EXPECT_EQ(title->result->text(), "NG");
}

}  // namespace
