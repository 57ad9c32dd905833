// The teaching panel on the running cycle: the answers to an NG hold as
// the board sees them, and a teaching session driven like an operator.
#include "cyclefixture.h"

#include "views/cameraviewhost.h"
#include "detection/roi/clustomrect.h"
#include "widgets/controls/combobox.h"
#include "views/drawroiwidget.h"
#include "base/failimagestate.h"
#include "widgets/controls/slider.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>

namespace {

constexpr quint32 kAlarmBit = 1u << 2;  // output 3

// Adds helpers that read the board's logged output word, find the teaching panel's controls by
// object name, and send mouse events to camera views.
class TeachingCycleTest : public CycleTest
{
protected:
    // The applied output word as the board last logged it.
    quint32 boardOutputs() const
    {
        // Takes the last line tagged OUTPUTS and parses its first space-separated field as hex:
        // "05 ..." gives 0x05, outputs 1 and 3. With no line logged yet, or a field that does not
        // parse, the word reads 0.
        const QStringList words = board.tagged(QStringLiteral("OUTPUTS"));
        return words.isEmpty() ? 0 : words.last().section(QLatin1Char(' '), 0, 0).toUInt(nullptr, 16);
    }
    bool boardShows(quint32 bit, bool on) const
    {
        // Polls until kWaitMs runs out. With a mask of several bits, "on" is met once any of them
        // is set and "off" only when all are clear.
        return QTest::qWaitFor([&] { return ((boardOutputs() & bit) != 0) == on; }, kWaitMs);
    }

    // Dereferences the window's panel pointer, so it must exist before the first call.
    DrawROIWidget &panel() const { return *main->pDrawROIWidget; }
    QPushButton *button(const char *name) const
    {
        // findChild returns null when no child has that object name.
        return panel().findChild<QPushButton *>(QString::fromLatin1(name));
    }
    ComboBox *combo(const char *name) const { return panel().findChild<ComboBox *>(QString::fromLatin1(name)); }

    // A finger on the view of camera c at a frame point.
    void touch(int c, QEvent::Type type, QPoint frame)
    {
        // Maps the centre of the frame pixel into view coordinates: frame (10, 20) with scales 2
        // and 2 gives (21, 41).
        CammerWidget *v = view(c);
        const QPoint at(int((frame.x() + 0.5) * v->viewScaleX), int((frame.y() + 0.5) * v->viewScaleY));
        // After a release no button is still held, so the buttons state is empty; presses and
        // moves carry the left button.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, v->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        // sendEvent delivers at once, so the view's handler has run before touch returns.
        QCoreApplication::sendEvent(v, &event);
    }
    void dragOn(int c, QPoint from, QPoint to)
    {
        touch(c, QEvent::MouseButtonPress, from);
        touch(c, QEvent::MouseMove, to);
        touch(c, QEvent::MouseButtonRelease, to);
    }
    // Started and on the screen, as the operator sees it.
    MoJuWizard *startShown()
    {
        // Shown and exposed, because the panel's isVisible checks stay false while the window
        // itself is hidden.
        if (!start())
            return nullptr;
        main->show();
        return QTest::qWaitForWindowExposed(main) ? main : nullptr;
    }

