// Particle nodes: capacity by quality, the phase and its repeats, which
// particles a pass draws and what the direct-draw emitter receives.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/effect/GpuDirectEmitters.h"
#include "engine/effect/cParticleNode.h"

namespace {

void putF32(std::vector<u8>& b, u32 at, f32 v) { std::memcpy(b.data() + at, &v, 4); }
void putU16(std::vector<u8>& b, u32 at, u16 v) {
    b[at] = static_cast<u8>(v);
    b[at + 1] = static_cast<u8>(v >> 8);
}

// A node entry: capacity, cycle length (frames), repeat count; every curve
// constant at the given control values.
struct NodeFixture {
    std::vector<u8> a = std::vector<u8>(cParticleNode::kBlockASize, 0);
    std::vector<u8> b = std::vector<u8>(cParticleNode::kBlockBSize, 0);

    NodeFixture(u16 capacity, u16 cycle, u16 repeats) {
        putU16(a, 12, capacity);
        a[8] = 0x4;  // full quality
        putF32(a, 0x40, 1.0f);  // rate factor 1
        putF32(b, 0x20, 1.0f);  // size scale 1.0
        putU16(b, 0x1E4, cycle);
        putU16(b, 0x1E2, repeats);
        b[0x1E8] = 0;  // Bezier
        setCurve(0, 0, 0, 0, 0);
        setCurve(1, 0, 0, 0, 0);
        setCurve(2, 255, 128, 64, 255);
        setCurve(3, 1, 0, 0, 0);
    }
    void setCurve(u32 c, f32 x, f32 y, f32 z, f32 w) {
        for (u32 k = 0; k < 4; ++k) {
            const u32 at = 224 + (c * 4 + k) * 16;
            putF32(b, at, x);
            putF32(b, at + 4, y);
            putF32(b, at + 8, z);
            putF32(b, at + 12, w);
        }
    }
    // A node set up, started and running (no start delay).
    void start(cParticleNode& node, u32 quality = 2) {
        ASSERT_TRUE(
            node.setupBlocks(a.data(), static_cast<u32>(a.size()), b.data(), static_cast<u32>(b.size()), quality));
        node.init(7, 64);
        ASSERT_TRUE(node.allocate());
        ASSERT_TRUE(node.update(0));
        ASSERT_EQ(node.mRunState, cParticleNode::STATE_RUNNING);
    }
};

u32 drawn(cParticleNode& node, u32 weight = 256) {
    cParticleNode::DrawPass pass;
    pass.mDrawWeight = weight;
    return node.draw(nullptr, pass, 1234);
}

TEST(ParticleNodeTest, CapacityByQuality) {
    struct Case {
        u16 capacity;
        u32 quality;
        bool full;
        u16 expected;
    } cases[] = {{10, 0, false, 3},  {1, 0, false, 1},  {16, 1, false, 9},
                 {10, 2, false, 10}, {10, 0, true, 10}, {0, 2, false, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(cParticleNode::scaleCapacity(c.capacity, c.quality, c.full), c.expected)
            << c.capacity << " at " << c.quality;
}

TEST(ParticleNodeTest, ShortOrMissingBlocksAreRefused) {
    NodeFixture f(8, 20, 1);
    cParticleNode node;
    EXPECT_FALSE(node.setupBlocks(nullptr, 0, f.b.data(), static_cast<u32>(f.b.size()), 2));
    EXPECT_FALSE(node.setupBlocks(f.a.data(), static_cast<u32>(f.a.size()), f.b.data(), 0x1E0, 2));
    EXPECT_FALSE(node.setupBlocks(f.a.data(), 0x40, f.b.data(), static_cast<u32>(f.b.size()), 2));
    // Without blocks or an emitter nothing is drawn.
    EXPECT_EQ(drawn(node), 0u);
}

TEST(ParticleNodeTest, SinglePassStreamAppearsThenEmpties) {
    NodeFixture f(32, 20, 1);  // phase speed 0.1 per frame
    cParticleNode node;
    f.start(node);
    EXPECT_FLOAT_EQ(node.mPhase, -1.0f);
    EXPECT_EQ(drawn(node), 0u) << "every t lies before the path at phase -1";

    u32 previous = 0;
    for (int i = 0; i < 10; ++i) {  // phase -1 -> 0: the stream fills in
        node.advance(1.0f);
        const u32 n = drawn(node);
        EXPECT_GE(n, previous);
        previous = n;
    }
    EXPECT_NEAR(node.mPhase, 0.0f, 1e-5f);
    EXPECT_EQ(previous, 32u);
    for (int i = 0; i < 10; ++i) {  // phase 0 -> 1: it leaves the path
        node.advance(1.0f);
        const u32 n = drawn(node);
        EXPECT_LE(n, previous);
        previous = n;
    }
    EXPECT_EQ(previous, 0u);
    // Past the end the node has nothing left and finishes once stopping.
    node.advance(1.0f);
    node.stop(true);
    EXPECT_FALSE(node.update(0));
}

TEST(ParticleNodeTest, EndlessPhaseWrapsAndKeepsDrawing) {
    NodeFixture f(16, 10, 0);  // no repeat count: endless, 0.2 per frame
    cParticleNode node;
    f.start(node);
    EXPECT_TRUE(node.mNodeFlags & cParticleNode::NODE_ENDLESS);
    for (int i = 0; i < 12; ++i) node.advance(1.0f);
    EXPECT_GE(node.mPhase, 0.0f);
    EXPECT_LT(node.mPhase, 1.0f);
    EXPECT_EQ(drawn(node), 16u) << "every particle is on the path once the phase is positive";
    EXPECT_TRUE(node.update(0));

    // A stop lets the running pass complete.
    node.stop(false);
    EXPECT_EQ(node.mRepeatCount, 2u);
    EXPECT_EQ(node.mRepeatsLeft, 1u);
    EXPECT_FALSE(node.mNodeFlags & cParticleNode::NODE_ENDLESS);
}

TEST(ParticleNodeTest, RepeatsConsumeWholePhases) {
    NodeFixture f(4, 2, 3);  // one whole phase per frame step
    cParticleNode node;
    f.start(node);
    EXPECT_EQ(node.mRepeatsLeft, 2u);
    node.advance(1.0f);  // -1 -> 0
    EXPECT_EQ(node.mRepeatsLeft, 2u);
    node.advance(2.5f);  // 0 -> 2.5: two whole phases
    EXPECT_EQ(node.mRepeatsLeft, 0u);
    EXPECT_NEAR(node.mPhase, 0.5f, 1e-5f);
    node.advance(1.0f);  // no repeats left: the phase keeps growing
    EXPECT_NEAR(node.mPhase, 1.5f, 1e-5f);
}

TEST(ParticleNodeTest, StartDelayCountsDownBeforeRunning) {
    NodeFixture f(4, 20, 1);
    cParticleNode node;
    ASSERT_TRUE(
        node.setupBlocks(f.a.data(), static_cast<u32>(f.a.size()), f.b.data(), static_cast<u32>(f.b.size()), 2));
    node.init(1, 64);
    ASSERT_TRUE(node.allocate());
    EXPECT_TRUE(node.update(2));
    EXPECT_EQ(node.mRunState, cParticleNode::STATE_DELAY);
    EXPECT_TRUE(node.update(2));
    EXPECT_EQ(node.mRunState, cParticleNode::STATE_DELAY);
    EXPECT_TRUE(node.update(2));
    EXPECT_EQ(node.mRunState, cParticleNode::STATE_RUNNING);
    node.advance(5.0f);  // phase -1 + 0.5: nothing while delayed, moving now
    EXPECT_NEAR(node.mPhase, -0.5f, 1e-5f);
}

// The node's life is the envelope of its work particle (life kind 1: fade
// in, hold, fade out from block C); its alpha is the envelope's and the
// node stops once the envelope ends.
TEST(ParticleNodeTest, LifeEnvelopeFadesTheNodeInAndOut) {
    NodeFixture f(4, 20, 0);
    std::vector<u8> c(20, 0);
    putU16(c, 0, 3);  // fade-in 3
    putU16(c, 8, 2);  // fade-out 2
    cParticleNode node;
    ASSERT_TRUE(node.setupBlocks(f.a.data(), static_cast<u32>(f.a.size()), f.b.data(), static_cast<u32>(f.b.size()), 2,
                                 c.data(), static_cast<u32>(c.size()), 1));
    node.init(7, 64);
    ASSERT_TRUE(node.allocate());
    // Started at 1/4 and stepped in the same frame; then the fade-out.
    const f32 alphas[] = {0.5f, 0.75f, 1.0f, 0.5f};
    for (f32 a : alphas) {
        ASSERT_TRUE(node.update(0));
        EXPECT_FLOAT_EQ(node.mAlpha, a);
        EXPECT_EQ(node.mActive, 4u);
    }
    EXPECT_FALSE(node.update(0)) << "the envelope has ended";
    EXPECT_EQ(node.mAlpha, 0.0f);
    EXPECT_EQ(node.mActive, 0u);
    EXPECT_EQ(drawn(node), 0u);
}

TEST(ParticleNodeTest, HeldLifeFadesOnlyOnceTheHoldsEnd) {
    NodeFixture f(4, 20, 0);
    f.a[8] |= 0x2;  // a stop without ending the holds waits
    std::vector<u8> c(20, 0);
    putU16(c, 8, 2);  // fade-out 2
    c[12] = 1;  // hold until stopped
    cParticleNode node;
    ASSERT_TRUE(node.setupBlocks(f.a.data(), static_cast<u32>(f.a.size()), f.b.data(), static_cast<u32>(f.b.size()), 2,
                                 c.data(), static_cast<u32>(c.size()), 1));
    node.init(7, 64);
    ASSERT_TRUE(node.allocate());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(node.update(0));
        EXPECT_FLOAT_EQ(node.mAlpha, 1.0f);
    }
    node.stop(true);
    ASSERT_TRUE(node.update(0));  // the hold ends: the fade-out starts
    EXPECT_FLOAT_EQ(node.mAlpha, 1.0f);
    ASSERT_TRUE(node.update(0));
    EXPECT_FLOAT_EQ(node.mAlpha, 0.5f);
    EXPECT_FALSE(node.update(0));
}

// Life kind 3: the alpha of a track (block C word 4, an offset from block
// B) held until the holds end, then faded out over block C's fade-out.
TEST(ParticleNodeTest, TrackLifeHoldsItsAlphaThenFadesOut) {
    NodeFixture f(4, 20, 0);
    const u32 track = cParticleNode::kBlockBSize;
    f.b.resize(track + 4 + 12, 0);
    writeLE32(f.b.data() + track, 1u | (1u << 24));  // one key on the manager clock
    putF32(f.b, track + 8, 0.5f);
    std::vector<u8> c(8, 0);
    putU16(c, 0, 2);  // fade-out 2
    writeLE32(c.data() + 4, track);
    cParticleNode node;
    ASSERT_TRUE(node.setupBlocks(f.a.data(), static_cast<u32>(f.a.size()), f.b.data(), static_cast<u32>(f.b.size()), 2,
                                 c.data(), static_cast<u32>(c.size()), 3));
    node.init(7, 64);
    ASSERT_TRUE(node.allocate());
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(node.update(0));
        EXPECT_FLOAT_EQ(node.mAlpha, 0.5f);
    }
    node.stop(true);
    ASSERT_TRUE(node.update(0));
    EXPECT_FLOAT_EQ(node.mAlpha, 0.25f);
    EXPECT_FALSE(node.update(0));
}

TEST(ParticleNodeTest, ShortLifeBlockLeavesNoEnvelope) {
    NodeFixture f(4, 20, 0);
    std::vector<u8> c(12, 0);  // a fade needs 20 bytes
    putU16(c, 0, 3);
    cParticleNode node;
    ASSERT_TRUE(node.setupBlocks(f.a.data(), static_cast<u32>(f.a.size()), f.b.data(), static_cast<u32>(f.b.size()), 2,
                                 c.data(), static_cast<u32>(c.size()), 1));
    node.init(7, 64);
    ASSERT_TRUE(node.allocate());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(node.update(0));
        EXPECT_FLOAT_EQ(node.mAlpha, 1.0f);
    }
}

