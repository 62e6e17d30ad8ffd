// Model particles in scene-unit mode: every particle carries a model unit
// of the scene that the generator writes each frame - its place, the one
// primitive it shows, the colour of that primitive's material, its
// transparency per viewport, sort value, fog and lights.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/effect/PolygonQuad.h"
#include "engine/effect/cParticleGeneratorModel.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/effect/uSynchroModel.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/render/material/MaterialStd.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/shader/sShader2.h"

namespace gen_model_scene_units_test {

using namespace fxtest;

namespace {

using G = cParticleGeneratorModel;
using MP = ModelParticle;

// Shared by modelFile, materialFile and shownParts, so parts, primitives and materials all run
// over the same indices 0 to 3.
constexpr u32 kPrimitives = 4;

// Four unit quads: primitive i in group i with material i.
Bytes modelFile() {
    rModelWriter w;
    rModelWriter::JointDesc root;
    root.mJoint = {0, rModel::kNoJoint, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
    w.mJoints = {root};
    for (u32 i = 0; i < kPrimitives; ++i) {
        rModel::Part part{};
        part.mPartNo = i;
        w.mParts.push_back(part);
        w.mMaterials.push_back("mat" + std::to_string(i));
        rModel::Primitive p{};
        p.mPassMask = 1;
        // The group sits in the low bits and the material index starts at bit 12. Primitive 2
        // therefore gets 0x07002002: group 2, material 2.
        p.mPartWord = i | (i << 12) | (7u << 24);
        p.mFlags = 1;
        p.mStride = 28;
        p.mTopology = 4;
        p.mIndexStart = 6 * i;
        p.mIndexNum = 6;
        rModel::Bounding b{};
        b.mSphere[3] = 0.75f;
        b.mAxes[0][0] = b.mAxes[1][1] = b.mAxes[2][2] = 1.0f;
        w.mPrimitives.push_back({p, {b}});
        // Every primitive indexes the same four vertices, as two triangles sharing the edge 1-2.
        // Only the index ranges differ: primitive 2 owns indices 12 to 17.
        for (u16 v : {0, 1, 2, 2, 1, 3}) w.mIndices.push_back(v);
    }
    // Zeroed vertex data is enough because the tests read unit state, not geometry; 28 has to
    // match mStride above.
    w.mVertices.assign(4 * 28, 0);
    w.mVertexNum = 4;
    w.mPolygonNum = 2 * kPrimitives;
    w.mSphere = {0, 0, 0, 1};
    w.mBoxMin = {-0.5f, -0.5f, -0.5f, 0};
    w.mBoxMax = {0.5f, 0.5f, 0.5f, 0};
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    return bytes;
}

Bytes materialFile() {
    rMaterialWriter w;
    // Read from the running shader system, which must exist before this function is called.
    w.mStamp = sShader2::getInstance()->getStamp();
    for (u32 i = 0; i < kPrimitives; ++i) {
        // These names repeat the ones modelFile gives its materials, in the same order.
        w.add(("mat" + std::to_string(i)).c_str());
        rMaterialWriter::Material& m = w.mMaterials.back();
        m.mClassId = nDraw::MaterialStd::DTI.getId();
        m.mBlend = "BSModelOpaque";
        m.mDepthStencil = "DSModelOpaque";
    }
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    return bytes;
}

// A scene-unit block: size 1, the colour, unit scale vector, born in
// `group`, the draw word 0x55, the options word (parameter 268) and the
// sort bias (parameter 288).
Bytes sceneBlock(u32 group, u32 colour, u32 options = 0, s32 sortBias = 16) {
    Bytes p(G::kParamBytes + 0x40);
    put16(p, 3, 6);
    put32(p, 8, 0x55);
    // This word switches the generator to scene units; without it the same kind of block gives
    // draw type 5 or 30 instead of 55.
    put32(p, 24, 0x10000u);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);
    // Both colour words get the same value, so a test can expect one exact colour.
    put32(p, 72, colour);
    put32(p, 76, colour);
    putText(p, 80, "fx\\box");
    for (u32 axis = 0; axis < 3; ++axis) putF(p, 144 + 8 * axis, 1.0f);
    // The group base starts at bit 12 and the group range at bit 22 stays zero, so the birth group
    // is exact: group 2 gives 0x2060.
    put32(p, 256, 6u << 4 | group << 12);
    put32(p, 268, options);
    put32(p, 288, static_cast<u32>(sortBias));
    return p;
}

// A material that notes the colour it is given.
class NotedColour : public nDraw::MaterialStd {
public:
    // Copies the values and does not call the base class, so the standard material's own colour is
    // left untouched.
    void setBaseColor(const f32 color[4]) override {
        for (u32 i = 0; i < 4; ++i) mColour[i] = color[i];
        ++mCalls;
    }
    f32 mColour[4] = {};
    // Tells a fresh send from values left by an earlier one; the test sets it back to 0 before
    // each write.
    u32 mCalls = 0;
};

// Tests start an effect from a sceneBlock, step it so that the generator makes and writes the
// particle's unit, then read that unit back. Some change the particle or effect afterwards and
// call writeSceneModel directly, which repeats the write without moving the particle.
class SceneUnitsTest : public FamilyFixture {
protected:
    void SetUp() override {
        FamilyFixture::SetUp();
        // Both files must be in place before start() is called, since the block names the model as
        // fx\box.
        ASSERT_TRUE(mTree.write("nativeDX11/fx/box.mod", str(modelFile())));
        ASSERT_TRUE(mTree.write("nativeDX11/fx/box.mrl", str(materialFile())));
    }
    uEffect* start(const Bytes& p) {
        FamilyEntry s;
        s.kind = 5;
        s.capacity = 4;
        s.run = 1;
        s.repeat = 1;
        s.motion = 0;
        return play(s, p);
    }
    static G* gen(uEffect* e) { return static_cast<G*>(e->getGenerators()); }
    static MP* first(uEffect* e) { return static_cast<MP*>(gen(e)->mpFirst); }
    // The alive check comes first so that a unit the scene has removed gives null instead of a
    // stale pointer. The cast relies on the generator attaching only uSynchroModel units, which
    // the first test confirms through the class record.
    static uSynchroModel* unitOf(uEffect* e) {
        G* g = gen(e);
        return g->isAttachedUnitAlive(g->mpFirst) ? static_cast<uSynchroModel*>(g->attachedUnit(g->mpFirst)) : nullptr;
    }
    // One effect step, then the unit passes.
    void step(uEffect* e) {
        // The generator writes the unit during the effect's frame, so the unit passes have to come
        // second to work on this frame's values.
        frame(e);
        mUnits->update();
    }
    // Part numbers equal group and primitive numbers in this model, so the result reads directly
    // as the list of primitives shown.
    static std::vector<u32> shownParts(const uSynchroModel* u) {
        std::vector<u32> out;
        for (u32 i = 0; i < kPrimitives; ++i)
            if (u->getPartDisp(i)) out.push_back(i);
        return out;
    }
};

TEST_F(SceneUnitsTest, EachParticleCarriesAModelUnitOnTheModelLine) {
    uEffect* e = start(sceneBlock(2, 0xFF204060u));
    ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
    EXPECT_EQ(gen(e)->mDrawType, 55);
    step(e);
    uSynchroModel* u = unitOf(e);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->getDTI(), &uSynchroModel::DTI);
    EXPECT_EQ(u->getMoveLine(), 30u);
    EXPECT_EQ(u->getModel(), gen(e)->getModel());
    EXPECT_EQ(u->getDrawWord(), 0x55u);
    EXPECT_EQ(u->mSymmetry, 0u);
    // Born in group 2: only primitive 2 is shown, and both send flags are
    // spent.
    EXPECT_EQ(shownParts(u), (std::vector<u32>{2}));
    EXPECT_EQ(first(e)->mFlags & (MP::PRIM_CHANGED | MP::COLOR_CHANGED), 0u);
    // The unit sits where its particle is, unscaled and unturned.
    const MP* p = first(e);
    // The unit is placed at the position blended by the frame fraction, so the expectation goes
    // through the same blend instead of reading one stored position.
    const VxVector4 at = PolygonQuad::blendPosition(*p, gen(e)->mFrameFraction);
    EXPECT_FLOAT_EQ(u->mPos.y, at.y);
    EXPECT_NEAR(u->mScale.x, 1.0f, 1e-6f);
    EXPECT_NEAR(u->mQuat.w, 1.0f, 1e-6f);
    // The effect draws nothing itself.
    EXPECT_EQ(gen(e)->mDrawnNum, 0u);
    hide(e);
}

TEST_F(SceneUnitsTest, EventModeUsesTheSecondModelLine) {
    uEffect* e = start(sceneBlock(0, 0xFF204060u));
    ASSERT_NE(e, nullptr);
    // Both flags are set after the start but before the first step, because the unit takes its
    // move line and symmetry when that step makes and writes it.
    e->mModeFlags |= uEffect::MODE_EVENT;
    gen(e)->mNewParticleFlags |= cParticleGenerator::NEW_MIRRORED;
    step(e);
    uSynchroModel* u = unitOf(e);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->getMoveLine(), 31u);
    // A mirrored owner draws its units through the symmetry draw.
    EXPECT_EQ(u->mSymmetry, 1u);
    hide(e);
}

