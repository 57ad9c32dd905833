#pragma once

#include <QLocale>
#include <QString>

// The fixed texts of the time picker, the calendars and the range and clock
// dialogs, in the interface language. Texts the interface table has a row
// for come from that row; the rest are kept here in the four languages, in
// the table's language order.
enum class PickerText {
    Confirm,
    Cancel,
    Clear,
    StartDate,
    StartTime,
    EndDate,
    EndTime,
    ModifyDate,
    ModifyTime,
    RangeError,
    StartTimeMissing,  // a start date was chosen without a time
    EndTimeMissing,
    HourUnit,
    MinuteUnit,
    SecondUnit,
    CalendarDateFormat,  // QDate format of the calendar's date label
};

QString pickerText(PickerText which);
QString pickerText(PickerText which, int language);

// The range error of the range dialog, saying which chosen date went
// without a time (it then counts from midnight, which is what usually
// makes the range empty).
QString rangeErrorText(bool startTimeMissing, bool endTimeMissing);

// Locale of the interface language, for the calendars' day names.
QLocale pickerLocale(int language);
