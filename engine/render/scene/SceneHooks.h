#pragma once
// What the scene system asks of the units it lists and of the folders above
// it, which it never includes: the unit system's drawable test and sort key,
// each light's and wind's tree record and box, the light, wind and tone-map
// queries over their buckets (the scene's units), the shadow queries (the
// shadow system), the fog query (the world's fogs) and the box trees (the
// collision system). sScene's own queries forward to these.
// Each of those folders fills its hooks once, while the engine loads; a hook
// left empty answers nothing (no light, no fog, no tree, an undrawable unit
// of the last kind). Filled before main, read on any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"

class cDraw;
class cSceneTree;
class cUnit;
class sScene;
class uGrassWind;
class uLight;
class uShadow;
struct SceneTreeRecord;

namespace nSceneHooks {

struct Units {
    // The unit system's drawable test.
    bool (*isDrawable)(const cUnit* unit) = nullptr;
    // An active unit's bucket kind and value; false for one not active.
    bool (*sortKey)(cUnit* unit, u32* kind, u32* value) = nullptr;
    // The record a light or a wind keeps for the scene (the number equal
    // priorities go by); null for other units.
    SceneTreeRecord* (*record)(cUnit* unit) = nullptr;
};
Units& units();

// The units of one tree: the record of a unit that may stand in it (null
// for one that never does) and whether it belongs there now, with its box.
struct TreeUnits {
    SceneTreeRecord* (*record)(cUnit* unit) = nullptr;
    bool (*bounds)(cUnit* unit, VxAABB* box) = nullptr;
};
TreeUnits& lightTreeUnits();
TreeUnits& windTreeUnits();

struct Trees {
    // A new empty tree (the scene owns and deletes it).
    cSceneTree* (*create)() = nullptr;
};
Trees& trees();

struct Lights {
    u32 (*collect)(const sScene& scene, uLight** out, u32 viewIndex, u32 groupMask, u32 capacity,
                   const VxVector4& sphere) = nullptr;
    void (*gather)(const sScene& scene, cDraw* draw, u32 groupMask, u32 flags, const VxVector4& sphere) = nullptr;
    void (*writeParams)(const sScene& scene, cDraw* draw, u32 groupMask, u32 maximum,
                        const VxVector4& sphere) = nullptr;
};
Lights& lights();

struct Winds {
    u32 (*collect)(const sScene& scene, u32 capacity, const VxAABB& box, uGrassWind** out, u32 typeMask,
                   u32 groupMask) = nullptr;
    void (*writeParams)(const sScene& scene, cDraw* draw, u32 capacity, const VxAABB& box, u32 typeMask, u32 groupMask,
                        f32 frequencyScale, f32 directionalScale, f32 localScale) = nullptr;
};
Winds& winds();

struct ToneMaps {
    // Writes the block of the tone-map control of the draw's mode and view;
    // false when none applies.
    bool (*apply)(const sScene& scene, cDraw* draw) = nullptr;
};
ToneMaps& toneMaps();

struct Fogs {
    // Writes the parameters of the fog of the draw's mode, view and class
    // mask into *value; false when none applies.
    bool (*write)(const sScene& scene, cDraw* draw, u32 classMask, uintptr_t* value) = nullptr;
};
Fogs& fogs();

struct Shadows {
    // The shadow-region factors of groups 0 and others over a sphere.
    void (*regionFactors)(const sScene& scene, u32 viewBit, const VxVector4& sphere, f32* first, f32* others) = nullptr;
    bool (*find)(const sScene& scene, cDraw* draw, u32 id) = nullptr;
    void (*selectObject)(const sScene& scene, cDraw* draw, u32 idMask, u32 limit0, u32 limit1,
                         const VxVector4& sphere) = nullptr;
    void (*clearSlot)(cDraw* draw, u32 slot) = nullptr;
    uShadow* (*findFor)(const sScene& scene, cUnit* object) = nullptr;
};
Shadows& shadows();

}  // namespace nSceneHooks
