// Model particles: every particle shows one primitive of the entry's
// model, picked by group number, stepped like a flip-book, with its own
// animation playback, texture-coordinate layers and world matrix.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/effect/cParticleGeneratorModel.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/render/material/MaterialStd.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/shader/sShader2.h"

namespace gen_model_test {

using namespace fxtest;

namespace {

using G = cParticleGeneratorModel;
using MP = ModelParticle;

// A model of `parts.size()` unit quads, primitive i in group parts[i], all
// with material 0.
Bytes modelFile(const std::vector<u32>& parts) {
    rModelWriter w;
    rModelWriter::JointDesc root;
    root.mJoint = {0, rModel::kNoJoint, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
    w.mJoints = {root};
    rModel::Part part{};
    w.mParts.push_back(part);
    w.mMaterials.push_back("mat0");
    u32 idx = 0;
    for (u32 group : parts) {
        rModel::Primitive p{};
        p.mPassMask = 1;
        p.mPartWord = group | (7u << 24);
        p.mFlags = 1;
        p.mStride = 28;
        p.mTopology = 4;
        p.mIndexStart = idx;
        p.mIndexNum = 6;
        rModel::Bounding b{};
        b.mSphere[3] = 0.75f;
        b.mAxes[0][0] = b.mAxes[1][1] = b.mAxes[2][2] = 1.0f;
        w.mPrimitives.push_back({p, {b}});
        idx += 6;
    }
    w.mVertices.assign(4 * 28, 0);
    for (size_t i = 0; i < parts.size(); ++i)
        for (u16 v : {0, 1, 2, 2, 1, 3}) w.mIndices.push_back(v);
    w.mVertexNum = 4;
    w.mPolygonNum = static_cast<u32>(parts.size() * 2);
    w.mSphere = {0, 0, 0, 1};
    w.mBoxMin = {-0.5f, -0.5f, -0.5f, 0};
    w.mBoxMax = {0.5f, 0.5f, 0.5f, 0};
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    return bytes;
}

Bytes materialFile(bool standard) {
    rMaterialWriter w;
    w.mStamp = sShader2::getInstance()->getStamp();
    w.add("mat0");
    rMaterialWriter::Material& m = w.mMaterials.back();
    m.mClassId = standard ? nDraw::MaterialStd::DTI.getId() : nDraw::MaterialStdPN::DTI.getId();
    m.mBlend = "BSModelOpaque";
    m.mDepthStencil = "DSModelOpaque";
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    return bytes;
}

// The u32 at `at` of a track-free block: the orientation and group word.
u32 kinds(u32 groupBase, u32 groupRange, u32 orientation = 0) {
    return 6u << 4 | orientation << 8 | groupBase << 12 | groupRange << 22;
}

// A model particle block: size 1, level 1, white, unit scale vector, no
// rotation, the given group word and group flags (parameter 268).
Bytes modelBlock(u32 groupWord, u32 partFlags = 0, f32 groupStep = 0.0f) {
    Bytes p(G::kParamBytes + 0x40);
    put16(p, 3, 6);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);
    put32(p, 72, 0xFF204060u);
    put32(p, 76, 0xFF204060u);
    putText(p, 80, "fx\\box");
    for (u32 axis = 0; axis < 3; ++axis) putF(p, 144 + 8 * axis, 1.0f);
    put32(p, 256, groupWord);
    putF(p, 264, groupStep);
    put32(p, 268, partFlags);
    putF(p, 276, 0.25f);
    return p;
}

// A one-key live scalar track of value v.
Bytes constantTrack(f32 v) {
    Bytes t(16);
    put32(t, 0, 1);
    putF(t, 8, v);
    return t;
}

class ModelGenTest : public FamilyFixture {
protected:
    void SetUp() override {
        FamilyFixture::SetUp();
        useModel({0, 1, 2, 3}, true);
    }
    void useModel(const std::vector<u32>& parts, bool standard) {
        ASSERT_TRUE(mTree.write("nativeDX11/fx/box.mod", str(modelFile(parts))));
        ASSERT_TRUE(mTree.write("nativeDX11/fx/box.mrl", str(materialFile(standard))));
    }
    uEffect* start(const Bytes& p, u16 capacity = 8) {
        FamilyEntry s;
        s.kind = 5;
        s.capacity = capacity;
        s.run = 1;
        s.repeat = 1;
        s.motion = 0;
        return play(s, p);
    }
    static G* gen(uEffect* e) { return static_cast<G*>(e->getGenerators()); }
    static MP* first(uEffect* e) { return static_cast<MP*>(gen(e)->mpFirst); }
};

TEST_F(ModelGenTest, DrawTypeFollowsTheFadeAndSceneUnitSwitches) {
    struct Case {
        bool faded, sceneUnits;
        u8 draw;
    } cases[] = {{false, false, 5}, {true, false, 30}, {false, true, 55}, {true, true, 55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.faded << " " << c.sceneUnits);
        Bytes p = modelBlock(kinds(0, 0));
        if (c.faded) {
            put16(p, 2, 1);
            put16(p, 62, static_cast<u16>(p.size()));
            p = cat(p, Bytes(48));
        }
        if (c.sceneUnits) put32(p, 24, 0x10000u);
        uEffect* e = start(p);
        ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
        EXPECT_EQ(std::string(gen(e)->getDTI()->getName()), "cParticleGeneratorModel");
        EXPECT_EQ(gen(e)->mDrawType, c.draw);
        hide(e);
    }
}

TEST_F(ModelGenTest, RefusesCutBlocksAndMaterialsThatAreNotStandard) {
    Bytes cut = modelBlock(kinds(0, 0));
    cut.resize(G::kParamBytes - 1);
    EXPECT_EQ(start(cut), nullptr);
    // A derived or other material class fails the start; scene units
    // do not draw through the materials and start.
    useModel({0, 1}, false);
    mManager = std::make_unique<sResource>();
    mManager->setRootDirectory(mTree.root().c_str());
    EXPECT_EQ(start(modelBlock(kinds(0, 0))), nullptr);
    Bytes units = modelBlock(kinds(0, 0));
    put32(units, 24, 0x10000u);
    uEffect* e = start(units);
    ASSERT_NE(e, nullptr);
    hide(e);
}

TEST_F(ModelGenTest, BirthPicksTheFirstPrimitiveOfTheGroup) {
    // Groups 5, 2, 2, 7: group 2 is primitive 1; group 9 matches none.
    useModel({5, 2, 2, 7}, true);
    mManager = std::make_unique<sResource>();
    mManager->setRootDirectory(mTree.root().c_str());
    for (auto [group, index] : {std::pair<u32, u32>{2, 1}, {7, 3}, {9, 0}}) {
        SCOPED_TRACE(group);
        uEffect* e = start(modelBlock(kinds(group, 0)));
        ASSERT_NE(e, nullptr);
        frame(e);
        MP* p = first(e);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->drawnPrimitive(), index);
        EXPECT_FLOAT_EQ(p->mPartFrame, static_cast<f32>(group));
        EXPECT_FLOAT_EQ(p->mDrawValue, 0.25f);
        EXPECT_EQ(p->mColor[0], 0xFF204060u);
        EXPECT_EQ(p->mFlags & (MP::PRIM_CHANGED | MP::COLOR_CHANGED), MP::PRIM_CHANGED | MP::COLOR_CHANGED);
        // No animation block: the playback is clear.
        EXPECT_EQ(p->mAnim.mFrameCount, 1u);
        EXPECT_EQ(p->mAnim.mOptions, 0u);
        hide(e);
    }
}

TEST_F(ModelGenTest, GroupStepsLikeAFlipBook) {
    // Four primitives in groups 0-3; each case starts at a position with a
    // step and the group flags, and names the position and group after
    // one step (or that the particle ends).
    struct Case {
        const char* name;
        f32 from, step;
        u16 flags;
        bool alive;
        f32 to;
        u32 primitive;
        bool steps;
    } cases[] = {
        {"forward", 1.0f, 1.0f, MP::PART_STEP, true, 2.0f, 2, true},
        {"stops at the last", 3.0f, 1.0f, MP::PART_STEP, true, 3.0f, 3, false},
        {"loops", 3.5f, 1.0f, MP::PART_STEP | MP::PART_LOOP, true, 0.5f, 0, true},
        {"end ends", 3.0f, 1.0f, MP::PART_STEP | MP::PART_END_KILLS, false, 0, 0, true},
        {"reverse small fraction", 3.05f, 1.0f, MP::PART_STEP | MP::PART_REVERSE, true, 2.05f, 2, true},
        {"reverse large fraction", 3.15f, 1.0f, MP::PART_STEP | MP::PART_REVERSE, true, 2.15f, 3, true},
        {"reverse stops at 0", 0.5f, 1.0f, MP::PART_STEP | MP::PART_REVERSE, true, 0.0f, 0, false},
        {"reverse loops", 0.5f, 1.0f, MP::PART_STEP | MP::PART_REVERSE | MP::PART_LOOP, true, 3.5f, 0, true},
        {"step 0 keeps it", 2.0f, 0.0f, MP::PART_STEP, true, 2.0f, 2, true},
    };
    uEffect* e = start(modelBlock(kinds(0, 0)));
    ASSERT_NE(e, nullptr);
    frame(e);
    MP* p = first(e);
    ASSERT_NE(p, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->mPartFrame = c.from;
        p->mPartStep = c.step;
        p->mPartFlags = c.flags;
        p->mFlags = (p->mFlags & ~(MP::GROUP_SKIP | MP::GROUP_TRACK | MP::GROUP_STEP_TRACK | MP::PRIM_CHANGED)) |
            MP::GROUP_STEPS;
        p->mPartWord = static_cast<u16>((p->mPartWord & 0xFF00u) | G::findPrimitive(gen(e)->getModel(), u32(c.from)));
        const bool alive = gen(e)->stepGroup(p);
        EXPECT_EQ(alive, c.alive);
        if (!alive) continue;
        EXPECT_NEAR(p->mPartFrame, c.to, 1e-5f);
        EXPECT_EQ(p->drawnPrimitive(), c.primitive);
        EXPECT_EQ((p->mFlags & MP::GROUP_STEPS) != 0, c.steps);
    }
    hide(e);
}

TEST_F(ModelGenTest, FirstGroupStepAfterBirthIsSkipped) {
    uEffect* e = start(modelBlock(kinds(0, 0), MP::PART_STEP | MP::PART_LOOP, 1.0f));
    ASSERT_NE(e, nullptr);
    frame(e);
    MP* p = first(e);
    ASSERT_NE(p, nullptr);
    // The birth frame's step is the skipped one: the group stays at 0.
    EXPECT_EQ(p->drawnPrimitive(), 0u);
    EXPECT_EQ(p->mFlags & MP::GROUP_SKIP, 0u);
    const std::vector<u32> expected = {0, 1, 2, 3, 0};
    for (size_t i = 1; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        frame(e);
        ASSERT_EQ(first(e), p);
        EXPECT_EQ(p->drawnPrimitive(), expected[i]);
    }
    hide(e);
}

// The spin turns the rotation by its speed each step, the speed then
// damped by the block's factor at +280.
TEST_F(ModelGenTest, SpinIsDampedByItsFactor) {
    for (f32 damping : {0.5f, 1.0f}) {
        SCOPED_TRACE(damping);
        Bytes b = modelBlock(kinds(0, 0));
        putF(b, 232, 0.5f);  // spin x: base 0.5, no range
        putF(b, 280, damping);
        uEffect* e = start(b);
        ASSERT_NE(e, nullptr);
        frame(e);
        MP* p = first(e);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->mFlags & MP::SPIN, 0u);
        const f32 speed = p->mSpin.x;
        frame(e);
        ASSERT_EQ(first(e), p);
        EXPECT_FLOAT_EQ(p->mRotation[p->current()].x - p->mRotation[p->previous()].x, speed);
        EXPECT_FLOAT_EQ(p->mSpin.x, speed * damping);
        hide(e);
    }
}

