#pragma once
// The OpenGL 4.5 core back end of the device interface, over EGL.
//
// One thread of the device owns the only GL context and carries out every
// context call, in call order. Creation calls, map and query reads go to
// that thread and wait for their answer; every other context call is queued.
// Headless devices use EGL's surfaceless platform; a swap chain on a window
// of the SDL window back end makes the context X11 and current on the
// window at present. Once the windows' X display is lost, presents show
// nothing; should the driver never come back from a call it was handed on
// the lost display, the device stops waiting for it, and its creation calls
// and presents answer DeviceRemoved.
//
// The driver's errors (KHR_debug) become the device's failure codes: a
// creation call answers the code of the error it raised, and errors raised
// by queued calls are kept (the first one since the last read) for
// takeError() and answered by the next present.

#include "platform/gpu/Device.h"

#include <stdint.h>

#include <string>

namespace platform::gpu {

struct GlStats {
    uint64_t commands = 0;  // context calls carried out by the GL thread
    uint64_t mapWaits = 0;  // maps that had to wait for the GL thread
    uint32_t dynamicSlots = 0;  // copies of dynamic buffers made so far
    uint64_t presents = 0;
    uint32_t programsLinked = 0;  // stage programs the driver compiled and linked
    uint32_t programsRefused = 0;  // ... and those it refused
};

class GlDevice : public Device {
public:
    // As createDevice("gl"). Unsupported (device null, the reason on standard
    // error) when EGL, its surfaceless platform or a 4.5 core context is
    // missing.
    static Result create(const FeatureLevel* levels, uint32_t levelCount, const SwapChainDesc* swapChain,
                         GlDevice** device, Context** context, SwapChain** chain);

    // The first driver error since the last call (Ok when none), with its
    // message. Waits for the calls queued before it.
    virtual Result takeError(std::string* message) = 0;
    // Waits until every call queued so far has been carried out.
    virtual void finish() = 0;
    virtual GlStats stats() const = 0;
    // GL_RENDERER of the context.
    virtual std::string renderer() const = 0;
    // Stage programs made from then on are compiled at once (a compile
    // error still fails their creation) but linked, which is the larger
    // part of the driver's work and of its memory, only when a draw first
    // uses them (later true, the default: a program loads the whole shader
    // package and draws with a few of its programs), or linked at creation
    // (later false: a link error fails the creation). A driver that refuses
    // a link on first use keeps the error, and the draws with that program
    // are dropped. The driver's shader cache on disk keeps a first link
    // short once a program has been linked on this machine before.
    virtual void linkOnFirstUse(bool later) = 0;
};

}  // namespace platform::gpu
