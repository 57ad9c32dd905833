#pragma once

#include <QList>

#include <optional>

class QTimer;
class QWidget;

// What the application core needs of the main window. The main window is
// built in a library above this one, so it registers itself here as its
// constructor begins; before that every caller finds no main window and
// skips its step.
class MainWindowLink
{
public:
    struct IdleTimes {
        int autoLogoutSeconds = 0;  // 0 or less: the logout timer is left alone
        int screenOffSeconds = 0;   // 0 or less: the screen-off timer is left alone
    };

    virtual ~MainWindowLink() = default;

    // The main window; its bottom-bar clock field is found below it.
    virtual QWidget *window() = 0;

    // Timers whose expiry logs the user out and switches the backlight off;
    // null until the window has made them.
    virtual QTimer *logoutTimer() = 0;
    virtual QTimer *screenOffTimer() = 0;

    // From the active parameter record; nothing while there is none.
    virtual std::optional<IdleTimes> idleTimes() const = 0;

    // 1 while the backlight is off, 0 while it is on.
    virtual int screenOff() const = 0;
    virtual void setScreenOff(int off) = 0;

    // The camera grid's panels in camera order (empty before the grid exists).
    virtual QList<QWidget *> cameraPanels() = 0;
    // Rebuilds the status text of the panel's current title bar, if any.
    virtual void updatePanelTitle(QWidget *panel) = 0;
};

// The main window registers once and lives until the process ends; tests
// register a stand-in and pass nullptr when done. GUI thread only.
void registerMainWindow(MainWindowLink *link);
MainWindowLink *registeredMainWindow();
