#pragma once

#include <QObject>

class QTimer;

// The 100 ms refresh of the time-dependent texts of the main screen: the
// bottom bar's clock and cycle time, and the status line of every visible
// camera title bar.
class TaskManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 100;
    // The bottom-bar field that paints the date, time and last cycle time.
    static constexpr char kClockFieldClass[] = "DottomDock_Describe_part1";

    // Lazy process-wide instance; the parent is used only at creation.
    static TaskManager *GetInstance(QObject *parent = nullptr);

    // Starts the repeating refresh (start-up, once the main window shows).
    void Start();

public slots:
    // One refresh pass; nothing to do while there is no main window.
    void SlotLoopShowTask();

private:
    explicit TaskManager(QObject *parent);

    QTimer *refreshTimer;
};
