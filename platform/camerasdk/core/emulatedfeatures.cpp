/*
 * Implements the extra features of an emulated camera as a name-keyed map of numeric, boolean,
 * enumeration and command entries, each with a value, a default and a range. standardSet builds
 * the map once. Every accessor takes the one mutex and resolves the name through find, which also
 * checks the kind the caller asked for; Integer and Float both count as numeric. Setters validate
 * before storing, so a rejected value leaves the feature as it was. Commands have no effect of
 * their own: execute passes the name to the handler from setCommandHandler, calling it after the
 * lock is released so the handler may call back into this object.
 */
#include "emulatedfeatures.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

namespace camcore {

namespace {

using Kind = EmulatedFeatures::Kind;

// BalanceWhiteAuto and ExposureAuto share these entries, and both start at Off (0).
const EnumEntries kAutoModes = {{"Off", 0}, {"Once", 1}, {"Continuous", 2}};
const EnumEntries kUserSets = {{"Default", 0}, {"UserSet1", 1}};

}  // namespace

// Each helper sets the value and the default to the same number. Booleans, enumerations and the
// command keep a range of 0 to 0, which only numeric kinds use.
std::map<std::string, EmulatedFeatures::Feature> EmulatedFeatures::standardSet(bool imageFeatures)
{
    auto number = [](Kind kind, double value, double min, double max) {
        Feature f;
        f.kind = kind;
        f.value = f.defaultValue = value;
        f.min = min;
        f.max = max;
        return f;
    };
    auto flag = [](bool value) {
        Feature f;
        f.kind = Kind::Boolean;
        f.value = f.defaultValue = value ? 1 : 0;
        return f;
    };
    auto choice = [](const EnumEntries &entries, int64_t value) {
        Feature f;
        f.kind = Kind::Enumeration;
        f.entries = entries;
        f.value = f.defaultValue = double(value);
        return f;
    };
    Feature command;
    command.kind = Kind::Command;

    std::map<std::string, Feature> set = {
        {"Sharpness", number(Kind::Integer, 50, 0, 100)},
        {"SharpnessEnable", flag(false)},
        {"Contrast", number(Kind::Integer, 100, 0, 200)},
        {"Gamma", number(Kind::Float, 1.0, 0.0, 4.0)},
        {"GammaEnable", flag(false)},
        {"ReverseX", flag(false)},
        {"ReverseY", flag(false)},
        {"BalanceWhiteAuto", choice(kAutoModes, 0)},
        {"ExposureAuto", choice(kAutoModes, 0)},
        {"AcquisitionFrameRateEnable", flag(true)},
        {"GevHeartbeatTimeout", number(Kind::Integer, 3000, 500, 60000)},
        {"UserSetSelector", choice(kUserSets, 0)},
        {"UserSetLoad", command},
    };
    // Without the image features these seven names are removed, so has() is false for them and
    // every accessor answers NotFound.
    if (!imageFeatures) {
        for (const char *name :
             {"Sharpness", "SharpnessEnable", "Contrast", "Gamma", "GammaEnable", "ReverseX", "ReverseY"})
            set.erase(name);
    }
    return set;
}

EmulatedFeatures::EmulatedFeatures(bool imageFeatures) : features(standardSet(imageFeatures)) {}

// The caller must hold lock, and status is always set. Asking for Float also accepts Integer, so
// getNumber on Contrast succeeds, while asking Contrast for Boolean gives NotSupported.
const EmulatedFeatures::Feature *EmulatedFeatures::find(const std::string &name, Kind kind,
                                                        Status *status) const
{
    const auto it = features.find(name);
    if (it == features.end()) {
        *status = Status::NotFound;
        return nullptr;
    }
    const bool numeric = kind == Kind::Integer || kind == Kind::Float;
    const bool isNumeric = it->second.kind == Kind::Integer || it->second.kind == Kind::Float;
    if (numeric ? !isNumeric : it->second.kind != kind) {
        *status = Status::NotSupported;
        return nullptr;
    }
    *status = Status::Ok;
    return &it->second;
}

bool EmulatedFeatures::has(const std::string &name) const
{
    std::lock_guard<std::mutex> guard(lock);
    return features.count(name) != 0;
}

Status EmulatedFeatures::getNumber(const std::string &name, NumericValue *value) const
{
    std::lock_guard<std::mutex> guard(lock);
    Status status;
    const Feature *f = find(name, Kind::Float, &status);
    if (!f)
        return status;
    // The pointer is checked after the lookup, so an unknown name reports NotFound even when value
    // is null.
    if (!value)
        return Status::InvalidArgument;
    *value = {f->value, f->min, f->max, f->kind == Kind::Integer};
    return Status::Ok;
}

Status EmulatedFeatures::setNumber(const std::string &name, double value)
{
    std::lock_guard<std::mutex> guard(lock);
    Status status;
    auto *f = const_cast<Feature *>(find(name, Kind::Float, &status));
    if (!f)
        return status;
    // Integer features are rounded before the range check. For Sharpness (0 to 100), 100.4 becomes
    // 100 and is accepted, but 100.6 becomes 101 and gives OutOfRange. NaN and infinity are always
    // rejected.
    const double wanted = f->kind == Kind::Integer ? std::round(value) : value;
    if (!std::isfinite(wanted) || wanted < f->min || wanted > f->max)
        return Status::OutOfRange;
    f->value = wanted;
    return Status::Ok;
}

Status EmulatedFeatures::getBool(const std::string &name, bool *value) const
{
    std::lock_guard<std::mutex> guard(lock);
    Status status;
    const Feature *f = find(name, Kind::Boolean, &status);
    if (!f)
        return status;
    if (!value)
        return Status::InvalidArgument;
    *value = f->value != 0;
    return Status::Ok;
}

Status EmulatedFeatures::setBool(const std::string &name, bool value)
{
    std::lock_guard<std::mutex> guard(lock);
    Status status;
    auto *f = const_cast<Feature *>(find(name, Kind::Boolean, &status));
    if (!f)
        return status;
    f->value = value ? 1 : 0;
    return Status::Ok;
}

Status EmulatedFeatures::getEnum(const std::string &name, int64_t *value, std::string *entry) const
{
    std::lock_guard<std::mutex> guard(lock);
    Status status;
    const Feature *f = find(name, Kind::Enumeration, &status);
    if (!f)
        return status;
    // Both outputs are optional. entry comes back empty when no entry has the current value.
    if (value)
        *value = int64_t(f->value);
    if (entry) {
        entry->clear();
        // The loop runs to the end, so when two entries share a value the later name is the one
        // returned.
        for (const auto &e : f->entries) {
            if (e.second == int64_t(f->value))
                *entry = e.first;
        }
    }
    return Status::Ok;
}

Status EmulatedFeatures::setEnumValue(const std::string &name, int64_t value)
{
    std::lock_guard<std::mutex> guard(lock);
    Status status;
    auto *f = const_cast<Feature *>(find(name, Kind::Enumeration, &status));
    if (!f)
        return status;
    // Only listed values are accepted. ExposureAuto set to 3, for example, gives NotSupported and
    // keeps its value.
    for (const auto &e : f->entries) {
        if (e.second == value) {
            f->value = double(value);
            return Status::Ok;
        }
    }
    return Status::NotSupported;
}

Status EmulatedFeatures::enumEntries(const std::string &name, EnumEntries *entries) const
{
    std::lock_guard<std::mutex> guard(lock);
    Status status;
    const Feature *f = find(name, Kind::Enumeration, &status);
    if (!f)
        return status;
    if (!entries)
        return Status::InvalidArgument;
    *entries = f->entries;
    return Status::Ok;
}

Status EmulatedFeatures::getString(const std::string &name, std::string *value) const
{
    std::lock_guard<std::mutex> guard(lock);
    const auto it = features.find(name);
    if (it == features.end())
        return Status::NotFound;
    if (!value)
        return Status::InvalidArgument;
    const Feature &f = it->second;
    // Integers print through int64_t truncation, and floats through std::to_string, so Gamma 1.0
    // reads "1.000000". Enumerations print their entry name, empty if none matches.
    switch (f.kind) {
    case Kind::Boolean: *value = f.value != 0 ? "true" : "false"; break;
    case Kind::Integer: *value = std::to_string(int64_t(f.value)); break;
    case Kind::Float: *value = std::to_string(f.value); break;
    case Kind::Enumeration:
        value->clear();
        for (const auto &e : f.entries) {
            if (e.second == int64_t(f.value))
                *value = e.first;
        }
        break;
    case Kind::Command: return Status::NotSupported;
    }
    return Status::Ok;
}

Status EmulatedFeatures::execute(const std::string &name)
{
    // The handler is copied under the lock and called outside it. The device's handler calls
    // resetToDefaults, which takes this lock itself. The call returns Ok even when no handler is
    // set.
    std::function<void(const std::string &)> handler;
    {
        std::lock_guard<std::mutex> guard(lock);
        Status status;
        if (!find(name, Kind::Command, &status))
            return status;
        handler = onCommand;
    }
    if (handler)
        handler(name);
    return Status::Ok;
}

Status EmulatedFeatures::setFromString(const std::string &name, const std::string &value)
{
    // Only the kind is read under the lock, which is released before dispatch because each setter
    // takes it again. The map's set of names and kinds does not change after construction.
    Kind kind;
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = features.find(name);
        if (it == features.end())
            return Status::NotFound;
        kind = it->second.kind;
    }
    switch (kind) {
    case Kind::Boolean:
        if (value == "true" || value == "1")
            return setBool(name, true);
        if (value == "false" || value == "0")
            return setBool(name, false);
        return Status::InvalidArgument;
    case Kind::Enumeration:
        return setEnumEntry(name, value);
    case Kind::Command:
        return execute(name);
    case Kind::Integer:
    case Kind::Float: {
        char *end = nullptr;
        // The whole text must parse. "12000" is accepted, while "12k" or an empty string gives
        // InvalidArgument. setNumber then applies rounding and the range.
        const double number = std::strtod(value.c_str(), &end);
        if (end == value.c_str() || *end != '\0')
            return Status::InvalidArgument;
        return setNumber(name, number);
    }
    }
    // This is reached only for a kind the switch does not list.
    return Status::NotSupported;
}

