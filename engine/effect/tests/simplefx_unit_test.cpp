// The simple effect unit: entry preparation and refusal, the list-number
// wrap, particles from a vertices resource, their repeatable start values,
// the move step, and the twelve draw routines read back from the primitive
// context of the drawing worker.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/effect/ParticleRandomTable.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rVertices.h"
#include "engine/effect/tests/effect_draw_support.h"
#include "engine/effect/uSimpleEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/texture/rTexture.h"

namespace fxtest {
namespace {

// A parameter block for the simple effect's three entry types: scale 1,
// opaque white, no randomness unless a test adds it.
struct Params {
    // makeList copies this block and, for a fade, appends an extension directly after it, so the
    // length of 512 is also the extension's offset.
    Bytes b = Bytes(512);
    Params() {
        putF(b, 40, 1.0f);  // scale base
        put32(b, 72, 0xFFFFFFFFu);  // colour 0
        put32(b, 76, 0xFFFFFFFFu);  // colour 1
        putF(b, 448, 1.0f);  // polygon half-width factor
        putF(b, 456, 1.0f);  // polygon half-height factor
        putF(b, 384, 1.0f);  // second factor / width factor
        putF(b, 400, 1.0f);  // size billboard height factor
        // Sets the four floats at 480, 484, 488 and 492 to 1.
        for (u32 k = 0; k < 4; ++k) putF(b, 480 + 4 * k, 1.0f);
    }
};

// Builds the bytes rVertices::load reads: a 16-byte header of magic, version, payload size and
// point count, then 16 bytes a point. Three points give 64 bytes, with 48 in the size field and 3
// in the count. A point's w is not written, so a test cannot pass anything through it.
Bytes vtsFile(const std::vector<VxVector4>& points) {
    Bytes f(16 + 16 * points.size());
    put32(f, 0, rVertices::kMagic);
    put32(f, 4, rVertices::kVersion);
    put32(f, 8, static_cast<u32>(16 * points.size()));
    put32(f, 12, static_cast<u32>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        putF(f, 16 + 16 * i, points[i].x);
        putF(f, 20 + 16 * i, points[i].y);
        putF(f, 24 + 16 * i, points[i].z);
    }
    return f;
}

// Holds the units, vertices and animations the helpers create until TearDown, so a test body can
// drop its pointers freely. Lists are kept in mLists of the base fixture. A usual test makes a
// list, hands it to a unit, gives the unit vertices, moves it and reads the result of drawOnce.
class SimpleEffectTest : public EffectDrawFixture {
protected:
    void TearDown() override {
        // The units go first, while the lists and vertices they were given still exist.
        for (uSimpleEffect* e : mEffects) delete e;
        for (rEffectList* l : mLists) {
            // The test's animation is owned here, not by the list.
            for (u32 i = 0; i < l->getRecordCount(); ++i)
                const_cast<rEffectList::EntryResources*>(l->getEntry(i))->mpEffectAnim = nullptr;
        }
        // Vertices are given up through release, not delete, unlike the units.
        for (rVertices* v : mVertices) v->release();
        // The base teardown comes last because the loop above still walks its mLists.
        EffectDrawFixture::TearDown();
    }

