#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace camcore {

// One call a driver made on a vendor library, with its arguments as text:
// strings quoted, numbers as written, booleans true/false.
struct SdkCall {
    std::string function;
    std::vector<std::string> args;
    std::string device;  // serial of the device the call went to; empty for none

    // MV_CC_SetFloatValue("ExposureTime", 12000)
    std::string text() const;
};

// An argument written as it stands, without quotes.
struct SdkLiteral {
    std::string text;
};

// Argument texts for SdkCall.
std::string sdkArg(const SdkLiteral &literal);
std::string sdkArg(const char *text);
std::string sdkArg(const std::string &text);
std::string sdkArg(bool value);
std::string sdkArg(int value);
std::string sdkArg(unsigned value);
std::string sdkArg(long value);
std::string sdkArg(unsigned long value);
std::string sdkArg(long long value);
std::string sdkArg(unsigned long long value);
std::string sdkArg(double value);
std::string sdkArg(float value);
SdkLiteral sdkHex(uint32_t value);  // 0x0108000A

// Every call of the three vendor libraries passes through here: a test can
// record them and make chosen ones fail. Recording is off until a test turns
// it on, so the frame path formats nothing in normal running.
class SdkCallLog
{
public:
    void setRecording(bool on);
    bool isRecording() const { return recording.load(std::memory_order_relaxed); }
    // Formatting the arguments is worth it only when this is true.
    bool wantsCalls() const { return isRecording() || failuresPending.load(std::memory_order_relaxed); }

    void record(SdkCall call);
    std::vector<SdkCall> calls() const;
    void clear();

    // The next `times` calls of function (any number when times < 0) fail;
    // with firstArg only the calls whose first argument text equals it.
    void failCall(const std::string &function, int times = 1, const std::string &firstArg = {});
    void clearFailures();
    // Consumes one matching failure; true when the call is to fail.
    bool takeFailure(const SdkCall &call);

private:
    struct Failure {
        std::string function;
        std::string firstArg;
        int remaining = 0;  // < 0: always
    };

    mutable std::mutex lock;
    std::vector<SdkCall> log;
    std::vector<Failure> failures;
    std::atomic<bool> recording{false};
    std::atomic<bool> failuresPending{false};
};

}  // namespace camcore