// Block B's draw block (u16 offset at 0x3C) goes with every batch; an alpha
// track named at its +28 rewrites its alpha range (+8, +12) each prepare:
// the track with random 0 kept to 0-1, with random 1 kept to [low, 1].
TEST(ParticleNodeTest, DrawBlockAlphaRangeFromItsTrack) {
    struct Case {
        f32 base, range;
        f32 low, high;
    } cases[] = {{0.25f, 0.5f, 0.25f, 0.75f}, {-0.5f, 2.0f, 0.0f, 1.0f}, {0.8f, -0.6f, 0.8f, 0.8f}};
    for (const Case& k : cases) {
        NodeFixture f(4, 20, 0);
        const u32 block = cParticleNode::kBlockBSize, track = block + 32;
        f.b.resize(track + 4 + 12, 0);
        putU16(f.b, 0x3C, static_cast<u16>(block));
        putF32(f.b, block + 8, 0.1f);
        putF32(f.b, block + 12, 0.2f);
        writeLE32(f.b.data() + block + 28, track);
        writeLE32(f.b.data() + track, 1u | (1u << 24));  // one key, the manager clock
        putF32(f.b, track + 8, k.base);
        putF32(f.b, track + 12, k.range);
        cParticleNode node;
        f.start(node);
        node.prepare(1.0f, 1.0f, vxIdentity(), {1, 1, 1, 0}, false);
        ASSERT_EQ(drawn(node), 0u);  // phase -1: nothing on the path yet
        for (int i = 0; i < 10; ++i) node.advance(1.0f);
        ASSERT_GT(drawn(node), 0u);
        const GpuParticleBatch& b = node.mpEmitter->lastBatch();
        ASSERT_EQ(b.mDrawBlockSize, 32u);
        EXPECT_FLOAT_EQ(readLEF32(b.mDrawBlock + 8), k.low) << k.base << " + r x " << k.range;
        EXPECT_FLOAT_EQ(readLEF32(b.mDrawBlock + 12), k.high) << k.base << " + r x " << k.range;
        EXPECT_FLOAT_EQ(readLEF32(f.b.data() + block + 8), 0.1f) << "the list's own block is left as it is";
    }
    // Without a track the copy keeps the block's range.
    NodeFixture f(4, 20, 0);
    const u32 block = cParticleNode::kBlockBSize;
    f.b.resize(block + 24, 0);
    putU16(f.b, 0x3C, static_cast<u16>(block));
    putF32(f.b, block + 8, 0.1f);
    putF32(f.b, block + 12, 0.2f);
    cParticleNode node;
    f.start(node);
    node.prepare(1.0f, 1.0f, vxIdentity(), {1, 1, 1, 0}, false);
    for (int i = 0; i < 10; ++i) node.advance(1.0f);
    ASSERT_GT(drawn(node), 0u);
    const GpuParticleBatch& b = node.mpEmitter->lastBatch();
    ASSERT_EQ(b.mDrawBlockSize, 24u);
    EXPECT_FLOAT_EQ(readLEF32(b.mDrawBlock + 8), 0.1f);
    EXPECT_FLOAT_EQ(readLEF32(b.mDrawBlock + 12), 0.2f);
}

