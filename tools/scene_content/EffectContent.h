#pragma once
// Turns a readable effect source (content/effect/*.txt) into an effect list
// of particle generators, through the engine's effect-list writer, and the
// one-pattern texture animation its generators draw with. One statement a
// line, '#' starts a comment; every "generator" starts an entry and the
// statements after it set that entry (values not given keep the defaults
// in brackets):
//
//   generator <billboard | strip | sized>
//   texture <path> <width> <height>   the texture and its size in texels
//                                     (the animation's one pattern covers it)
//   capacity <1-1024>                 particles alive at once [16]
//   emit <count> <run> <runs>         births a step, steps a run (0: every
//                                     step), runs in all (0: no end) [1 0 0]
//   life <fade in> <hold> <fade out>  the alpha's steps [0 30 10]
//   colours <ARGB> [<ARGB>]           start colour, or a random one between
//                                     two [FFFFFFFF]; written AARRGGBB, kept
//                                     as the engine packs vertex colours
//                                     (red in the low byte)
//   size <base> [<extra>]             quad size and its random extra [1 0]
//   speed <base> [<extra>]            speed a step along the direction [0]
//   spread <x> <z>                    random turn of the direction (+Y) about
//                                     X and Z, radians either way [0 0]
//   damping <factor>                  speed factor a step [1]
//   gravity <value>                   added to the fall a step [0]
//   spin <base> [<extra>]             turn a step, radians [0]
//   sphere <radius>                   births spread over a sphere [a point]
//   blend <0-16>                      the primitive blend mode [1]
//   points <count> [<fade kind>]      strip: trail points and the colour
//                                     fade along them [4 0]
//   ends <ARGB> [<ARGB>]              strip: the colour at the trail's end
//   substeps <0-8>                    strip: quads between two points [0]
//   width <w> <h>                     sized: the quad's width and height [1 1]
//
// The same source always gives the same bytes. Any thread.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace effectcontent {

struct Output {
    std::vector<u8> mList;  // the effect list file
    std::vector<u8> mAnim;  // the texture animation file (empty: none)
};

// The list of `text` playing at `rate`, its generators drawing with the
// animation at `animPath`; false with "line <n>: why" in error.
bool build(const std::string& text, f32 rate, const std::string& animPath, Output* out, std::string* error);

}  // namespace effectcontent
