#pragma once
// A window description for tests: the title, the frame's corner, the client
// size and an owner.

#include "platform/window/Window.h"

namespace platform::window::testing_window {

inline WindowDesc desc(const char* title, int32_t x, int32_t y, int32_t w, int32_t h, WindowId owner = 0) {
    WindowDesc d;
    d.title = title;
    d.className = "VX";
    d.x = x;
    d.y = y;
    d.clientWidth = w;
    d.clientHeight = h;
    d.owner = owner;
    return d;
}

}  // namespace platform::window::testing_window
