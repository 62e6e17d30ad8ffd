#pragma once
// What other parts of the platform layer (and tests) need of the SDL2
// window back end beyond Backend.

#include "platform/window/Window.h"

struct SDL_Window;

namespace platform::window {

// The SDL window behind a window of the SDL back end (message thread); null
// for other back ends and for windows that do not exist.
SDL_Window* sdlWindowOf(const Backend& backend, WindowId id);

}  // namespace platform::window
