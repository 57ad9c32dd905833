#pragma once

#include <QObject>
#include <QTimer>

// The 100 ms status refresh of the main window.
class TaskManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 100;

    // Lazy process-wide instance; the parent is used only at creation.
    static TaskManager *GetInstance(QObject *parent = nullptr);

    void Start();

private:
    explicit TaskManager(QObject *parent);

    QTimer refreshTimer;
};