TEST(ParticleNodeTest, WhatTheEmitterReceives) {
    NodeFixture f(8, 20, 1);
    f.b[3] = 5;  // draw id
    putU16(f.b, 0x50, 0x1100);  // blend flags 0x100 and 0x1000
    f.b[1] = 2;  // blend kind 2
    f.setCurve(0, 1, 2, 3, 0);  // spawn centre; extent 0
    f.setCurve(3, 2, 3.1416f, 0, 0);  // size 2, just over half a turn
    cParticleNode node;
    f.start(node);
    VxMatrix m = vxIdentity();
    m.m[3][0] = 10;
    node.prepare(1.0f, 1.0f, m, {1, 1, 1, 0}, false);
    node.mPhase = 0.0f;
    ASSERT_EQ(drawn(node, 128), 8u);

    const GpuParticleBatch& batch = node.mpEmitter->lastBatch();
    EXPECT_EQ(batch.mCount, 8u);
    EXPECT_EQ(batch.mSortKey, 1234u);
    EXPECT_EQ(batch.mBlendState, 19u);
    EXPECT_EQ(batch.mDrawWord, (5u << 5) | (1u << 26) | (4u << 26));
    EXPECT_EQ(batch.mGrid.mWidth, 64u);
    EXPECT_EQ(batch.mGrid.mColumns, 1u);
    for (const GpuParticleRecord& r : batch.mRecords) {
        EXPECT_FLOAT_EQ(r.x, 11.0f);
        EXPECT_FLOAT_EQ(r.y, 2.0f);
        EXPECT_FLOAT_EQ(r.z, 3.0f);
        // Alpha 255 at half the draw weight; channels as the curve gives them.
        EXPECT_EQ(r.mColor, 0x7F4080FFu);
        EXPECT_EQ(r.mSize, 512u);
        EXPECT_EQ(r.mRotation, 2048u);
        EXPECT_EQ(r.mSizeScale, 256u);
        EXPECT_EQ(r.mPattern, 0u);
    }
}

