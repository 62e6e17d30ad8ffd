#pragma once
// Writes TEX files, the format rTexture loads: the header, the cube block of
// cube maps, the level-offset table and every level of every face, face by
// face, each face's levels from the top down, each level at the pitches of
// nDraw::Texture::getSubresourcePitch. Tests and the content tools make
// their textures with it. Any thread.

#include <vector>

#include "engine/base/VxTypes.h"

class VxStream;

class rTextureWriter {
public:
    struct Description {
        u32 kind = 2;  // 1 or 2 two-dimensional, 3 volume, 6 cube
        u32 width = 0;
        u32 height = 0;
        u32 depth = 1;  // volume slices; 1 otherwise
        u32 levels = 1;  // 1 to the full chain
        u32 format = 7;  // engine format code
        u32 faces = 1;  // 6 for a cube
        u32 sizeShift = 0;  // the stored image is the nominal one shifted right by it
        bool srgb = true;  // the variant for sRGB output (version 157), else 0x809D
        f32 cubeBlock[27] = {};
    };

    // The bytes of level `level` of one face (a volume level with its
    // slices).
    static u32 levelBytes(const Description& d, u32 level);
    // The file, with the level data given face by face, each face's levels
    // from the top down (faces x levels blocks of levelBytes each). False
    // for a description the fields cannot hold or data of other sizes.
    static bool write(const Description& d, const std::vector<std::vector<u8>>& levels, std::vector<u8>* out);
    static bool write(const Description& d, const std::vector<std::vector<u8>>& levels, VxStream* stream);
};
