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