TEST(ParticleNodeTest, SpawnShapesStayInsideTheirExtent) {
    for (u8 shape : {u8{0}, u8{1}}) {
        NodeFixture f(64, 20, 1);
        f.b[0x1E9] = shape;
        f.setCurve(1, 2, 3, 4, 0);
        cParticleNode node;
        f.start(node);
        node.mPhase = 0.0f;
        ASSERT_EQ(drawn(node), 64u);
        bool spread = false;
        for (const GpuParticleRecord& r : node.mpEmitter->lastBatch().mRecords) {
            EXPECT_LE(std::abs(r.x), 2.0f + 1e-4f);
            EXPECT_LE(std::abs(r.y), 3.0f + 1e-4f);
            EXPECT_LE(std::abs(r.z), 4.0f + 1e-4f);
            spread |= std::abs(r.x) > 0.5f;
        }
        EXPECT_TRUE(spread) << "shape " << int{shape};
    }
}

TEST(ParticleNodeTest, TransparentStretchesAndRefusedBeginDrawNothing) {
    NodeFixture f(8, 20, 1);
    f.setCurve(2, 255, 255, 255, 0);
    cParticleNode node;
    f.start(node);
    node.mPhase = 0.0f;
    EXPECT_EQ(drawn(node), 0u);
    EXPECT_EQ(node.mpEmitter->submitCount(), 0u) << "no begin without a visible particle";

    NodeFixture g(8, 20, 1);
    cParticleNode other;
    g.start(other);
    other.mPhase = 0.0f;
    other.mpEmitter->setRefuse(true);
    EXPECT_EQ(drawn(other), 0u);
    EXPECT_EQ(other.mpEmitter->submitCount(), 0u);
}

