// A day of cycles across midnight, end to end: the monitor's records run on
// a clock the test moves for that program alone (MOULD_TEST_CLOCK_OFFSET_S),
// so its midnight comes seconds after it started; the machine's clock is
// left alone. What the test reads back is what an operator and the export
// find: the ended day's archive file and the new day's file, their rows and
// their hourly counters.
#include "monitorcyclefixture.h"

namespace {

using namespace monitorcycle;

// The program's clock reads midnight this long after the test starts it: a
// start on a loaded machine and a few cycles fit before.
constexpr qint64 kMidnightAfterS = 25 * kBuildSlowdown;
// A cycle started this close to midnight may already count in the new day.
constexpr qint64 kLastCycleBeforeMs = 3000;
// The cycle that spans midnight is started this long before it, and its
// cavity delay ends after it on an idle machine.
constexpr qint64 kSpanningStartMs = 400;
constexpr int kSpanningDelay = 10;  // tenths
constexpr int kCyclesAfterMidnight = 2;
constexpr char kDayFormat[] = "yyyy-MM-dd";
constexpr int kCounterHours = 24;

// A counter row's text: a number and a blank for each hour.
QList<int> hourCounts(const QString &text)
{
    QList<int> counts;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        counts << word.toInt();
    return counts;
}

// Rows and hourly counts of one result file.
struct DayFile {
    int rows = 0;
    // Rows whose cycle start is not of the file's day.
    QStringList strangers;
    // [camera 0, 1, all][hour]: OK and NG rows, and the file's counters.
    int okRows[3][kCounterHours] = {};
    int ngRows[3][kCounterHours] = {};
    QList<int> okCounts[3];
    QList<int> ngCounts[3];

    bool countsMatchRows() const
    {
        for (int c = 0; c < 3; ++c) {
            for (int h = 0; h < kCounterHours; ++h) {
                if (okCounts[c].value(h) != okRows[c][h] || ngCounts[c].value(h) != ngRows[c][h])
                    return false;
            }
        }
        return true;
    }
};

class MidnightTest : public MonitorCycleTest
{
protected:
    // The program's clock: midnight comes kMidnightAfterS after this call.
    void setProgramClock()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
        offsetS = now.secsTo(midnight) - kMidnightAfterS;
        day = midnight.date().addDays(-1);
        programMidnight = midnight;
        monitorEnvironment.insert(QStringLiteral("MOULD_TEST_CLOCK_OFFSET_S"), QString::number(offsetS));
    }

    QDateTime programNow() const { return QDateTime::currentDateTime().addSecs(offsetS); }
    qint64 msToMidnight() const { return programNow().msecsTo(programMidnight); }

    QString archiveOf(const QDate &d) const
    {
        return QStringLiteral("ResStatistics/%1.db").arg(d.toString(QString::fromLatin1(kDayFormat)));
    }

