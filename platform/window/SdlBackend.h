#pragma once
// What other parts of the platform layer (and tests) need of the SDL2
// window back end beyond Backend.

#include "platform/window/Window.h"

struct SDL_Window;

namespace platform::window {

// SDL's start and end, shared by every SDL back end of the process (the
// window layer's and the input layer's): startSdl starts the subsystems of
// the SDL_INIT_* flags, false (with SDL's error set) when it cannot; each
// successful start is matched by one stopSdl with the same flags, and the
// last one shuts SDL down whole.
bool startSdl(uint32_t flags);
void stopSdl(uint32_t flags);

// The SDL window behind a window of the SDL back end (message thread); null
// for other back ends and for windows that do not exist.
SDL_Window* sdlWindowOf(const Backend& backend, WindowId id);

}  // namespace platform::window
