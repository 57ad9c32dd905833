/*
 * Formats vendor-library calls as text, keeps them in call order while recording is on, and holds
 * the failures a test asked for. One mutex guards both the log and the failure list. The two
 * atomics let a caller skip formatting and locking when nothing is recording and no failure is
 * pending, and they change only through these methods.
 */
#include "sdkcalllog.h"

#include <cstdio>

namespace camcore {

// The arguments are joined with ", " after the function name, so a call without arguments reads
// "f()".
std::string SdkCall::text() const
{
    std::string out = function + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            out += ", ";
        out += args[i];
    }
    return out + ")";
}

std::string sdkArg(const SdkLiteral &literal)
{
    return literal.text;
}

std::string sdkArg(const char *text)
{
    // A null pointer reads null without quotes, so it stays distinct from the quoted text "null".
    return text ? "\"" + std::string(text) + "\"" : std::string("null");
}

std::string sdkArg(const std::string &text) { return "\"" + text + "\""; }
std::string sdkArg(bool value) { return value ? "true" : "false"; }
std::string sdkArg(int value) { return std::to_string(value); }
std::string sdkArg(unsigned value) { return std::to_string(value); }
std::string sdkArg(long value) { return std::to_string(value); }
std::string sdkArg(unsigned long value) { return std::to_string(value); }
std::string sdkArg(long long value) { return std::to_string(value); }
std::string sdkArg(unsigned long long value) { return std::to_string(value); }

std::string sdkArg(double value)
{
    char text[32];
    // Ten significant digits: 12000.0 reads 12000, and exponent form appears only for very large
    // or very small values.
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string sdkArg(float value)
{
    // A float's own precision, so 0.66f * 30 reads 19.8 and not 19.799999.
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", double(value));
    return text;
}

SdkLiteral sdkHex(uint32_t value)
{
    char text[16];
    // Eight uppercase hex digits, zero-padded, so 10 reads 0x0000000A.
    std::snprintf(text, sizeof text, "0x%08X", value);
    return {text};
}

void SdkCallLog::setRecording(bool on)
{
    recording.store(on, std::memory_order_relaxed);
}

void SdkCallLog::record(SdkCall call)
{
    // This is checked before the lock, so a call made while recording is off is dropped without
    // touching the mutex.
    if (!isRecording())
        return;
    std::lock_guard<std::mutex> guard(lock);
    log.push_back(std::move(call));
}

std::vector<SdkCall> SdkCallLog::calls() const
{
    std::lock_guard<std::mutex> guard(lock);
    return log;
}

void SdkCallLog::clear()
{
    std::lock_guard<std::mutex> guard(lock);
    log.clear();
}

void SdkCallLog::failCall(const std::string &function, int times, const std::string &firstArg)
{
    if (times == 0)
        return;
    std::lock_guard<std::mutex> guard(lock);
    failures.push_back({function, firstArg, times});
    failuresPending.store(true, std::memory_order_relaxed);
}

void SdkCallLog::clearFailures()
{
    std::lock_guard<std::mutex> guard(lock);
    failures.clear();
    failuresPending.store(false, std::memory_order_relaxed);
}

bool SdkCallLog::takeFailure(const SdkCall &call)
{
    // Entries are tried in the order failCall added them, and the first that matches is used. A
    // count of zero never reaches the list. A negative count is never decremented, so it fails
    // every matching call until clearFailures.
    if (!failuresPending.load(std::memory_order_relaxed))
        return false;
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = failures.begin(); it != failures.end(); ++it) {
        if (it->function != call.function)
            continue;
        // An empty firstArg matches any call of the function; otherwise a call without arguments
        // never matches.
        if (!it->firstArg.empty() && (call.args.empty() || call.args.front() != it->firstArg))
            continue;
        // The loop returns right after this, so the erased iterator is never advanced. With times
        // 2, the second matching call removes the entry.
        if (it->remaining > 0 && --it->remaining == 0)
            failures.erase(it);
        // The flag is cleared once the last entry is gone, so later calls stop at the atomic check
        // again.
        failuresPending.store(!failures.empty(), std::memory_order_relaxed);
        return true;
    }
    return false;
}

}  // namespace camcore
