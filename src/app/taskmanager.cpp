#include "taskmanager.h"

TaskManager *TaskManager::GetInstance(QObject *parent)
{
    static TaskManager *instance = nullptr;
    if (!instance)
        instance = new TaskManager(parent);
    return instance;
}

TaskManager::TaskManager(QObject *parent)
    : QObject(parent)
{
    refreshTimer.setInterval(kRefreshIntervalMs);
}

void TaskManager::Start()
{
    refreshTimer.start();
}
