// What was not checked shows no verdict: after the teaching saved changed
// or new ROIs, the camera's badge, the result table and the labels over the
// picture show neither OK nor NG for them until the position is checked
// again; and the teaching page shows the template with the taught limits
// only, never the values of a past check, a label red only for a value
// outside its limit. In Chinese and in English.
#include "teachingfixture.h"

#include "screentexts.h"
#include "views/camerareportform.h"
#include "views/camerawgtbox.h"
#include "views/camerawgtdatawidget.h"
#include "views/camerawgttitle.h"
#include "detection/tools/detecttool.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

constexpr int kDetect = 1;
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kUpper = 20;  // a spot ROI's largest area
const QRect kRois[] = {QRect(4, 4, 20, 16), QRect(34, 20, 20, 16)};
const QRect kNewRoi(4, 26, 20, 16);

// The colour as painted, a label's smoothed edge beside it allowed.
bool near(const QColor &painted, const QColor &expected)
{
    constexpr int kToleranceLevels = 16;
    return qAbs(painted.red() - expected.red()) <= kToleranceLevels
           && qAbs(painted.green() - expected.green()) <= kToleranceLevels
           && qAbs(painted.blue() - expected.blue()) <= kToleranceLevels;
}

class UncheckedVerdict : public TeachingTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        TeachingTest::SetUp();
        Language = GetParam();
        if (Language == LangEnglish)
            english.emplace();
        gpSystemParam->externalTrigger = 0;
        host.state.cameraCount = 1;
        host.state.shownCamera = 1;
        host.state.screenMode = CameraViewState::ShowResult;
        host.state.currentDetect = kDetect;
        host.state.teachDetect = kDetect;
        TestCamera::Options options;
        options.width = kWidth;
        options.height = kHeight;
        camera = openCamera(options, false, "SN-UNCHECKED-01");
        grid = std::make_unique<CameraWgtBox>(QList<CameraStation *>{&makeStation(0, camera)}, nullptr);
        grid->resize(1200, 900);
        grid->show();
        board = grid->dataWidget(0);
        cameraView = board->view;
        cameraView->setFixedSize(kWidth, kHeight);
        ASSERT_TRUE(QTest::qWaitFor([&] { return cameraView->viewScaleX == 1.0f && cameraView->viewScaleY == 1.0f; }));
        for (const QRect &r : kRois)
            addRect(*cameraView->params, kDetect, r, ToolSpot, 0, kUpper, 0);
        cameraView->editParams->copyFrom(*cameraView->params);
        panel = std::make_unique<DrawROIWidget>(*gpSystemParam, runLayout());
        host.panel = panel.get();
        panel->setViews({cameraView});
        ASSERT_TRUE(camera->pushFrame(0x20));
        cameraView->GrabFrame();
    }

    void TearDown() override
    {
        host.panel = nullptr;
        panel.reset();
        grid.reset();
        english.reset();
        Language = LangSimplifiedChinese;
        TeachingTest::TearDown();
    }

    // The check's outcome as the engine leaves it: ROI 2 NG with 250.
    void giveNgVerdict()
    {
        CameraStation &station = cameraView->station();
        station.verdictDetect = kDetect;
        station.resultOk = false;
        cameraView->roiOk[kDetect][0] = true;
        cameraView->roiValue[kDetect][0] = 3;
        cameraView->roiOk[kDetect][1] = false;
        cameraView->roiValue[kDetect][1] = 250;
        station.publishResults();
    }

    QString badge()
    {
        board->currentTitle()->updateInfo();
        auto *running = qobject_cast<CameraWgt_DataWidget_Title_Normal *>(board->titleStack->widget(0));
        return running->result->text();
    }
    // Each row's result cell as shown.
    QStringList results() const
    {
        QStringList shown;
        CameraReportForm_Model *model = board->report->model();
        for (int r = 0; r < model->rowCount(); ++r)
            shown << model->data(model->index(r, 5)).toString();
        return shown;
    }
    QColor outline(int k)
    {
        cameraView->repaint();
        const QImage shot = cameraView->grab().toImage();
        const QRect r = k < 2 ? kRois[k] : kNewRoi;
        return shot.pixelColor(r.left(), r.center().y());
    }
    OverlayLabel label(int roi)
    {
        for (const OverlayLabel &l : cameraView->overlayLabels()) {
            if (l.roi == roi)
                return l;
        }
        ADD_FAILURE() << "no label of ROI " << roi + 1;
        return OverlayLabel();
    }

    std::optional<ShippedEnglish> english;
    TestCamera *camera = nullptr;
    std::unique_ptr<CameraWgtBox> grid;
    CameraWgt_DataWidget *board = nullptr;
    CammerWidget *cameraView = nullptr;
};

