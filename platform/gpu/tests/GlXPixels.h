#pragma once
// Reads pixels of a shown SDL window back from the X server. Kept apart
// from the tests: Xlib's macros clash with GoogleTest's names.

#include <stdint.h>

struct SDL_Window;

// The colour (red, green, blue) of the window's pixel at (x, y), row 0 on
// top; false when it cannot be read.
bool readXWindowPixel(SDL_Window* window, int x, int y, uint8_t rgb[3]);
