#pragma once
// Turns a readable model source (content/model/*.model) into the model,
// material and motion-list files through the engine's own writers. The
// source is a line format, one record a line, '#' starts a comment:
//
//   joint <number> <parent index|-> <symmetry index|-> <length> <x> <y> <z>
//   part <number>
//   material <name> <id>                        a standard material
//   box <part> <material index> <x> <y> <z> <width> <height> <depth> <u> <v>
//   prism <part> <material index> <x> <y> <z> <radius> <height> <sides> <u> <v>
//                                               a box or an upright prism
//                                               standing on (x, y, z), all its
//                                               vertices at the colour
//                                               coordinates (u, v)
//   disc <part> <material index> <x> <y> <z> <radius> <height> <sides> <u> <v>
//                                               a prism standing on (x, y, z)
//                                               along +z (towards the camera
//                                               of a scene seen from above)
//   text <part> <material index> <x> <y> <z> <cell> <depth> <u> <v> <turn>
//        <up|down> <letters>                    raised lettering of boxes in a
//                                               five-by-seven font, centred on
//                                               (x, y) and standing on z; turn
//                                               0/90/180/270 degrees from +x;
//                                               down: as read once the model
//                                               is half turned about x
//   shade <top> <x faces> <z faces> <bottom>    the share of their colour
//                                               the faces of the shapes
//                                               after it keep (0 to 1; all
//                                               ones, the start, share the
//                                               corners of a shape)
//   mesh <part> <material index> <layout> [<layout> ...]   then
//     v <values of the layout, in order>         one line a vertex
//     t <a> <b> <c>                              a triangle of the mesh's vertices
//   motion <frames> <loop frame> [<number>]      a motion (at the number given,
//                                                the slots before it empty, or
//                                                the next); then its tracks:
//     track <format> <usage> <joint number>      then its keys:
//       key <frame> <x> <y> <z> [<w>]
//
// Layout elements: pos3f, nrm3f, uv2f (floats), idx4u8 and wgt4u8 (bytes).
// A mesh's vertex format is named VF_<element>_<element>..., its word the
// name's hash in the upper 20 bits, as the shader package names formats.
// The package's unlit model shader colours a pos3f uv2f mesh by its
// coordinates (red u, green v, blue one half): shapes are plain colours.
// Each joint carries the radius round it that the engine culls the model
// by: the distance to the model's farthest vertex, so that a model whose
// joint stands off the screen still draws what reaches into it.
// The same source always gives the same bytes. Any thread.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace modelcontent {

struct Output {
    std::vector<u8> mModel;
    std::vector<u8> mMaterials;
    std::vector<u8> mMotions;  // a list without motions when the source has none
};

// False with a message naming the line for a source it cannot build.
// The material file carries the stamp of the shader package it is made
// for (the engine refuses it under another package); 0 makes it for none.
bool build(const std::string& source, Output* out, std::string* error, u32 packageStamp = 0);
// The motion list of a source of motion, track and key records alone.
bool buildMotions(const std::string& source, std::vector<u8>* out, std::string* error);
// The stamp of a built shader package file; false when the file cannot be
// read or is too short to hold one.
bool readPackageStamp(const std::string& path, u32* stamp);

}  // namespace modelcontent
