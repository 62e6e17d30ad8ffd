#pragma once
// The shadow system without a camera or renderer: view 0 (and 1 when
// asked) is a camera at the origin looking down -z, 90 degrees, square,
// on a 100 x 100 region; spot shadow units that are spheres on the axis.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/shadow/cShadowPriorityState.h"
#include "engine/shadow/sShadow.h"
#include "engine/shadow/uShadow.h"

namespace shadowtest {

inline void activate(cUnit& unit) {
    VxPropertyList list;
    unit.registerProperties(&list);
    list.findByName("mBeFlag")->setU32(cUnit::STATE_ACTIVE);
}

// Views shown: bit v for viewport v.
inline u32 gShownViews = 1;

inline bool testView(u32 view, sShadow::ViewInfo* info) {
    if (view >= 12 || ((gShownViews >> view) & 1u) == 0) return false;
    if (info) {
        const s32 region[4] = {0, 0, 100, 100};
        VxFrustum f;
        f.frustumFromFovFar(kVxHalfPi, 1.0f, 1.0f, 10000.0f);
        info->setupFrom(view, region, vxIdentity(), matrixPerspective(1.0f, 10000.0f, kVxHalfPi, 1.0f), f.mPlanes);
    }
    return true;
}

// A spot (or point) shadow: a sphere at distance `z` in front of the camera.
class TestShadow : public uShadow {
public:
    explicit TestShadow(f32 z, f32 radius = 10.0f, u32 kind = KIND_SPOT, u32 managed = 2) {
        mShadowKind = kind;
        mManagedType = managed;
        place(z, radius);
        activate(*this);
        if (sShadow* s = sShadow::getInstance()) s->registerShadow(this);
    }
    ~TestShadow() override {
        if (sShadow* s = sShadow::getInstance()) s->unregisterShadow(this);
    }
    void place(f32 z, f32 radius) { sphere = {0.0f, 0.0f, -z, radius}; }
    bool getBoundingSphere(VxVector4* out) override {
        *out = sphere;
        return true;
    }
    VxVector4 sphere;
};

class ShadowSystem : public ::testing::Test {
protected:
    void SetUp() override {
        gShownViews = 1;
        sShadow::setViewSource(&testView);
        system = std::make_unique<sShadow>(64);
        ASSERT_EQ(sShadow::getInstance(), system.get());
    }
    void TearDown() override {
        shadows.clear();
        system.reset();
        sShadow::setViewSource(nullptr);
    }
    TestShadow* add(f32 z, f32 radius = 10.0f, u32 kind = uShadow::KIND_SPOT, u32 managed = 2) {
        shadows.push_back(std::make_unique<TestShadow>(z, radius, kind, managed));
        return shadows.back().get();
    }
    cShadowPriorityState* state(const uShadow* shadow, u32 view = 0) {
        sShadow::Node* node = system->findNode(shadow);
        return node ? node->mpState[view] : nullptr;
    }
    bool assigned(const uShadow* shadow, u32 view = 0) {
        sShadow::Assignment a;
        return system->findAssignment(view, shadow, &a);
    }
    s32 setOf(const uShadow* shadow, u32 view = 0) {
        for (u32 s = 0; s < sShadow::kSlots; ++s) {
            const sShadow::Slot& slot = system->getSlot(view, s);
            if (slot.mpNode && slot.mpNode->mpShadow == shadow) return slot.mResource;
        }
        return -2;
    }

    std::unique_ptr<sShadow> system;
    std::vector<std::unique_ptr<TestShadow>> shadows;
};

}  // namespace shadowtest
