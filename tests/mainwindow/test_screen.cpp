/*
 * Exercises the main window that the fixture builds, one behaviour per test: the layout of the
 * menu and the status bar, how the start/stop button and the pages follow the cycle's state, the
 * zoom and pan arithmetic, the keypads' lifetime, the screen-off timer, and what is read or
 * triggered at start. Modal boxes are answered with the fixture's answer value, and each one is
 * logged into prompts as its kind and text.
 */
#include "mainwindowfixture.h"

#include "views/cammerwidget.h"
#include "mainwindow/dottomdockwidget.h"
#include "views/drawroiwidget.h"
#include "widgets/controls/floatslider.h"
#include "mainwindow/iostatuswidget.h"
#include "mainwindow/menubtnwidget.h"
#include "widgets/keypads/numberinput.h"
#include "widgets/keypads/numcharinput.h"
#include "control/productioncounters.h"

#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

namespace {

// One expected menu button: its objectName and the text-table row of its label, or -1 where the
// label is not checked.
struct MenuEntry {
    const char *objectName;
    int textRow;  // -1: no text
};

TEST_F(MainWindowTest, MenuButtonsCarryTheirNamesAndTexts)
{
    MoJuWizard &main = build();
    const MenuEntry entries[] = {
        {"pBtnLogo", -1},        {"pBtnStartStop", 127},     {"pBtnSetSystem", 215},
        {"pBtnRetrain", 129},    {"pBtnSetROI", 130},        {"pBtnStatistics", 541},
        {"pBtnTemperatureChart", 579}, {"pBtnCavityManual", 132}, {"pBtnProductManual", 131},
    };
    auto *menu = main.findChild<QWidget *>(QStringLiteral("_Main_MenuBtn"));
    ASSERT_NE(menu, nullptr);
    const QList<QPushButton *> buttons = menu->findChildren<QPushButton *>();
    // Entries are matched by index against the order findChildren returns, so an added, dropped or
    // reordered button fails here.
    ASSERT_EQ(buttons.size(), int(std::size(entries)));
    for (int i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons.at(i)->objectName(), QString::fromLatin1(entries[i].objectName)) << i;
        if (entries[i].textRow >= 0) {
            EXPECT_EQ(buttons.at(i)->text(), textRow(entries[i].textRow)) << entries[i].objectName;
        }
    }
    EXPECT_EQ(main.pMenuBtnWidget->width(), MenuBtnWidget::kWidthPx);
    EXPECT_NE(main.findChild<QWidget *>(QStringLiteral("_DrawROI_MenuBtn")), nullptr);
    EXPECT_EQ(main.pDrawROIWidget, main.pMenuBtnWidget->roiPanel());
    EXPECT_EQ(main.pWgtDottomDock->objectName(), QStringLiteral("pWgtDottomDock"));
    EXPECT_NE(main.findChild<QWidget *>(QStringLiteral("IOStatusWidget_2")), nullptr);
    EXPECT_NE(main.findChild<QWidget *>(QStringLiteral("DottomDock_Describe_part1")), nullptr);
}

TEST_F(MainWindowTest, StartStopButtonFollowsTheRunState)
{
    // Both password switches are off, so a click goes straight to the confirmation box, which
    // answer decides.
    gpSystemParam->isPswUsed = 0;
    gpSystemParam->pswStopDetect = 0;
    MoJuWizard &main = build();
    QPushButton *button = main.pMenuBtnWidget->mainMenu()->startStopButton();
    EXPECT_EQ(button->text(), textRow(127));
    EXPECT_TRUE(button->property("is_running").toBool());

    answer = ModalHook::kAnswerCancel;
    button->click();
    EXPECT_EQ(main.cycleHere().runState, int(RunDetecting)) << "a declined stop changes nothing";
    EXPECT_EQ(button->text(), textRow(127));

    answer = ModalHook::kAnswerOk;
    button->click();
    EXPECT_EQ(main.cycleHere().runState, int(RunStopped));
    EXPECT_EQ(button->text(), textRow(136));
    EXPECT_FALSE(button->property("is_running").toBool());
    // Rows 141 and 142 are the texts recorded for a manual stop and a manual start.
    EXPECT_TRUE(recorded(textRow(141)));

    button->click();
    EXPECT_EQ(main.cycleHere().runState, int(RunDetecting));
    EXPECT_EQ(button->text(), textRow(127));
    EXPECT_TRUE(recorded(textRow(142)));
}

