#pragma once

#include "devicecore.h"
#include "sdkcalllog.h"

#include <string>

namespace camcore {

// Opens every function of a vendor library: the call is recorded when a
// test records, and a test may have chosen it to fail. Costs one atomic load
// when neither is the case.
//
//   SdkCallScope call("MV_CC_SetFloatValue", serial, key, value);
//   if (call.failed())
//       return MV_E_UNKNOW;
class SdkCallScope
{
public:
    template <typename... Args>
    SdkCallScope(const char *function, const std::string &device, const Args &...args)
    {
        SdkCallLog &log = DeviceCore::instance().calls();
        if (!log.wantsCalls())
            return;
        SdkCall call{function, {sdkArg(args)...}, device};
        injected = log.takeFailure(call);
        log.record(std::move(call));
    }

    bool failed() const { return injected; }

private:
    bool injected = false;
};

}  // namespace camcore
