#pragma once

#include "app/mainwindowlink.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

// Stands in for the main window: its idle timers, its screen-off flag and
// its camera panels, registered for as long as it lives.
class FakeMainWindow : public MainWindowLink
{
public:
    FakeMainWindow() { registerMainWindow(this); }
    ~FakeMainWindow() override { registerMainWindow(nullptr); }

    QWidget *window() override { return &widget; }
    // With hasTimers false both timer accessors return null, so tests can check that callers skip
    // timers that are missing.
    QTimer *logoutTimer() override { return hasTimers ? &logout : nullptr; }
    QTimer *screenOffTimer() override { return hasTimers ? &lcd : nullptr; }
    // An empty optional (tests call idle.reset()) means there are no idle settings; the default is
    // {60, 600}.
    std::optional<IdleTimes> idleTimes() const override { return idle; }
    int screenOff() const override { return screenOffFlag; }
    void setScreenOff(int off) override { screenOffFlag = off; }
    QList<QWidget *> cameraPanels() override
    {
        QList<QWidget *> list;
        for (const auto &panel : panels)
            list << panel.get();
        return list;
    }
    // Records each refresh request in call order, keeping duplicates, so tests can compare against
    // the expected panel order.
    void updatePanelTitle(QWidget *panel) override { refreshedPanels << panel; }

    // Each panel is a child of widget and is also owned here. panels is declared after widget, so
    // it is destroyed first, and each panel leaves widget's child list before widget could delete
    // it a second time.
    QWidget *addPanel(bool visible)
    {
        panels.push_back(std::make_unique<QWidget>(&widget));
        panels.back()->setVisible(visible);
        return panels.back().get();
    }

    QWidget widget;
    QTimer logout;
    QTimer lcd;
    bool hasTimers = true;
    std::optional<IdleTimes> idle = IdleTimes{60, 600};
    int screenOffFlag = 0;
    std::vector<std::unique_ptr<QWidget>> panels;
    QList<QWidget *> refreshedPanels;
};
