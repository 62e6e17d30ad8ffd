// Untextured-line particles: chain and trail lines drawn as line strips
// without texture coordinates, and chain lines handed to a GPU line emitter
// as one segment a particle.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/effect/GpuDirectEmitters.h"
#include "engine/effect/cParticleGeneratorLine.h"
#include "engine/effect/tests/gen_gpu_path_support.h"
#include "engine/effect/tests/particle_family_support.h"

using namespace fxtest;

namespace {

using L = cParticleGeneratorLine;

// A line particle block: `points` control points, size 1 (width 256),
// colour A 0xFF102030 and colour B 0xFF0000FF, the GPU path when asked.
Bytes lineBlock(u32 points, u32 rampMode = 0, bool gpu = false) {
    Bytes p(L::kParamBytes + 0x40);
    FamilyFixture::paths(p, false);
    p[3] = 6;  // technique
    put32(p, 4, 1u);  // a depth key per line
    put32(p, 0x0C, 5);
    p[0x18] = gpu ? 0x10 : 0;
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);  // size
    put32(p, 0x48, 0xFF102030u);
    put32(p, 0x4C, 0xFF102030u);
    p[0x50] = 4;
    p[0x51] = static_cast<u8>(points);
    p[0x53] = static_cast<u8>(rampMode | (1u << 4));
    put32(p, 0x58, 0xFF0000FFu);
    put32(p, 0x5C, 0xFF0000FFu);
    return p;
}

class LineTest : public FamilyFixture {
protected:
    // The GPU passes take their emitters from the GPU particle system.
    void SetUp() override {
        FamilyFixture::SetUp();
        mGpu = new sGpuParticle(0x300000, 0x100000);
        sGpuParticle::setInstance(mGpu);
    }
    void TearDown() override {
        mUnits.reset();
        delete mGpu;
        mGpu = nullptr;
        FamilyFixture::TearDown();
    }
    // The generator's emitter given back and replaced by one that keeps
    // what it is handed.
    RecordingLineEmitter* record(L* g) {
        mGpu->releaseEmitter(g->mpGpuEmitter);
        g->mpGpuEmitter = &mRecorder;
        return &mRecorder;
    }
    sGpuParticle* mGpu = nullptr;
    RecordingLineEmitter mRecorder{32};
};

TEST_F(LineTest, EntryKindAndGpuByteChooseTheDrawPass) {
    struct Case {
        u32 kind;
        bool gpu, faded;
        u8 draw;
        bool emitter;
    } cases[] = {
        {4, false, false, 4, false}, {4, false, true, 29, false},   {4, true, false, 22, true},
        {4, true, true, 46, true},   {14, false, false, 17, false}, {14, true, true, 41, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.gpu << " " << c.faded);
        Bytes p = lineBlock(4, 0, c.gpu);
        if (c.faded) {
            put16(p, 2, 1);
            put16(p, 0x3E, static_cast<u16>(p.size()));
            p = cat(p, Bytes(48));
        }
        FamilyEntry s;
        s.kind = c.kind;
        uEffect* e = play(s, p);
        ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
        auto* g = static_cast<L*>(e->getGenerators());
        EXPECT_EQ(std::string(g->getDTI()->getName()), "cParticleGeneratorLine");
        EXPECT_EQ(g->mDrawType, c.draw);
        EXPECT_EQ(g->mpGpuEmitter != nullptr, c.emitter);
        hide(e);
    }
    // A block cut inside the line's own fields is refused.
    FamilyEntry s;
    s.kind = 4;
    Bytes cut = lineBlock(4);
    cut.resize(L::kParamBytes - 1);
    EXPECT_EQ(play(s, cut), nullptr);
}