TEST(ParticleNodeTest, PatternIndexFromAtlasGroupIsClamped) {
    // One atlas group at 0: entry table at 32, origin (16, 8), 4 columns,
    // 8 patterns of width 32.
    std::vector<u8> atlas(64, 0);
    atlas[0] = 32;
    atlas[16] = 16;
    atlas[20] = 8;
    atlas[24] = 4;
    atlas[26] = 8;
    atlas[28] = 32;
    struct Case {
        f32 z;
        u16 expected;
    } cases[] = {{-3.0f, 0}, {2.7f, 2}, {9.0f, 5}};
    for (const Case& c : cases) {
        NodeFixture f(4, 20, 1);
        f.b[0x1E0] = 0x2;  // whole atlas group
        putF32(f.b, 0x5C, 5.0f);
        f.setCurve(3, 1, 0, c.z, 0);
        cParticleNode node;
        ASSERT_TRUE(
            node.setupBlocks(f.a.data(), static_cast<u32>(f.a.size()), f.b.data(), static_cast<u32>(f.b.size()), 2));
        node.init(3, 64, atlas.data(), static_cast<u32>(atlas.size()));
        ASSERT_TRUE(node.allocate());
        ASSERT_TRUE(node.update(0));
        node.mPhase = 0.0f;
        ASSERT_EQ(drawn(node), 4u);
        const GpuParticleBatch& batch = node.mpEmitter->lastBatch();
        EXPECT_EQ(batch.mRecords[0].mPattern, c.expected) << c.z;
        EXPECT_EQ(batch.mGrid.mOriginX, 16);
        EXPECT_EQ(batch.mGrid.mColumns, 4u);
        EXPECT_EQ(batch.mGrid.mCount, 8u);
        EXPECT_EQ(batch.mGrid.mWidth, 32u);
    }
    // A group outside the atlas keeps the texture's defaults.
    NodeFixture f(4, 20, 1);
    f.b[0x1E0] = 0x2;
    f.b[0x52] = 9;
    cParticleNode node;
    ASSERT_TRUE(
        node.setupBlocks(f.a.data(), static_cast<u32>(f.a.size()), f.b.data(), static_cast<u32>(f.b.size()), 2));
    node.init(3, 64, atlas.data(), static_cast<u32>(atlas.size()));
    EXPECT_EQ(node.mPatternWidth, 64u);
    EXPECT_FALSE(node.mNodeFlags & cParticleNode::NODE_ATLAS_GROUP);
}

}  // namespace

