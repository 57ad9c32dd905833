#pragma once

#include <QCalendarWidget>
#include <QDate>

class QLabel;
class QToolButton;

// The month calendar of the range and clock dialogs: a white top bar with
// the two paging arrows around the selected date, the weekday header and
// the days. Paging keeps the remembered day of the month (the last day when
// the new month is shorter) and selects it without a click, so the dialogs
// take a paged date over only when a day is touched.
class CalendarWidget : public QCalendarWidget
{
    Q_OBJECT
public:
    static constexpr int kTopBarHeightPx = 50;

    explicit CalendarWidget(QWidget *parent = nullptr);

    QDate rememberedDate() const { return remembered; }
    QLabel *dateLabel() const { return pLabDate; }
    QToolButton *previousButton() const { return pBtnPrev; }
    QToolButton *nextButton() const { return pBtnNext; }

public slots:
    // The day that was touched becomes the remembered date.
    void setDate();
    // The shown month changed: select the remembered day on it.
    void setNextDate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showDate(const QDate &date);

    QLabel *pLabDate = nullptr;
    QToolButton *pBtnPrev = nullptr;
    QToolButton *pBtnNext = nullptr;
    QDate remembered;
};