TEST_F(ModelGenTest, FrameAdvanceAndSetFrameRules) {
    struct Case {
        const char* name;
        u16 flags;
        f32 from, speed;
        bool alive;
        f32 to;
    } advance[] = {
        {"not playing", 0, 1.0f, 1.0f, true, 1.0f},
        {"forward", MP::PLAY_ON, 1.0f, 1.5f, true, 2.5f},
        {"forward loops", MP::PLAY_ON | MP::PLAY_LOOP, 3.0f, 1.5f, true, 0.5f},
        {"forward holds the last", MP::PLAY_ON, 3.0f, 1.5f, true, 3.99999f},
        {"forward ends", MP::PLAY_ON | MP::PLAY_END_KILLS, 3.0f, 1.5f, false, 3.99999f},
        {"reverse loops", MP::PLAY_ON | MP::PLAY_REVERSE | MP::PLAY_LOOP, 0.5f, 1.0f, true, 3.5f},
        {"reverse holds 0", MP::PLAY_ON | MP::PLAY_REVERSE, 0.5f, 1.0f, true, 0.0f},
        {"reverse ends", MP::PLAY_ON | MP::PLAY_REVERSE | MP::PLAY_END_KILLS, 0.5f, 1.0f, false, 0.0f},
    };
    for (const Case& c : advance) {
        SCOPED_TRACE(c.name);
        MP::Anim a{};
        a.mPlayFlags = c.flags;
        a.mFrameCount = 4;
        a.mLastFrame = 3;
        a.mFrame = c.from;
        a.mSpeed = c.speed;
        EXPECT_EQ(G::advanceFrame(a), c.alive);
        EXPECT_NEAR(a.mFrame, c.to, 1e-5f);
    }
    struct Set {
        u16 flags;
        f32 value;
        bool alive;
        f32 to;
    } sets[] = {
        {MP::PLAY_LOOP, -1.0f, true, 3.0f},       {MP::PLAY_LOOP, 5.0f, true, 1.0f},           {0, -1.0f, true, 0.0f},
        {MP::PLAY_END_KILLS, -1.0f, false, 0.0f}, {MP::PLAY_END_KILLS, 4.0f, false, 3.99999f}, {0, 2.5f, true, 2.5f},
    };
    for (const Set& c : sets) {
        SCOPED_TRACE(c.value);
        MP::Anim a{};
        a.mPlayFlags = c.flags;
        a.mFrameCount = 4;
        a.mLastFrame = 3;
        EXPECT_EQ(G::setPlaybackFrame(a, c.value), c.alive);
        EXPECT_NEAR(a.mFrame, c.to, 1e-5f);
    }
}

