// The teaching panel: entering teaching, the sources, choosing cameras and
// positions, browsing, template samples and saving with the change log.
#include "teachingfixture.h"

#include "detection/roi/circle.h"
#include "widgets/controls/combobox.h"
#include "detection/tools/detecttool.h"
#include "params/parametermanager.h"
#include "views/roichangelog.h"
#include "stations/templatefiles.h"
#include "base/texttable.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <gtest/gtest.h>

#include <thread>

namespace {

class TeachingPanelTest : public TeachingTest
{
protected:
    // Controls are looked up by object name; a name that matches no child gives nullptr.
    ComboBox *combo(const char *name) const { return panel->findChild<ComboBox *>(QString::fromLatin1(name)); }
    QPushButton *button(const char *name) const { return panel->findChild<QPushButton *>(QString::fromLatin1(name)); }

    // Sample slots of a position as present or not, with files for the present ones.
    void setSamples(CammerWidget &v, int d, std::initializer_list<int> present)
    {
        // Every slot of position d is reset to empty before the listed ones are marked, so a slot
        // that is not listed is absent even if it was filled before.
        TemplateSampleSet &set = v.station().templateSamples[static_cast<size_t>(d)];
        set.samples.assign(static_cast<size_t>(templateSlots), PackedFrame());
        set.present.assign(static_cast<size_t>(templateSlots), false);
        set.count = 0;
        // The camera folder for the position is created before any sample file is written into it.
        QDir().mkpath(cameraFolder(v.cameraIndex, d));
        for (int i : present) {
            // Each present sample is a flat frame whose grey value is its slot index. A test can
            // therefore tell which sample is shown from one pixel: slot 3 shows grey 3.
            const cv::Mat sample(v.frameHeight, v.frameWidth, CV_8UC1, cv::Scalar(i));
            set.samples[static_cast<size_t>(i)] = PackedFrame(sample);
            set.present[static_cast<size_t>(i)] = true;
            ++set.count;
            writeFrameFile(templatePath(v.cameraIndex, d, i), sample);
        }
    }
};

TEST_F(TeachingPanelTest, TeachingStartsOnThePositionTheMachineTypeAllows)
{
    // Four positions are set so that the expected positions 0 to 3 all exist.
    positionCount = 4;
    makeViews(1);
    SystemParam &p = *gpSystemParam;
    struct Case {
        int machineType;
        int product;
        int same;
        int side;
        int current;
        int screenMode;
        int expected;
    };
    const Case cases[] = {
        {MachineStandard, 0, 0, 2, 0, CameraViewState::Normal, 1},     // product position off: the cavity
        {MachineStandard, 1, 1, 2, 1, CameraViewState::Normal, 0},     // shared parameters: the product
        {MachineStandard, 1, 0, 2, 1, CameraViewState::Normal, 1},
        {MachineTwoColour, 1, 0, 1, 0, CameraViewState::Normal, 2},    // right mould only
        {MachineTwoColour, 0, 0, 1, 1, CameraViewState::Normal, 3},
        {MachineRotaryTable, 1, 0, 0, 3, CameraViewState::Normal, 1},  // left mould only
        {MachineTwoColour, 1, 1, 2, 2, CameraViewState::Normal, 0},
        {MachineStandard, 0, 0, 2, 0, CameraViewState::NgHold, 0},     // an NG hold teaches the held position
    };
    // The same panel re-enters teaching for each case, and only the values set here change between
    // cases. The failure message names the machine type and the current position.
    for (const Case &c : cases) {
        p.machineType = c.machineType;
        p.detectEnable[0] = c.product;
        p.cavitySameAsProduct = c.same;
        p.moldSide = c.side;
        host.state.currentDetect = c.current;
        host.state.screenMode = c.screenMode;
        panel->InitTeaching();
        EXPECT_EQ(host.state.teachDetect, c.expected) << c.machineType << " current " << c.current;
    }
}

TEST_F(TeachingPanelTest, LeavingTheLivePictureInAnNgHoldSwitchesTheAlarmOff)
{
    makeViews(1);
    host.state.screenMode = CameraViewState::NgHold;
    panel->InitTeaching();
    EXPECT_EQ(panel->imageSource(), SourceLive);
    // Entering teaching in an NG hold sends no request; only leaving the live picture does.
    EXPECT_TRUE(teaching.requests.isEmpty());
    // Choosing the recent-NG source moves away from the live picture, and that is what asks for
    // the alarm to be silenced.
    combo("pComboChangeSource")->setCurrentIndex(SourceRecentNg);
    EXPECT_EQ(teaching.requests, (QStringList{"silence alarm"}));
}

// Whether a held mould may be let go is the cycle's to say: the panel shows
// its reason, asks nothing and lets nothing go; once the cycle allows it,
// the skip goes through.
TEST_F(TeachingPanelTest, ASkipTheCycleRefusesShowsItsReasonAndLetsNothingGo)
{
    // Two cameras are made, so shownCamera 2 stands for all of them.
    makeViews(2);
    host.state.screenMode = CameraViewState::NgHold;
    panel->InitTeaching();
    const QString reason = QStringLiteral("open the door first");
    // While refusal is set, the cycle refuses every skip with this reason.
    teaching.refusal = reason;
    for (const int shown : {0, 2}) {  // one camera, then all of them
        host.state.shownCamera = shown;
        // Prompts are cleared each round, so the counts below see only this skip.
        prompts.clear();
        panel->SlotNoCheckCur();
        EXPECT_EQ(prompts.filter(reason).size(), 1) << "camera " << shown << ": " << qPrintable(prompts.join('|'));
        // Exactly one prompt, the refusal itself, shows that no confirmation question came before
        // it.
        EXPECT_EQ(prompts.size(), 1) << "no question before the refusal";
        EXPECT_TRUE(teaching.requests.filter(QStringLiteral("skip")).isEmpty()) << "camera " << shown;
        EXPECT_TRUE(teaching.operations.isEmpty()) << "camera " << shown;
        EXPECT_TRUE(teaching.records.isEmpty()) << "camera " << shown;
    }
    // Once refusal is cleared the skip is allowed. shownCamera is still 2 from the loop, so the
    // request covers all cameras.
    teaching.refusal.clear();
    panel->SlotNoCheckCur();
    EXPECT_TRUE(teaching.requests.contains(QStringLiteral("skip all")));
}

TEST_F(TeachingPanelTest, ARefusedLoginInAnNgHoldKeepsThePreviousSourceAndCombo)
{
    makeViews(1);
    host.state.screenMode = CameraViewState::NgHold;
    panel->InitTeaching();
    // Login level 0 makes the login needed to leave the live picture fail.
    teaching.loginLevel = 0;
    combo("pComboChangeSource")->setCurrentIndex(SourceTemplate);
    // The refused change leaves the source, the combo and the alarm as they were.
    EXPECT_EQ(panel->imageSource(), SourceLive);
    EXPECT_EQ(combo("pComboChangeSource")->currentIndex(), SourceLive);
    EXPECT_TRUE(teaching.requests.isEmpty()) << "the alarm stays on";
}

TEST_F(TeachingPanelTest, FramesTakenInTheCyclesThreadReachTheScreenOnlyWhileLiveFramesAreShown)
{
    makeViews(2);
    EXPECT_EQ(panel->imageSource(), SourceNone) << "a new panel shows live frames";
    uchar value = 0x20;
    // One frame per camera, taken in a thread of its own as the cycle takes
    // them: whether it replaced the picture on the screen.
    const auto framesPublished = [&] {
        QVector<bool> published;
        for (int c = 0; c < 2; ++c) {
            CameraStation &station = view(c).station();
            // frameSerial changes only when a grabbed frame is published to the screen, so
            // comparing it before and after the grab tells whether this frame got there.
            const quint64 before = station.snapshot().frameSerial;
            // Each push raises value, so every frame differs from the one before.
            EXPECT_TRUE(cameras[static_cast<size_t>(c)]->pushFrame(++value));
            // The grab runs in a thread of its own and is joined at once, so the check that
            // follows sees its result.
            std::thread([&station] { station.GrabFrame(); }).join();
            published << (station.snapshot().frameSerial != before);
        }
        return published;
    };

    panel->InitTeaching();
    struct Case {
        int source;
        bool live;
    };
    const Case cases[] = {
        {SourceTemplate, false}, {SourceLive, true}, {SourceRecentNg, false},
        {SourceOkRecords, false}, {SourceNgRecords, false}, {SourceLive, true},
    };
    // Live appears twice, which shows that switching back to it after other sources publishes
    // frames again.
    for (const Case &c : cases) {
        panel->SlotChangeSource(c.source);
        EXPECT_EQ(framesPublished(), QVector<bool>(2, c.live)) << "source " << c.source;
    }
    panel->SlotChangeSource(SourceTemplate);
    // After ExitTeaching the source is none, and frames are published just as they are on live.
    panel->ExitTeaching();
    EXPECT_EQ(panel->imageSource(), SourceNone);
    EXPECT_EQ(framesPublished(), QVector<bool>(2, true)) << "after teaching";
}

TEST_F(TeachingPanelTest, TheControlsFollowTheSourceAndScreenMode)
{
    makeViews(2);
    // The panel is shown because isVisible is false for every child of a hidden widget.
    panel->show();
    panel->InitTeaching();
    EXPECT_TRUE(button("pCButtonDrawRect")->isVisible());
    EXPECT_FALSE(button("pCButtonReCheck")->isVisible());
    EXPECT_FALSE(button("pCButtonAutoChange")->isVisible());
    // The NG-hold buttons are chosen on entering teaching, so InitTeaching runs again after the
    // screen mode changes.
    host.state.screenMode = CameraViewState::NgHold;
    panel->InitTeaching();
    EXPECT_TRUE(button("pCButtonReCheck")->isVisible());
    EXPECT_TRUE(button("pCButtonNoCheckCur")->isVisible());
    EXPECT_FALSE(button("pCButtonReturn")->isVisible());
    EXPECT_FALSE(combo("pComboChangeDetect")->isVisible());
}

TEST_F(TeachingPanelTest, AllCamerasIsRefusedOnTheTemplateShownAsTheGridLiveAndAsTheLastCameraForPictures)
{
    makeViews(3);
    panel->InitTeaching();
    // With three cameras, index 3 means all cameras. On the template it is refused, and both the
    // shown camera and the combo go back to 0.
    combo("pComboChangeCamera")->setCurrentIndex(3);
    EXPECT_EQ(host.state.shownCamera, 0);
    EXPECT_EQ(combo("pComboChangeCamera")->currentIndex(), 0);
    combo("pComboChangeSource")->setCurrentIndex(SourceLive);
    // On the live source the all-cameras index 3 is kept as it is.
    combo("pComboChangeCamera")->setCurrentIndex(3);
    EXPECT_EQ(host.state.shownCamera, 3);
    combo("pComboChangeSource")->setCurrentIndex(SourceNgRecords);
    // On NG records the all-cameras choice becomes camera index 2, the last of the three.
    combo("pComboChangeCamera")->setCurrentIndex(3);
    EXPECT_EQ(host.state.shownCamera, 2);
}

TEST_F(TeachingPanelTest, BrowsingSamplesZeroAndThreeGoesBackAndForthBetweenThem)
{
    makeViews(1);
    panel->InitTeaching();
    // Only slots 0 and 3 hold samples, so browsing skips slots 1 and 2 and wraps from 3 back to 0.
    setSamples(view(), 0, {0, 3});
    panel->SlotTempNext();
    EXPECT_EQ(view().station().templateSamples[0].shown, 3);
    // setSamples gave each frame its slot index as grey, so a 3 here proves that sample 3 reached
    // the view.
    EXPECT_EQ(view().displayFrame.at<uchar>(0, 0), 3);
    panel->SlotTempNext();
    EXPECT_EQ(view().station().templateSamples[0].shown, 0);
    panel->SlotTempLast();
    EXPECT_EQ(view().station().templateSamples[0].shown, 3);
    EXPECT_TRUE(infos.last().startsWith(QStringLiteral("模板数 4 / 2")));
}

TEST_F(TeachingPanelTest, ABrowserChoiceOutsideTheSampleSlotsIsIgnored)
{
    makeViews(1);
    panel->InitTeaching();
    setSamples(view(), 0, {0, 3});
    // Slot 3 is present and is taken.
    panel->SlotTempList(3);
    EXPECT_EQ(view().station().templateSamples[0].shown, 3);
    // Choices 12 and -1 lie outside the slots, and shown stays at 3 after both.
    panel->SlotTempList(12);
    panel->SlotTempList(-1);
    EXPECT_EQ(view().station().templateSamples[0].shown, 3);
}

TEST_F(TeachingPanelTest, TheRecentNgBrowserOffersAtMostThreeEntries)
{
    makeViews(1);
    panel->InitTeaching();
    view().detectFrame.setTo(9);
    // Seven NGs are stored, but the info line reports entry 1 of 3, so the browser offers at most
    // three.
    for (int i = 0; i < 7; ++i)
        view().StoreRecentNg(0);
    combo("pComboChangeSource")->setCurrentIndex(SourceRecentNg);
    EXPECT_EQ(infos.last(), textRow(314).arg(textRow(263)).arg(1).arg(3));
    QList<int> shown;
    // Next moves through 1 and 2, wraps to 0 and goes on to 1, so the ring is browsed round its
    // three entries.
    for (int i = 0; i < 4; ++i) {
        panel->SlotTempNext();
        shown << view().station().recentNg.shown;
    }
    EXPECT_EQ(shown, (QList<int>{1, 2, 0, 1}));
}

TEST_F(TeachingPanelTest, AnEmptyOkFolderShowsZeroPicturesAndTheBrowseButtonsDoNothing)
{
    makeViews(1);
    panel->InitTeaching();
    combo("pComboChangeSource")->setCurrentIndex(SourceOkRecords);
    EXPECT_EQ(infos.last(), QStringLiteral("OK记录共0张图片"));
    panel->SlotTempNext();
    // With no pictures, recordIndex stays 0 and the info line is unchanged.
    EXPECT_EQ(panel->recordIndex, 0);
    EXPECT_EQ(infos.last(), QStringLiteral("OK记录共0张图片"));
}

TEST_F(TeachingPanelTest, RecordsAreShownNewestFirst)
{
    makeViews(1);
    panel->InitTeaching();
    // This folder is the one the NG-records source lists once it is chosen below.
    const QString folder = teaching.alarmFolder(0, 0, false);
    QDir().mkpath(folder);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(folder + "/2026-01-01_10.00.00.jpg");
    QFile older(folder + "/2026-01-01_10.00.00.jpg");
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    // The first picture's modification time is set 60 seconds back, so the second picture saved is
    // the newest whatever the names say.
    older.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    older.close();
    picture.save(folder + "/3_2026-01-01_10.01.00.jpg");
    combo("pComboChangeSource")->setCurrentIndex(SourceNgRecords);
    // The info line shows two pictures, with the newer one first, named without its extension.
    EXPECT_EQ(infos.last(), QStringLiteral("NG记录共2张图片 当前为第1张 3_2026-01-01_10.01.00"));
    panel->SlotTempNext();
    // Next moves on to the older picture.
    EXPECT_EQ(panel->recordName, QStringLiteral("2026-01-01_10.00.00"));
}

TEST_F(TeachingPanelTest, AProductPositionWithProductDetectionOffMovesToThatStationsCavity)
{
    makeViews(1);
    SystemParam &p = *gpSystemParam;
    p.machineType = MachineTwoColour;
    p.moldSide = 2;  // both moulds
    p.cavitySameAsProduct = 0;
    p.detectEnable[0] = 1;
    positionCount = 4;
    host.state.currentDetect = 0;
    // The position combo follows the machine type. The host shows the new
    // panel's source, never the old one's.
    host.panel = nullptr;
    panel = std::make_unique<DrawROIWidget>(*gpSystemParam, runLayout());
    host.panel = panel.get();
    // The rebuilt panel is given the single view made above.
    panel->setViews({&view()});
    panel->InitTeaching();
    // Product detection is switched off after teaching starts. Choosing combo index 2 then lands
    // on position 3 and shows the warning with text row 118.
    p.productDetect = 0;
    prompts.clear();
    combo("pComboChangeDetect")->setCurrentIndex(2);
    EXPECT_EQ(host.state.teachDetect, 3);
    EXPECT_EQ(prompts.first(), QStringLiteral("Warnbox: ") + textRow(118));
}

TEST_F(TeachingPanelTest, DeletingSampleThreeLogsItAndShowsTheNextPresentSample)
{
    makeViews(1);
    panel->InitTeaching();
    setSamples(view(), 0, {0, 1, 3});
    // Sample 3 is shown before the delete. Afterwards slots 0 and 1 remain, and the next present
    // slot after 3 wraps to 0.
    view().station().templateSamples[0].shown = 3;
    panel->SlotTempDeleteCur();
    // The log counts samples from one, so slot 3 is named as the fourth.
    EXPECT_EQ(teaching.records, QStringList{QStringLiteral("1号相机删除第4张模板")});
    EXPECT_FALSE(QFileInfo::exists(templatePath(0, 0, 3)));
    EXPECT_EQ(view().station().templateSamples[0].count, 2);
    EXPECT_EQ(view().station().templateSamples[0].shown, 0);
    // Deleting a sample marks the position's templates for retraining.
    EXPECT_TRUE(panel->retrainPending[0]);
}

TEST_F(TeachingPanelTest, AFullTemplateSetReplacesTheOldestFileOtherThanSampleZero)
{
    makeViews(1);
    panel->InitTeaching();
    setSamples(view(), 0, {0, 1, 2, 3, 4});
    const QDateTime now = QDateTime::currentDateTime();
    const int ages[] = {500, 100, 200, 300, 50};  // seconds; sample 0 oldest, then 3
    // Each file's modification time is set from ages. With sample 0 left out of the choice, the
    // oldest among samples 1 to 4 is sample 3 at 300 seconds, so it is replaced.
    for (int i = 0; i < 5; ++i) {
        QFile file(templatePath(0, 0, i));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(now.addSecs(-ages[i]), QFileDevice::FileModificationTime);
    }
    view().detectFrame.setTo(77);
    view().station().recentNg.counter[0] = 0;
    view().StoreRecentNg(0);
    combo("pComboChangeSource")->setCurrentIndex(SourceRecentNg);
    panel->SlotAddTemp();
    // The count stays 5 because the full set has a slot replaced rather than a sample added.
    EXPECT_EQ(view().station().templateSamples[0].count, 5);
    EXPECT_EQ(view().station().templateSamples[0].samples[3].unpack().at<uchar>(0, 0), 77);
    // The file is read back at 64x48, the frame size of these views.
    EXPECT_EQ(readFrameFile(templatePath(0, 0, 3), FrameFormat{64, 48, false}).at<uchar>(0, 0), 77);
    EXPECT_EQ(teaching.records, QStringList{textRow(109).arg(1)});
    EXPECT_TRUE(panel->retrainPending[0]);
}

TEST_F(TeachingPanelTest, AFullTemplateSetWithoutFilesTakesTheLastSlotInsteadOfReadingPastTheList)
{
    makeViews(1);
    panel->InitTeaching();
    setSamples(view(), 0, {0, 1, 2, 3, 4});
    for (int i = 1; i < 5; ++i)
        QFile::remove(templatePath(0, 0, i));
    view().detectFrame.setTo(5);
    view().StoreRecentNg(0);
    combo("pComboChangeSource")->setCurrentIndex(SourceRecentNg);
    panel->SlotAddTemp();
    EXPECT_EQ(view().station().templateSamples[0].samples[4].unpack().at<uchar>(0, 0), 5);
    EXPECT_EQ(view().station().templateSamples[0].count, 5);
}

// --- saving ---

class TeachingSaveTest : public TeachingPanelTest
{
protected:
    // Two defect ROIs are committed on the first camera's product position before teaching starts.
    // The tests then change only editParams and compare it with params after saving.
    void SetUp() override
    {
        TeachingPanelTest::SetUp();
        gpSystemParam->machineType = MachineStandard;
        gpSystemParam->cavitySameAsProduct = 0;
        makeViews(2, 160, 120);
        addRect(*view().params, 0, QRect(10, 10, 40, 40), ToolDefect, 25, 500, 3);
        addRect(*view().params, 0, QRect(60, 10, 40, 40), ToolDefect, 25, 500, 3);
        panel->InitTeaching();
    }
};

TEST_F(TeachingSaveTest, ChangingOnlyTheSensitivityWritesOneLine)
{
    view().editParams->lowerLimit[0][0] = 30;
    panel->SlotSaveData();
    EXPECT_EQ(teaching.records, QStringList{QStringLiteral("1号相机成品检测修改了矩形区域1，功能是缺陷检测，灵敏度从25改为30")});
    // After the save, the committed params equal the edited ones.
    EXPECT_TRUE(view().params->equals(*view().editParams));
    EXPECT_EQ(view().params->lowerLimit[0][0], 30);
    // One prompt only: the question the save asks before writing.
    EXPECT_EQ(prompts.size(), 1);
}

TEST_F(TeachingSaveTest, NoChangeMeansNoQuestionAndNoLine)
{
    // With nothing edited, the save asks nothing and logs nothing.
    panel->SlotSaveData();
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(teaching.records.isEmpty());
}

TEST_F(TeachingSaveTest, ADeclinedSaveKeepsTheCommittedRecordAndTheIgnoreMaskFile)
{
    // An all-255 ignore mask is written to file before the edit, so its pixel at (20, 20) shows
    // whether the declined save touched the file.
    view().IgnoreMaskForEdit(0).setTo(255);
    view().SaveIgnoreMask(0);
    host.state.teachDetect = 0;
    view().DeleteSelectedRoi(0);
    // Cancel answers the save's question, so the deletion must not reach the committed params, the
    // log or the mask file.
    answer = ModalHook::kAnswerCancel;
    panel->SlotSaveData();
    EXPECT_EQ(view().params->roiCount[0], 2);
    EXPECT_TRUE(teaching.records.isEmpty());
    EXPECT_EQ(readMaskFile(ignoreMaskPath(0, 0), FrameFormat{160, 120, false}).at<uchar>(20, 20), 255);
}

TEST_F(TeachingSaveTest, ASavedDeletionLogsItAndStoresTheRecord)
{
    host.state.teachDetect = 0;
    // Deletes the second ROI, which the log names as area 2.
    view().DeleteSelectedRoi(1);
    panel->SlotSaveData();
    ASSERT_EQ(teaching.records.size(), 1);
    EXPECT_TRUE(teaching.records[0].startsWith(QStringLiteral("1号相机成品检测删除了矩形区域2，功能是缺陷检测")));
    CammerSingleton stored(0);
    RoiMaskTable masks;
    // Reloads from the parameter database, which checks that the deletion was written there and
    // not only kept in memory.
    stored.loadFromDb(ParameterManager::GetInstance()->paramQuery(), QSize(160, 120), &masks);
    EXPECT_EQ(stored.roiCount[0], 1);
}

// --- the change log on its own ---

class RoiChangeLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fillTextTable();
        Language = LangSimplifiedChinese;
    }
    // Works like addRoi but takes any shape and stores that shape's own type, so circles are
    // logged as circle areas.
    static void addShape(CammerSingleton &r, int d, ROIInterface *shape, int tool, int lower, int upper, int param)
    {
        while (r.roiShapes.size() <= d)
            r.roiShapes.append(RoiShapeList());
        r.roiShapes[d].append(shape);
        const int k = r.roiCount[d]++;
        r.toolType[d][k] = tool;
        r.shapeType[d][k] = shape->type();
        r.lowerLimit[d][k] = lower;
        r.upperLimit[d][k] = upper;
        r.toolParam[d][k] = param;
    }
    static ROIInterface *rect(int x)
    {
        auto *r = new ClustomRect;
        r->bounds = QRect(x, 10, 30, 30);
        return r;
    }
    static ROIInterface *circle(int x)
    {
        auto *c = new Circle;
        c->bounds = QRect(x, 10, 40, 40);
        c->updateBounds();
        return c;
    }
    CammerSingleton before{0};
    CammerSingleton after{0};
};