TEST_F(SceneUnitsTest, PrimitiveAndColourAreSentOnlyWhenFlagged) {
    uEffect* e = start(sceneBlock(1, 0xFF204060u));
    ASSERT_NE(e, nullptr);
    step(e);
    uSynchroModel* u = unitOf(e);
    ASSERT_NE(u, nullptr);
    MP* p = first(e);
    // 256 is full level, so 128 is one half. Both stored copies are set, which makes any blend
    // between them 128 too.
    p->mVertexValue[0] = p->mVertexValue[1] = 128;  // level one half
    struct Case {
        const char* what;
        u32 flags;
        f32 partFrame;
        std::vector<u32> shown;
        bool coloured;
    };
    // The order matters, as the shown part carries over: the first two cases expect primitive 1
    // from birth. A position is truncated, 2.7 to 2, but -0.5 must show nothing although
    // truncation alone would give 0. The primitive flag on its own also sends the colour.
    const Case cases[] = {
        {"neither flag: nothing sent", 0, 3.0f, {1}, false},
        {"colour alone", MP::COLOR_CHANGED, 3.0f, {1}, true},
        {"primitive at 2.7 shows primitive 2", MP::PRIM_CHANGED, 2.7f, {2}, true},
        {"a position past the model shows none", MP::PRIM_CHANGED, 9.0f, {}, true},
        {"a negative position shows none", MP::PRIM_CHANGED, -0.5f, {}, true},
    };
    // The drawn primitive's material notes what it is given.
    auto* material = new NotedColour();
    // Slot 1 belongs to the primitive picked at birth. The loop changes only mPartFrame, not the
    // particle's drawn primitive, so the colour keeps going to this material even when another
    // part or none is shown.
    u->setMaterial(1, material);
    // The unit holds its own reference from setMaterial, and that one keeps the pointer valid for
    // the loop below.
    material->release();
    for (const Case& c : cases) {
        material->mCalls = 0;
        p->mFlags = (p->mFlags & ~(MP::PRIM_CHANGED | MP::COLOR_CHANGED)) | c.flags;
        p->mPartFrame = c.partFrame;
        gen(e)->writeSceneModel(p, u);
        EXPECT_EQ(shownParts(u), c.shown) << c.what;
        const f32* rgba = material->mColour;
        EXPECT_EQ(material->mCalls, c.coloured ? 1u : 0u) << c.what;
        if (c.coloured) {
            // The low byte of 0xFF204060 is the first component: 0x60 / 255 x 0.5 is about 0.188.
            // The level scales alpha as well, from 1 to 0.5.
            EXPECT_NEAR(rgba[0], 0x60 / 255.0f * 0.5f, 1e-6f) << c.what;
            EXPECT_NEAR(rgba[1], 0x40 / 255.0f * 0.5f, 1e-6f) << c.what;
            EXPECT_NEAR(rgba[2], 0x20 / 255.0f * 0.5f, 1e-6f) << c.what;
            EXPECT_NEAR(rgba[3], 0.5f, 1e-6f) << c.what;
        }
        EXPECT_EQ(p->mFlags & (MP::PRIM_CHANGED | MP::COLOR_CHANGED), 0u) << c.what;
    }
    hide(e);
}

