// The effect drawing routines: the render state made current in a
// primitive context, and the vertex work records of the polygon writers.

#include <gtest/gtest.h>

#include "engine/effect/EffectDraw.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"

namespace {

struct Prim {
    Prim() : p(0x100000, 16 * nPrim::kTagSize) { p.beginFrame(); }
    sPrimitive p;
};

}  // namespace

TEST(EffectDrawRoutines, StateFlagsFollowTheWordsPresent) {
    Prim s;
    cPrim* c = s.p.getContext(0);
    int tex[4];
    struct Case {
        const void* w[4];
        u32 flags;
    };
    const Case cases[] = {
        {{nullptr, nullptr, nullptr, nullptr}, 1},  // word 1 sets no bit, also when 0
        {{&tex[0], nullptr, nullptr, nullptr}, 1},  //
        {{&tex[0], &tex[1], &tex[2], nullptr}, 13}, {{&tex[0], nullptr, nullptr, &tex[3]}, 17},
        {{&tex[0], &tex[1], &tex[2], &tex[3]}, 29},
    };
    for (const Case& k : cases) {
        nEffectDraw::setPrimStateEntry(c, k.w[0], k.w[1], k.w[2], k.w[3]);
        EXPECT_EQ(c->mStateRecord.mFlags, k.flags);
        for (u32 i = 0; i < 4; ++i) EXPECT_EQ(c->mStateRecord.mpSource[i], k.w[i]);
    }
}

TEST(EffectDrawRoutines, TheSameStateKeepsItsNumberAndAnotherGetsItsOwn) {
    Prim s;
    cPrim* c = s.p.getContext(0);
    int tex[3];
    nEffectDraw::setPrimStateEntry(c, &tex[0], &tex[1], nullptr, nullptr);
    const u32 first = c->mStateIndex;
    EXPECT_NE(first, 0u);
    const u32 used = c->mStateWindow.mUsed;
    nEffectDraw::setPrimStateEntry(c, &tex[0], &tex[1], nullptr, nullptr);
    EXPECT_EQ(c->mStateIndex, first);
    EXPECT_EQ(c->mStateWindow.mUsed, used);  // the table did not grow
    nEffectDraw::setPrimStateEntry(c, &tex[0], &tex[2], nullptr, nullptr);
    EXPECT_NE(c->mStateIndex, first);
    nEffectDraw::setPrimStateEntry(c, &tex[0], nullptr, nullptr, nullptr);  // flags differ
    EXPECT_NE(c->mStateIndex, first);
}

// A device texture is the state's source itself (kind 2), never read as a
// holder of one (kind 1); without one the context draws untextured.
TEST(EffectDrawRoutines, ADeviceTextureIsTheStatesSourceItself) {
    Prim s;
    cPrim* c = s.p.getContext(0);
    alignas(16) u8 storage[64] = {};
    auto* texture = reinterpret_cast<nDraw::Texture*>(storage);  // only its address is kept
    nEffectDraw::setPrimDeviceTexture(c, texture);
    EXPECT_EQ(c->mStateRecord.mFlags, 2u);
    EXPECT_EQ(c->mStateRecord.mpSource[0], texture);
    const u32 number = c->mStateIndex;
    EXPECT_NE(number, 0u);
    nEffectDraw::setPrimDeviceTexture(c, texture);
    EXPECT_EQ(c->mStateIndex, number);
    nEffectDraw::setPrimDeviceTexture(c, nullptr);
    EXPECT_EQ(c->mStateIndex, 0u);
}

TEST(EffectDrawRoutines, AVertexWorkRecordStartsWithBothWsZero) {
    nEffectDraw::VertexWork w;
    for (f32& v : w.mC) v = 7.0f;
    for (f32& v : w.mD) v = 7.0f;
    w.mA[0] = 5;
    EXPECT_EQ(nEffectDraw::initVertexWorkRecord(&w), &w);
    EXPECT_EQ(w.mC[3], 0.0f);
    EXPECT_EQ(w.mD[3], 0.0f);
    EXPECT_EQ(w.mC[0], 7.0f);  // the rest untouched
    EXPECT_EQ(w.mA[0], 5u);
}
