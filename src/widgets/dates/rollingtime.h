#pragma once

#include <QDialog>
#include <QPointer>
#include <QTime>

class QPushButton;
class RollingBoxY;

// The small time picker a time field opens: hours, minutes and seconds
// rollers over a confirm / cancel bar. It closes itself on either button
// and is deleted once closed.
class _RollingTime : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kRollerWidthPx = 50;
    static constexpr int kRollerHeightPx = 200;

    explicit _RollingTime(QWidget *parent = nullptr);

    // Puts the three rollers on `time` (ignored when invalid).
    void setTime(const QTime &time);

    RollingBoxY *hoursRoller() const { return pHours; }
    RollingBoxY *minutesRoller() const { return pMinutes; }
    RollingBoxY *secondsRoller() const { return pSeconds; }
    QPushButton *confirmButton() const { return pBtnConfirm; }
    QPushButton *cancelButton() const { return pBtnCancel; }

public slots:
    // Emits the rollers' time and accepts.
    void addDayTime();

signals:
    void confirmOnClicked(QTime time);

protected:
    // The panel has no window manager to draw the picker's thin frame, and
    // without one the white picker melts into the white dialog under it.
    void paintEvent(QPaintEvent *event) override;

private:
    RollingBoxY *pHours = nullptr;
    RollingBoxY *pMinutes = nullptr;
    RollingBoxY *pSeconds = nullptr;
    QPushButton *pBtnConfirm = nullptr;
    QPushButton *pBtnCancel = nullptr;
};

// The one open time picker, null when none is open. It clears itself when
// the picker is deleted, so it never points at a closed one for long.
extern QPointer<_RollingTime> gpRollingTime;

// Closes the open time picker, if any, and clears the pointer.
void closeOpenTimePicker();
