/*
 * Checks a touch against the window's size, moves its point from window to screen coordinates and
 * posts it to the headless back end as one contact. The checks come before the post, so a touch
 * they refuse queues nothing.
 */
#include "platform/automation/ScreenTouch.h"

namespace platform::automation {

bool deliverTouch(window::Backend& windows, window::WindowId id, const TouchCommand& touch, std::string* reason) {
    auto fail = [&](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    auto* headless = dynamic_cast<window::HeadlessBackend*>(&windows);
    if (!headless) return fail("touches are delivered through the headless window back end only");
    int32_t width = 0;
    int32_t height = 0;
    if (id == 0 || !windows.getClientSize(id, &width, &height)) return fail("the screen has no window");
    if (touch.mX100 < 0 || touch.mY100 < 0 || touch.mX100 >= width * 100 || touch.mY100 >= height * 100)
        return fail("the point is outside the screen");
    // The window's drawing area starts at its corner (no frame headless).
    int32_t left = 0;
    int32_t top = 0;
    // Turns the screen's origin into client coordinates; taking it away below gives a screen
    // position. If left comes back as -100, a point at 500 hundredths goes to 10500.
    if (!windows.screenToClient(id, &left, &top)) return fail("the screen has no window");
    window::TouchInput contact;
    contact.x = touch.mX100 - left * 100;
    contact.y = touch.mY100 - top * 100;
    contact.id = touch.mContact;
    contact.flags = touch.mAction == TOUCH_DOWN ? window::kTouchDown
        : touch.mAction == TOUCH_MOVE           ? window::kTouchMove
                                                : window::kTouchUp;
    if (!headless->postTouch(id, &contact, 1)) return fail("the window takes no touch input");
    return true;
}

}  // namespace platform::automation
