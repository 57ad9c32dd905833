#pragma once

#include "mainwindowlink.h"
#include "widgethost.h"

class MoJuWizard;

// What the application core and the widget kit need of the main window,
// answered from its members. Registered for as long as the window lives.
class MoJuWizardHost : public MainWindowLink, public WidgetHost
{
public:
    explicit MoJuWizardHost(MoJuWizard &window);
    ~MoJuWizardHost() override;

    // MainWindowLink
    QWidget *window() override;
    QTimer *logoutTimer() override;
    QTimer *screenOffTimer() override;
    std::optional<IdleTimes> idleTimes() const override;
    int screenOff() const override;
    void setScreenOff(int off) override;
    QList<QWidget *> cameraPanels() override;
    void updatePanelTitle(QWidget *panel) override;

    // WidgetHost
    Edit *currentEdit() const override;
    void setCurrentEdit(Edit *edit) override;
    int userLevel() const override;
    void setUserLevel(int level) override;

private:
    MoJuWizard &main;
};