TEST_F(RoiChangeLogTest, MovingACircleWritesThePositionPart)
{
    for (int k = 0; k < 2; ++k)
        addShape(before, 0, rect(10 + 40 * k), ToolDefect, 25, 500, 3);
    addShape(before, 0, circle(200), ToolDefect, 25, 500, 3);
    after.copyFrom(before);
    after.roiShapes[0][2]->move(5, 0, 640, 480);
    after.roiShapes[0][2]->updateBounds();
    const RoiChangeLog log = roiChangeLog(before, after, 0, MachineStandard, 2);
    const QRect was = before.roiShapes[0][2]->bounds;
    const QRect now = after.roiShapes[0][2]->bounds;
    // This holds only if after's circle is a separate object from before's; otherwise was would
    // have moved too.
    ASSERT_EQ(now, was.translated(5, 0));
    // Only x differs in the expected line; y and size fill %2 to %4 for both the old place and the
    // new one.
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("1号相机成品检测修改了圆形区域3，功能是缺陷检测，检测位置被修改，"
                                                    "从(%1, %2, %3x%4)改为(%5, %2, %3x%4)")
                                         .arg(was.x())
                                         .arg(was.y())
                                         .arg(was.width())
                                         .arg(was.height())
                                         .arg(now.x())})
        << "where it was and where it is now";
    // The circle carries the defect tool, so moving it does not retrain.
    EXPECT_FALSE(log.locationChanged);
}

