/*
 * Holds each settings-page field of a SystemParam to the range its page allows and reports every
 * value it changed. A table of FieldLimit entries pairs a field name and a ParamRange with an
 * accessor made by valuesOf, which shows a plain field as one value and an array field as all its
 * elements. holdToPageRanges walks that table, rewrites each out-of-range value in place and
 * collects one ParamOutOfRange per change. describe turns one such change into the log text.
 */
#include "params/paramlimits.h"

#include <iterator>
#include <type_traits>

namespace {

// A non-owning view of a field's storage: the first element and how many follow. It is valid only
// while the record it points into lives.
struct FieldValues {
    int32_t *first;
    int count;
};

// Field is a pointer to member. The if constexpr picks the array or the scalar branch at compile
// time. The member must be int32_t or an array of it, or the braced return does not compile.
template <auto Field>
FieldValues valuesOf(SystemParam &record)
{
    auto &value = record.*Field;
    if constexpr (std::is_array_v<std::remove_reference_t<decltype(value)>>)
        return {value, int(std::size(value))};
    else
        return {&value, 1};
}

struct FieldLimit {
    const char *name;
    FieldValues (*values)(SystemParam &);
    ParamRange range;
};

using namespace ParamRanges;

// The order here is the order in which changes are reported. Several fields share one range: the
// three delays, the two pulses and the two image-keep counts.
const FieldLimit kFieldLimits[] = {
    {"trigInDelay", valuesOf<&SystemParam::trigInDelay>, detectDelay},
    {"firstDelay", valuesOf<&SystemParam::firstDelay>, detectDelay},
    {"secondDelay", valuesOf<&SystemParam::secondDelay>, detectDelay},
    {"cavityRecheck", valuesOf<&SystemParam::cavityRecheck>, cavityRecheck},
    {"filterSize", valuesOf<&SystemParam::filterSize>, filterSize},
    {"alarmArea", valuesOf<&SystemParam::alarmArea>, alarmArea},
    {"inputTimeout", valuesOf<&SystemParam::inputTimeout>, inputTimeout},
    {"ejectorPulse", valuesOf<&SystemParam::ejectorPulse>, outputPulse},
    {"closePulse", valuesOf<&SystemParam::closePulse>, outputPulse},
    {"preCutClose", valuesOf<&SystemParam::preCutClose>, preCutClose},
    {"debounceTime", valuesOf<&SystemParam::debounceTime>, debounceTime},
    {"alarmDuration", valuesOf<&SystemParam::alarmDuration>, alarmDuration},
    {"outputInitState", valuesOf<&SystemParam::outputInitState>, outputIdleLevel},
    {"comPort", valuesOf<&SystemParam::comPort>, comPort},
    {"maxOffset", valuesOf<&SystemParam::maxOffset>, maxOffset},
    {"diffFactor", valuesOf<&SystemParam::diffFactor>, diffFactor},
    {"minSpot", valuesOf<&SystemParam::minSpot>, minSpot},
    {"rotationCorrection", valuesOf<&SystemParam::rotationCorrection>, rotationCorrection},
    {"screenOffTime", valuesOf<&SystemParam::screenOffTime>, screenOffTime},
    {"autoLogoutTime", valuesOf<&SystemParam::autoLogoutTime>, autoLogoutTime},
    {"templateCount", valuesOf<&SystemParam::templateCount>, templateCount},
    {"ngImageKeep", valuesOf<&SystemParam::ngImageKeep>, imageKeep},
    {"okImageKeep", valuesOf<&SystemParam::okImageKeep>, imageKeep},
    {"exposeTime", valuesOf<&SystemParam::exposeTime>, exposure},
    {"adjustPlus", valuesOf<&SystemParam::adjustPlus>, gain},
    {"sharp", valuesOf<&SystemParam::sharp>, sharpness},
    {"contrast", valuesOf<&SystemParam::contrast>, contrast},
    {"gamma", valuesOf<&SystemParam::gamma>, gamma},
    {"captureSpeed", valuesOf<&SystemParam::captureSpeed>, captureSpeed},
};

}  // namespace

std::vector<ParamOutOfRange> holdToPageRanges(SystemParam *record)
{
    std::vector<ParamOutOfRange> changed;
    for (const FieldLimit &limit : kFieldLimits) {
        const FieldValues values = limit.values(*record);
        for (int i = 0; i < values.count; ++i) {
            int32_t &value = values.first[i];
            // contains also accepts alsoAllowed, so a screenOffTime of 0 is kept although it is
            // below 30. For two-argument ranges alsoAllowed equals min and adds nothing.
            if (limit.range.contains(value))
                continue;
            // Array elements get an index suffix, for example "outputInitState[3]". A plain field
            // keeps its bare name.
            const QString field = values.count == 1 ? QString::fromLatin1(limit.name)
                                                    : QStringLiteral("%1[%2]").arg(QLatin1String(limit.name)).arg(i);
            // The stored value is kept before clamping so that the report shows both. clamp
            // ignores alsoAllowed: a screenOffTime of 10 becomes 30, and one of 20000 becomes
            // 9999.
            const int32_t stored = value;
            value = limit.range.clamp(value);
            changed.push_back({field, stored, limit.range, value});
        }
    }
    return changed;
}

QString describe(const ParamOutOfRange &value)
{
    return QStringLiteral("%1 %2 (%3..%4, %5 used)")
        .arg(value.field)
        .arg(value.stored)
        .arg(value.range.min)
        .arg(value.range.max)
        .arg(value.used);
}
