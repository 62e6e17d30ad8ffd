#pragma once
// The draw-state slots of the fog inputs and switches, and the fog programs:
// the numbers the fog units (engine/world) bind and the primitive states of
// the renderer read back to pick their own fog variant. Constants only; any
// thread.

#include "engine/base/VxTypes.h"

namespace nFogSlots {
constexpr u32 OBJ_FOG_PARAMS = 611, OBJ_SCATTER_PARAMS = 612, OBJ_CURVE = 613;
constexpr u32 OBJ_FOG_TABLE = 918, OBJ_FOG_LOOKUP = 919, OBJ_HEIGHT_MAP = 920, OBJ_FRONT_DEPTH = 921,
              OBJ_BACK_DEPTH = 922, OBJ_FRONT_COPY = 923, OBJ_BACK_COPY = 924;
constexpr u32 OBJ_SCENE_COLOUR = 790, OBJ_SCENE_DEPTH = 792;
// Switches; each slot's own entry is its neutral or no-fog variant.
constexpr u32 OBJ_COLOUR = 1222, OBJ_COLOUR_PAIR = 1229, OBJ_HEIGHT = 1205, OBJ_HEIGHT_PAIR = 1206, OBJ_DISTANCE = 1214,
              OBJ_DIFFUSE = 1202, kDiffuseBlend = 1203;
constexpr u32 kScatterColour = 0x7A3C14D5u, kScatterColourPair = 0x4E91B4D6u;
// Blend presets: composing (the shader mixes the copy), blended, the first
// scattering pass, and one write mask a fog-table channel.
constexpr u32 OBJ_BLEND_COMPOSE = 371, OBJ_BLEND_BLENDED = 3009, OBJ_BLEND_FIRST = 608, OBJ_BLEND_CHANNEL0 = 3005;
constexpr u32 OBJ_DEPTH = 422, OBJ_RASTER = 431;
constexpr u32 kFogTableTechnique = 0x2C17EAB2u, kScreenFogTechnique = 0x51D0FAB3u, kScatterTechnique = 0x93A4CAB4u;
// The sky fog's one program, bound to both colour switches.
constexpr u32 kSkyFogObject = 0xA2B;
}  // namespace nFogSlots