namespace {

TEST(ParticleNodeInfiniteTest, HandsItsParticlesOnceThenOnlyTimeAndColours) {
    NodeFixture f(6, 40, 3);  // a repeat count is ignored: the node is endless
    putF32(f.b, 0x28, 0.5f);  // start size 0.5 - 1.0 of the pattern width
    putF32(f.b, 0x2C, 0.5f);
    putU16(f.b, 0x1E6, 10);  // life 40 + 0-9
    f.b[0x54] = 2;  // patterns 2-4
    putU16(f.b, 0x56, 2);
    putF32(f.b, 0x1F0, 1.0f);  // speed 1-2
    putF32(f.b, 0x1F4, 1.0f);
    f.setCurve(1, 2, 4, 6, 0);
    cParticleNodeInfinite node;
    EXPECT_TRUE(node.mNodeFlags & cParticleNode::NODE_INFINITE);
    ASSERT_TRUE(
        node.setupBlocks(f.a.data(), static_cast<u32>(f.a.size()), f.b.data(), static_cast<u32>(f.b.size()), 2));
    node.init(11, 64);
    ASSERT_TRUE(node.allocate());
    node.prepare(1.0f, 1.0f, vxIdentity(), {1, 1, 1, 0}, false);
    ASSERT_TRUE(node.update(0));
    EXPECT_TRUE(node.mNodeFlags & cParticleNode::NODE_ENDLESS);

    const GpuSimulatedEmitter& e = *node.mpSimulated;
    EXPECT_EQ(e.mTimeLimit, 65535.0f);
    EXPECT_EQ(e.mMode[0], 3u);
    EXPECT_EQ(e.mMode[1], 1u);
    EXPECT_TRUE(e.mBezierBasis);
    EXPECT_FLOAT_EQ(e.mCurve[1][0][1], 2.0f) << "half the extent";
    EXPECT_FLOAT_EQ(e.mRect[2], 1.0f);
    ASSERT_EQ(e.particles().size(), 6u);
    for (const GpuSimulatedParticle& p : e.particles()) {
        for (f32 o : p.mOffset) EXPECT_LE(std::abs(o), 1.0f);
        EXPECT_EQ(p.mColor, 0xFFFFFFFFu);
        EXPECT_GE(p.mSize, 32u);
        EXPECT_LE(p.mSize, 64u);
        EXPECT_GE(p.mLife, 40u);
        EXPECT_LT(p.mLife, 50u);
        EXPECT_LT(p.mStartAge, 40u);
        EXPECT_GE(p.mPattern, 2u);
        EXPECT_LE(p.mPattern, 4u);
        EXPECT_GE(p.mSpeed, 1.0f);
        EXPECT_LE(p.mSpeed, 2.0f);
        EXPECT_EQ(p.mFlag, 1u);
    }

    // Time moves at twice the frame step and wraps; the transform follows.
    VxMatrix m = vxIdentity();
    m.m[3][2] = 9;
    node.prepare(1.0f, 1.0f, m, {1, 1, 1, 0}, false);
    node.mpSimulated->mTime = 65534.0f;
    node.advance(1.0f);
    EXPECT_NEAR(node.mpSimulated->mTime, 1.0f, 1e-2f);
    EXPECT_EQ(node.mpSimulated->mWorld[3][2], 9.0f);

    // A pass sets the colour points (alpha by the draw weight) and submits.
    cParticleNode::DrawPass pass;
    pass.mDrawWeight = 128;
    EXPECT_EQ(node.draw(nullptr, pass, 77), 6u);
    EXPECT_FLOAT_EQ(node.mpSimulated->mColorPoint[0][3], 127.5f);
    EXPECT_EQ(node.mpSimulated->mSortKey, 77u);
    EXPECT_EQ(node.mpSimulated->particles().size(), 6u) << "particles are handed over once";
}

}  // namespace

