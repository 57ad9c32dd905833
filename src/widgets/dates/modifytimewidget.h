#pragma once

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QTime>

class CalendarWidget;
class QPushButton;
class _EditDateTime;

// The set-clock dialog: a calendar with a date and a time field. Confirming
// hands the chosen local date-time out by sendModifyTime; the settings page
// asks and sets the clock through the host-command layer.
class modifyTimeWidget : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidthPx = 420;
    static constexpr int kHeightPx = 480;

    explicit modifyTimeWidget(QWidget *parent = nullptr);

    // Made per use: shows a new dialog without parent, centred over
    // `window` and modal to it, deleted once closed.
    static modifyTimeWidget *openOver(const QWidget *window);

    QDate date() const { return keptDate; }
    QTime time() const { return keptTime; }
    QDateTime chosenDateTime() const { return chosen; }

    CalendarWidget *calendar() const { return pCalendar; }
    _EditDateTime *dateField() const { return pEditDate; }
    _EditDateTime *timeField() const { return pEditTime; }
    QPushButton *clearButton() const { return pBtnClear; }
    QPushButton *confirmButton() const { return pBtnConfirm; }

public slots:
    void addDate(QDate date);
    // Empties both fields; the kept date stays.
    void clearAll();
    void acceptDialog();
    // However the dialog ends, the open time picker goes with it.
    void done(int result) override;

signals:
    // The chosen date-time; invalid when the time field holds no time of
    // the form "hh:mm:ss", so that no receiver sets the clock from it.
    void sendModifyTime(QDateTime time);

protected:
    bool event(QEvent *event) override;

private:
    CalendarWidget *pCalendar = nullptr;
    _EditDateTime *pEditDate = nullptr;
    _EditDateTime *pEditTime = nullptr;
    QPushButton *pBtnClear = nullptr;
    QPushButton *pBtnConfirm = nullptr;
    QDate keptDate;
    QTime keptTime;
    QDateTime chosen;
};