    // A list of `n` entries of one type sharing a parameter block, one
    // seed, joint offset `ofs`; extension block with fade distances when
    // `fade` is given.
    rEffectList* makeList(u32 type, const Params& p, s32 seed = 7, u32 n = 1, VxVector4 ofs = {0, 0, 0, 0},
                          const f32* fade = nullptr, u16 extFlags = 0x2000, std::vector<s32> seeds = {}) {
        EflBuilder b(static_cast<u16>(n), 1);
        b.joint(0, 0, ofs, -1);
        Bytes param = p.b;
        // The fade needs three things together: bit 0 of byte 2, the extension's offset 512 at
        // byte 62, and the 32 bytes themselves. In the extension the flags sit at 2 and the four
        // distances at 16, 20, 24 and 28.
        if (fade) {
            param[2] |= 1;
            put16(param, 62, 512);
            param.resize(512 + 32);
            put16(param, 512 + 2, extFlags);
            for (u32 k = 0; k < 4; ++k) putF(param, 512 + 16 + 4 * k, fade[k]);
        }
        const u32 pb = b.block(param);
        const u32 em = b.emitter();
        // The single seed counts only when no seed list is passed; otherwise the list replaces it.
        if (seeds.empty()) seeds.push_back(seed);
        // The seed count is one byte at 15 of the emitter block and the seeds follow from 16, four
        // bytes each, so three seeds occupy 16 to 27.
        b.body()[em + 15] = static_cast<u8>(seeds.size());
        for (size_t k = 0; k < seeds.size(); ++k) put32(b.body(), em + 16 + 4 * k, static_cast<u32>(seeds[k]));
        // The entries differ in their index alone; they share one emitter and one parameter block,
        // so changing list number changes no parameter.
        for (u32 i = 0; i < n; ++i) b.entry(i, word(em, 0), word(pb, type), 0, 0);
        return list(b.file(0x100, 60.0f));
    }
    rVertices* vertices(const std::vector<VxVector4>& points) {
        auto* v = new rVertices();
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a pointer.
        EXPECT_TRUE(v->load(Stream(vtsFile(points))));
        mVertices.push_back(v);
        return v;
    }
    uSimpleEffect* effect() {
        auto* e = new uSimpleEffect();
        mEffects.push_back(e);
        return e;
    }
    // An animation of one pattern whose frames are the given rectangles.
    rEffectAnim* anim(const std::vector<std::array<u16, 4>>& frames) {
        auto* a = new rEffectAnim();
        mAnims.emplace_back(a);
        // The layout is 32 bytes of head, then 24 bytes a frame: four 16-bit rectangle values (8
        // bytes) and four floats (16 bytes). The first word is 32, where the frames begin, and the
        // frame count follows at 4. Three frames take 104 bytes.
        EXPECT_TRUE(a->allocData(static_cast<u32>(32 + 24 * frames.size())));
        u8* d = a->getData();
        writeLE32(d, 32);
        writeLE16(d + 4, static_cast<u16>(frames.size()));
        for (size_t i = 0; i < frames.size(); ++i) {
            for (u32 k = 0; k < 4; ++k) writeLE16(d + 32 + 24 * i + 2 * k, frames[i][k]);
            // These four floats are the same in each frame, so frames can be told apart by their
            // rectangles alone.
            const f32 uv[4] = {0.25f, 0.5f, 0.75f, 1.0f};
            std::memcpy(d + 32 + 24 * i + 8, uv, 16);
        }
        return a;
    }
    // Tests call this before setEffectList, so the animation is already in the entry when the unit
    // is prepared. The list must not keep the pointer past TearDown, which clears it.
    static void giveAnim(rEffectList* l, rEffectAnim* a) {
        for (u32 i = 0; i < l->getRecordCount(); ++i)
            const_cast<rEffectList::EntryResources*>(l->getEntry(i))->mpEffectAnim = a;
    }
    // Follows the links from the top, so index 0 is the newest particle and the last index is the
    // first one created.
    static std::vector<const uSimpleEffect::Particle*> particles(const uSimpleEffect* e) {
        std::vector<const uSimpleEffect::Particle*> out;
        for (const auto* p = e->getParticleTop(); p; p = p->mpNext) out.push_back(p);
        return out;
    }

    // The records and vertices that one draw of the unit wrote.
    struct Drawn {
        std::vector<nPrim::Record> records;
        std::vector<std::vector<u8>> quads;
    };
    // Runs one whole frame around the unit's draw: new frame, state, layer, draw, then flush. The
    // records are copied out before the flush, so a test can read them afterwards and can call
    // this several times.
    Drawn drawOnce(cUnit* unit) {
        primitives();
        newFrame();
        basicState(*draw, mTarget, nullptr);
        EXPECT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        unit->draw(draw.get());
        Drawn out;
        const cPrim* c = mPrim->getContext(draw->getWorkerIndex());
        // With no context or no layer the result stays empty, which is what the tests for undrawn
        // units check.
        if (const auto* layer = c ? c->mTagList.getTopLayer() : nullptr) {
            for (u32 i = 0; i < layer->mCount; ++i) {
                out.records.push_back(layer->mpRecords[i]);
                const u8* v = static_cast<const u8*>(layer->mpRecords[i].mpVertices);
                // Copies four vertices of 32 bytes for each record. The copy is needed because the
                // record's own pointer leads into the primitive system's memory.
                out.quads.emplace_back(v, v + 128);
            }
        }
        EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        return out;
    }
    // The readers take a vertex number and a byte offset within it: vertex 2 at 29 is byte 2 * 32
    // + 29 = 93 of the quad.
    static s8 s8At(const std::vector<u8>& q, u32 vertex, u32 at) { return static_cast<s8>(q[32 * vertex + at]); }
    static s16 s16At(const std::vector<u8>& q, u32 vertex, u32 at) {
        return static_cast<s16>(readLE16(q.data() + 32 * vertex + at));
    }
    static u16 u16At(const std::vector<u8>& q, u32 vertex, u32 at) { return readLE16(q.data() + 32 * vertex + at); }

