#pragma once
// The null back end: a device that draws nothing and keeps everything else
// exact, for tests and headless programs.
//
//  - Resources live in memory with their exact bytes: maps (with the row
//    and depth pitches of the storage), updates, copies with boxes, clears
//    of the plain colour and depth formats, resolves (a target's samples
//    are only ever written alike, by clears and whole copies, so a resolve
//    takes the first). A texture takes its memory when its bytes are
//    first needed; a clear or a whole copy of a target keeps one texel
//    instead, so headless frames touch little memory. memoryInUse counts
//    every resource whole from its creation.
//  - Every call goes into the call log (CallLog.h) with its result and the
//    first misuse found in it; misuse is counted and never followed into a
//    fault. Calls on released objects are reported, not followed (the
//    device keeps the husks of the last releasedKept released objects to
//    tell them).
//  - Injection: the n-th call of a kind fails with a chosen result; every
//    call of a kind takes a chosen time (read from the platform clock, so a
//    manual clock holds it until the test moves it).
//  - Outputs are simulated: a mode list, gamma capabilities, an occluded
//    state and the sample counts of each format, all set by the test.
//  - Programs and input layouts are checked against their shader blobs;
//    draws against the bound program, layout and targets.

#include "platform/gpu/CallLog.h"
#include "platform/gpu/Device.h"

#include <stdint.h>

#include <string>
#include <vector>

namespace platform::gpu {

struct NullOutputConfig {
    std::string name = "NULL1";
    Rect desktop{0, 0, 1920, 1080};
    std::vector<ModeDesc> modes;  // in the order getDisplayModeList answers them
    GammaCaps gamma;
};

struct NullConfig {
    FeatureLevel featureLevel = FeatureLevel::Level11_0;
    AdapterInfo adapter;
    std::vector<NullOutputConfig> outputs;
    uint64_t memoryLimit = 1ull << 30;  // bytes of resources; beyond it creation gives OutOfMemory
    uint32_t logCapacity = 4096;
    uint32_t rowAlignment = 4;  // row pitches of texture storage are multiples of it (a power of two)
    uint32_t releasedKept = 65536;
};

// The configuration createDevice("null") uses: adapter "Null device", one
// output with modes 640x480, 800x600, 1024x768, 1280x720 and 1920x1080 at
// 60 Hz in Rgba8Unorm and 1025 gamma control points from 0 to 1.
NullConfig defaultNullConfig();

class NullDevice : public Device {
public:
    // As createDevice, with this configuration.
    static Result create(const NullConfig& config, const FeatureLevel* levels, uint32_t levelCount,
                         const SwapChainDesc* swapChain, NullDevice** device, Context** context, SwapChain** chain);

    // ---- Call log ----
    virtual std::vector<CallRecord> callLog() const = 0;
    virtual bool lastCall(CallRecord* out) const = 0;
    virtual uint64_t callTotal() const = 0;
    virtual uint64_t callsDropped() const = 0;
    virtual uint64_t callCount(Call call) const = 0;
    virtual uint64_t misuseCount(Misuse misuse) const = 0;
    virtual uint64_t misuseTotal() const = 0;
    virtual void clearLog() = 0;

    // ---- Injection ----
    // The nth call of the kind from now (1: the next) answers result and is
    // not carried out.
    virtual void injectFailure(Call call, uint32_t nth, Result result) = 0;
    // Every call of the kind waits ms milliseconds of the platform clock
    // before it runs (0: no wait).
    virtual void setCallDelay(Call call, uint32_t ms) = 0;
    // Waits until a delayed call has started waiting (for tests on a manual
    // clock); false when none did within timeoutMs of real time.
    virtual bool waitForDelayedCall(uint32_t timeoutMs) = 0;

    // ---- Simulated displays ----
    virtual void setOutputModes(uint32_t output, const std::vector<ModeDesc>& modes) = 0;
    virtual void setGammaCaps(uint32_t output, const GammaCaps& caps) = 0;
    // Presents answer Occluded while set.
    virtual void setOccluded(bool occluded) = 0;
    // The system takes the output back (the program lost the display): the
    // swap chain holding it in full screen is windowed from now on.
    virtual void takeBackFullscreen(uint32_t output) = 0;
    // Quality levels checkMultisampleQualityLevels answers for the format
    // and sample count (at first 1 for one sample of every format a target
    // can take, and for 2, 4 and 8 samples of colour and depth formats).
    virtual void setSampleLevels(Format format, uint32_t sampleCount, uint32_t levels) = 0;

    // ---- Inspection ----
    // The id the log names the object by (0 for none or another device's).
    virtual uint32_t objectId(const Object* object) const = 0;
    virtual uint64_t memoryInUse() const = 0;
    // Objects made and not yet released for the last time.
    virtual uint32_t liveObjects() const = 0;
    // The mode a full-screen swap chain set on the output (zeros before).
    virtual ModeDesc currentMode(uint32_t output) const = 0;
    virtual uint64_t presentCount() const = 0;
};

}  // namespace platform::gpu
