#pragma once
// Reads a shown SDL window back from the X server. Kept apart from the
// tests: Xlib's macros clash with GoogleTest's names.

struct SDL_Window;

struct XWindowShot {
    bool isX11 = false;  // the window lives on an X server
    bool viewable = false;  // mapped and visible
    int width = 0;  // of the X window
    int height = 0;
    int rootX = 0;  // its top-left corner on the screen
    int rootY = 0;
    bool gotImage = false;
    int imageWidth = 0;  // of the screenshot taken
    int imageHeight = 0;
    int errors = 0;  // X errors on the way
};

// Fills shot; false when the window is not an X window.
bool takeXWindowShot(SDL_Window* window, XWindowShot* shot);
