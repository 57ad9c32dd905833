#include "app/touchgate.h"

#include "app/mainwindowlink.h"
#include "app/systemfunctions.h"

#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QObject>
#include <QTimer>

TouchGate::TouchGate()
    : TouchGate([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

TouchGate::TouchGate(Clock clock)
    : now(std::move(clock))
{
}

bool TouchGate::consumes(QObject *receiver, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;

    if (now() - lastLogMs > kLogIntervalMs)
        logTouch(receiver, event);

    MainWindowLink *main = registeredMainWindow();
    if (!main)
        return false;

    // Restarting a running timer starts its full interval again, so both
    // measure the time since the last touch.
    if (const auto idle = main->idleTimes()) {
        QTimer *logout = main->logoutTimer();
        if (logout && idle->autoLogoutSeconds > 0)
            logout->start(idle->autoLogoutSeconds * kMsPerSecond);
        QTimer *screenOff = main->screenOffTimer();
        if (screenOff && idle->screenOffSeconds > 0)
            screenOff->start(idle->screenOffSeconds * kMsPerSecond);
    }

    if (main->screenOff() != 0) {
        // The operator touched to see the screen, not to press what is under
        // the finger.
        setBacklight(1);
        return true;
    }
    return false;
}

void TouchGate::logTouch(QObject *receiver, QEvent *event)
{
    qInfo() << "MApplication::notify touch once!" << (receiver ? receiver->objectName() : QString())
            << event;
    lastLogMs = now();
}