    DayFile readDayFile(const QString &relative, const QDate &fileDay) const
    {
        DayFile file;
        const QString rowsQuery = QStringLiteral("select roundstart, idx_camera, result from res_report");
        for (const QVariantList &row : queryDb(relative, rowsQuery)) {
            const QDateTime start =
                QDateTime::fromString(row.value(0).toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
            ++file.rows;
            if (start.date() != fileDay) {
                file.strangers << row.value(0).toString();
                continue;
            }
            const int hour = start.time().hour();
            for (int c : {qBound(0, row.value(1).toInt(), 1), 2})
                ++(row.value(2).toInt() == kOkRow ? file.okRows : file.ngRows)[c][hour];
        }
        const QStringList names{QStringLiteral("C0_D1"), QStringLiteral("C1_D1"), QStringLiteral("C8_D8")};
        for (int c = 0; c < 3; ++c) {
            const QList<QVariantList> counts =
                queryDb(relative, QStringLiteral("select value1, value2 from resstatistics where name = '%1'").arg(names[c]));
            file.okCounts[c] = hourCounts(counts.value(0).value(0).toString());
            file.ngCounts[c] = hourCounts(counts.value(0).value(1).toString());
        }
        return file;
    }

    // A cycle whose part left in camera 1's mould holds the machine; the
    // operator takes it out and the door's re-check releases it.
    bool runHeldCycle()
    {
        if (!showScene(1, Scene::PartLeft))
            return false;
        const int edge = setInput(kMouldOpenInput, true);
        const int held = edge < 0 ? -1 : waitForOutputOn(kAlarm, edge);
        if (held < 0 || dropInput(kMouldOpenInput) < 0 || !showScene(1, Scene::EmptyMould)
            || !boardTimePassed(held, kSceneSettleMs))
            return false;
        const int door = setInput(kDoorInput, true);
        const int released = door < 0 ? -1 : waitForOutputOff(kMouldCloseBlocked | kAlarm, door);
        return released >= 0 && dropInput(kDoorInput) >= 0;
    }

    qint64 offsetS = 0;
    QDate day;
    QDateTime programMidnight;
};

// Cycles before, across and after the program's midnight: each row is in
// the file of its cycle's day (the ended day's archive, the new day's
// current file), and each file's hourly OK and NG counts equal its rows of
// that hour, camera by camera and in all.
TEST_F(MidnightTest, EachRowIsInTheFileOfItsDayAndTheHourlyCountsEqualTheRows)
{
    setProgramClock();
    writeCycleParams([](SystemParam &p) { p.trigInDelay[kCavityPosition] = kSpanningDelay; });
    ASSERT_TRUE(startCycleMonitor());
    if (msToMidnight() < kLastCycleBeforeMs + kSpanningStartMs)
        GTEST_SKIP() << "the monitor's start and first cycle took past its midnight on this machine";
    ASSERT_GE(runGoodCycle(), 0);
    while (msToMidnight() > kLastCycleBeforeMs)
        ASSERT_GE(runGoodCycle(), 0);

    // Started just before midnight, judged just after on an idle machine.
    ASSERT_TRUE(waitFor([&] { return msToMidnight() <= kSpanningStartMs; }));
    ASSERT_GE(runGoodCycle(), 0);
    ASSERT_TRUE(waitFor([&] { return msToMidnight() < 0; }));
    ASSERT_TRUE(runHeldCycle());
    for (int i = 0; i < kCyclesAfterMidnight; ++i)
        ASSERT_GE(runGoodCycle(), 0);

    const QString ended = archiveOf(day);
    const QString current = QStringLiteral("ResStatistics.db");
    ASSERT_TRUE(waitForFile(ended)) << "the ended day is archived";
    DayFile before;
    DayFile after;
    // Rows and counts are written by threads of their own: the files agree
    // once both have caught up with the last cycle.
    waitFor([&] {
        before = readDayFile(ended, day);
        after = readDayFile(current, day.addDays(1));
        return after.rows >= 2 * (kCyclesAfterMidnight + 1) && before.countsMatchRows() && after.countsMatchRows();
    });
    EXPECT_TRUE(before.strangers.isEmpty()) << "rows of another day in the ended day's file: "
                                            << before.strangers.join(QLatin1String(", ")).toStdString();
    EXPECT_TRUE(after.strangers.isEmpty()) << "rows of another day in the new day's file: "
                                           << after.strangers.join(QLatin1String(", ")).toStdString();
    EXPECT_GE(before.rows, 2) << "the first cycle is the ended day's";
    EXPECT_GE(after.rows, 2 * (kCyclesAfterMidnight + 1));
    EXPECT_GE(after.ngRows[2][0], 1) << "the held cycle's NG";
    for (int c = 0; c < 3; ++c) {
        const char *counter = c == 2 ? "all cameras" : c == 0 ? "camera 1" : "camera 2";
        for (int h = 0; h < kCounterHours; ++h) {
            EXPECT_EQ(before.okCounts[c].value(h), before.okRows[c][h]) << "ended day, OK, " << counter << ", hour " << h;
            EXPECT_EQ(before.ngCounts[c].value(h), before.ngRows[c][h]) << "ended day, NG, " << counter << ", hour " << h;
            EXPECT_EQ(after.okCounts[c].value(h), after.okRows[c][h]) << "new day, OK, " << counter << ", hour " << h;
            EXPECT_EQ(after.ngCounts[c].value(h), after.ngRows[c][h]) << "new day, NG, " << counter << ", hour " << h;
        }
    }
}

}  // namespace
