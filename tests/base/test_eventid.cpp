/*
 * Tests MakeEventId. Form 1 yields exactly eight lowercase hex digits. Every other form tried (0,
 * 2 and -1) yields a prefix, "#", eight hex digits, then "_#" and the local time as
 * yyyyMMdd_HHmmss, for kNoon "_#20240501_123005".
 */
#include "base/eventid.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QDateTime kNoon(QDate(2024, 5, 1), QTime(12, 30, 5));

TEST(EventId, FormOneIsEightHexDigits)
{
    const QString id = MakeEventId(1, kNoon);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(id).hasMatch()) << id.toStdString();
}

TEST(EventId, OtherFormsCarryTheGroupAndTheLocalTime)
{
    for (int form : {0, 2, -1}) {
        const QString id = MakeEventId(form, kNoon);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Trevol_#[0-9a-f]{8}_#20240501_123005$")).match(id).hasMatch())
            << form << ": " << id.toStdString();
    }
}

TEST(EventId, TwoIdsInOneSecondDifferOnlyInTheirGroup)
{
    const QString first = MakeEventId(0, kNoon);
    const QString second = MakeEventId(0, kNoon);
    EXPECT_NE(first, second);
    // The section after the second "#" is the time part, identical within one second; since the
    // whole ids differ, the hex group must differ.
    EXPECT_EQ(first.section(QLatin1Char('#'), 2), second.section(QLatin1Char('#'), 2));
}

TEST(EventId, CurrentTimeIsUsedWithoutOne)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // With no time given the current local time is used, so today's or tomorrow's date is
    // accepted.
    const QString id = MakeEventId(0);
    // Near midnight the id may carry the next day.
    const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyyMMdd"));
    EXPECT_TRUE(id.contains(QStringLiteral("_#") + today) || id.contains(QStringLiteral("_#") + tomorrow))
        << id.toStdString();
}

}  // namespace
