// The production statistics screen against a seeded result store: today's
// figures at opening, the filters, a search over earlier days, the
// refusals and the export's prompts; and the histogram's drawing.
#include "screenfixture.h"

#include "resultscreens/camerastatisticswidget.h"
#include "widgets/controls/combobox.h"
#include "widgets/dates/fromtimetotime.h"
#include "resultscreens/histogram.h"
#include "resultscreens/statisticswidget.h"
#include "widgets/dialogs/tipbox.h"

#include <QLabel>
#include <QDir>
#include <QSignalSpy>

#include <cmath>

namespace {

// Drives StatisticsWidget over a result store seeded with made-up cycles, and checks the labels,
// the histogram layout and the prompts it shows. Each fixture test calls openStore with its rows
// and then open, because the screen reads the store when it is built and reset to today. Searches
// run on the store's search thread, so a test waits on SearchDone and then for the loading box to
// close before it reads any figure. The export tests install a waiting tool, which keeps an export
// running until releaseTool and so lets a second click meet a running export. The two Histogram
// tests build the chart straight from labels and counts, with no store.
constexpr int kCameras = 2;
constexpr int kPositions = 2;
constexpr int kCavity = 1;
// Today: one cycle every hour, both cameras; camera 1 NG at these hours.
const QList<int> kNgHours = {3, 15, 20};

// Builds 48 rows: for each hour 0 to 23, a camera-0 cycle with both ROIs OK and a camera-1 cycle
// whose second ROI is NG at the hours in kNgHours. Every cycle starts at minute 10, inside its own
// hour's bucket. The tests expect each hour's pair to count as one cycle, so the day has 24 cycles
// and 3 of them NG.
QList<RoundRecord> cyclesOfToday()
{
    QList<RoundRecord> rows;
    for (int hour = 0; hour < 24; ++hour) {
        const QDateTime start(QDate::currentDate(), QTime(hour, 10));
        rows << roundOf(0, kCavity, start, start.addSecs(2), {1, 1});
        rows << roundOf(1, kCavity, start, start.addSecs(3), {1, kNgHours.contains(hour) ? 0 : 1});
    }
    return rows;
}

// Yesterday 10:00 to 12:30: five cycles of camera 0, two of them NG.
QList<RoundRecord> cyclesOfYesterday()
{
    QList<RoundRecord> rows;
    const QDate day = QDate::currentDate().addDays(-1);
    for (int i = 0; i < 5; ++i) {
        // Starts are 1800 s apart: 10:00, 10:30, 11:00, 11:30 and 12:00, all inside a 10:00 to
        // 13:00 search. Odd i (10:30 and 11:30) are NG, so 2 of 5 gives 40%.
        const QDateTime start(day, QTime(10, 0).addSecs(i * 1800));
        rows << roundOf(0, kCavity, start, start.addSecs(2), {i % 2 == 1 ? 0 : 1});
    }
    return rows;
}

class Statistics : public ResultScreenTest
{
protected:
    // openStore must already have run. resetToToday loads today's figures, so the labels are
    // filled before the caller reads them.
    StatisticsWidget &open()
    {
        screen = std::make_unique<StatisticsWidget>(store.get(), kCameras, kPositions);
        screen->resetToToday();
        return *screen;
    }

    // Looks a label up by its object name. A missing label yields a text that none of these
    // expectations compare equal to, so a renamed label fails the check rather than crashing on
    // null.
    QString value(const char *name) const
    {
        const auto *label = screen->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("(missing)");
    }

    // The screen goes first because it was built over store.get(), so it must not outlive the
    // store that the base fixture tears down.
    void TearDown() override
    {
        screen.reset();
        ResultScreenTest::TearDown();
    }

