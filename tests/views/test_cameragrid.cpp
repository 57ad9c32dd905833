#include "cameragridshape.h"
#include "camerawgtbox.h"
#include "camerawgtdatawidget.h"
#include "cammerwidget.h"
#include "testcamera.h"

#include <QSplitter>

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
    const Case cases[] = {
        {1, {1}, true},       {2, {2}, false},      {3, {3}, false},       {4, {2, 2}, true},
        {5, {2, 2, 1}, true}, {6, {2, 2, 2}, true}, {7, {3, 3, 1}, true}, {8, {3, 3, 2}, true},
    };
    for (const Case &c : cases) {
        const CameraGridShape shape = cameraGridShape(c.cameras);
        EXPECT_EQ(shape.rows, c.rows) << c.cameras;
        EXPECT_EQ(shape.reportBeside, c.beside) << c.cameras;
    }
    EXPECT_TRUE(cameraGridShape(0).rows.isEmpty());
}

class CameraGridTest : public ::testing::Test
{
protected:
    CameraWgtBox &box(int count)
    {
        for (int i = 0; i < count; ++i) {
            cameras.push_back(std::make_unique<TestCamera>());
            cameras.back()->openCamera();
            list << cameras.back().get();
        }
        grid = std::make_unique<CameraWgtBox>(list, nullptr);
        grid->resize(1200, 900);
        return *grid;
    }

    static QList<int> rowSizes(const CameraWgtBox &grid)
    {
        QList<int> sizes;
        for (QSplitter *row : grid.rows())
            sizes << row->count();
        return sizes;
    }

    std::vector<std::unique_ptr<TestCamera>> cameras;
    QList<CameraInterface *> list;
    std::unique_ptr<CameraWgtBox> grid;
};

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
    int shown = -2;
    QObject::connect(&grid, &CameraWgtBox::shownCameraChanged, [&shown](int camera) { shown = camera; });
    grid.slotChangeCameraLayout(2);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(grid.dataWidget(0)->isHidden());
    EXPECT_FALSE(grid.dataWidget(2)->isHidden());
    grid.slotChangeCameraLayout(-1);
    EXPECT_EQ(shown, 3) << "all cameras: the camera count";
    EXPECT_FALSE(grid.dataWidget(0)->isHidden());
}

TEST_F(CameraGridTest, ViewsAreFoundByIndexAndNullOutside)
{
    CameraWgtBox &grid = box(2);
    ASSERT_NE(grid.cammerWidget(1), nullptr);
    EXPECT_EQ(grid.cammerWidget(1)->cameraIndex, 1);
    EXPECT_EQ(grid.cammerWidget(2), nullptr);
    EXPECT_EQ(grid.dataWidget(-1), nullptr);
}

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
    ASSERT_EQ(view->frameBytes, cameras[0]->frameBytes());
    EXPECT_TRUE(cameras[0]->isGrabbing()) << "the view starts grabbing";
    ASSERT_TRUE(cameras[0]->pushFrame(uchar(0x40)));
    EXPECT_TRUE(view->GrabFrame());
    EXPECT_FALSE(view->GrabFrame()) << "no new frame";
    EXPECT_EQ(view->newFrames(), 1);
    EXPECT_EQ(view->frameImage().pixelColor(3, 3), QColor(0x40, 0x40, 0x40));
}

}  // namespace
