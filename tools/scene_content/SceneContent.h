#pragma once
// Turns a readable scene source (content/scene/*.txt) into the resources it
// names, each through the engine's or the game's own writer: models with
// their materials, motion lists, camera lists, timelines, effect lists, 2D
// effects, the
// dice board's course and square positions and the minigames' data blocks.
// They stand as loose files of the resource folder, and go into one archive
// when the scene names one: the archive loads them at once with its list,
// the loose files serve the modes whose lists do not hold it.
// One record a line, '#' starts a comment; paths are resource paths
// (backslashes), sources are files below the content folder:
//
//   archive <path>                  first record, if any: the resources go
//                                   into this archive
//   model <path> <model source>     the model and its materials
//   motions <path> <motion source>  a motion list (motion, track and key
//                                   records, as in a model source)
//   camera <path>                   a camera list; then one line a cut:
//     cut <frames> <eye x y z> <target x y z> <fov> [<last eye x y z>]
//                                   (the eye moves to the last eye over the cut)
//   boardcamera <path> <course source> <height> <distance>
//                                   a camera list of one cut, a frame a square
//                                   of the course: the eye the distance behind
//                                   the square and the height above it
//   timeline <path> <end frame> [<timeline source>]
//                                   a timeline, without tracks or with the
//                                   source's: "unit <name> <class> <move
//                                   line>" (a unit the timeline keeps),
//                                   "resource <unit> <property> <class>
//                                   <path>" and "number <unit> <property>
//                                   <value>" (set at frame 0), and "vector
//                                   <unit> <property> (<frame> <x> <y>
//                                   <z>)..." (keys blended one to the next)
//   effect <path> <frame rate> [<effect source>]
//                                   an effect list: without a source, one
//                                   without generators; with one, its
//                                   generators (see EffectContent.h) and
//                                   their texture animation at the same path
//   texture <path> <texture source> a texture of a system texture source
//                                   (see SystemTextures.h)
//   effect2d <path> <source>        a 2D effect from its source (see
//                                   tools/effect2d_content/Effect2DSource.h)
//   grasswind <path> <source>       a grass-wind animation from its source
//                                   (see GrassWindSource.h)
//   course <path> <course source>   the board's squares: kinds and events
//   nodes <path> <course source>    the board's squares: where they stand
//   mini3 <path>                    minigame 3's scene layout as built
//   mini6 <path> <fever speed>      minigame 6's data
//
// A course source: "areas <a> <b> <c> <d>" (the squares of the four
// areas), "start <x> <y> <z>", then runs of squares, each the next
// <count> squares one step of (dx, dz) on from the last:
//   run <count> <kind> <event> <dx> <dz>
//
// The same sources always give the same bytes. One thread.

#include <functional>
#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

class VxDTI;

namespace scenecontent {

struct Resource {
    const VxDTI* mClass = nullptr;
    std::string mPath;  // resource path, backslashes
    std::string mExtension;
    std::vector<u8> mBytes;
};

struct Output {
    std::string mArchive;  // empty: loose files
    std::vector<Resource> mResources;
};

// Reads a source file below the content folder by its name there.
using SourceReader = std::function<bool(const std::string& name, std::string* text)>;

// False with "<file>:<line>: why" (the scene's or a source's) in error.
// The materials are made for the shader package of the stamp (0: none).
bool build(const std::string& scene, const std::string& sceneName, const SourceReader& read, u32 packageStamp,
           Output* out, std::string* error);

// The loose files below the resource folder, and the archive's file when
// there is one: below the folder under the archive's path, or at
// archiveFile when given (an archive that another tool completes with its
// own members); false with the reason.
bool write(const Output& out, const std::string& resourceFolder, std::string* error,
           const std::string& archiveFile = "");

}  // namespace scenecontent
