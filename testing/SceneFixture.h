#pragma once
// Small units for the scene system's tests: lights with a settable box,
// priority and local bit, and a way to make any unit active.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/core/VxPropertyList.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/uGrassWind.h"
#include "engine/scene/uLight.h"

namespace scenetest {

inline void activate(cUnit& unit) {
    VxPropertyList list;
    unit.registerProperties(&list);
    list.findByName("mBeFlag")->setU32(cUnit::STATE_ACTIVE);
}

// A light with a sphere of its own and a shader handle.
class TestLight : public uLight {
public:
    explicit TestLight(bool local, u32 priority = 127, VxVector4 centre = {0.0f, 0.0f, 0.0f, 1.0f}, f32 radius = 1.0f)
        : uLight(local ? 2u : 1u, 0, local) {
        setPriority(priority);
        place(centre, radius);
        mExactTechnique = 0x1000u | 1304u;
        mApproximateTechnique = 0x2000u | 1300u;
        activate(*this);
    }
    void place(VxVector4 c, f32 r) {
        mSphere = {c.x, c.y, c.z, r};
        mBoxMin = {c.x - r, c.y - r, c.z - r, 0.0f};
        mBoxMax = {c.x + r, c.y + r, c.z + r, 0.0f};
    }
    void clearTechnique() { mExactTechnique = 0; }
    void setLocal(bool on) { mLightWord = on ? (mLightWord | LOCAL_BIT) : (mLightWord & ~LOCAL_BIT); }
};

class SceneTest : public ::testing::Test {
protected:
    sScene scene;

    std::vector<cUnit*> bucket(u32 kind) const {
        std::vector<cUnit*> out;
        for (u32 i = 0; i < scene.getBucket(kind).count; ++i) out.push_back(scene.getBucketEntry(kind, i));
        return out;
    }
};

}  // namespace scenetest