TEST_P(UncheckedVerdict, SavedChangesShowNoVerdictUntilThePositionIsCheckedAgain)
{
    giveNgVerdict();
    ASSERT_EQ(badge(), "NG");
    ASSERT_EQ(results(), QStringList({"OK", "NG"}));

    // The NG ROI's limit raised and a third ROI drawn, then saved.
    cameraView->editParams->upperLimit[kDetect][1] = 400;
    addRect(*cameraView->editParams, kDetect, kNewRoi, ToolSpot, 0, kUpper, 0);
    panel->SlotSaveData();
    ASSERT_EQ(cameraView->params->roiCount[kDetect], 3);

    const QString none = badge();
    EXPECT_NE(none, "OK") << "no verdict for what was not checked";
    EXPECT_NE(none, "NG") << "no stale NG of the page just changed";
    const QStringList shown = results();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.at(0), "OK") << "ROI 1 is as it was checked";
    for (int k : {1, 2}) {
        EXPECT_NE(shown.at(k), "OK") << "ROI " << k + 1;
        EXPECT_NE(shown.at(k), "NG") << "ROI " << k + 1;
        EXPECT_FALSE(label(k).checked) << "ROI " << k + 1;
        EXPECT_FALSE(label(k).text.contains(QStringLiteral("250"))) << label(k).text.toStdString();
        EXPECT_NE(outline(k), QColor(Qt::red)) << "ROI " << k + 1;
        EXPECT_NE(outline(k), QColor(Qt::green)) << "ROI " << k + 1;
    }
    EXPECT_EQ(outline(0), QColor(Qt::green));

    // The next check of the position judges them all.
    cameraView->station().pass(kDetect);
    EXPECT_EQ(badge(), "OK");
    EXPECT_EQ(results(), QStringList({"OK", "OK", "OK"}));
    EXPECT_TRUE(label(2).checked);
}

TEST_P(UncheckedVerdict, ANgRoiDeletedLeavesNoStaleNgOnTheCamera)
{
    giveNgVerdict();
    ASSERT_EQ(badge(), "NG");
    delete cameraView->editParams->roiShapes[kDetect].takeLast();
    cameraView->editParams->roiCount[kDetect] = 1;
    panel->SlotSaveData();
    ASSERT_EQ(cameraView->params->roiCount[kDetect], 1);

    EXPECT_NE(badge(), "NG");
    EXPECT_EQ(results(), QStringList({"OK"})) << "the ROI kept was checked as it is";
}

TEST_P(UncheckedVerdict, TheTemplateShowsTheTaughtLimitsWithoutAPastChecksValues)
{
    giveNgVerdict();
    host.panel = nullptr;  // the view state's own source
    host.state.screenMode = CameraViewState::EditPage;
    host.state.imageSource = SourceTemplate;
    for (int k : {0, 1}) {
        const OverlayLabel shown = label(k);
        EXPECT_FALSE(shown.checked) << "ROI " << k + 1;
        EXPECT_FALSE(shown.ng) << "ROI " << k + 1;
        EXPECT_EQ(shown.text, QStringLiteral("%1: 0--%2").arg(k + 1).arg(kUpper)) << shown.text.toStdString();
        EXPECT_NE(outline(k), QColor(Qt::red)) << "ROI " << k + 1;
    }

    // ROI 2 selected and tuned: the preview measured 12 on the template,
    // inside its limit, while its last check's flag still says NG.
    cameraView->selectedRoi = 1;
    cameraView->station().previewActive = true;
    cameraView->roiValue[kDetect][1] = 12;
    cameraView->station().publishResults();
    OverlayLabel tuned = label(1);
    EXPECT_TRUE(tuned.checked);
    EXPECT_FALSE(tuned.ng) << "12 lies inside 0..20";
    EXPECT_TRUE(tuned.text.contains(QStringLiteral("12"))) << tuned.text.toStdString();
    EXPECT_TRUE(near(outline(1), Qt::green)) << outline(1).name().toStdString();

    cameraView->roiValue[kDetect][1] = 30;
    cameraView->station().publishResults();
    tuned = label(1);
    EXPECT_TRUE(tuned.ng) << "30 lies outside 0..20";
    EXPECT_TRUE(near(outline(1), Qt::red)) << outline(1).name().toStdString();
    host.state.imageSource = SourceNone;
}

INSTANTIATE_TEST_SUITE_P(Languages, UncheckedVerdict, ::testing::Values(int(LangSimplifiedChinese), int(LangEnglish)),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == LangEnglish ? std::string("English") : std::string("Chinese");
                         });

}  // namespace
