/*
 * Gives the record time as the system's local time, moved by an offset in seconds that is read
 * once from the environment.
 */
#include "base/wallclock.h"

#include <QByteArray>
#include <QtGlobal>

namespace {

constexpr char kOffsetVariable[] = "MOULD_TEST_CLOCK_OFFSET_S";
constexpr qint64 kMsPerSecond = 1000;

qint64 readOffsetMs()
{
    if (!qEnvironmentVariableIsSet(kOffsetVariable))
        return 0;
    bool number = false;
    // Surrounding blanks are accepted: " -90 " gives -90000 ms. Any non-integer leaves the clock
    // unmoved.
    const qint64 seconds = qEnvironmentVariable(kOffsetVariable).trimmed().toLongLong(&number);
    if (!number) {
        qWarning("%s is not a number of seconds; the records take the system clock", kOffsetVariable);
        return 0;
    }
    qWarning("%s: the records' clock runs %lld s from the system clock", kOffsetVariable, seconds);
    return seconds * kMsPerSecond;
}

qint64 offsetMs()
{
    // A function-local static is read only on the first call, so later changes to the variable
    // have no effect.
    static const qint64 offset = readOffsetMs();
    return offset;
}

}  // namespace

QDateTime wallClockNow()
{
    const qint64 offset = offsetMs();
    const QDateTime now = QDateTime::currentDateTime();
    return offset == 0 ? now : now.addMSecs(offset);
}

QDate wallClockToday()
{
    return wallClockNow().date();
}
