#pragma once

#include <QDateTime>
#include <QWidget>

#include <memory>

class QDateEdit;
class QLabel;
class QTimeEdit;

// Caption, date and time editors for setting the clock from the older
// settings window.
class EditDateTime : public QWidget
{
    Q_OBJECT
public:
    EditDateTime(const QString &label, QWidget *parent = nullptr);
    ~EditDateTime() override;

    // Both editors show the current date and time.
    void setCurrentDateTime();
    // Sets the operating-system clock (and the hardware clock) from the
    // editors. Returns whether both commands succeeded; failures are logged.
    bool applySystemTime();

    QDateEdit *dateEdit() const { return pDateEdit; }
    QTimeEdit *timeEdit() const { return pTimeEdit; }

private:
    QDateEdit *pDateEdit = nullptr;
    QTimeEdit *pTimeEdit = nullptr;
    QLabel *pLabCaption = nullptr;
    std::unique_ptr<QDateTime> dateTime;
};
