/*
 * Tests TaskManager's SlotLoopShowTask against a FakeMainWindow. The slot must return quietly when
 * no main window is registered. It must ask for a title refresh only for visible camera panels, in
 * panel order. It must also lead to a repaint of a child found by the object name
 * DottomDock_Describe_part1.
 */
#include "fakemainwindow.h"
#include "app/taskmanager.h"

#include <QTest>

#include <gtest/gtest.h>

// The bottom bar's clock field, as far as the refresh can tell.
class DottomDock_Describe_part1 : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Counts paintEvent calls; the test zeroes it after the first exposure so only repaints after
    // the refresh count.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

namespace {

TEST(TaskManagerTest, refreshFindsNothingBeforeTheMainWindowExists)
{
    ASSERT_EQ(registeredMainWindow(), nullptr);
    TaskManager::GetInstance()->SlotLoopShowTask();
    SUCCEED();
}

TEST(TaskManagerTest, onlyVisibleCameraPanelsAreRefreshedInCameraOrder)
{
    FakeMainWindow main;
    // isVisible is true only when all ancestors are shown, so the window must be shown for the
    // panels' visibility to differ.
    main.widget.show();
    QWidget *first = main.addPanel(true);
    main.addPanel(false);  // single-camera view hides the others
    QWidget *third = main.addPanel(true);

    TaskManager::GetInstance()->SlotLoopShowTask();

    EXPECT_EQ(main.refreshedPanels, (QList<QWidget *>{first, third}));
}

TEST(TaskManagerTest, bottomBarClockIsRepainted)
{
    FakeMainWindow main;
    auto *clock = new DottomDock_Describe_part1(&main.widget);
    clock->setObjectName(QStringLiteral("DottomDock_Describe_part1"));
    clock->resize(200, 40);
    main.widget.resize(400, 300);
    main.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.widget));
    // Flushes the paints from showing the window before the counter is reset.
    QCoreApplication::processEvents();
    clock->paints = 0;

    TaskManager::GetInstance()->SlotLoopShowTask();

    // The repaint may arrive later through the event loop, so the test waits up to a second for
    // it.
    EXPECT_TRUE(QTest::qWaitFor([clock] { return clock->paints > 0; }, 1000));
}

}  // namespace

#include "test_taskmanager.moc"
