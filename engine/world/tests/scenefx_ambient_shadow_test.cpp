// The ambient shadow: its placement, decay values, projector, the pass and
// blend by blend type and group, and the box it records into the ambient
// mask.
#include <gtest/gtest.h>

#include "engine/math/VxMatrixOps.h"
#include "engine/scene/uCoord.h"
#include "engine/world/tests/scenefx_fixture.h"
#include "engine/world/uAmbientShadow.h"

namespace {

// A parent whose joints all stand at one matrix.
class Carrier : public uCoord {
public:
    // Points into the object itself, so a change to world is seen at the next call without setting
    // the parent again.
    const VxMatrix* getWorldMatrix(s32) override { return &world; }
    VxMatrix world = vxIdentity();
};

TEST(AmbientShadow, DecayValues) {
    uAmbientShadow unit;
    EXPECT_EQ(unit.mDrawMode, 0x13u);
    // The range is 101 - 1 = 100, and the first value is its reciprocal, 0.01.
    unit.mStart = 1, unit.mEnd = 101, unit.mStartDecay = 10, unit.mEndDecay = 50;
    f32 d[3];
    unit.decayValues(d);
    EXPECT_FLOAT_EQ(d[0], 0.01f);
    EXPECT_FLOAT_EQ(d[1], 10.0f);
    EXPECT_FLOAT_EQ(d[2], 2.0f);
    // Start and end now coincide, and the reciprocal of a zero range does not exist. The fixed
    // values 1, 0, 1 come back although both decay settings are still 10 and 50.
    unit.mEnd = 1;
    unit.decayValues(d);
    EXPECT_EQ(d[0], 1.0f);
    EXPECT_EQ(d[1], 0.0f);
    EXPECT_EQ(d[2], 1.0f);
}

// Group 3 gives pass 0 and blend 623 for both types. Group 5 separates them: type 0 succeeds with
// blend 0, while type 1 returns false.
TEST(AmbientShadow, PassAndBlendByTypeAndGroup) {
    struct Case {
        u32 type, group;
        bool set;
        u32 pass, blend;
    };
    for (const Case c :
         {Case{0, 0, true, 0, 620}, Case{0, 2, true, 0, 622}, Case{1, 1, true, 1, 625}, Case{1, 3, true, 0, 623},
          Case{0, 3, true, 0, 623}, Case{0, 5, true, 0, 0}, Case{1, 5, false, 0, 0}}) {
        // No case expects 9, so an output that was not written fails the comparison.
        u32 pass = 9, blend = 9;
        EXPECT_EQ(uAmbientShadow::passAndBlend(c.type, c.group, &pass, &blend), c.set) << c.type << "," << c.group;
        // On a false return the two outputs are left unchecked.
        if (!c.set) continue;
        EXPECT_EQ(pass, c.pass) << c.type << "," << c.group;
        EXPECT_EQ(blend, c.blend) << c.type << "," << c.group;
    }
}

TEST(AmbientShadow, PlacementFollowsAParentUntilItDies) {
    uAmbientShadow unit;
    unit.mPos = vxVector(1, 2, 3);
    unit.mDir = vxVector(0, 0, 2);
    Carrier parent;
    // Points are row vectors times this matrix. The position (1, 2, 3) gets x = 1*0 + 3*(-1) + 100
    // = 97 and z = 1*1 + 3*0 = 1. The direction (0, 0, 2) takes no translation, so its x is 2*(-1)
    // = -2.
    parent.world.m[3][0] = 100.0f;
    parent.world.m[0][0] = 0.0f, parent.world.m[0][2] = 1.0f;  // x turns into z
    parent.world.m[2][2] = 0.0f, parent.world.m[2][0] = -1.0f;
    unit.setParent(&parent);
    unit.movePassB();
    EXPECT_FLOAT_EQ(unit.mWorldPos.x, 97.0f);
    EXPECT_FLOAT_EQ(unit.mWorldPos.z, 1.0f);
    EXPECT_FLOAT_EQ(unit.mWorldDir.x, -2.0f) << "not normalised";
    parent.kill();
    // The dead parent is dropped during this call, and the placement falls back to the unit's own
    // position, (1, 2, 3).
    unit.movePassB();
    EXPECT_EQ(unit.getParent(), nullptr);
    EXPECT_EQ(unit.mWorldPos.x, 1.0f);
    EXPECT_EQ(unit.mWorldPos.z, 3.0f);

    // Projection type 2 yields the identity whatever the unit's position and direction are.
    unit.mProjectionType = 2;
    const VxMatrix m = unit.projectorMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);
}

using AmbientShadowDrawTest = scenefxtest::SceneFxFixture;

TEST_F(AmbientShadowDrawTest, BoxIntoTheAmbientMask) {
    const s32 viewport[4] = {0, 0, 64, 64};
    uAmbientShadow unit;
    // This scene lacks the 0x20000 flag that the loop below adds to get an ambient mask, so the
    // draw must record nothing.
    draw->setScene(scene(64, 64, nDraw::Scene::FLAG_READABLE_DEPTH));
    draw->setView(vxIdentity(), matrixPerspective(1.0f, 100.0f, 1.0f, 1.0f), viewport, 1.0f);
    unit.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u) << "no ambient mask";

    auto* shape = targetResource(16, 16, 1);
    struct Case {
        u32 projection, type, group;
        bool texture;
        f32 spread;
    };
    for (const Case c : {Case{0, 0, 0, false, 0}, Case{1, 1, 2, false, 4}, Case{0, 0, 3, true, 4}}) {
        // Starts a new frame for each case, as the check below expects exactly one draw per case.
        newFrame();
        draw->setScene(scene(64, 64, nDraw::Scene::FLAG_READABLE_DEPTH | 0x20000));
        draw->setView(vxIdentity(), matrixPerspective(1.0f, 100.0f, 1.0f, 1.0f), viewport, 1.0f);
        ASSERT_NE(draw->getScene()->mpAmbientMask, nullptr);
        unit.mProjectionType = c.projection, unit.mBlendType = c.type, unit.mAmbientMaskGroup = c.group;
        unit.setTexture(c.texture ? shape : nullptr);
        unit.mSpread = c.spread;
        unit.draw(draw.get());
        EXPECT_FALSE(shaderFailed()) << c.projection;
        const auto d = draws();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0]->count, 18u);
        EXPECT_EQ(draw->getTags()[0].key >> 27, 10u);
        // executedDraws() finishes the command list, so it comes after the checks on the recorded
        // draws and tags.
        EXPECT_EQ(executedDraws(), 1u) << c.projection << " " << c.texture;
    }
    // The last case leaves the shared texture set on the unit, so it is taken off before the unit
    // goes out of scope.
    unit.setTexture(nullptr);
}

}  // namespace
