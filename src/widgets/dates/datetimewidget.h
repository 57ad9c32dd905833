#pragma once

#include "widgets/dates/daterange.h"

#include <QDialog>
#include <QPointer>

class CalendarWidget;
class QPushButton;
class _EditDateTime;

// The range dialog of the range field: a start and an end calendar, a date
// and a time field for each end, "clear" and "confirm", and a red close
// button. Confirming checks the range and hands it out by sendDateTime.
class DateTimeWidget : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidthPx = 860;
    static constexpr int kHeightPx = 540;

    explicit DateTimeWidget(QWidget *parent = nullptr);

    // Shows `range` as the dialog's choice: calendars, fields, kept dates
    // and times. An invalid end leaves that end empty.
    void presetRange(const dayTime &range);

    QDateTime start() const { return startDateTime; }
    QDateTime end() const { return endDateTime; }
    QDate startDate() const { return fromDate; }
    QDate endDate() const { return toDate; }

    _EditDateTime *startDateField() const { return pEditStartDate; }
    _EditDateTime *startTimeField() const { return pEditStartTime; }
    _EditDateTime *endDateField() const { return pEditEndDate; }
    _EditDateTime *endTimeField() const { return pEditEndTime; }
    CalendarWidget *startCalendar() const { return pStartCalendar; }
    CalendarWidget *endCalendar() const { return pEndCalendar; }
    QPushButton *clearButton() const { return pBtnClear; }
    QPushButton *confirmButton() const { return pBtnConfirm; }
    QPushButton *closeButton() const { return pBtnClose; }

    // Asks the modal-box seam first, so unattended runs and tests get an
    // answer without blocking: OK confirms the choice as it stands.
    int exec() override;

public slots:
    void addFromDate(QDate date);
    void addToDate(QDate date);
    // Empties the four fields; the kept dates and times stay.
    void clearAll();
    void setDateTime();
    void rejectDialog();
    // However the dialog ends, the open time picker goes and this is no
    // longer the open range dialog.
    void done(int result) override;

signals:
    void sendDateTime(dayTime range);

protected:
    bool event(QEvent *event) override;

private:
    _EditDateTime *pEditStartDate = nullptr;
    _EditDateTime *pEditStartTime = nullptr;
    _EditDateTime *pEditEndDate = nullptr;
    _EditDateTime *pEditEndTime = nullptr;
    CalendarWidget *pStartCalendar = nullptr;
    CalendarWidget *pEndCalendar = nullptr;
    QPushButton *pBtnClear = nullptr;
    QPushButton *pBtnConfirm = nullptr;
    QPushButton *pBtnClose = nullptr;
    QDate fromDate;
    QDate toDate;
    QDateTime startDateTime;
    QDateTime endDateTime;
};

// The one open range dialog, null when none is open.
extern QPointer<DateTimeWidget> gpDateTimeWidget;
