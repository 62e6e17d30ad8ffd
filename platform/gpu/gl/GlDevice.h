#pragma once
// The OpenGL 4.5 core back end of the device interface, over EGL.
//
// One thread of the device owns the only GL context and carries out every
// context call, in call order. Creation calls, map and query reads go to
// that thread and wait for their answer; every other context call is queued.
// What a frame may never use is made in the driver only when first used: a
// stage program's compile and link (see linkOnFirstUse), and the storage of
// a texture made without data, with its views' GL objects; the driver's
// errors in making them are kept as a queued call's are.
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
    uint64_t presentsFromMemory = 0;  // ... of them handed to the window's X server from memory
    uint32_t programsLinked = 0;  // stage programs the driver compiled and linked
    uint32_t programsRefused = 0;  // ... and those it refused
    // What the device holds now: textures (render targets among them),
    // their bytes (every level, slice and sample of the storage the driver
    // has made, which a texture made without data gets only when first
    // used, and the CPU copies of staging and dynamic ones), and those
    // whose storage is still to be made; buffers with their bytes (a
    // dynamic buffer's every copy); the stage programs made and not yet
    // compiled.
    uint32_t textures = 0;
    uint64_t textureBytes = 0;
    uint32_t texturesWaiting = 0;
    uint32_t buffers = 0;
    uint64_t bufferBytes = 0;
    uint32_t programsWaiting = 0;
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
    // Stage programs made from then on are compiled and linked only when a
    // draw first uses them (later true, the default: a program loads the
    // whole shader package and draws with a few dozen of its programs, and
    // what the driver compiles of a stage is kept until its link), or at
    // their creation (later false: a compile or link error fails the
    // creation; the tests that build every program of the package do so).
    // A driver that refuses a program on first use keeps the error, and the
    // draws with that program are dropped. The driver's shader cache on
    // disk keeps a first use short once a program has been linked on this
    // machine before.
    virtual void linkOnFirstUse(bool later) = 0;
};

}  // namespace platform::gpu
