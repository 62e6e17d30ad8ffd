#pragma once
// The SDL input back end lives in the SDL library (platform_sdl); a program
// that links it offers it here at start-up, and createFromSettings takes it
// when platform.ini asks for it.

#include "platform/input/Input.h"

namespace platform::input::internal {

using BackendFactory = std::unique_ptr<Backend> (*)(window::Backend* windows);
void offerSdlBackend(BackendFactory factory);

}  // namespace platform::input::internal
