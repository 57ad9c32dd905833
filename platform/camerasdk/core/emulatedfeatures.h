#pragma once

#include "featureset.h"

#include <functional>
#include <map>
#include <mutex>

namespace camcore {

// The standard features an emulated camera has beyond those of Aravis's
// fake camera (Sharpness, Gamma, Contrast, ReverseX/Y, white balance, user
// sets, ...). They hold their values like a camera's registers; ReverseX and
// ReverseY also turn the emulated image. Without the image features
// (Sharpness, Contrast, Gamma, ReverseX/Y and their enables) the camera is
// one whose library does those on the host. Thread-safe: the emulated
// camera's frame thread reads the mirror flags.
class EmulatedFeatures : public FeatureSet
{
public:
    enum class Kind { Integer, Float, Boolean, Enumeration, Command };

    explicit EmulatedFeatures(bool imageFeatures = true);

    bool has(const std::string &name) const override;
    Status getNumber(const std::string &name, NumericValue *value) const override;
    Status setNumber(const std::string &name, double value) override;
    Status getBool(const std::string &name, bool *value) const override;
    Status setBool(const std::string &name, bool value) override;
    Status getEnum(const std::string &name, int64_t *value, std::string *entry) const override;
    Status setEnumValue(const std::string &name, int64_t value) override;
    Status enumEntries(const std::string &name, EnumEntries *entries) const override;
    Status getString(const std::string &name, std::string *value) const override;
    Status execute(const std::string &name) override;
    Status setFromString(const std::string &name, const std::string &value) override;

    // Tests: a numeric feature's range (the value is pulled into it).
    bool setRange(const std::string &name, double min, double max);
    // Every feature back to its default value; ranges are the camera's own
    // and stay.
    void resetToDefaults();
    // Called (without the lock) when a command feature is executed.
    void setCommandHandler(std::function<void(const std::string &)> handler);

private:
    struct Feature {
        Kind kind = Kind::Integer;
        double value = 0;
        double min = 0;
        double max = 0;
        double defaultValue = 0;
        EnumEntries entries;
    };

    static std::map<std::string, Feature> standardSet(bool imageFeatures);
    const Feature *find(const std::string &name, Kind kind, Status *status) const;

    mutable std::mutex lock;
    std::map<std::string, Feature> features;
    std::function<void(const std::string &)> onCommand;
};

}  // namespace camcore
