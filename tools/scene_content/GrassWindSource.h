#pragma once
// Grass-wind animations from their text sources: the records of an
// animation (the unit class it is made for, its frame count, priority,
// looping and auto death) and its tracks, each naming a float property of
// the wind unit with its minimum, maximum and keys. Used by the content
// tool on one thread.
//
//   class uGrassWindPoint        # the unit class (default uGrassWindDirection)
//   frames 60                    # 1-100000
//   priority 127                 # 0-255
//   loop on | off
//   death on | off
//   track mAmplification 0.5 2.0 # name, minimum, maximum
//   key 0 0.0                    # frame 0-32767, share of the range 0-1
//
// Keys follow their track in rising frames.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace grasswindsource {

// The animation's file bytes; false with "line N: why" in error.
bool build(const std::string& text, std::vector<u8>* out, std::string* error);

}  // namespace grasswindsource