namespace {

// The simulated emitter's texture grid: as many rows as the pattern count
// needs, the count cut to the grid (or the whole grid for 0), and the
// grid's rectangle from the pattern origin in texture coordinates.
TEST(ParticleNodeInfiniteTest, EmitterTextureGridFromThePattern) {
    struct Case {
        u16 columns, count, width;
        s32 x, y;
        u16 rows, cells;
        f32 rect[4];
    };
    const Case cases[] = {
        {4, 6, 16, 0, 0, 2, 6, {0.0f, 0.0f, 0.5f, 0.25f}},
        {2, 0, 32, 32, 64, 1, 2, {0.25f, 0.5f, 0.75f, 0.75f}},
        {3, 3, 8, 8, 0, 1, 3, {0.0625f, 0.0f, 0.25f, 0.0625f}},
        {0, 1, 128, 0, 0, 1, 1, {0.0f, 0.0f, 1.0f, 1.0f}},
    };
    int texture = 0;
    for (const Case& c : cases) {
        cParticleNodeInfinite node;
        node.mpTextures = &texture;
        node.mTextureWidth = 128;
        node.mTextureHeight = 128;
        node.mPatternColumns = c.columns;
        node.mPatternCount = c.count;
        node.mPatternWidth = c.width;
        node.mPatternX = c.x;
        node.mPatternY = c.y;
        GpuSimulatedEmitter* e = nGpuDirect::createSimulatedEmitter(1);
        ASSERT_NE(e, nullptr);
        node.setEmitterTexture(e);
        SCOPED_TRACE(c.columns * 1000 + c.count);
        EXPECT_EQ(e->mpTexture, &texture);
        EXPECT_EQ(e->mColumns, c.columns ? c.columns : 1u);
        EXPECT_EQ(e->mRows, c.rows);
        EXPECT_EQ(e->mPatternCount, c.cells);
        for (u32 k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(e->mRect[k], c.rect[k]) << k;
        nGpuDirect::releaseSimulatedEmitter(e);
    }
}

}  // namespace