TEST_F(LineTest, StripVerticesCarryNoTextureCoordinates) {
    FamilyEntry s;
    s.kind = 4;
    s.run = 1;
    s.repeat = 1;
    uEffect* e = play(s, lineBlock(3, 1));
    ASSERT_NE(e, nullptr);
    for (int f = 0; f < 2; ++f) frame(e);
    showCurrentStep(e);
    const Frame f = drawFrame(0);
    hide(e);
    ASSERT_EQ(f.draws.size(), 1u);
    EXPECT_EQ(f.indices(), 7u);  // the band of three points and its cut
    const std::vector<u8> v = linePointBytes(f.draws[0], 3);
    ASSERT_EQ(v.size(), 3u * 32u);
    const u32 red[3] = {0x30, 0x30 + ((0xFF - 0x30) * 128 >> 8), 0xFF};
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const u8* vx = v.data() + i * 32;
        f32 y;
        std::memcpy(&y, vx + 4, 4);
        EXPECT_FLOAT_EQ(y, 2.0f - static_cast<f32>(i));
        EXPECT_EQ(readLE32(vx + 12) & 0xFFu, red[i]);
        EXPECT_EQ(readLE32(vx + 16), 0u);
        EXPECT_EQ(readLE16(vx + 20), 5u + 32768u);
        EXPECT_EQ(readLE16(vx + 22), 256u);
    }
}

TEST_F(LineTest, GpuPassSendsTheFirstSegment) {
    FamilyEntry s;
    s.kind = 4;
    s.run = 1;
    s.repeat = 1;
    uEffect* e = play(s, lineBlock(4, 1, true));
    ASSERT_NE(e, nullptr);
    auto* g = static_cast<L*>(e->getGenerators());
    ASSERT_NE(g->mpGpuEmitter, nullptr);
    EXPECT_EQ(g->mpGpuEmitter->mCapacity, 8u * 4u);
    RecordingLineEmitter* emitter = record(g);
    for (int f = 0; f < 3; ++f) frame(e);
    showCurrentStep(e);
    drawFrame(0);
    const RecordingLineEmitter::Batch& b = emitter->lastBatch();
    ASSERT_EQ(b.mCount, 1u);
    ASSERT_EQ(b.mVertices.size(), 64u);
    // Point 0 (y 3) in colour A, point 1 (y 2) in colour B.
    f32 y0, y1;
    std::memcpy(&y0, b.mVertices.data() + 4, 4);
    std::memcpy(&y1, b.mVertices.data() + 32 + 4, 4);
    EXPECT_FLOAT_EQ(y0, 3.0f);
    EXPECT_FLOAT_EQ(y1, 2.0f);
    EXPECT_EQ(readLE32(b.mVertices.data() + 12), 0xFF102030u);
    EXPECT_EQ(readLE32(b.mVertices.data() + 32 + 12), 0xFF0000FFu);
    EXPECT_EQ(readLE32(b.mVertices.data() + 28), (256u << 16) | 0x100u);
    EXPECT_EQ(b.mDrawWord, 6u << 5);
    // A refused batch submits nothing.
    const u32 submits = emitter->submitCount();
    emitter->setRefuse(true);
    drawFrame(0);
    EXPECT_EQ(emitter->submitCount(), submits);
    emitter->setRefuse(false);
    hide(e);
}

TEST_F(LineTest, UnfadedGpuPassSubmitsAnEmptyBatch) {
    // One-point lines have no segment: nothing is begun, yet the unfaded
    // pass hands over an empty batch.
    FamilyEntry s;
    s.kind = 4;
    uEffect* e = play(s, lineBlock(1, 0, true));
    ASSERT_NE(e, nullptr);
    auto* g = static_cast<L*>(e->getGenerators());
    ASSERT_NE(g->mpGpuEmitter, nullptr);
    RecordingLineEmitter* emitter = record(g);
    frame(e);
    showCurrentStep(e);
    drawFrame(0);
    EXPECT_EQ(emitter->beginCount(), 0u);
    EXPECT_EQ(emitter->submitCount(), 1u);
    EXPECT_EQ(emitter->lastBatch().mCount, 0u);
    hide(e);
}

}  // namespace
