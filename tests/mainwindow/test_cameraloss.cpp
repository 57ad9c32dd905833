// Each camera panel shows one verdict: after a hold ends, the badge, the
// labels and the table show the verdict that ended it.
#include "cyclefixture.h"

#include "views/camerareportform.h"
#include "views/camerawgtbox.h"
#include "views/camerawgtdatawidget.h"
#include "views/camerawgttitle.h"
#include "views/drawroiwidget.h"

#include <QLabel>
#include <QStackedWidget>

namespace {

constexpr int kCavity = 1;

class CameraLossTest : public CycleTest
{
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        TemperatureChartData::GetInstance()->clearTodayRoiResults();
    }

    CameraWgt_DataWidget *panel(int c) const { return main->pCameraBox->dataWidget(c); }
    // The status refresh of the application, every 100 ms.
    void refresh(int c) const { panel(c)->currentTitle()->updateInfo(); }
    QString badge(int c) const
    {
        return qobject_cast<CameraWgt_DataWidget_Title_Normal *>(panel(c)->titleStack->widget(0))->result->text();
    }
    QList<bool> tableOk(int c) const
    {
        QList<bool> ok;
        for (const CameraReportRow &row : panel(c)->report->model()->rows())
            ok << row.ok;
        return ok;
    }
};

struct ReleaseCase {
    const char *name;
    bool temperature;
};

class ReleasedHold : public CameraLossTest, public ::testing::WithParamInterface<ReleaseCase>
{
};

// After a hold ends, the badge, the labels and the table show the verdict
// that ended it, not the NG that began it.
TEST_P(ReleasedHold, LeavesNoNgRowBesideAGreenBadge)
{
    gpSystemParam->pswSkipMould = 0;
    gpSystemParam->doorClearsAlarm = 0;
    if (GetParam().temperature) {
        teachTemperature(0, kCavity);
        ASSERT_NE(start(), nullptr);
        camera(0)->scriptMeasure(kCavity, 0, {{QStringLiteral("value"), kTemperatureHigh + 36}});
        showEmptyMould(0);
        ASSERT_TRUE(press(1));
        ASSERT_EQ(main->cycleHere().screenMode, int(ScreenNgHold));
    } else {
        ASSERT_NE(startHeldOnCavity(), nullptr);
    }
    EXPECT_EQ(tableOk(0), QList<bool>({false})) << "the hold's NG";

    if (GetParam().temperature) {
        main->pDrawROIWidget->SlotNoCheckCur();  // "不检测此模"
    } else {
        showEmptyMould(0);
        ASSERT_TRUE(press(2));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->cycleHere().screenMode != ScreenNgHold; }, kWaitMs));
    refresh(0);

    EXPECT_EQ(badge(0), "OK");
    EXPECT_TRUE(view(0)->station().resultOk);
    EXPECT_TRUE(view(0)->roiOk[kCavity][0]) << "the label is green";
    EXPECT_EQ(tableOk(0), QList<bool>({true}));
    EXPECT_EQ(panel(0)->report->model()->rows().value(0).value, view(0)->roiValue[kCavity][0]);
}

INSTANTIATE_TEST_SUITE_P(Screen, ReleasedHold,
                         ::testing::Values(ReleaseCase{"byTheDoorsRecheck", false},
                                           ReleaseCase{"bySkippingTheMouldOnATemperatureAlarm", true}),
                         [](const ::testing::TestParamInfo<ReleaseCase> &info) { return std::string(info.param.name); });

}  // namespace