TEST_F(RoiChangeLogTest, DeletingTheLastOfThreeRoisOfTheCavity)
{
    for (int k = 0; k < 3; ++k)
        addShape(before, 1, rect(10 + 40 * k), ToolDefect, 25, 500, 3);
    after.copyFrom(before);
    // The cavity's shapes are replaced by fresh rectangles at the first two places, so only the
    // third ROI is gone.
    CammerSingleton::clearRoiList(after.roiShapes[1]);
    for (int k = 0; k < 2; ++k)
        addShape(after, 1, rect(10 + 40 * k), ToolDefect, 25, 500, 3);
    const RoiChangeLog log = roiChangeLog(before, after, 1, MachineStandard, 2);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines[0], QStringLiteral("2号相机模腔检测删除了矩形区域3，功能是缺陷检测"));
}

TEST_F(RoiChangeLogTest, AddedRoisNameTheirValuesAsThePanelEditsThem)
{
    addShape(after, 0, rect(10), ToolDefect, 25, 500, 3);
    addShape(after, 0, rect(60), ToolSpot, 80, 900, 0x3205);  // grey 5 .. 50
    addShape(after, 0, rect(110), ToolAngleCorrection, 1, 1, 1);
    const RoiChangeLog log = roiChangeLog(before, after, 0, MachineStandard, 2);
    // There is one line per ROI. The third line is not compared; only the retrain flag that ROI
    // raises is checked.
    ASSERT_EQ(log.lines.size(), 3);
    EXPECT_EQ(log.lines[0], QStringLiteral("1号相机成品检测增加了矩形区域1，功能是缺陷检测，灵敏度为25，过滤尺寸为3，报警面积为500"));
    EXPECT_EQ(log.lines[1],
              QStringLiteral("1号相机成品检测增加了矩形区域2，功能是斑点检测，最小灰度为5，最大灰度为50，最小面积为80，最大面积为900"));
    EXPECT_TRUE(log.locationChanged) << "an added angle correction";
}

