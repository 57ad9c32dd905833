#pragma once

namespace camcore {

// Outcome of a device-core call. Each vendor stand-in turns it into its own
// result codes.
enum class Status {
    Ok = 0,
    NotFound,         // no such device or feature
    NotSupported,     // the feature exists, but not with this type or value
    OutOfRange,       // the value lies outside the feature's range
    AccessDenied,     // the device is open already, or the feature is read-only
    Disconnected,     // the device was lost (unplugged, link down)
    BadState,         // wrong call order: not open, not streaming
    InvalidArgument,  // null pointer, bad size
    Failed,           // the device refused, or a test made the call fail
};

const char *statusText(Status status);

}  // namespace camcore