bool EmulatedFeatures::setRange(const std::string &name, double min, double max)
{
    std::lock_guard<std::mutex> guard(lock);
    const auto it = features.find(name);
    // Unknown names, non-numeric kinds and a min above max return false and change nothing.
    if (it == features.end() || min > max)
        return false;
    Feature &f = it->second;
    if (f.kind != Kind::Integer && f.kind != Kind::Float)
        return false;
    f.min = min;
    f.max = max;
    // The value is clamped into the new range. Contrast at 100 with a new range of 0 to 50 becomes
    // 50.
    f.value = std::min(std::max(f.value, min), max);
    return true;
}

void EmulatedFeatures::resetToDefaults()
{
    std::lock_guard<std::mutex> guard(lock);
    for (auto &entry : features) {
        Feature &f = entry.second;
        const bool numeric = f.kind == Kind::Integer || f.kind == Kind::Float;
        // Numeric defaults are clamped into the current ranges, which setRange may have moved.
        // Sharpness, whose default is 50, becomes 60 under a range of 60 to 80.
        f.value = numeric ? std::min(std::max(f.defaultValue, f.min), f.max) : f.defaultValue;
    }
}

void EmulatedFeatures::setCommandHandler(std::function<void(const std::string &)> handler)
{
    std::lock_guard<std::mutex> guard(lock);
    onCommand = std::move(handler);
}

}  // namespace camcore
