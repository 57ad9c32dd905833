/*
 * Holds the widget-free arithmetic of EditBox: clamping to a range, the text shown for a value,
 * digit entry held to the int range, and the step buttons' captions.
 */
#include "widgets/controls/editboxrules.h"

#include <limits>

namespace {
constexpr int kDecimalDisplay = 2;
constexpr int kPlainDisplay = 0;
constexpr int kSignificantDigits = 6;
constexpr int kDecimalBase = 10;
}  // namespace

int clampBoxValue(int value, int minimum, int maximum, bool zeroAllowed)
{
    // With 30 to 200: 250 gives 200, 5 gives 30, and 0 gives 0 when zero is allowed.
    if (value >= minimum)
        return value > maximum ? maximum : value;
    if (value == 0 && zeroAllowed)
        return 0;
    return minimum;
}

QString boxDisplayText(int value, int displayMode, int divisor, bool *changesText)
{
    *changesText = true;
    if (displayMode == kPlainDisplay)
        return QString::number(value);
    if (displayMode == kDecimalDisplay)
        return QString::number(double(value) / divisor, 'g', kSignificantDigits);
    *changesText = false;
    return QString();
}

int appendDecimalDigit(int value, int digit)
{
    // A negative value grows away from zero, so -12 with 3 gives -123.
    const long long next = static_cast<long long>(value) * kDecimalBase + (value < 0 ? -digit : digit);
    if (next > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (next < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(next);
}

QString stepCaption(char sign, int step, int divisor)
{
    // Step 1 with divisor 10 gives "+ 0.1".
    return QStringLiteral("%1 %2").arg(QLatin1Char(sign)).arg(double(step) / divisor);
}
