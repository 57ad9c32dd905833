/*
 * Carries out the FeatureSet calls on an Aravis device: each call resolves its name to a GenICam
 * node through node(), which tries the standard name and then its older names in table order,
 * checks the node's kind and calls the matching Aravis getter or setter. Each GError goes to
 * statusOf, which maps it to a Status and frees it. setNumber and setEnumValue read the node first
 * and refuse a value outside its range or entries before anything is written to the camera.
 */
#include "genicamfeatures.h"

#include <arv.h>

#include <cmath>
#include <map>

namespace camcore {

namespace {

// Older or vendor-specific names of standard features, tried in order when
// the device lacks the standard one.
const std::map<std::string, std::vector<std::string>> &olderNames()
{
    // Keys are the standard names; each list is tried front to back, so a device offering both
    // ExposureTimeAbs and ExposureTimeRaw is driven through ExposureTimeAbs.
    static const std::map<std::string, std::vector<std::string>> table = {
        {"ExposureTime", {"ExposureTimeAbs", "ExposureTimeRaw"}},
        {"Gain", {"GainRaw", "GainAbs"}},
        {"AcquisitionFrameRate", {"AcquisitionFrameRateAbs"}},
        {"BlackLevel", {"BlackLevelRaw"}},
        {"DeviceSerialNumber", {"DeviceID"}},
    };
    return table;
}

// Turns an Aravis error into a status and frees it.
Status statusOf(GError *error)
{
    // Errors from any other domain, and codes not listed below, all become Failed.
    if (!error)
        return Status::Ok;
    Status status = Status::Failed;
    if (error->domain == ARV_GC_ERROR) {
        switch (error->code) {
        case ARV_GC_ERROR_OUT_OF_RANGE: status = Status::OutOfRange; break;
        case ARV_GC_ERROR_READ_ONLY: status = Status::AccessDenied; break;
        case ARV_GC_ERROR_NODE_NOT_FOUND: status = Status::NotFound; break;
        case ARV_GC_ERROR_ENUM_ENTRY_NOT_FOUND: status = Status::NotSupported; break;
        default: break;
        }
    } else if (error->domain == ARV_DEVICE_ERROR) {
        switch (error->code) {
        case ARV_DEVICE_ERROR_FEATURE_NOT_FOUND: status = Status::NotFound; break;
        case ARV_DEVICE_ERROR_WRONG_FEATURE: status = Status::NotSupported; break;
        case ARV_DEVICE_ERROR_NOT_CONNECTED:
        case ARV_DEVICE_ERROR_TIMEOUT: status = Status::Disconnected; break;
        default: break;
        }
    }
    // The error is freed here, so a caller hands it over once and never reads it afterwards.
    g_error_free(error);
    return status;
}

bool usable(ArvGcNode *node)
{
    // Only feature nodes count; a node that is not implemented, or whose implemented state cannot
    // be read, is treated as absent, so node() moves on to the older names.
    if (!node || !ARV_IS_GC_FEATURE_NODE(node))
        return false;
    GError *error = nullptr;
    const bool implemented = arv_gc_feature_node_is_implemented(ARV_GC_FEATURE_NODE(node), &error);
    if (error) {
        g_error_free(error);
        return false;
    }
    return implemented;
}

}  // namespace

ArvGcNode *GenicamFeatures::node(const std::string &name) const
{
    if (!device)
        return nullptr;
    if (ArvGcNode *found = arv_device_get_feature(device, name.c_str()); usable(found))
        return found;
    // A name with no entry in the table has no fallback and is simply not found.
    const auto older = olderNames().find(name);
    if (older == olderNames().end())
        return nullptr;
    for (const std::string &alternative : older->second) {
        if (ArvGcNode *found = arv_device_get_feature(device, alternative.c_str()); usable(found))
            return found;
    }
    return nullptr;
}

bool GenicamFeatures::has(const std::string &name) const
{
    return node(name) != nullptr;
}

Status GenicamFeatures::getNumber(const std::string &name, NumericValue *value) const
{
    ArvGcNode *n = node(name);
    if (!n)
        return Status::NotFound;
    if (!value)
        return Status::InvalidArgument;
    GError *error = nullptr;
    NumericValue out;
    // An enumeration is an integer to GenICam, but not a number here.
    if (ARV_IS_GC_ENUMERATION(n)) {
        // This test stays ahead of the integer branch, so an enumeration is refused instead of
        // being read as its integer value.
        return Status::NotSupported;
    } else if (ARV_IS_GC_FLOAT(n)) {
        // Each later read runs only while error is still null, so the first failure is the one
        // reported and no GError is set twice.
        out.value = arv_gc_float_get_value(ARV_GC_FLOAT(n), &error);
        if (!error)
            out.min = arv_gc_float_get_min(ARV_GC_FLOAT(n), &error);
        if (!error)
            out.max = arv_gc_float_get_max(ARV_GC_FLOAT(n), &error);
    } else if (ARV_IS_GC_INTEGER(n)) {
        out.integer = true;
        out.value = double(arv_gc_integer_get_value(ARV_GC_INTEGER(n), &error));
        if (!error)
            out.min = double(arv_gc_integer_get_min(ARV_GC_INTEGER(n), &error));
        if (!error)
            out.max = double(arv_gc_integer_get_max(ARV_GC_INTEGER(n), &error));
    } else {
        return Status::NotSupported;
    }
    // out reaches the caller only when every read succeeded; on failure *value keeps what it had.
    const Status status = statusOf(error);
    if (status == Status::Ok)
        *value = out;
    return status;
}

Status GenicamFeatures::setNumber(const std::string &name, double value)
{
    NumericValue current;
    // Reading first gives both the node's kind and its current range; any failure there, NotFound
    // or an enumeration's NotSupported included, is returned unchanged.
    const Status read = getNumber(name, &current);
    if (read != Status::Ok)
        return read;
    // Integers round half away from zero: with a range of 0 to 48, 47.6 becomes 48 and is set,
    // while 48.5 becomes 49 and is refused.
    const double wanted = current.integer ? std::round(value) : value;
    // The bounds are inclusive, and NaN or infinity fails the isfinite test, so nothing outside
    // min..max is written.
    if (!std::isfinite(wanted) || wanted < current.min || wanted > current.max)
        return Status::OutOfRange;
    ArvGcNode *n = node(name);
    GError *error = nullptr;
    if (current.integer)
        arv_gc_integer_set_value(ARV_GC_INTEGER(n), gint64(wanted), &error);
    else
        arv_gc_float_set_value(ARV_GC_FLOAT(n), wanted, &error);
    return statusOf(error);
}

Status GenicamFeatures::getBool(const std::string &name, bool *value) const
{
    ArvGcNode *n = node(name);
    if (!n)
        return Status::NotFound;
    if (!ARV_IS_GC_BOOLEAN(n))
        return Status::NotSupported;
    if (!value)
        return Status::InvalidArgument;
    GError *error = nullptr;
    const bool v = arv_gc_boolean_get_value(ARV_GC_BOOLEAN(n), &error);
    const Status status = statusOf(error);
    if (status == Status::Ok)
        *value = v;
    return status;
}

Status GenicamFeatures::setBool(const std::string &name, bool value)
{
    ArvGcNode *n = node(name);
    if (!n)
        return Status::NotFound;
    if (!ARV_IS_GC_BOOLEAN(n))
        return Status::NotSupported;
    GError *error = nullptr;
    arv_gc_boolean_set_value(ARV_GC_BOOLEAN(n), value, &error);
    return statusOf(error);
}

Status GenicamFeatures::getEnum(const std::string &name, int64_t *value, std::string *entry) const
{
    ArvGcNode *n = node(name);
    if (!n)
        return Status::NotFound;
    if (!ARV_IS_GC_ENUMERATION(n))
        return Status::NotSupported;
    GError *error = nullptr;
    const gint64 v = arv_gc_enumeration_get_int_value(ARV_GC_ENUMERATION(n), &error);
    // The string read is skipped once the integer read has failed; a null string is returned as an
    // empty entry.
    const char *text = error ? nullptr : arv_gc_enumeration_get_string_value(ARV_GC_ENUMERATION(n), &error);
    const Status status = statusOf(error);
    if (status != Status::Ok)
        return status;
    if (value)
        *value = v;
    if (entry)
        *entry = text ? text : "";
    return Status::Ok;
}

Status GenicamFeatures::enumEntries(const std::string &name, EnumEntries *entries) const
{
    ArvGcNode *n = node(name);
    if (!n)
        return Status::NotFound;
    if (!ARV_IS_GC_ENUMERATION(n))
        return Status::NotSupported;
    if (!entries)
        return Status::InvalidArgument;
    guint count = 0;
    GError *error = nullptr;
    // The second call rewrites count; the loop pairs names[i] with values[i] and runs no
    // iterations if either array is null.
    gint64 *values = arv_gc_enumeration_dup_available_int_values(ARV_GC_ENUMERATION(n), &count, &error);
    const char **names = error ? nullptr
                               : arv_gc_enumeration_dup_available_string_values(ARV_GC_ENUMERATION(n), &count, &error);
    const Status status = statusOf(error);
    if (status == Status::Ok) {
        // The list is cleared only on success, so a failure leaves the caller's entries as they
        // were.
        entries->clear();
        for (guint i = 0; values && names && i < count; ++i)
            entries->emplace_back(names[i] ? names[i] : "", values[i]);
    }
    g_free(values);
    g_free(names);
    return status;
}

Status GenicamFeatures::setEnumValue(const std::string &name, int64_t value)
{
    EnumEntries entries;
    const Status listed = enumEntries(name, &entries);
    if (listed != Status::Ok)
        return listed;
    // Checking the offered entries first returns NotSupported for a value the device does not
    // list, without any write.
    bool offered = false;
    for (const auto &entry : entries)
        offered = offered || entry.second == value;
    if (!offered)
        return Status::NotSupported;
    GError *error = nullptr;
    arv_gc_enumeration_set_int_value(ARV_GC_ENUMERATION(node(name)), value, &error);
    return statusOf(error);
}

Status GenicamFeatures::getString(const std::string &name, std::string *value) const
{
    ArvGcNode *n = node(name);
    if (!n)
        return Status::NotFound;
    if (!value)
        return Status::InvalidArgument;
    GError *error = nullptr;
    // No kind check: any feature node is read through its string form, and a null text becomes an
    // empty string.
    const char *text = arv_gc_feature_node_get_value_as_string(ARV_GC_FEATURE_NODE(n), &error);
    const Status status = statusOf(error);
    if (status == Status::Ok)
        *value = text ? text : "";
    return status;
}

Status GenicamFeatures::execute(const std::string &name)
{
    ArvGcNode *n = node(name);
    if (!n)
        return Status::NotFound;
    if (!ARV_IS_GC_COMMAND(n))
        return Status::NotSupported;
    GError *error = nullptr;
    arv_gc_command_execute(ARV_GC_COMMAND(n), &error);
    return statusOf(error);
}

Status GenicamFeatures::setFromString(const std::string &name, const std::string &value)
{
    ArvGcNode *n = node(name);
    if (!n)
        return Status::NotFound;
    GError *error = nullptr;
    // Unlike the typed setters, no kind or range check happens here; parsing and refusing the text
    // is left to Aravis, whose error statusOf maps.
    arv_gc_feature_node_set_value_from_string(ARV_GC_FEATURE_NODE(n), value.c_str(), &error);
    return statusOf(error);
}

}  // namespace camcore
