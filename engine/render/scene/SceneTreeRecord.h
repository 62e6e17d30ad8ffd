#pragma once
// The two words a light or a wind keeps for the scene system's trees: which
// tree holds it (0 the light tree, 1 the wind tree, in the low 4 bits) and
// its leaf there (null while in none), plus the registration number the
// scene system orders equal priorities by. Written by the scene system only.

#include "engine/base/VxTypes.h"

struct SceneTreeRecord {
    u32 mTree = 0;
    void* mpNode = nullptr;
    u32 mSequence = 0;
};
