#pragma once

#include <QLineEdit>
#include <QTime>

// A small date or time field of the range and clock dialogs. A time field
// opens the time picker on a press, just below itself, and takes the picked
// time back. The time it holds is only ever the picked one: typing into a
// time field changes its text, not its time.
class _EditDateTime : public QLineEdit
{
    Q_OBJECT
public:
    enum Mode {
        DateMode = 0,  // read-only; set by the owning dialog
        TimeMode = 1,  // opens the time picker
        PlainMode = 2, // plain text without a border
    };

    static constexpr int kPickerGapPx = 10;

    _EditDateTime(QWidget *parent, int mode);

    int mode() const { return fieldMode; }
    // Invalid until a time was set through addTime.
    QTime time() const { return heldTime; }

public slots:
    // Shows the time as "hh:mm:ss" and keeps it as the field's time.
    void addTime(QTime time);

protected:
    bool event(QEvent *event) override;

private:
    void openTimePicker();

    int fieldMode;
    QTime heldTime;
};
