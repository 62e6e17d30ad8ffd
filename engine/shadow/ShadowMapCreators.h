#pragma once
// The makers of the shadow maps of one spot or point set (or cache pair).
// The shadow system's groups call them when they are built; any map may
// stay null when it cannot be made. The shared pair holds the group's
// depth-stencil textures (slot 0 square, slot 1 the point atlas) that later
// maps of the same size share device memory with; the four counters count
// the shadow maps, work maps, depth-stencil maps and cache maps made in one
// group build. Frame thread.

#include "engine/base/VxTypes.h"

namespace nDraw {
class Texture;
}

// Square maps of size x size. Type 0: a depth-format map only; type 1: a
// colour map, a work map ("TempTexture", when asked for) and a depth-stencil
// map ("DepthStencil"); other types a colour map and a depth-stencil map.
void createSpotShadowMaps(u32 type, u32 size, nDraw::Texture** map, nDraw::Texture** work,
                          nDraw::Texture** depthStencil, bool forCache, nDraw::Texture* shared[2], u32 counters[4],
                          bool forSet);
// An atlas of six faces, 3 x size wide and 2 x size high: a colour map, a
// work map when asked for and a depth-stencil map, for every type.
void createPointShadowMaps(u32 type, u32 size, nDraw::Texture** map, nDraw::Texture** work,
                           nDraw::Texture** depthStencil, bool forCache, nDraw::Texture* shared[2], u32 counters[4],
                           bool forSet);

// The targets of one spot (square, s x s) or point (atlas, 3s x 2s) shadow
// map. Type 1 is a variance map (two 16-bit moments); type 0 a depth map
// (square) or a distance map (atlas). The scratch and depth-stencil slots
// may be null; the scratch is made only where the map needs one. Without
// the cache or pooled flag the scratch and depth-stencil textures are the
// owner class's shared "TempTexture" and "DepthStencil". shareColour and
// shareDepth are device textures to share (either may be null). A texture
// that cannot be made leaves its slot null.
void createShadowSquareTargets(u32 type, u32 size, nDraw::Texture** map, nDraw::Texture** scratch,
                               nDraw::Texture** depthStencil, bool cache, nDraw::Texture* shareColour,
                               nDraw::Texture* shareDepth, bool pooled);
void createShadowAtlasTargets(u32 type, u32 size, nDraw::Texture** map, nDraw::Texture** scratch,
                              nDraw::Texture** depthStencil, bool cache, nDraw::Texture* shareColour,
                              nDraw::Texture* shareDepth, bool pooled);

// The texture when the device made it, else null (and it is released).
nDraw::Texture* keepIfMade(nDraw::Texture* texture);
