#pragma once

#include "corestatus.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace camcore {

// A numeric feature (GenICam Integer or Float) with its range.
struct NumericValue {
    double value = 0;
    double min = 0;
    double max = 0;
    bool integer = false;
};

using EnumEntries = std::vector<std::pair<std::string, int64_t>>;

// Sets an enumeration by the name of one of its entries, through that
// entry's value; for anything that lists entries and sets values.
template <typename Features>
Status setEnumByEntry(Features &features, const std::string &name, const std::string &entry)
{
    EnumEntries entries;
    const Status listed = features.enumEntries(name, &entries);
    if (listed != Status::Ok)
        return listed;
    for (const auto &e : entries) {
        if (e.first == entry)
            return features.setEnumValue(name, e.second);
    }
    return Status::NotSupported;
}

// Features of a device by their GenICam names (SFNC). Implemented on an
// Aravis device and on the extra features of an emulated camera.
class FeatureSet
{
public:
    virtual ~FeatureSet() = default;

    virtual bool has(const std::string &name) const = 0;
    virtual Status getNumber(const std::string &name, NumericValue *value) const = 0;
    // An Integer feature takes the value rounded to the nearest whole number.
    virtual Status setNumber(const std::string &name, double value) = 0;
    virtual Status getBool(const std::string &name, bool *value) const = 0;
    virtual Status setBool(const std::string &name, bool value) = 0;
    virtual Status getEnum(const std::string &name, int64_t *value, std::string *entry) const = 0;
    virtual Status setEnumValue(const std::string &name, int64_t value) = 0;
    Status setEnumEntry(const std::string &name, const std::string &entry)
    {
        return setEnumByEntry(*this, name, entry);
    }
    virtual Status enumEntries(const std::string &name, EnumEntries *entries) const = 0;
    virtual Status getString(const std::string &name, std::string *value) const = 0;
    virtual Status execute(const std::string &name) = 0;
    // The feature's own text form: "true", "Once", "12000".
    virtual Status setFromString(const std::string &name, const std::string &value) = 0;
};

}  // namespace camcore
