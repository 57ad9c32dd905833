#pragma once

#include "featureset.h"

typedef struct _ArvDevice ArvDevice;
typedef struct _ArvGcNode ArvGcNode;

namespace camcore {

// The features of a GenICam device through Aravis. A standard name the
// device does not know is tried under the older names cameras still use
// (ExposureTimeAbs for ExposureTime, GainRaw for Gain, ...). Values outside
// a feature's range are refused here, as cameras do.
class GenicamFeatures : public FeatureSet
{
public:
    explicit GenicamFeatures(ArvDevice *device) : device(device) {}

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

private:
    ArvGcNode *node(const std::string &name) const;

    ArvDevice *device;
};

}  // namespace camcore
