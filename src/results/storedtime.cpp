/*
 * Writes and reads the local time text stored in result rows. storedTimeText formats a time with
 * kStoredTimeFormat. StoredTimeReader::msSinceEpoch parses that fixed form digit by digit and adds
 * the time of day to the cached local midnight of the text's date, recomputing the cache only when
 * the date changes. Text of another form, or not a real date and time, goes to
 * QDateTime::fromString.
 */
#include "results/storedtime.h"

namespace {

constexpr int kStoredTimeLength = 23;  // yyyy-MM-dd hh:mm:ss.zzz
constexpr qint64 kMsPerSecond = 1000;
constexpr qint64 kMsPerMinute = 60 * kMsPerSecond;
constexpr qint64 kMsPerHour = 60 * kMsPerMinute;
constexpr qint64 kMsPerDay = 24 * kMsPerHour;

// Digits at [from, from + count) as a number; -1 when any is not a digit.
int digits(QStringView text, int from, int count)
{
    int value = 0;
    // Positions are not range-checked here; msSinceEpoch calls this only after confirming the
    // length is 23.
    for (int i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

bool separatorsAt(QStringView text)
{
    return text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-') && text.at(10) == QLatin1Char(' ')
           && text.at(13) == QLatin1Char(':') && text.at(16) == QLatin1Char(':') && text.at(19) == QLatin1Char('.');
}

std::optional<qint64> viaQDateTime(QStringView text)
{
    const QDateTime time = QDateTime::fromString(text.toString(), QString::fromLatin1(kStoredTimeFormat));
    if (!time.isValid())
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

}  // namespace

QString storedTimeText(const QDateTime &time)
{
    return time.toString(QString::fromLatin1(kStoredTimeFormat));
}

std::optional<qint64> StoredTimeReader::msSinceEpoch(QStringView text)
{
    // The length and separator check comes first, because digits reads fixed positions.
    if (text.size() != kStoredTimeLength || !separatorsAt(text))
        return viaQDateTime(text);
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    const int ms = digits(text, 20, 3);
    const QDate date(year, month, day);
    // A year that is no digits reads as -1, which QDate takes for 1 BC.
    if (year < 0 || !date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0
        || second > 59 || ms < 0)
        return viaQDateTime(text);

    // The cache holds one day: texts alternating between two dates recompute it each time.
    if (date != cachedDay) {
        cachedDay = date;
        const QDateTime start(date, QTime(0, 0));
        const QDateTime next(date.addDays(1), QTime(0, 0));
        dayStartMs = start.toMSecsSinceEpoch();
        // A day is uniform when the offset at 00:00 equals the offset one millisecond before the
        // next midnight and the day is exactly 86,400,000 ms long. A day with a clock change fails
        // this test, and its times go through QDateTime below.
        uniformDay = start.offsetFromUtc() == next.addMSecs(-1).offsetFromUtc()
                     && next.toMSecsSinceEpoch() - dayStartMs == kMsPerDay;
    }
    // Example: 13:05:07.250 gives 46,800,000 + 300,000 + 7,000 + 250 = 47,107,250 ms after
    // midnight.
    const qint64 msOfDay = hour * kMsPerHour + minute * kMsPerMinute + second * kMsPerSecond + ms;
    if (uniformDay)
        return dayStartMs + msOfDay;
    const QDateTime exact(date, QTime(hour, minute, second, ms));
    if (!exact.isValid())
        return std::nullopt;  // a time skipped by a clock change
    return exact.toMSecsSinceEpoch();
}