TEST_F(SceneUnitsTest, TransparencyLinkAndSortFollowTheEffect) {
    // Half alpha; options bits 20 and 25.
    uEffect* e = start(sceneBlock(0, 0x80FFFFFFu, (1u << 20) | (1u << 25)));
    ASSERT_NE(e, nullptr);
    // Only viewport 3 is dimmed, so its factor becomes 0.5 x 128 / 255, about 0.251, while
    // viewport 0 keeps the plain alpha of about 0.502.
    e->mTransparency[3] = 0.5f;
    step(e);
    uSynchroModel* u = unitOf(e);
    ASSERT_NE(u, nullptr);
    const f32 alpha = 128.0f / 255.0f;
    EXPECT_FLOAT_EQ(u->getAlpha(), alpha);
    EXPECT_FLOAT_EQ(u->getViewFactor(0), alpha);
    EXPECT_FLOAT_EQ(u->getViewFactor(3), 0.5f * alpha);
    // The two options bits set in the block arrive as 0x8 and 0x100 on top of the effect's draw
    // mode.
    EXPECT_EQ(u->mSynchro.mViewWord, e->getDrawMode() | 0x8u | 0x100u);
    EXPECT_EQ(u->mSynchro.mViewportMask, e->getViewMask() & 0x3FFFu);
    struct Case {
        s32 bias;
        s32 sort;
    };
    // The sort value is the effect's bias plus the block's 16, held within plus or minus
    // 0x7FFF0000. 100 gives 116; the second sum would be 0x7FFF0008 and the third -0x7FFF0004, so
    // both are clamped.
    const Case cases[] = {
        {100, 116},
        {0x7FFF0000 - 8, 0x7FFF0000},
        {-0x7FFF0000 - 20, -0x7FFF0000},
    };
    for (const Case& c : cases) {
        e->mDrawDepthBias = c.bias;
        gen(e)->writeSceneModel(first(e), u);
        EXPECT_EQ(u->getPriorityBias(), c.sort) << c.bias;
    }
    hide(e);
}

