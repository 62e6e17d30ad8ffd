#pragma once
// The SDL2 sink (library platform_sdl_audio): SDL's audio callback thread
// pulls the engine's frames as 32-bit floats at 48 kHz; SDL converts them to
// what the device takes. Linking the library offers the sink to
// createSinkFromSettings.

#include "platform/audio/Sink.h"

namespace platform::audio {

// Null when SDL's audio cannot start (SDL_GetError says why).
std::unique_ptr<Sink> createSdlSink();

}  // namespace platform::audio
