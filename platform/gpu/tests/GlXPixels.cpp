/*
 * Fetches a one-pixel image from the X server through the window handles SDL reports, then scales
 * each channel to 0..255 by the image's own masks.
 */
#include "GlXPixels.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool readXWindowPixel(SDL_Window* window, int x, int y, uint8_t rgb[3]) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    XSync(display, False);
    XImage* image = XGetImage(display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long p = XGetPixel(image, 0, 0);
    // Mask 0xf800 gives shift 11 and a remaining mask of 31, so a field of 31 becomes 255; a zero
    // mask gives 0.
    auto channel = [p](unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) mask >>= 1, ++shift;
        return static_cast<uint8_t>(((p >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    rgb[0] = channel(image->red_mask);
    rgb[1] = channel(image->green_mask);
    rgb[2] = channel(image->blue_mask);
    XDestroyImage(image);
    return true;
}