TEST_F(MainWindowTest, StatusBarShowsFiveInputAndFiveOutputLamps)
{
    // With productNgPulse at 1, the status bar shows ten output lamps instead of five. The window
    // is built once per mode, and the reset and the camera-discovery reset clear the first build
    // before the second.
    for (int pulse : {0, 1}) {
        gpSystemParam->productNgPulse = pulse;
        MoJuWizard &main = build();
        const IOStatusWidget_2 *lamps = main.pWgtDottomDock->lamps();
        int inputs = 0;
        int outputs = 0;
        for (IOWidget_Item *lamp : lamps->inputLamps())
            inputs += lamp->isHidden() ? 0 : 1;
        for (IOWidget_Item *lamp : lamps->outputLamps())
            outputs += lamp->isHidden() ? 0 : 1;
        EXPECT_EQ(inputs, 5) << "pulse mode " << pulse;
        EXPECT_EQ(outputs, pulse ? 10 : 5) << "pulse mode " << pulse;
        window.reset();
        resetCameraDiscovery();
    }
}

// A plain test without the fixture, so the text table is filled here.
TEST(CycleText, OneDecimalInAtLeastFourCharacters)
{
    fillTextTable();
    // cycleText takes tenths of a second: 125 gives 12.5, and 30 gives 3.0 with a leading space to
    // make four characters.
    EXPECT_EQ(DottomDock_Describe_part1::cycleText(125), QStringLiteral("周期12.5秒"));
    EXPECT_EQ(DottomDock_Describe_part1::cycleText(30), QStringLiteral("周期 3.0秒"));
}

TEST_F(MainWindowTest, NgHoldAndTeachingShowTheRoiPanelInsteadOfTheMenuAndTheStatusBar)
{
    MoJuWizard &main = build();
    // Page 1 is the ROI panel and page 0 the menu; the hold hides the status bar as well.
    main.ApplyScreenMode(ScreenNgHold);
    EXPECT_EQ(main.pMenuBtnWidget->currentPage(), 1);
    EXPECT_TRUE(main.pWgtDottomDock->isHidden());
    main.pMenuBtnWidget->switchPage(ScreenShowResult);
    EXPECT_EQ(main.pMenuBtnWidget->currentPage(), 1) << "the result display keeps the page";
    main.ApplyScreenMode(ScreenNormal);
    EXPECT_EQ(main.pMenuBtnWidget->currentPage(), 0);
    EXPECT_FALSE(main.pWgtDottomDock->isHidden());
}

TEST_F(MainWindowTest, ZoomBarMovesEveryViewAroundTheProbedPoint)
{
    MoJuWizard &main = build();
    main.pZoomSlider->slider->setValue(200);
    main.viewZoom.probeX = 100;
    main.viewZoom.probeY = 50;
    main.viewZoom.panX = -100;
    main.viewZoom.panY = -50;
    // Doubling the zoom from 2.0 to 4.0 about the probed point (100, 50) moves the pan from (-100,
    // -50) to (-300, -150), so that point stays where it was on screen: 100 - (100 + 100) * 2 =
    // -300.
    main.pZoomSlider->slider->setValue(400);
    EXPECT_DOUBLE_EQ(main.viewZoom.zoom, 4.0);
    EXPECT_DOUBLE_EQ(main.viewZoom.panX, -300);
    EXPECT_DOUBLE_EQ(main.viewZoom.panY, -150);

    main.viewZoom.lastMouseX = 0;
    main.viewZoom.lastMouseY = 0;
    // The pan moves by the mouse's change from lastMouse: 10 from 0 adds 10, taking panX from -300
    // to -290.
    main.PanImage(10, 5);
    EXPECT_DOUBLE_EQ(main.viewZoom.panX, -290);

    // The minimum zoom resets the pan, and at zoom 1 any further pan is ignored.
    main.MScaleSetToMin();
    EXPECT_DOUBLE_EQ(main.viewZoom.zoom, 1.0);
    EXPECT_DOUBLE_EQ(main.viewZoom.panX, 0);
    main.PanImage(40, 40);
    EXPECT_DOUBLE_EQ(main.viewZoom.panX, 0) << "no pan at zoom 1";
}