    std::vector<uSimpleEffect*> mEffects;
    std::vector<rVertices*> mVertices;
    std::vector<std::unique_ptr<rEffectAnim>> mAnims;
};

// ---- Entry ----

TEST_F(SimpleEffectTest, ListNumberWrapsRoundEitherEnd) {
    rEffectList* l = makeList(0, Params(), 7, 4);
    struct Case {
        u16 from;
        u32 to;
        u16 expect;
    };
    // An out-of-range number is resolved by where the unit stands. With four entries, both
    // 0xFFFFFFFF and 9 lead from entry 0 to the last entry 3, while 4 and 99 lead from entry 3 to
    // 0. A number in range is taken as it is.
    const Case cases[] = {{3, 4, 0}, {0, 0xFFFFFFFFu, 3}, {0, 9, 3}, {3, 99, 0}, {1, 2, 2}};
    for (const Case& c : cases) {
        uSimpleEffect* e = effect();
        e->setEffectList(l);
        // The starting number is written directly, so setListNo is the one call under test that
        // changes it.
        e->mListNo = c.from;
        e->setListNo(c.to);
        EXPECT_EQ(e->getListNo(), c.expect) << c.from << " -> " << c.to;
        EXPECT_TRUE(e->isPrepared());
    }
    // Without a list there is no count to wrap by; the number stays 0 and nothing is prepared.
    uSimpleEffect* none = effect();
    none->setListNo(5);
    EXPECT_EQ(none->getListNo(), 0u);
    EXPECT_FALSE(none->isPrepared());
}

TEST_F(SimpleEffectTest, FactoryAndSeedChoice) {
    // This unit does not come from effect(), so TearDown does not know it and the test deletes it
    // itself.
    cUnit* made = mFx->createSimpleEffect();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isKindOf(&uSimpleEffect::DTI));
    delete made;
    // With several seeds one of them is taken.
    uSimpleEffect* e = effect();
    e->setEffectList(makeList(0, Params(), 0, 1, {0, 0, 0, 0}, nullptr, 0x2000, {11, 22, 33}));
    // Which seed is taken is left open, so the check accepts each of the three.
    EXPECT_TRUE(e->mSeed == 11 || e->mSeed == 22 || e->mSeed == 33) << e->mSeed;
}

TEST_F(SimpleEffectTest, JointOffsetPlacesTheParticlesUnlessInvalid) {
    uSimpleEffect* e = effect();
    e->mPos = vxVector(1, 2, 3);
    e->setEffectList(makeList(0, Params(), 7, 1, {10, 20, 30, 0}));
    // The base is the unit's position plus the joint offset: 1 + 10 = 11 in x and 3 + 30 = 33 in
    // z. The mode is switched after preparation and still removes the offset, leaving 1.
    EXPECT_EQ(e->particleBase().x, 11.0f);
    EXPECT_EQ(e->particleBase().z, 33.0f);
    e->setOfsInvalidMode(true);
    EXPECT_EQ(e->particleBase().x, 1.0f);
}

TEST_F(SimpleEffectTest, SameListNumberNeitherPreparesNorReinitialises) {
    uSimpleEffect* e = effect();
    e->setEffectList(makeList(0, Params()));
    // The unit is already prepared here, so the particle starts at once and no reinitialisation is
    // pending before setListNo(0).
    e->setVertices(vertices({{0, 0, 0, 0}}));
    e->mStateFlags &= ~uBaseEffect::STATE_BUILT;  // would be set again by a preparation
    e->setListNo(0);
    EXPECT_FALSE(e->isPrepared());
    EXPECT_FALSE(e->mReinitRequest);
}

TEST_F(SimpleEffectTest, OnlyQuadTypesArePrepared) {
    for (u32 type : {1u, 3u, 5u}) {
        uSimpleEffect* e = effect();
        e->setEffectList(makeList(type, Params()));
        EXPECT_FALSE(e->isPrepared()) << type;
        EXPECT_TRUE(e->hasMode(uBaseEffect::MODE_ERROR_REFUSED)) << type;
        e->setVertices(vertices({{0, 0, 0, 0}}));
        e->move();
        // A refused unit still receives its particle from setVertices, so the top pointer is
        // expected to be there; the particle just stays inactive through the move.
        EXPECT_FALSE(e->getParticleTop()->mActive) << type;
        EXPECT_TRUE(drawOnce(e).records.empty()) << type;
    }
    // The type picks a pair of variants: 0 and 1 for type 0, 2 and 3 for type 2, 4 and 5 for type
    // 20. The second of a pair is chosen by 0x10000 in the word at 4 for types 0 and 20, but by
    // 0x00200000 in the word at 416 for type 2.
    const struct {
        u32 type;
        u32 flags;
        u32 orient;
        u8 variant;
    } kinds[] = {{0, 0, 0, 0},          {0, 0x10000, 0, 1}, {2, 0, 0, 2},
                 {2, 0, 0x00200000, 3}, {20, 0, 0, 4},      {20, 0x10000, 0, 5}};
    for (const auto& k : kinds) {
        Params p;
        put32(p.b, 4, k.flags);
        put32(p.b, 416, k.orient);
        uSimpleEffect* e = effect();
        e->setEffectList(makeList(k.type, p));
        EXPECT_TRUE(e->isPrepared()) << k.type;
        EXPECT_EQ(e->mDrawVariant, k.variant) << k.type;
        const f32 fade[4] = {1, 2, 3, 4};
        uSimpleEffect* f = effect();
        f->setEffectList(makeList(k.type, p, 7, 1, {0, 0, 0, 0}, fade));
        // A fade extension moves the variant up by 6, which makes twelve in total: type 20 with
        // its flag goes from 5 to 11.
        EXPECT_EQ(f->mDrawVariant, k.variant + 6) << k.type;
    }
}

TEST_F(SimpleEffectTest, BlendKindAndModesSetTargetAndDrawFlags) {
    // Indexed by the blend kind in byte 1 of the parameters; kinds 0 and 4 share the value 17.
    const u8 expect[] = {17, 21, 19, 15, 17};
    for (u8 kind = 0; kind < 5; ++kind) {
        Params p;
        p.b[1] = kind;
        put32(p.b, 8, 0x1234);
        uSimpleEffect* e = effect();
        e->setEffectList(makeList(0, p));
        EXPECT_EQ(e->mTargetSet, expect[kind]);
        EXPECT_EQ(e->mEffectParam, 0x1234u);
        EXPECT_TRUE(e->mDrawFlags & 0x80u);
    }
    Params p;
    put32(p.b, 8, 0x1234);
    uSimpleEffect* omit = effect();
    // Set before the list, because setEffectList prepares the unit and the mode has to be in force
    // by then.
    omit->setMode(uBaseEffect::MODE_TEXTURE_OMIT, true);
    omit->setEffectList(makeList(0, p));
    EXPECT_EQ(omit->mEffectParam, 0u);
    // The mask covers two bits, 0x10000 and 0x80; the second is the one the loop above finds set
    // without the mode.
    EXPECT_EQ(omit->mDrawFlags & 0x10080u, 0u);
}

// ---- Particles ----

TEST_F(SimpleEffectTest, VerticesBeforeListWaitForTheFirstMove) {
    uSimpleEffect* e = effect();
    // With no list the particles are created and linked but cannot be given start values, so they
    // stay inactive and the request is left for later.
    e->setVertices(vertices({{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}}));
    auto ps = particles(e);
    ASSERT_EQ(ps.size(), 3u);
    EXPECT_EQ(ps[0]->mLocalPos.x, 3.0f);  // newest first
    EXPECT_EQ(ps[2]->mLocalPos.x, 1.0f);
    EXPECT_EQ(ps[0]->mId, 2u);
    EXPECT_FALSE(ps[0]->mActive);
    EXPECT_TRUE(e->mReinitRequest);
    // The buffer size counts 112 bytes a particle, 336 for the three.
    EXPECT_EQ(e->mParticleBuffSize, 3u * 112u);

    e->setEffectList(makeList(0, Params()));
    // The list arriving does not start the waiting particles; the request survives it and nothing
    // is drawn until a move serves it.
    EXPECT_TRUE(e->mReinitRequest);
    EXPECT_TRUE(drawOnce(e).records.empty());
    e->move();
    EXPECT_FALSE(e->mReinitRequest);
    for (const auto* p : particles(e)) EXPECT_TRUE(p->mActive);

    e->setVertices(vertices({{5, 0, 0, 0}}));
    EXPECT_EQ(e->mParticleNum, 1u);
    // New vertices replace the old particles, but the creation count runs on: 3 + 1 = 4, so the
    // new particle has id 3 and not 0.
    EXPECT_EQ(e->mParticleCreateNum, 4u);
    EXPECT_EQ(e->getParticleTop()->mId, 3u);
    EXPECT_TRUE(e->getParticleTop()->mActive);  // prepared: initialised at once
}

TEST_F(SimpleEffectTest, StartValuesRepeatFromTheSeed) {
    Params p;
    p.b[23] = 5;  // variation range
    put16(p.b, 86, 3);  // start-frame range
    putF(p.b, 372, 1.0f);  // angle range
    rEffectList* l = makeList(0, p, 100);
    uSimpleEffect* a = effect();
    uSimpleEffect* b = effect();
    // Both units share one list and so one seed; equal values show that the draws depend on the
    // seed and not on the unit.
    for (uSimpleEffect* e : {a, b}) {
        e->setEffectList(l);
        e->setVertices(vertices({{0, 0, 0, 0}, {1, 1, 1, 0}}));
    }
    auto pa = particles(a), pb = particles(b);
    for (size_t i = 0; i < pa.size(); ++i) {
        EXPECT_EQ(pa[i]->mVariation, pb[i]->mVariation);
        EXPECT_EQ(pa[i]->mRot[2], pb[i]->mRot[2]);
        EXPECT_EQ(pa[i]->mDrawFrame, pb[i]->mDrawFrame);
    }
    EXPECT_EQ(a->mSeed, 100u);
    // The first particle's start frame is the first integer after the seed.
    EXPECT_EQ(pa[1]->mDrawFrame, static_cast<f32>(ParticleRandomTable::integerAt(101) % 4));

    uSimpleEffect* neg = effect();
    neg->setEffectList(makeList(0, p, -1));
    // A negative seed is not used as it stands; the unit takes some value below 4096 in its place.
    EXPECT_LT(neg->mSeed, 4096u);
}

TEST_F(SimpleEffectTest, VbInvalidModeDrawsNoVariationInteger) {
    Params p;
    // Base 10 with range 5 gives variations 10 to 14, the upper end being excluded.
    p.b[22] = 10;
    p.b[23] = 5;
    putF(p.b, 372, 1.0f);
    rEffectList* l = makeList(0, p, 40);
    uSimpleEffect* on = effect();
    // The mode must be on before setVertices, since a prepared unit draws its start values there.
    on->setMode(uBaseEffect::MODE_VB_INVALID, true);
    uSimpleEffect* off = effect();
    for (uSimpleEffect* e : {on, off}) {
        e->setEffectList(l);
        e->setVertices(vertices({{0, 0, 0, 0}}));
    }
    const auto* pOn = on->getParticleTop();
    const auto* pOff = off->getParticleTop();
    EXPECT_EQ(pOn->mVariation, 0u);
    EXPECT_GE(pOff->mVariation, 10u);
    EXPECT_LT(pOff->mVariation, 15u);
    // Skipping the variation leaves the index one step behind, so later draws read other table
    // entries. Anyone adding or removing a draw shifts the values that follow it in the same way.
    EXPECT_EQ(off->mRandomIndex, on->mRandomIndex + 1);
    EXPECT_NE(pOn->mRot[2], pOff->mRot[2]);  // the angle's float comes one step earlier
}

// ---- Move ----

TEST_F(SimpleEffectTest, KillNumberEndsOrSleepsTheUnit) {
    mFx->mKillNoMin = 5;
    mFx->mKillNoMax = 9;
    for (bool scheduler : {false, true}) {
        uSimpleEffect* e = effect();
        e->setEffectList(makeList(0, Params()));
        e->setMode(uBaseEffect::MODE_SCHEDULER, scheduler);
        // 7 lies within the kill range of 5 to 9. A plain unit ends in the dying state, while one
        // in scheduler mode is put to sleep and stays available.
        e->setKillNo(7);
        e->move();
        if (scheduler)
            EXPECT_TRUE(e->isSleep());
        else
            EXPECT_EQ(e->getState(), cUnit::STATE_DYING);
    }
}

TEST_F(SimpleEffectTest, MoveStepsPatternAndTimer) {
    Params p;
    put16(p.b, 80, 0x3);  // runs, loops
    putF(p.b, 88, 0.5f);
    rEffectList* l = makeList(0, p);
    giveAnim(l, anim({{0, 0, 8, 8}, {8, 0, 8, 8}, {16, 0, 8, 8}}));
    uSimpleEffect* e = effect();
    e->setEffectList(l);
    e->setVertices(vertices({{0, 0, 0, 0}}));
    // Read before the seven moves, so the later comparison shows only that the timer advanced, not
    // by how much.
    const u32 timer = e->mTimer;
    for (int i = 0; i < 7; ++i) e->move();
    // 7 steps of 0.5 over three frames: 3.5 wraps to 0.5.
    EXPECT_FLOAT_EQ(e->getParticleTop()->mDrawFrame, 0.5f);
    EXPECT_GT(e->mTimer, timer);

    // In this mode move leaves the timer alone, so the value read beforehand must still stand.
    e->setMode(uBaseEffect::MODE_TIMER_CONTROL, true);
    const u32 held = e->mTimer;
    e->move();
    EXPECT_EQ(e->mTimer, held);
}

// ---- Draw ----

TEST_F(SimpleEffectTest, BillboardCornersAndTexels) {
    // The expected pairs are read from different vertices: x and u from vertices 0 and 1, y from
    // vertices 0 and 2.
    struct Case {
        const char* name;
        u32 flags;  // parameter flags (bit 16 pivot)
        u16 animFlags;  // 0x100 flip U
        s8 x[2], y[2];
        u16 u[2];
    };
    // The size is 16 by 8, so the centred corners are at 8 and 4 either side. With the pivot they
    // run from -4 to 12 and from 2 to -6, a quarter of the size on one side and three quarters on
    // the other. The frame spans u 100 to 100 + 64 = 164; flipped, the ends swap and each is one
    // less, 163 and 99.
    const Case cases[] = {
        {"centred", 0, 0, {-8, 8}, {4, -4}, {100, 164}},
        {"pivot", 0x10000, 0, {-4, 12}, {2, -6}, {100, 164}},
        {"flipped", 0, 0x100, {-8, 8}, {4, -4}, {163, 99}},
    };
    for (const Case& c : cases) {
        Params p;
        put32(p.b, 4, c.flags);
        put32(p.b, 96, 16);
        put32(p.b, 100, 8);
        put16(p.b, 80, c.animFlags);
        putF(p.b, 368, kVxPi);
        rEffectList* l = makeList(0, p);
        giveAnim(l, anim({{100, 50, 64, 32}}));
        uSimpleEffect* e = effect();
        e->setEffectList(l);
        e->setVertices(vertices({{0, 0, 0.5f, 0}}));
        e->move();
        Drawn d = drawOnce(e);
        ASSERT_EQ(d.records.size(), 1u) << c.name;
        const auto& q = d.quads[0];
        EXPECT_EQ(s8At(q, 0, 28), c.x[0]) << c.name;
        EXPECT_EQ(s8At(q, 1, 28), c.x[1]) << c.name;
        EXPECT_EQ(s8At(q, 0, 29), c.y[0]) << c.name;
        EXPECT_EQ(s8At(q, 2, 29), c.y[1]) << c.name;
        EXPECT_EQ(u16At(q, 0, 16), c.u[0]) << c.name;
        EXPECT_EQ(u16At(q, 1, 16), c.u[1]) << c.name;
        // Angles are stored in 4096 steps to a full turn, so pi becomes 2048.
        EXPECT_EQ(u16At(q, 0, 26), 2048u) << c.name;  // pi
        EXPECT_EQ(d.records[0].mHeader & 31u, 4u);
        EXPECT_TRUE(d.records[0].mFlags & 0x400000u);
        EXPECT_EQ(d.records[0].mIndexNum, 6u);
    }
}

// The entry's first texture is bound as the device texture itself; its
// second and third reach the primitive system as holders of theirs.
TEST_F(SimpleEffectTest, EntryTexturesBindAsTheirDeviceTextures) {
    struct Case {
        const char* name;
        bool second, third;
        u32 flags;
    };
    // Each texture given adds its own bit to the state flags: 2 for the first, 4 for the second
    // and 8 for the third.
    const Case cases[] = {
        {"first only", false, false, 2u},
        {"first and second", true, false, 2u | 4u},
        {"all three", true, true, 2u | 4u | 8u},
    };
    for (const Case& k : cases) {
        rTexture tex[3];
        for (rTexture& t : tex) t.setTexture(new nDraw::Texture(16, 16, 1, 1, 7, 2, 0, nullptr, nullptr));
        Params p;
        rEffectList* l = makeList(2, p);
        auto* r = const_cast<rEffectList::EntryResources*>(l->getEntry(0));
        r->mpTexture[0] = &tex[0];
        r->mpTexture[1] = k.second ? &tex[1] : nullptr;
        r->mpTexture[2] = k.third ? &tex[2] : nullptr;
        uSimpleEffect* e = effect();
        e->setEffectList(l);
        e->setVertices(vertices({{0, 0, 0.5f, 0}}));
        e->move();
        // The steps of drawOnce are written out here because the state entry has to be looked up
        // between the draw and the flush, and drawOnce returns after flushing.
        primitives();
        newFrame();
        basicState(*draw, mTarget, nullptr);
        ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        e->draw(draw.get());
        const cPrim* c = mPrim->getContext(draw->getWorkerIndex());
        const auto* layer = c ? c->mTagList.getTopLayer() : nullptr;
        ASSERT_TRUE(layer && layer->mCount == 1) << k.name;
        // The state's index is the ten bits from bit 16 of the record header; the shift binds
        // tighter than the mask.
        const nPrim::StateEntry* s = mPrim->getStateEntry(layer->mpRecords[0].mHeader >> 16 & 0x3FFu);
        ASSERT_NE(s, nullptr) << k.name;
        EXPECT_EQ(s->mFlags, k.flags) << k.name;
        EXPECT_EQ(s->mpSource[0], tex[0].getTexture()) << k.name;
        for (u32 slot = 1; slot < 3; ++slot) {
            const auto* holder = static_cast<const nPrim::TextureHolder*>(s->mpSource[slot]);
            const bool given = slot == 1 ? k.second : k.third;
            // A slot without a texture passes whether it has no holder or a holder of null.
            EXPECT_EQ(holder ? holder->mpTexture : nullptr, given ? tex[slot].getTexture() : nullptr)
                << k.name << " slot " << slot;
        }
        EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        // The textures are locals of this loop pass, so the entry must let go of them before they
        // are destroyed; the list itself lives on until TearDown.
        for (u32 i = 0; i < 3; ++i) r->mpTexture[i] = nullptr;
    }
}

TEST_F(SimpleEffectTest, SizeBillboardCorners) {
    Params p;
    putF(p.b, 384, 3.9f);
    putF(p.b, 400, 2.0f);
    putF(p.b, 368, -kVxPi);
    rEffectList* l = makeList(20, p);
    giveAnim(l, anim({{0, 0, 16, 16}}));
    uSimpleEffect* e = effect();
    e->setEffectList(l);
    e->setVertices(vertices({{0, 0, 0.5f, 0}}));
    e->move();
    Drawn d = drawOnce(e);
    ASSERT_EQ(d.records.size(), 1u);
    const auto& q = d.quads[0];
    // 3.9 x 2 units: half of each side in sixteenths of a unit.
    EXPECT_EQ(s16At(q, 0, 26), -31);
    EXPECT_EQ(s16At(q, 1, 26), 31);
    EXPECT_EQ(s16At(q, 0, 28), 16);
    EXPECT_EQ(s16At(q, 2, 28), -16);
    // The same scale of 4096 to a turn, read as signed here: -pi is -2048. This vertex keeps the
    // angle at 24 and the corners at 26 and 28 as 16-bit values, unlike the plain billboard's
    // bytes at 28 and 29.
    EXPECT_EQ(s16At(q, 0, 24), -2048);
    EXPECT_FALSE(d.records[0].mFlags & 0x400000u);
}

TEST_F(SimpleEffectTest, PolygonWithoutAnimationUsesTheWholeTexture) {
    uSimpleEffect* e = effect();
    e->setEffectList(makeList(2, Params()));
    e->setVertices(vertices({{0, 0, -2, 0}}));
    e->move();
    Drawn d = drawOnce(e);
    ASSERT_EQ(d.records.size(), 1u);
    const auto& q = d.quads[0];
    EXPECT_EQ(u16At(q, 0, 16), 0u);
    // With no animation there is no frame rectangle, so the coordinates run from 0 to 4096 across
    // the texture in both directions.
    EXPECT_EQ(u16At(q, 3, 16), 4096u);
    EXPECT_EQ(u16At(q, 3, 18), 4096u);
    EXPECT_EQ(d.records[0].mHeader & 31u, 3u);
    EXPECT_EQ(d.records[0].mIndexNum, 4u);
}

TEST_F(SimpleEffectTest, NothingDrawnAsleepTransparentOrCulled) {
    rEffectList* l = makeList(2, Params());
    mFx->setCullDist(10.0f, 0);
    struct Case {
        const char* name;
        VxVector4 at;
        u32 group;
        bool sleep;
        u32 alpha;
        size_t drawn;
    };
    // The limit of 10 is inclusive: a particle at exactly 10 is drawn and one at 10.5 is not. The
    // unit in group 8 is drawn at 500, so the limit set here does not reach that group.
    const Case cases[] = {
        {"drawn", {0, 0, -1, 0}, 0, false, 255, 1},      {"asleep", {0, 0, -1, 0}, 0, true, 255, 0},
        {"alpha 0", {0, 0, -1, 0}, 0, false, 0, 0},      {"at the distance", {0, 0, -10, 0}, 0, false, 255, 1},
        {"beyond", {0, 0, -10.5f, 0}, 0, false, 255, 0}, {"group 8", {0, 0, -500, 0}, 8, false, 255, 1},
    };
    for (const Case& c : cases) {
        uSimpleEffect* e = effect();
        e->setEffectList(l);
        e->setVertices(vertices({c.at}));
        e->move();
        e->setCullingGroup(c.group);
        e->setSleep(c.sleep);
        auto* p = const_cast<uSimpleEffect::Particle*>(e->getParticleTop());
        // Alpha is the top byte of the colour. It is replaced after the move, keeping the lower 24
        // bits, so the draw sees the value of the case.
        p->mColor = (p->mColor & 0xFFFFFFu) | (c.alpha << 24);
        EXPECT_EQ(drawOnce(e).records.size(), c.drawn) << c.name;
    }
}

TEST_F(SimpleEffectTest, DistanceFade) {
    const f32 fade[4] = {10, 20, 80, 100};
    struct Case {
        f32 d;
        u16 flags;
        u32 alpha;
    };
    // Alpha starts at 0xC8 = 200, rises from 10 to 20, holds to 80 and falls to 0 at 100. At 15
    // the factor is (15 - 10) / 10, at 90 it is (100 - 90) / 20, and both give 100. Adding 0x4000
    // to the flags turns the near ramp to 0, and adding 0x8000 does the same for the far ramp.
    const Case cases[] = {{15, 0x2000, 100}, {50, 0x2000, 200}, {90, 0x2000, 100}, {100, 0x2000, 0},
                          {10, 0x2000, 0},   {5, 0x2000, 0},    {15, 0x6000, 0},   {90, 0xA000, 0}};
    for (const Case& c : cases) {
        uSimpleEffect* e = effect();
        e->setEffectList(makeList(0, Params(), 7, 1, {0, 0, 0, 0}, fade, c.flags));
        EXPECT_EQ(e->applyDistanceFade(0xC8123456u, c.d) >> 24, c.alpha) << c.d << " " << c.flags;
    }
    // A faded-out particle writes nothing; the particle keeps its colour.
    rEffectList* l = makeList(2, Params(), 7, 1, {0, 0, 0, 0}, fade);
    uSimpleEffect* e = effect();
    e->setEffectList(l);
    e->setVertices(vertices({{0, 0, -5, 0}}));
    e->move();
    EXPECT_TRUE(drawOnce(e).records.empty());
    // No move is needed: the unit is prepared, so the new particle starts at once.
    e->setVertices(vertices({{0, 0, -15, 0}}));
    Drawn d = drawOnce(e);
    ASSERT_EQ(d.records.size(), 1u);
    // At distance 15 the factor is one half, and 255 * 0.5 = 127.5 is cut to 127. The fade works
    // on the colour written to the vertex, so repeated draws do not darken the particle further.
    EXPECT_EQ(readLE32(d.quads[0].data() + 12) >> 24, 127u);
    EXPECT_EQ(e->getParticleTop()->mColor >> 24, 255u);
}

}  // namespace
}  // namespace fxtest
