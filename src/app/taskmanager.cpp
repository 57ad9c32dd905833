#include "app/taskmanager.h"

#include "app/mainwindowlink.h"

#include <QTimer>
#include <QWidget>

TaskManager *TaskManager::GetInstance(QObject *parent)
{
    static TaskManager *instance = nullptr;
    if (!instance)
        instance = new TaskManager(parent);
    return instance;
}

TaskManager::TaskManager(QObject *parent)
    : QObject(parent)
    , refreshTimer(new QTimer(this))
{
    refreshTimer->setInterval(kRefreshIntervalMs);
    // Queued, so each pass runs as a posted event of the GUI thread rather
    // than inside the timer's own dispatch.
    connect(refreshTimer, &QTimer::timeout, this, &TaskManager::SlotLoopShowTask,
            Qt::QueuedConnection);
}

void TaskManager::Start()
{
    refreshTimer->start();
}

void TaskManager::SlotLoopShowTask()
{
    MainWindowLink *main = registeredMainWindow();
    if (!main)
        return;

    if (QWidget *window = main->window()) {
        const QString name = QString::fromLatin1(kClockFieldClass);
        for (QWidget *field : window->findChildren<QWidget *>(name)) {
            if (field->inherits(kClockFieldClass)) {
                field->update();
                break;
            }
        }
    }

    // A hidden panel (single-camera view) has nothing on screen to refresh.
    for (QWidget *panel : main->cameraPanels()) {
        if (panel && panel->isVisible())
            main->updatePanelTitle(panel);
    }
}
