#pragma once

#include <QWidget>

class ControlPort;
class IOStatusWidget_2;
class QLabel;

// The date and time and the last cycle's duration, drawn by the status
// refresh every 100 ms (it finds this widget by its class and object name).
class DottomDock_Describe_part1 : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeightPx = 60;

    explicit DottomDock_Describe_part1(QWidget *parent);

    // "周期%1秒" with the cycle time (tenths of a second) in seconds, one
    // decimal, at least four characters.
    static QString cycleText(int cycleTenths);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class DottomDock_Describe : public QWidget
{
    Q_OBJECT
public:
    explicit DottomDock_Describe(QWidget *parent);
};

// The status bar below the camera grid: the input and output lamps of the
// IO board, a warning while the board is not connected, the date and time
// and the last cycle's duration.
class DottomDockWidget : public QWidget
{
    Q_OBJECT
public:
    DottomDockWidget(ControlPort *link, QWidget *parent);

    IOStatusWidget_2 *lamps() const { return pIOStatus; }
    QLabel *linkWarning() const { return pLabLinkState; }

public slots:
    void setLinkOpen(bool open);

private:
    IOStatusWidget_2 *pIOStatus = nullptr;
    QLabel *pLabLinkState = nullptr;
};
