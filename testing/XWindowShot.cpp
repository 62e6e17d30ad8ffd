/*
 * Asks the X server, over SDL's own connection, for a window's state, place and picture size, and
 * counts the errors with a handler that is in force only meanwhile.
 */
#include "testing/XWindowShot.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

int gErrors = 0;

int countError(Display*, XErrorEvent*) {
    ++gErrors;
    return 0;
}

}  // namespace

bool takeXWindowShot(SDL_Window* window, XWindowShot* shot) {
    *shot = XWindowShot{};
    SDL_SysWMinfo info;
    // SDL reads this version to know which layout of the struct the caller was built with, so it
    // must be set before the query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    shot->isX11 = true;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;

    // Errors are counted, not fatal, while we look.
    gErrors = 0;
    const XErrorHandler previous = XSetErrorHandler(countError);
    XSync(display, False);
    XWindowAttributes attr;
    if (XGetWindowAttributes(display, xwindow, &attr)) {
        shot->viewable = attr.map_state == IsViewable;
        shot->width = attr.width;
        shot->height = attr.height;
        Window child;
        XTranslateCoordinates(display, xwindow, attr.root, 0, 0, &shot->rootX, &shot->rootY, &child);
        XImage* image = XGetImage(display, xwindow, 0, 0, static_cast<unsigned>(attr.width),
                                  static_cast<unsigned>(attr.height), AllPlanes, ZPixmap);
        if (image) {
            shot->gotImage = true;
            shot->imageWidth = image->width;
            shot->imageHeight = image->height;
            XDestroyImage(image);
        }
    }
    // Refusals still on the way must arrive while countError is installed; after the switch they
    // would go to the previous handler and miss the count.
    XSync(display, False);
    XSetErrorHandler(previous);
    shot->errors = gErrors;
    return true;
}