    // The panel's sliders of a view: tool parameter, lower and upper limit.
    QList<Slider *> sliders(int c) const { return view(c)->findChildren<Slider *>(QString(), Qt::FindDirectChildrenOnly); }
};

TEST_F(TeachingCycleTest, LeavingTheLivePictureInAnNgHoldSwitchesTheAlarmOffOnTheBoard)
{
    // Held on the cavity with the live picture, the alarm bit must first be on.
    ASSERT_NE(startHeldOnCavity(), nullptr);
    ASSERT_EQ(panel().imageSource(), SourceLive);
    ASSERT_TRUE(boardShows(kAlarmBit, true));
    // The alarm goes off, but output 1 and the NG hold stay on.
    panel().setSource(SourceRecentNg);
    EXPECT_TRUE(boardShows(kAlarmBit, false));
    EXPECT_FALSE(output(3));
    EXPECT_TRUE(output(1)) << "the mould stays blocked";
    EXPECT_EQ(main->cycleHere().screenMode, int(ScreenNgHold));
}

TEST_F(TeachingCycleTest, SkippingOneCameraRechecksTheOthersAndShowsTheNextNgCamera)
{
    // Both cameras are taught and see a part, so both are NG when the cycle starts.
    useCameras(2);
    teachPart(0, {1});
    teachPart(1, {1});
    ASSERT_NE(start(), nullptr);
    showPartLeft(0);
    showPartLeft(1);
    ASSERT_TRUE(press(1));
    ASSERT_EQ(main->cycleHere().screenMode, int(ScreenNgHold));
    ASSERT_TRUE(boardShows(kAlarmBit | 1u, true));

    // Selecting camera 0 first makes the skip apply to it and not to the camera already shown.
    combo("pComboChangeCamera")->setCurrentIndex(0);
    ASSERT_EQ(main->shownCamera, 0);
    QTest::mouseClick(button("pCButtonNoCheckCur"), Qt::LeftButton);
    EXPECT_TRUE(recorded(QStringLiteral("1号相机不检测本模")));
    // Camera 0 leaves its held state at position 1 and marks that position on its station.
    EXPECT_NE(main->cycleHere().failImageState[0][1], int(FailImageHeld));
    EXPECT_TRUE(view(0)->station().positionMark[1]);
    EXPECT_EQ(main->cycleHere().screenMode, int(ScreenNgHold)) << "camera 2 still sees the part";
    EXPECT_EQ(main->shownCamera, 1) << "the next NG camera is shown";
    EXPECT_EQ(combo("pComboChangeCamera")->currentIndex(), 1);
    EXPECT_TRUE(output(1));
    EXPECT_TRUE(output(3));

    showEmptyMould(1);
    // The empty-mould frame must be taken before the re-check, or the re-check would still see the
    // part.
    pass();  // takes the frame
    QTest::mouseClick(button("pCButtonReCheck"), Qt::LeftButton);
    EXPECT_NE(main->cycleHere().screenMode, int(ScreenNgHold));
    EXPECT_EQ(panel().imageSource(), SourceNone);
    EXPECT_TRUE(boardShows(kAlarmBit | 1u, false)) << "the re-check released the mould and the alarm";
}

TEST_F(TeachingCycleTest, ChangingTheSensitivityOfAProductRoiIsLoggedWhenSaved)
{
    SystemParam &p = *gpSystemParam;
    // Product detection with the defect algorithm on camera 0, and the cavity not sharing the
    // product's settings.
    p.detectEnable[0] = 1;
    p.productDetect = 1;
    p.cavitySameAsProduct = 0;
    p.defectAlgo = 1;
    ASSERT_NE(startShown(), nullptr);
    // The product position holds one defect ROI of sensitivity 25.
    CammerSingleton &record = *view(0)->params;
    auto *shape = new ClustomRect;
    shape->bounds = kRoi;
    record.roiShapes[0].append(shape);
    record.roiCount[0] = 1;
    record.toolType[0][0] = ToolDefect;
    record.lowerLimit[0][0] = 25;
    record.upperLimit[0][0] = 100;
    record.toolParam[0][0] = 3;
    record.shapeType[0][0] = RoiShapeRect;
    engineState(*main).currentDetect = 0;

    main->SlotAdjustArea();
    ASSERT_TRUE(panel().isVisible());
    ASSERT_EQ(main->teachDetect, 0);
    dragOn(0, kRoi.center(), kRoi.center());  // picks the ROI
    ASSERT_EQ(view(0)->selectedRoi, 0);
    // Slider 1 is the lower limit, taken here from 25 to 30.
    sliders(0).at(1)->setValue(30);
    QTest::mouseClick(button("pCButtonReturn"), Qt::LeftButton);
    // The record is awaited with qWaitFor, and its text must name the old sensitivity 25 and the
    // new 30.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return recorded(QStringLiteral("1号相机成品检测修改了矩形区域1，功能是缺陷检测，灵敏度从25改为30")); },
        kWaitMs));
    EXPECT_EQ(view(0)->params->lowerLimit[0][0], 30);
    EXPECT_FALSE(panel().isVisible());
}

