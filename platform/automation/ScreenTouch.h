#pragma once
// A harness's touch (Protocol.h's TouchCommand) delivered to a window the
// way a real touch arrives: a touch message of one contact in the window
// back end's event queue, at the screen position of the point, so that the
// shell's window procedure reads and decodes it as any other. Only the
// headless back end takes scripted touch messages.
//
// Any thread (the back end's queue is).

#include <string>

#include "platform/automation/Protocol.h"
#include "platform/window/Window.h"

namespace platform::automation {

// False, with the reason, when the back end takes no scripted touches, the
// window does not exist or takes no touch input, or the point lies outside
// its drawing area.
bool deliverTouch(window::Backend& windows, window::WindowId id, const TouchCommand& touch, std::string* reason);

}  // namespace platform::automation