TEST_F(RoiChangeLogTest, BlobGreyChangesNameTheRightByteAndTemperatureHalvesAreSigned)
{
    // 0x3205 packs two greys: the low byte 0x05 = 5 is the minimum and the high byte 0x32 = 50 is
    // the maximum, as the added-ROI line above shows.
    addShape(before, 0, rect(10), ToolSpot, 80, 900, 0x3205);
    // Both temperature limits pack two 16-bit halves; here the low half of lowerLimit, 80, is the
    // low alarm.
    addShape(before, 0, rect(60), ToolTemperature, (1 << 16) | 80, (20 << 16) | 120, 90);
    after.copyFrom(before);
    after.toolParam[0][0] = 0x3207;                      // minimum grey 5 -> 7
    after.lowerLimit[0][1] = (1 << 16) | (0xFFFF & -40);  // low alarm 80 -> -40
    const RoiChangeLog log = roiChangeLog(before, after, 0, MachineStandard, 2);
    ASSERT_EQ(log.lines.size(), 2);
    // 0x3207 changes only the low byte, from 5 to 7, so only the minimum-grey value is named.
    EXPECT_EQ(log.lines[0], QStringLiteral("1号相机成品检测修改了矩形区域1，功能是斑点检测，最小灰度从5改为7"));
    // -40 masked to 16 bits is 0xFFD8, which the log reads back as signed -40. The high half stays
    // 1, so nothing else in the ROI is named.
    EXPECT_EQ(log.lines[1], QStringLiteral("1号相机成品检测修改了矩形区域2，功能是温度警报，低温警报从80改为-40"));
}

TEST_F(RoiChangeLogTest, AToolChangeAloneIsOneLineNamingBothTools)
{
    addShape(before, 0, rect(10), ToolAngleCorrection, 1, 1, 1);
    after.copyFrom(before);
    after.toolType[0][0] = ToolDefect;
    EXPECT_EQ(roiChangeLog(before, after, 0, MachineStandard, 2).lines,
              QStringList{QStringLiteral("1号相机成品检测修改了矩形区域1，功能从角度矫正改为缺陷检测")});
}

}  // namespace
