/*
 * Turns a back-end name into a device. The null back end is called directly, while the GL one is
 * reached through a stored function pointer, so an offer must come before the first request for
 * "gl". The settings entry point only looks up the name and forwards to the named one.
 */
#include "platform/gpu/BackendOffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/NullDevice.h"
#include "platform/ini/PlatformSettings.h"

#include <stdio.h>
#include <string.h>

#include <string>

namespace platform::gpu {

namespace {

internal::CreateBackend& glBackend() {
    static internal::CreateBackend create = nullptr;
    return create;
}

}  // namespace

// A later offer replaces the earlier one, and the result is true whatever is passed.
bool internal::offerGlBackend(CreateBackend create) {
    glBackend() = create;
    return true;
}

Result createDevice(const char* backend, const FeatureLevel* levels, uint32_t levelCount,
                    const SwapChainDesc* swapChain, Device** device, Context** context, SwapChain** chain) {
    // Cleared before any check, so a failed call does not leave stale pointers with the caller.
    if (device) *device = nullptr;
    if (context) *context = nullptr;
    if (chain) *chain = nullptr;
    if (!device) return Result::InvalidArg;
    if (backend && strcmp(backend, "null") == 0) {
        // A NullDevice** does not convert to Device**, so the pointer passes through a local.
        NullDevice* made = nullptr;
        const Result r = NullDevice::create(defaultNullConfig(), levels, levelCount, swapChain, &made, context, chain);
        *device = made;
        return r;
    }
    if (backend && strcmp(backend, "gl") == 0) {
        if (glBackend()) return glBackend()(levels, levelCount, swapChain, device, context, chain);
        fprintf(stderr, "the gl graphics back end is not linked into this program\n");
    }
    return Result::Unsupported;
}

Result createDeviceFromSettings(const FeatureLevel* levels, uint32_t levelCount, const SwapChainDesc* swapChain,
                                Device** device, Context** context, SwapChain** chain) {
    const std::string backend = platform::ini::platformSetting("gpu", "backend", "null");
    const Result r = createDevice(backend.c_str(), levels, levelCount, swapChain, device, context, chain);
    // For "null", Unsupported cannot mean an unknown name, so it is not reported as one.
    if (r == Result::Unsupported && backend != "null")
        fprintf(stderr, "platform.ini [gpu] backend=%s: no such graphics back end\n", backend.c_str());
    return r;
}

}  // namespace platform::gpu