    std::unique_ptr<StatisticsWidget> screen;
};

TEST_F(Statistics, opensOnTodayWithItsCyclesNgAndRateInTwentyFourBucketsSplitTwelveAndTwelve)
{
    openStore(cyclesOfToday());
    StatisticsWidget &s = open();

    // 24 cycles with 3 NG gives 3 / 24 = 12.5%. One cycle per hour makes 24 hourly bars, and none
    // is higher than 1.
    EXPECT_EQ(value("totalCount"), "24");
    EXPECT_EQ(value("totalNGCount"), "3");
    EXPECT_EQ(value("totalNGRate"), "12.5%");
    Histogram *histogram = s.statisticsPage->histogram();
    ASSERT_EQ(histogram->barCount(), 24);
    EXPECT_EQ(histogram->maxCount(), 1);

    const QSize size(1500, CameraStatisticsWidget::kHistogramHeightPx);
    const HistogramLayout layout = histogram->layoutFor(size);
    ASSERT_EQ(layout.labelRects.size(), 24);
    for (int k = 0; k < 24; ++k) {
        // With 24 buckets the labels wrap into two rows of 12. At height h, buckets 0 to 11 sit at
        // h/2 − 40 and buckets 12 to 23 at h − 40.
        const int baseline = k < 12 ? size.height() / 2 - 40 : size.height() - 40;
        EXPECT_EQ(layout.labelRects.at(k).top(), baseline) << "bucket " << k;
    }
    // A label reads start, a dash line, then the end with its month-day, so bucket 0 covers
    // 00:00:00 to 01:00:00 of today.
    EXPECT_TRUE(layout.labels.at(0).endsWith(QStringLiteral("00:00:00\n-\n") + QDate::currentDate().toString("MM-dd")
                                             + QStringLiteral(" 01:00:00")))
        << layout.labels.at(0).toStdString();
    // Hour 3 is one NG cycle and no OK one.
    EXPECT_EQ(layout.bars.at(2 * 3).count, 0);
    // Bars alternate per bucket, OK at 2k and NG at 2k+1. At hour 3 camera 1 is NG, which makes
    // the whole cycle NG: OK 0, NG 1.
    EXPECT_EQ(layout.bars.at(2 * 3 + 1).count, 1);
}

TEST_F(Statistics, opensCountingACycleNgWhoseHoldAReCheckReleasedAsASearchOfTheSameRowsDoes)
{
    // Camera 1 NG at 01:10; the door's re-check of the same cycle is OK.
    const QDateTime held(QDate::currentDate(), QTime(1, 10));
    const QDateTime next(QDate::currentDate(), QTime(2, 10));
    // The third row is camera 1 again with the same start, 40 s long. The expectations count it
    // with the 01:10 cycle and not as a third cycle, and the cycle stays NG, giving 1 of 2 = 50%.
    openStore({roundOf(0, kCavity, held, held.addSecs(2), {1}), roundOf(1, kCavity, held, held.addSecs(3), {0}),
               roundOf(1, kCavity, held, held.addSecs(40), {1}), roundOf(0, kCavity, next, next.addSecs(2), {1}),
               roundOf(1, kCavity, next, next.addSecs(3), {1})});
    StatisticsWidget &s = open();
    EXPECT_EQ(value("totalCount"), "2");
    EXPECT_EQ(value("totalNGCount"), "1");
    EXPECT_EQ(value("totalNGRate"), "50%");

    SearchDone done(store->searchThread());
    // A range covering the whole day makes the search read the same five rows, so it has to give
    // the same counts as the opening figures.
    s.rangeField->setStartTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    s.rangeField->setEndTime(QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
    s.searchClicked();
    ASSERT_TRUE(done.waitResults());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.loadingBox->isVisible(); }, kWaitMs));
    EXPECT_EQ(value("totalCount"), "2");
    EXPECT_EQ(value("totalNGCount"), "1");
}

TEST_F(Statistics, aFilterChangeOnTodayRecomputesAtOnce)
{
    openStore(cyclesOfToday());
    StatisticsWidget &s = open();

    s.cameraCombo->setCurrentIndex(1);  // camera 0: never NG
    EXPECT_EQ(value("totalCount"), "24");
    EXPECT_EQ(value("totalNGCount"), "0");
    EXPECT_EQ(value("totalNGRate"), "0%");
    // Limited to camera 0, bar 7 (the NG bar of hour 3) is empty.
    EXPECT_EQ(s.statisticsPage->histogram()->layoutFor(QSize(1500, 760)).bars.at(2 * 3 + 1).count, 0);

    s.cameraCombo->setCurrentIndex(2);  // camera 1
    EXPECT_EQ(value("totalNGCount"), "3");
    // Region index 1 selects the first ROI. Camera 1 is NG only on its second ROI in
    // cyclesOfToday, so nothing is left NG.
    s.regionCombo->setCurrentIndex(1);  // its first ROI is always OK
    EXPECT_EQ(value("totalNGCount"), "0");
}

