#pragma once
// Builds the scene system's loaded textures from readable sources under
// content/system: a font sheet from a bitmap font kept as text (optionally
// scaled up for the detail font), the default environment cube from six
// face gradients, the compare ramp and round spots. The result is a TEX
// file written with the engine's writer (one level, 8-bit RGBA). Any
// thread.
//
// Sources (one statement a line, '#' starts a comment):
//   font <cell width> <cell height> <columns> <rows>
//     glyph <code>            followed by rows of '#' (opaque) and '.'
//     same <code> <code>      the second code's glyph for the first
//   cube <size>
//     face <0-5> <r g b a of the top row> <r g b a of the bottom row>
//   ramp <width> <height>
//   spot <size>               a white round spot, its alpha falling to the
//                             edge (the particles' texture)

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace systemtextures {

struct Image {
    u32 width = 0;
    u32 height = 0;
    u32 faces = 1;  // 6 for a cube
    std::vector<u32> texels;  // face by face, rows top down, red in the low byte
};

// The image of a source, scaled up `scale` times (1 or more); false and a
// message naming the line for bad input.
bool build(const std::string& text, u32 scale, Image* out, std::string* error);
// The TEX file of an image.
bool writeTex(const Image& image, std::vector<u8>* out);

}  // namespace systemtextures