TEST_F(SceneUnitsTest, FogByTheEffectsGroupAndNoLights) {
    uEffect* e = start(sceneBlock(0, 0xFF204060u));
    ASSERT_NE(e, nullptr);
    step(e);
    uSynchroModel* u = unitOf(e);
    ASSERT_NE(u, nullptr);
    // Group 2 gets a distance of 250, which the unit must report as its fog distance; group 8 must
    // leave the fog off.
    mFx->setCullDist(250.0f, 2);
    SynchroLightSet lit;
    lit.mSphereOn = lit.mPointOn = 1;
    lit.mKind = 3;
    for (const u32 group : {2u, 8u}) {
        e->setCullingGroup(group);
        // Set again on each pass, so the zero check below shows that this very write cleared the
        // lights.
        u->setLightSet(lit);
        gen(e)->writeSceneModel(first(e), u);
        EXPECT_EQ(u->getFogOn(), group != 8) << group;
        if (group != 8) {
            EXPECT_EQ(u->getFogDistance(), 250.0f);
            // Fog is measured from the emitter's place, not from the particle's.
            EXPECT_EQ(u->getFogPosition().x, gen(e)->mScaledMatrix.m[3][0]);
        }
        EXPECT_EQ(u->getLightSet().mSphereOn + u->getLightSet().mPointOn + u->getLightSet().mKind, 0) << group;
    }
    hide(e);
}

TEST_F(SceneUnitsTest, UnitRemovedByTheSceneIsReplacedAndSentAgain) {
    uEffect* e = start(sceneBlock(3, 0xFF204060u));
    ASSERT_NE(e, nullptr);
    step(e);
    uSynchroModel* old = unitOf(e);
    ASSERT_NE(old, nullptr);
    old->kill();
    // Lets the scene drop the killed unit before the next effect step, in which the generator
    // finds it gone and makes another.
    mUnits->update();
    step(e);
    uSynchroModel* u = unitOf(e);
    ASSERT_NE(u, nullptr);
    EXPECT_NE(u, old);
    // The first unit had already used up the send flags, so the right primitive on the new unit
    // shows that they were raised again.
    EXPECT_EQ(shownParts(u), (std::vector<u32>{3}));
    // Releasing the particle kills its unit.
    gen(e)->releaseParticle(gen(e)->mpFirst);
    // No unit update runs after the release, so the kill has to show at once.
    EXPECT_FALSE(u->isActive());
    hide(e);
}

}  // namespace

}  // namespace gen_model_scene_units_test