// Draw a ROI over the cavity, set its limits, save and leave; the next
// cycle with a part left in the mould is caught by it.
TEST_F(TeachingCycleTest, ANewlyTaughtRoiCatchesThePartOfTheNextCycle)
{
    SystemParam &p = *gpSystemParam;
    // Only the cavity is checked, and white-spot area is the only tool switched on.
    p.detectEnable[0] = 0;  // the cavity only
    p.defectAlgo = p.spotAlgo = p.ignoreAreaAlgo = p.manualLocateArea = p.blackSpotArea = 0;
    p.similarity = p.whiteSpotCount = p.tempAlarm = p.angleCorrection = 0;
    p.whiteSpotArea = 1;
    p.showAlgoDetail = 1;
    ASSERT_NE(startShown(), nullptr);
    showEmptyMould(0);
    ASSERT_TRUE(press(1));
    ASSERT_TRUE(release(1));
    // With no ROI taught yet, even an empty mould must pass without a hold.
    ASSERT_NE(main->cycleHere().screenMode, int(ScreenNgHold)) << "nothing taught yet";

    main->SlotAdjustArea();
    ASSERT_TRUE(panel().isVisible());
    ASSERT_EQ(main->teachDetect, 1);
    ASSERT_EQ(panel().imageSource(), SourceTemplate);
    QTest::mouseClick(button("pCButtonDrawRect"), Qt::LeftButton);
    ASSERT_EQ(main->drawMode, int(DrawRect));
    dragOn(0, kRoi.topLeft(), kRoi.bottomRight());
    // A drawn ROI lands in the edit copy at index 1, the cavity, and the committed record stays at
    // 0 until the save.
    ASSERT_EQ(view(0)->editParams->roiCount[1], 1);
    EXPECT_EQ(view(0)->editParams->toolType[1][0], ToolWhiteSpotArea);
    EXPECT_EQ(view(0)->params->roiCount[1], 0) << "not committed before the save";
    sliders(0).at(1)->setValue(kWhiteThreshold);
    sliders(0).at(2)->setValue(kWhiteAreaLimit);
    // The save commits the edit copy into params and logs the threshold and alarm area.
    QTest::mouseClick(button("pCButtonReturn"), Qt::LeftButton);
    EXPECT_FALSE(panel().isVisible());
    EXPECT_EQ(main->cycleHere().screenMode, int(ScreenNormal));
    const QString added = QStringLiteral("1号相机模腔检测增加了矩形区域1，功能是白斑面积，最小灰度为%1，报警面积为%2")
                              .arg(kWhiteThreshold)
                              .arg(kWhiteAreaLimit);
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorded(added); }, kWaitMs));
    ASSERT_EQ(view(0)->params->roiCount[1], 1);
    EXPECT_EQ(view(0)->params->lowerLimit[1][0], kWhiteThreshold);
    EXPECT_EQ(view(0)->params->upperLimit[1][0], kWhiteAreaLimit);

    // The ROI just taught must catch the next part, blocking the mould on output 1 with the alarm
    // on output 3.
    showPartLeft(0);
    ASSERT_TRUE(press(1));
    EXPECT_EQ(main->cycleHere().screenMode, int(ScreenNgHold));
    EXPECT_TRUE(output(1));
    EXPECT_TRUE(output(3));
}

}  // namespace
