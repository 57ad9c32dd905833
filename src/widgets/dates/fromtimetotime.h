#pragma once

#include "widgets/dates/daterange.h"

#include <QWidget>

class _EditDateTime;

// The compact range field of the statistics and chart screens: start, a
// dash, end. A press opens the range dialog just below it (unless one is
// open already); a confirmed range comes back into the field. The owning
// screen reads startTime and endTime as its filter and sees every press too.
class FromTimeToTime : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidthPx = 420;
    static constexpr int kHeightPx = 40;

    explicit FromTimeToTime(QWidget *parent = nullptr);

    void setStartTime(const QDateTime &time);
    void setEndTime(const QDateTime &time);
    // Empties both texts; the stored range stays.
    void clear();

    _EditDateTime *startField() const { return pEditStart; }
    _EditDateTime *endField() const { return pEditEnd; }

    // Presses on the field since the owning screen last reset it.
    int pressCount = 0;
    // Invalid until a range was set or chosen.
    QDateTime startTime;
    QDateTime endTime;

protected:
    bool event(QEvent *event) override;

private:
    // Runs the range dialog; false when this field was destroyed meanwhile.
    bool openRangeDialog();

    _EditDateTime *pEditStart = nullptr;
    _EditDateTime *pEditEnd = nullptr;
};
