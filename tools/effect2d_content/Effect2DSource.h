#pragma once
// Reads a readable 2D effect source (content/effect2d/*.txt) into the
// 2D effect writer: flashes of light drawn as outlines that grow from the
// effect's position and fade. One record a line, '#' starts a comment:
//
//   fps <frame rate 1-240>          the effect's base frame rate (60)
//   priority <n>                    the draw priority (0)
//   ring <points 3-16> <colour> <size> <growth> <fade in> <hold> <fade out> [<delay>]
//       one outline of evenly spaced points around the position: its
//       colour as eight hex digits (as the effect stores it), its size in
//       pixels at birth, what it grows a frame, the frames it takes to
//       fade in, to stay and to fade out, and the frames before it appears
//
// An effect holds 1 to 32 rings. One thread.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

class Effect2DWriter;

namespace effect2dsource {

// The limits of the ring records.
constexpr u32 kRingPointsMin = 3, kRingPointsMax = 16, kRingsMax = 32;

// False with "line N: why" in error.
bool read(const std::string& text, Effect2DWriter* writer, std::string* error);

// read, then the writer's build.
bool build(const std::string& text, std::vector<u8>* out, std::string* error);

}  // namespace effect2dsource