TEST_F(ModelGenTest, TrackGivenStepMovesTheFrameTwicePerUpdate) {
    // Animation 0 of the pattern file has two frames; the frame track gives
    // the step 1.5, looping: 3.0 a step, wrapped after each advance.
    Bytes p = modelBlock(kinds(0, 0));
    const u32 anim = static_cast<u32>(p.size());
    put16(p, 312, static_cast<u16>(anim));
    Bytes a(G::kAnimBlockBytes);
    put16(a, 64, MP::PLAY_ON | MP::PLAY_LOOP);
    p = cat(p, a);
    put16(p, 68, static_cast<u16>(p.size()));
    p = cat(p, constantTrack(1.5f));
    put16(p, 64, 0x100);
    p[314] = 0x11;
    // The animation resource path (the list resolves it at 304 of the
    // animation block's own path field).
    putText(p, anim, "fx\\anim");
    uEffect* e = start(p);
    ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
    frame(e);
    MP* m = first(e);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(gen(e)->getAnim(), nullptr);
    EXPECT_EQ(m->mAnim.mFrameCount, 2u);
    EXPECT_EQ(m->mFlags & MP::FRAME_TRACK, MP::FRAME_TRACK);
    const f32 f0 = m->mAnim.mFrame;
    frame(e);
    // Two advances of 1.5 on a loop of 2: +3.0, minus 2 after each pass.
    f32 expect = f0 + 1.5f;
    if (expect >= 2.0f) expect -= 2.0f;
    expect += 1.5f;
    if (expect >= 2.0f) expect -= 2.0f;
    EXPECT_NEAR(m->mAnim.mFrame, expect, 1e-5f);
    EXPECT_FLOAT_EQ(m->mAnim.mFrames[m->current()], m->mAnim.mFrame);
    hide(e);
}

