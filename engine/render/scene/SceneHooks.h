#pragma once
// What the scene system asks of the units it lists and of the folders above
// it, which it never includes: the unit system's drawable test and sort key,
// each light's and wind's tree record and box, the light, wind and tone-map
// queries over their buckets (the scene's units), the shadow queries (the
// shadow system), the fog query (the world's fogs) and the box trees (the
// collision system). sScene's own queries forward to these.
// Each of those folders fills its hooks once, in a static initialiser (a
// `const bool k... = [] {...}()` in the source named at each slot below),
// while the program loads and before main; nothing in the programs changes
// them later (a test may stand its own in). A hook left empty answers
// nothing (no light, no fog, no tree, an undrawable unit of the last kind).
// The readers are sScene's sources (sScene.cpp, sSceneLights.cpp) unless a
// slot says otherwise. Read on any thread.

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
    // The unit system's drawable test. Filled by engine/scene/sUnit.cpp
    // (sUnit; without a unit system, active with both draw switches on).
    bool (*isDrawable)(const cUnit* unit) = nullptr;
    // An active unit's bucket kind and value; false for one not active.
    // Filled by engine/scene/sUnit.cpp.
    bool (*sortKey)(cUnit* unit, u32* kind, u32* value) = nullptr;
    // The record a light or a wind keeps for the scene (the number equal
    // priorities go by); null for other units. Filled by
    // engine/scene/SceneUnitQueries.cpp.
    SceneTreeRecord* (*record)(cUnit* unit) = nullptr;
};
Units& units();

// The units of one tree: the record of a unit that may stand in it (null
// for one that never does) and whether it belongs there now, with its box.
// Both trees' slots are filled by engine/scene/SceneUnitQueries.cpp
// (uLight for the light tree; uGrassWind, its point and line winds, for the
// wind tree).
struct TreeUnits {
    SceneTreeRecord* (*record)(cUnit* unit) = nullptr;
    bool (*bounds)(cUnit* unit, VxAABB* box) = nullptr;
};
TreeUnits& lightTreeUnits();
TreeUnits& windTreeUnits();

// Filled by engine/collision/cSceneBVHTree.cpp (cSceneBVHTree).
struct Trees {
    // A new empty tree (the scene owns and deletes it). Read when sScene is
    // made (its light and wind trees).
    cSceneTree* (*create)() = nullptr;
};
Trees& trees();

// Filled by engine/scene/SceneUnitQueries.cpp (the scene's light units).
struct Lights {
    u32 (*collect)(const sScene& scene, uLight** out, u32 viewIndex, u32 groupMask, u32 capacity,
                   const VxVector4& sphere) = nullptr;
    void (*gather)(const sScene& scene, cDraw* draw, u32 groupMask, u32 flags, const VxVector4& sphere) = nullptr;
    void (*writeParams)(const sScene& scene, cDraw* draw, u32 groupMask, u32 maximum,
                        const VxVector4& sphere) = nullptr;
};
Lights& lights();

// Filled by engine/scene/SceneUnitQueries.cpp (the scene's wind units).
struct Winds {
    u32 (*collect)(const sScene& scene, u32 capacity, const VxAABB& box, uGrassWind** out, u32 typeMask,
                   u32 groupMask) = nullptr;
    void (*writeParams)(const sScene& scene, cDraw* draw, u32 capacity, const VxAABB& box, u32 typeMask, u32 groupMask,
                        f32 frequencyScale, f32 directionalScale, f32 localScale) = nullptr;
};
Winds& winds();

// Filled by engine/scene/SceneUnitQueries.cpp (the scene's tone-map units).
struct ToneMaps {
    // Writes the block of the tone-map control of the draw's mode and view;
    // false when none applies.
    bool (*apply)(const sScene& scene, cDraw* draw) = nullptr;
};
ToneMaps& toneMaps();

// Filled by engine/world/SceneFogQueries.cpp (uFog).
struct Fogs {
    // Writes the parameters of the fog of the draw's mode, view and class
    // mask into *value; false when none applies.
    bool (*write)(const sScene& scene, cDraw* draw, u32 classMask, uintptr_t* value) = nullptr;
};
Fogs& fogs();

// Filled by engine/shadow/SceneShadowQueries.cpp (the scene's shadow units).
struct Shadows {
    // The shadow-region factors of groups 0 and others over a sphere. Read
    // by the light gathering (engine/scene/SceneUnitQueries.cpp).
    void (*regionFactors)(const sScene& scene, u32 viewBit, const VxVector4& sphere, f32* first, f32* others) = nullptr;
    bool (*find)(const sScene& scene, cDraw* draw, u32 id) = nullptr;
    void (*selectObject)(const sScene& scene, cDraw* draw, u32 idMask, u32 limit0, u32 limit1,
                         const VxVector4& sphere) = nullptr;
    void (*clearSlot)(cDraw* draw, u32 slot) = nullptr;
    uShadow* (*findFor)(const sScene& scene, cUnit* object) = nullptr;
};
Shadows& shadows();

}  // namespace nSceneHooks