TEST_F(Statistics, noCycleShowsARateOfZeroPercent)
{
    openStore({});
    open();
    EXPECT_EQ(value("totalCount"), "0");
    EXPECT_EQ(value("totalNGRate"), "0%");
    // A NaN rate, as 0 / 0 gives, is shown as 0%. 100 / 3 is shown with two decimals.
    EXPECT_EQ(ngRateText(std::nan("")), "0%");
    EXPECT_EQ(ngRateText(100.0 / 3), "33.33%");
}

TEST_F(Statistics, aRangeSearchShowsTheLoadingBoxThenTheFiguresOfItsRows)
{
    // Yesterday's rows go through seedDay before openStore, so the store can find them only
    // through a range search.
    seedDay(QDate::currentDate().addDays(-1), cyclesOfYesterday());
    openStore(cyclesOfToday());
    StatisticsWidget &s = open();
    SearchDone done(store->searchThread());
    const QDate yesterday = QDate::currentDate().addDays(-1);
    s.rangeField->setStartTime(QDateTime(yesterday, QTime(10, 0)));
    s.rangeField->setEndTime(QDateTime(yesterday, QTime(13, 0)));

    s.searchClicked();
    // The loading box shows at once, before the search thread has sent any result.
    EXPECT_TRUE(s.loadingBox->isVisible());
    ASSERT_TRUE(done.waitResults());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.loadingBox->isVisible(); }, kWaitMs));
    EXPECT_EQ(value("totalCount"), "5");
    EXPECT_EQ(value("totalNGCount"), "2");
    EXPECT_EQ(value("totalNGRate"), "40%");
    // The 10:00 to 13:00 range makes three hourly buckets.
    EXPECT_EQ(s.statisticsPage->histogram()->barCount(), 3);

    // Showing a search, a filter waits for the next search.
    s.cameraCombo->setCurrentIndex(2);
    EXPECT_EQ(value("totalCount"), "5");
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(Statistics, aRangeNotChosenIsRefusedWithAWarning)
{
    openStore(cyclesOfToday());
    StatisticsWidget &s = open();
    // open leaves the range unset, so this search is refused. It shows one warning, starts no
    // search and leaves the store in today's mode.
    s.searchClicked();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).kind, "Warnbox");
    EXPECT_EQ(boxes.at(0).text, "时间检索不能为空");
    EXPECT_FALSE(s.loadingBox->isVisible());
    EXPECT_FALSE(store->searchRunning());
    EXPECT_EQ(store->statisticsMode(), TemperatureChartData::StatisticsToday);
}

TEST_F(Statistics, theExportAsksForAFolderAndConfirmationAndRefusesASecondOneWhileTheFirstRuns)
{
    installWaitingTool();
    openStore(cyclesOfToday());
    StatisticsWidget &s = open();
    s.rangeField->setStartTime(today(0));
    s.rangeField->setEndTime(today(12));
    QString folder;
    // The chooser captures folder by reference, so each later click sees the value folder holds at
    // that moment.
    s.setDirectoryChooser([&](QWidget *) { return folder; });

    // Click 1 has no folder and asks for one. Click 2 uses up the queued cancel at its
    // confirmation. Click 3's confirmation starts the export. Click 4 meets the running export and
    // is refused. That gives the four box texts in order.
    s.exportClicked();  // no folder chosen
    answers = {ModalHook::kAnswerCancel};
    folder = path("usb");
    s.exportClicked();  // confirmation cancelled
    EXPECT_FALSE(store->exportRunning());
    s.exportClicked();  // confirmed
    EXPECT_TRUE(store->exportRunning());
    s.exportClicked();  // while the first runs
    EXPECT_EQ(boxTexts(), QStringList({"请先选择导出路径", "确定是否导出", "确定是否导出", "上一个导出任务未完成"}));

    // The spy is made before releaseTool so that it catches the finish signal, which must come
    // exactly once.
    QSignalSpy finished(store.get(), &TemperatureChartData::exportFinish);
    releaseTool();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->exportRunning(); }, kWaitMs));
    EXPECT_EQ(finished.count(), 1);
}