TEST_F(MainWindowTest, ReturnShowsTheGridAgain)
{
    MoJuWizard &main = build();
    // Showing one camera hides the grid's cells; SlotReturn sets shownCamera to 2, shows the cells
    // again and hides the zoom bar.
    main.shownCamera = 1;
    main.ChangeCammer();
    EXPECT_TRUE(main.cameras[0]->parentWidget()->isHidden());
    main.SlotReturn();
    EXPECT_EQ(main.shownCamera, 2);
    EXPECT_FALSE(main.cameras[0]->parentWidget()->isHidden());
    EXPECT_TRUE(main.pZoomSlider->isHidden());
}

TEST_F(MainWindowTest, APressOnTheWindowClosesAnOpenKeypad)
{
    MoJuWizard &main = build();
    main.show();
    ASSERT_NE(gpNumCharInput, nullptr);
    gpNumCharInput->show();
    ASSERT_TRUE(gpNumCharInput->isVisible());
    // The press at (5, 5) goes to the main window itself, not to the keypad.
    QTest::mousePress(&main, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(gpNumCharInput->isVisible());
}

TEST_F(MainWindowTest, DestroyedKeypadsAreMadeAgain)
{
    build();
    NumberInput *first = gpNumberInput;
    ASSERT_NE(first, nullptr);
    // After each delete, the global keypad pointer is non-null again.
    delete first;
    EXPECT_NE(gpNumberInput, nullptr);
    delete gpNumCharInput;
    EXPECT_NE(gpNumCharInput, nullptr);
}

TEST_F(MainWindowTest, ScreenOffTimerSwitchesTheBacklightOff)
{
    MoJuWizard &main = build();
    // TimerLCD stops the running timer, sets screenOff to 1 and issues a host command naming
    // bl_power, which the test finds in the command log.
    main.pTimerLCD->start(60000);
    main.TimerLCD();
    EXPECT_FALSE(main.pTimerLCD->isActive());
    EXPECT_EQ(main.screenOff, 1);
    EXPECT_TRUE(readFile(QStringLiteral("host-commands.log")).contains(QStringLiteral("bl_power")));
}

TEST_F(MainWindowTest, CountersAreReadAtStart)
{
    // Space-separated counts read while the window is built; this file gives cameraTotal[0] 5 and
    // ng 1.
    writeFile(QStringLiteral("count.txt"), "5 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5 1 ");
    const MoJuWizard &main = build();
    EXPECT_EQ(main.countersHere().cameraTotal[0], 5);
    EXPECT_EQ(main.countersHere().ng, 1);
}

TEST_F(MainWindowTest, ManualSnapshotAsksTheSimulatedCamerasForTheirNextFrame)
{
    MoJuWizard &main = build();
    QImage frame(1920, 1080, QImage::Format_Grayscale8);
    frame.fill(0x80);
    // The first simulated camera serves cammer15/template0.bmp. After SlotManualTrig(1) sets
    // manualTrigDetect, the next cycle step shows this grey 0x80 frame in the view.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("cammer15"))));
    ASSERT_TRUE(frame.save(path(QStringLiteral("cammer15/template0.bmp"))));
    main.SlotManualTrig(1);
    EXPECT_EQ(main.cycleHere().manualTrigDetect, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.cameras[0]->frameImage().pixelColor(10, 10) == QColor(0x80, 0x80, 0x80); }))
        << "the next cycle step shows the snapshot";
}

}  // namespace
