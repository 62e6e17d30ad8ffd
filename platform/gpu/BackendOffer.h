#pragma once
// Back ends that live in libraries of their own (the GL one links EGL and
// OpenGL) offer their creation function here when they are linked in.

#include "platform/gpu/Device.h"

namespace platform::gpu::internal {

using CreateBackend = Result (*)(const FeatureLevel* levels, uint32_t levelCount, const SwapChainDesc* swapChain,
                                 Device** device, Context** context, SwapChain** chain);

// Called once by the GL back end's library as the program starts.
bool offerGlBackend(CreateBackend create);

}  // namespace platform::gpu::internal