TEST_F(ModelGenTest, TextureLayersScrollOnlyTheSteppedCount) {
    for (u8 layers : {u8{1}, u8{4}}) {
        SCOPED_TRACE(int{layers});
        Bytes p = modelBlock(kinds(0, 0));
        // A scroll block that does not move, then the layer records.
        put16(p, 308, static_cast<u16>(p.size()));
        p = cat(p, Bytes(cParticleGenerator::kScrollBlockBytes));
        put16(p, 310, static_cast<u16>(p.size()));
        for (u32 i = 0; i < layers; ++i) {
            Bytes r(G::kLayerRecordBytes);
            putF(r, 0, 1.5f);  // u
            putF(r, 16, 0.5f);  // du
            putF(r, 32, 1.0f);  // damping
            p = cat(p, r);
        }
        p[315] = layers;
        uEffect* e = start(p);
        ASSERT_NE(e, nullptr);
        frame(e);
        MP* m = first(e);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->mUvLayers, 0u);
        auto* l = reinterpret_cast<MP::UvLayer*>(reinterpret_cast<u8*>(m) + m->mUvLayers);
        for (u32 i = 0; i < layers; ++i) {
            EXPECT_FLOAT_EQ(l[i].mUv[m->previous()][0], 1.5f);
            EXPECT_EQ(l[i].mFlags, MP::SCROLL_U);
        }
        if (layers == 4) {
            // Count 4 leaves the stepped count (bits 0-1) at 0.
            frame(e);
            EXPECT_EQ(m->steppedLayers(), 0u);
            EXPECT_FLOAT_EQ(l[0].mUv[m->current()][0], 1.5f);
        } else {
            // The birth frame's step took u to 2.0 (not above 2: kept);
            // the next to 2.5 with the other copy at 2.0, and the one
            // after that to 3.0 over 2.5: both above 2, both drop by 2.
            EXPECT_FLOAT_EQ(l[0].mUv[m->current()][0], 2.0f);
            frame(e);
            EXPECT_FLOAT_EQ(l[0].mUv[m->current()][0], 2.5f);
            frame(e);
            EXPECT_FLOAT_EQ(l[0].mUv[m->current()][0], 1.0f);
            EXPECT_FLOAT_EQ(l[0].mUv[m->previous()][0], 0.5f);
        }
        hide(e);
    }
}