// The export ends with a message of its own: how many rows went where.
TEST_F(Statistics, theExportEndsSayingHowManyRowsWentIntoWhichFile)
{
    installWaitingTool();
    openStore(cyclesOfToday());
    StatisticsWidget &s = open();
    s.rangeField->setStartTime(today(0));
    s.rangeField->setEndTime(today(12));
    s.setDirectoryChooser([&](QWidget *) { return path("usb"); });
    s.exportClicked();
    ASSERT_TRUE(store->exportRunning());
    releaseTool();
    const QString notice = shownNotice(QStringLiteral("数据导出完成"));
    // The export writes into one new subfolder whose name the test cannot know, so the name is
    // read back from disk to build the expected path.
    const QStringList folders = QDir(path("usb")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(notice, QStringLiteral("数据导出完成，共 %1 行\n文件：%2")
                          .arg(kToolRows)
                          .arg(QDir::cleanPath(path("usb/" + folders.first())) + QStringLiteral("/result.csv")));
}

TEST_F(Statistics, closingGoesBackToTodaysMode)
{
    seedDay(QDate::currentDate().addDays(-1), cyclesOfYesterday());
    openStore(cyclesOfToday());
    StatisticsWidget &s = open();
    SearchDone done(store->searchThread());
    s.rangeField->setStartTime(QDateTime(QDate::currentDate().addDays(-1), QTime(10, 0)));
    s.rangeField->setEndTime(QDateTime(QDate::currentDate().addDays(-1), QTime(13, 0)));
    s.searchClicked();
    ASSERT_TRUE(done.waitResults());
    // Closing after a search puts the store back in today's mode and hides the loading box, even
    // though a search was shown.
    s.closeClicked();
    EXPECT_EQ(store->statisticsMode(), TemperatureChartData::StatisticsToday);
    EXPECT_FALSE(s.loadingBox->isVisible());

    s.resetToToday();
    EXPECT_EQ(value("totalCount"), "24");
    // resetToToday brings back today's 24 cycles and the first camera entry.
    EXPECT_EQ(s.cameraCombo->currentIndex(), 0);
}

// The histogram's own drawing: a count that scales below a pixel still
// shows as one, with its number above it.
TEST(Histogram, oneOkAmongAThousandDrawsAOnePixelBarOnASevenHundredSixtyPixelChart)
{
    // Start labels and end labels, then OK counts and NG counts per bucket. The layout interleaves
    // them as bucket 0 OK, bucket 0 NG, bucket 1 OK and so on, which puts the count of 1000 at bar
    // 2.
    Histogram histogram({{"12-09 08:00:00", "12-09 09:00:00"}, {"12-09 09:00:00", "12-09 10:00:00"}},
                        {{1, 1000}, {0, 0}});
    const QSize size(760, 760);
    histogram.resize(size);
    ASSERT_EQ(histogram.barCount(), 2);
    ASSERT_EQ(histogram.maxCount(), 1000);

    const HistogramLayout layout = histogram.layoutFor(size);
    const HistogramBar &one = layout.bars.at(0);
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(one.rect.height(), 1);
    EXPECT_EQ(one.rect.width(), 40);
    EXPECT_EQ(layout.bars.at(1).rect.height(), 0) << "no NG cycle, no bar";
    // At a height of 760 the tallest bar is 760 / 2 − 120 = 260 px. Scaled to that, a count of 1
    // would be 0.26 px, yet it is drawn 1 px high.
    EXPECT_EQ(layout.bars.at(2).rect.height(), 260) << "the largest count fills half the height less 120";

    const QImage image = histogram.grab().toImage();
    // At the bar's left edge, clear of its count's text above it.
    const QPoint inside(one.rect.left() + 1, one.rect.top());
    // A pixel counts as bar colour when its green exceeds its red by more than 100. Checking the
    // rows just above and just below shows the bar is exactly one pixel tall.
    auto green = [&](int y) {
        const QColor c = image.pixelColor(inside.x(), y);
        return c.green() - c.red() > 100;
    };
    EXPECT_TRUE(green(inside.y()));
    EXPECT_FALSE(green(inside.y() - 1));
    EXPECT_FALSE(green(inside.y() + 1));
}

TEST(Histogram, aSingleBucketIsDrawnInTheLowerChart)
{
    Histogram histogram({{"12-09 08:00:00"}, {"12-09 08:30:00"}}, {{3}, {1}});
    const HistogramLayout layout = histogram.layoutFor(QSize(1000, 760));
    ASSERT_EQ(layout.labelRects.size(), 1);
    EXPECT_EQ(layout.labelRects.at(0).top(), 760 - 40);
    // With one bucket at width 1000, the step is (1000 − 40) / 2 = 480. The 40 px OK bar spans 440
    // to 480, and the NG bar starts at 480.
    const int step = (1000 - 40) / 2;
    EXPECT_EQ(layout.bars.at(0).rect.left(), step - 40) << "the OK bar ends at the bucket's centre";
    EXPECT_EQ(layout.bars.at(1).rect.left(), step);
}

}  // namespace
