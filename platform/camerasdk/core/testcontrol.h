#pragma once

#include "coreconfig.h"
#include "coredevice.h"
#include "emulateddevice.h"
#include "sdkcalllog.h"

#include <string>
#include <vector>

namespace camcore {

// What tests do to the cameras beneath the vendor libraries, which no real
// camera offers: choose the cameras, unplug and replug them, make library
// calls fail, push chosen frames, and read every library call back.
//
//   TestControl::configure(config);             // emulated cameras, no search
//   TestControl::setRecording(true);
//   camera->setExposure(12);                    // a driver calls its library
//   TestControl::callTexts({"MV_CC_SetFloatValue"})
//       -> {"MV_CC_SetFloatValue(\"ExposureTime\", 12000)"}
//   TestControl::unplug("EMU-HIK-01");          // the driver hears a lost link
class TestControl
{
public:
    // Emulated cameras and addresses to use instead of the environment's.
    static void configure(const CoreConfig &config);
    // A configuration of emulated cameras only, nothing searched.
    static CoreConfig emulatedOnly(const std::vector<EmulatedCameraSetup> &cameras);
    // An emulated camera that sends only the frames a test pushes.
    static EmulatedCameraSetup pushedFramesCamera(Vendor vendor, const std::string &serial, bool colour, int width,
                                                 int height);

    static void setRecording(bool on);
    static std::vector<SdkCall> calls();
    // Texts of the recorded calls, only of the functions named (all when empty).
    static std::vector<std::string> callTexts(const std::vector<std::string> &only = {});
    static void clearCalls();
    // The next `times` calls of function (every one when times < 0) fail
    // with the library's error code; firstArg narrows it to calls whose first
    // argument reads so, e.g. "\"Gain\"".
    static void failCall(const std::string &function, int times = 1, const std::string &firstArg = {});
    static void clearFailures();

    static bool unplug(const std::string &serial);
    static bool replug(const std::string &serial);

    // A frame handed to the open camera of this serial as if it had sent it.
    static bool pushFrame(const std::string &serial, const FrameView &frame);
    // An emulated camera draws its frames with source from now on.
    static bool setFrameSource(const std::string &serial, FrameSource source);
    // An emulated camera's range of a numeric feature.
    static bool setFeatureRange(const std::string &serial, const std::string &feature, double min,
                                double max);

    // Straight from the open device, past the vendor library.
    static Status readNumber(const std::string &serial, const std::string &feature, NumericValue *value);
    static Status readEnum(const std::string &serial, const std::string &feature, int64_t *value);
    static Status readBool(const std::string &serial, const std::string &feature, bool *value);
    static bool isOpen(const std::string &serial);
    // A numeric feature changed by the camera itself (its automatic
    // exposure, say), unknown to the library above it.
    static Status changeOnCamera(const std::string &serial, const std::string &feature, double value);
    // What noticed the open device's lost link ("" while none did), and how
    // often the probe of its control channel has been answered.
    static std::string linkLossCause(const std::string &serial);
    static uint64_t controlProbeAnswers(const std::string &serial);
    static StreamStats streamStats(const std::string &serial);
    // An emulated camera answers the writes that set a stream up this much
    // later, sending frames meanwhile into the buffers already queued.
    static bool setStreamSetupLatency(const std::string &serial, int latencyMs);
    // The open camera's stream finishes its next `count` buffers (every one
    // from now on, below 0) without a callback, as Aravis does with some.
    static bool finishUntold(const std::string &serial, int count);
    static uint64_t framesProduced(const std::string &serial);
};

}  // namespace camcore