TEST_F(ModelGenTest, ViewLineOffsetMovesAlongTheLineOfSight) {
    Bytes p = modelBlock(kinds(0, 0));
    put32(p, 268, 1u << 28);
    uEffect* e = start(p);
    ASSERT_NE(e, nullptr);
    frame(e);
    const MP* m = first(e);
    ASSERT_NE(m, nullptr);
    const VxVector4 at = m->mPos[m->current()];
    VxMatrix camera = vxIdentity();
    camera.m[3][0] = at.x;
    camera.m[3][1] = at.y;
    camera.m[3][2] = at.z + 10.0f;
    for (f32 offset : {2.0f, -2.0f}) {
        SCOPED_TRACE(offset);
        G::DrawView v = gen(e)->drawView(camera);
        v.mOffset = offset;
        const VxMatrix M = gen(e)->particleWorldMatrix(*m, v, 1.0f);
        // The eye lies on +Z: a positive offset moves away from it.
        EXPECT_NEAR(M.m[3][2], at.z - offset, 1e-5f);
        EXPECT_NEAR(M.m[3][3], 1.0f, 1e-6f);
    }
    // A particle at the eye does not move.
    camera.m[3][2] = at.z;
    camera.m[3][3] = 1.0f;
    G::DrawView v = gen(e)->drawView(camera);
    v.mOffset = 5.0f;
    const VxMatrix M = gen(e)->particleWorldMatrix(*m, v, 1.0f);
    EXPECT_FLOAT_EQ(M.m[3][2], at.z);
    hide(e);
}

TEST_F(ModelGenTest, ViewportFacingWithoutCamerasIsTheEmitterFrame) {
    // Orientation kind 13 and no camera system: the particle's own matrix
    // (identity here) times the emitter matrix, at the particle's place.
    uEffect* e = start(modelBlock(kinds(0, 0, 13)));
    ASSERT_NE(e, nullptr);
    frame(e);
    const MP* m = first(e);
    ASSERT_NE(m, nullptr);
    G* g = gen(e);
    g->mScaledMatrix = vxIdentity();
    g->mScaledMatrix.m[0][0] = 2.0f;  // the emitter stretched along x
    g->mScaledMatrix.m[3][0] = 7.0f;
    G::DrawView v = g->drawView(vxIdentity());
    ASSERT_EQ(v.mKind, 13u);
    const VxMatrix M = g->particleWorldMatrix(*m, v, 1.0f);
    EXPECT_FLOAT_EQ(M.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(M.m[1][1], 1.0f);
    const VxVector4 at = m->mPos[m->current()];
    EXPECT_FLOAT_EQ(M.m[3][0], at.x);
    EXPECT_FLOAT_EQ(M.m[3][3], 1.0f);
    hide(e);
}

TEST_F(ModelGenTest, DrawSkipsThinnedAndTransparentParticles) {
    uEffect* e = start(modelBlock(kinds(0, 0)), 8);
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    primitives();
    G* g = gen(e);
    g->draw(draw.get(), 256, nullptr);
    EXPECT_EQ(g->mDrawnNum, 1u);
    g->draw(draw.get(), 0, nullptr);
    EXPECT_EQ(g->mDrawnNum, 0u);
    first(e)->mColor[0] = first(e)->mColor[1] = 0x00FFFFFFu;
    g->draw(draw.get(), 256, nullptr);
    EXPECT_EQ(g->mDrawnNum, 0u);
    hide(e);
}

TEST_F(ModelGenTest, FrameEndRefreshesTheDrawValue) {
    uEffect* e = start(modelBlock(kinds(0, 0)));
    ASSERT_NE(e, nullptr);
    frame(e);
    MP* m = first(e);
    ASSERT_NE(m, nullptr);
    m->mDrawValue = 9.0f;
    gen(e)->postMove();
    EXPECT_FLOAT_EQ(m->mDrawValue, 0.25f);
    hide(e);
}

}  // namespace

}  // namespace gen_model_test
