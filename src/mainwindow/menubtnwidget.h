#pragma once

#include <QWidget>

class DrawROIWidget;
class MoJuWizard;
class QPushButton;
class QStackedWidget;

// The main menu: the operator's large touch buttons under the logo. The
// buttons only forward to the main window.
class Main_MenuBtnWidget : public QWidget
{
    Q_OBJECT
public:
    Main_MenuBtnWidget(MoJuWizard *mainWindow, QWidget *parent);

    QPushButton *startStopButton() const { return pBtnStartStop; }
    // Text and look of the start/stop button from the cycle's published
    // state (running while it detects, learns or holds an NG); repainted
    // only when that changes.
    void refreshStartStop();

protected:
    // The logo is scaled to the button each time the menu is shown.
    void showEvent(QShowEvent *event) override;

private:
    MoJuWizard *const main;
    QPushButton *pBtnStartStop = nullptr;
    // -1 until the first refresh, then whether the button says running.
    int shownRunning = -1;
};

// The menu column on the right: the main menu, or the ROI teaching panel
// while an NG is held or the teaching page is open.
class MenuBtnWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidthPx = 165;

    explicit MenuBtnWidget(MoJuWizard *mainWindow);

    Main_MenuBtnWidget *mainMenu() const { return pMainMenu; }
    DrawROIWidget *roiPanel() const { return pDrawROI; }
    int currentPage() const;

    // By ScreenMode: Normal shows the menu, NG hold and the teaching page
    // the ROI panel; the result display keeps the page.
    void switchPage(int screenMode);

private:
    QStackedWidget *pStack = nullptr;
    Main_MenuBtnWidget *pMainMenu = nullptr;
    DrawROIWidget *pDrawROI = nullptr;
};
