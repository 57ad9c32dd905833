/*
 * Tests TouchGate::consumes, which decides whether a press is swallowed. The gate reads time
 * through a function, here the fixture's nowMs, so tests move the clock by hand. With a
 * FakeMainWindow registered, a press restarts the logout and screen-off timers from the idle times
 * in seconds. A press on a dark screen switches the backlight on and is swallowed, and touch log
 * lines are limited to one a second. Other event types, and presses before any main window exists,
 * pass untouched.
 */
#include "fakemainwindow.h"
#include "messagecapture.h"
#include "app/systemfunctions.h"
#include "app/touchgate.h"
#include "workdir.h"

#include <QMouseEvent>

namespace {

// Every logged touch line starts with this prefix; touchLines counts info lines that do.
constexpr char kTouchLine[] = "MApplication::notify touch once!";

QMouseEvent press()
{
    return QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
}

// Host commands are recorded in the working folder, never run.
class TouchTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        // Same host paths as the system-function tests, so backlight writes are only recorded in
        // the working folder.
        setHostPaths({path("bl_power"), path("mounts"), path("block")});
    }
    void TearDown() override
    {
        setHostPaths({});
        WorkDirTest::TearDown();
    }

    // Lets the test move the clock the touch log is measured on.
    qint64 nowMs = 100000;
    // The gate's clock lambda captures this and reads nowMs whenever it is called.
    TouchGate gate{[this] { return nowMs; }};
    QObject target;

    bool touch()
    {
        QMouseEvent event = press();
        return gate.consumes(&target, &event);
    }

    // Only info messages count, and only those starting with the touch prefix.
    int touchLines(const MessageCapture &messages) const
    {
        int n = 0;
        for (const QString &line : messages.ofType(QtInfoMsg))
            n += line.startsWith(QLatin1String(kTouchLine)) ? 1 : 0;
        return n;
    }
};

TEST_F(TouchTest, touchesLogAtMostOneLineASecond)
{
    target.setObjectName(QStringLiteral("pBtnStart"));
    MessageCapture messages;

    touch();
    // Worked trace: 100000 is logged, 100400 is within a second and is not, and 101200 is 1200 ms
    // after the logged touch and is logged again.
    nowMs += 400;
    touch();
    EXPECT_EQ(touchLines(messages), 1);
    EXPECT_TRUE(messages.contains(QStringLiteral("pBtnStart")));

    nowMs += 800;  // 1.2 s after the logged touch
    touch();
    EXPECT_EQ(touchLines(messages), 2);
}

TEST_F(TouchTest, otherEventsPassUnlooked)
{
    FakeMainWindow main;
    // The screen counts as off, yet a release must neither wake it nor start a timer.
    main.screenOffFlag = 1;
    MessageCapture messages;

    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    EXPECT_FALSE(gate.consumes(&target, &release));
    EXPECT_EQ(touchLines(messages), 0);
    EXPECT_FALSE(main.logout.isActive());
    EXPECT_EQ(main.screenOffFlag, 1);
}

TEST_F(TouchTest, touchRestartsBothIdleTimersWithTheirSettings)
{
    FakeMainWindow main;
    main.idle = MainWindowLink::IdleTimes{45, 300};
    main.logout.start(1000);

    EXPECT_FALSE(touch());
    EXPECT_TRUE(main.logout.isActive());
    // The idle times are in seconds: 45 becomes a 45000 ms logout interval and 300 a 300000 ms
    // screen-off interval, and the already running 1000 ms timer is restarted with the new
    // interval.
    EXPECT_EQ(main.logout.interval(), 45000);
    EXPECT_TRUE(main.lcd.isActive());
    EXPECT_EQ(main.lcd.interval(), 300000);
}

TEST_F(TouchTest, zeroAutoLogoutNeverRestartsTheLogoutTimer)
{
    FakeMainWindow main;
    // A logout time of zero leaves the logout timer stopped while the screen-off timer still
    // starts.
    main.idle = MainWindowLink::IdleTimes{0, 300};

    touch();
    EXPECT_FALSE(main.logout.isActive());
    EXPECT_TRUE(main.lcd.isActive());
}

TEST_F(TouchTest, withoutParameterRecordTheTimersAreLeftAlone)
{
    FakeMainWindow main;
    // Without idle times neither timer is started, and the press is not swallowed.
    main.idle.reset();

    EXPECT_FALSE(touch());
    EXPECT_FALSE(main.logout.isActive());
    EXPECT_FALSE(main.lcd.isActive());
}

TEST_F(TouchTest, missingTimersAreSkipped)
{
    FakeMainWindow main;
    main.hasTimers = false;
    EXPECT_FALSE(touch());
}

TEST_F(TouchTest, pressOnDarkScreenWakesItAndIsSwallowed)
{
    FakeMainWindow main;
    // Darkens the screen through the real path, so the flag is 1 and a write of 1 is recorded
    // before the touch records a write of 0.
    setBacklight(0);
    ASSERT_EQ(main.screenOffFlag, 1);

    EXPECT_TRUE(touch());
    EXPECT_EQ(main.screenOffFlag, 0);
    EXPECT_TRUE(main.logout.isActive());
    EXPECT_TRUE(main.lcd.isActive());
    const QString log = readFile(QStringLiteral("host-commands.log"));
    EXPECT_TRUE(log.contains(QStringLiteral("write %1 1\n").arg(path("bl_power")))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("write %1 0\n").arg(path("bl_power")))) << log.toStdString();

    EXPECT_FALSE(touch()) << "the next press reaches its widget";
}

TEST_F(TouchTest, beforeTheMainWindowPressesPassUnchanged)
{
    // No FakeMainWindow exists in this test, so nothing may be switched or recorded.
    ASSERT_EQ(registeredMainWindow(), nullptr);
    EXPECT_FALSE(touch());
    EXPECT_TRUE(readFile(QStringLiteral("host-commands.log")).isEmpty());
}

}  // namespace
