// Strands hanging from particles (point kind 3 of the line kinds): laid out
// along the particle's direction at their segment length, and followed by
// their points as the particle moves; the length speed and the length
// spring of the strand step.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/effect/StrandKernels.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/tests/effect_support.h"

namespace point_strand_test {

using fxtest::Bytes;
using fxtest::put16;
using fxtest::put32;
using fxtest::putF;

// A generator whose particle block is the strand settings block.
struct StrandHost : cParticleGenerator {
    explicit StrandHost(Bytes settings) : mBlock(std::move(settings)) {
        mpParticleParam = mBlock.data();
        mpBodyEnd = mBlock.data() + mBlock.size();
        mMode = (2u << 16) | (2u << 20);
        mMaxCount = 1;
        mRunFlags = RUN_ACTIVE;
        EXPECT_TRUE(setupPool(sizeof(ParticleRecord), 0));
        EXPECT_TRUE(allocatePool());
    }
    Bytes mBlock;
};

// Settings: force A along the particle's direction (flag bit 2), length 3
// over `n` nodes, no weight, full damping, no stiffness.
Bytes strandSettings(u8 flags) {
    Bytes S(cParticleGenerator::kStrandSettingsBytes);
    S[0] = flags;
    putF(S, 0x08, 3.0f);
    putF(S, 0x28, 1.0f);
    return S;
}

struct StrandParticle {
    StrandParticle(StrandHost& g, u32 n) : n(n), record(strandRecordBytes(n) / 16 + 1), points(2 * n) {
        p = g.takeParticle(0);
        p->mPos[0] = p->mPos[1] = {1, 2, 3, 0};
        p->mDirFlags = ParticleRecord::DIR_HAS_DIRECTION;
        g.motionOf(p)->mDir = {2, 0, 0, 0};
        r = reinterpret_cast<StrandRecord*>(record.data());
    }
    u32 n;
    std::vector<VxVector4> record;
    std::vector<VxVector4> points;
    ParticleRecord* p = nullptr;
    StrandRecord* r = nullptr;
};

void expectNear(const VxVector4& a, const VxVector4& b, const char* what, u32 i) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what << " " << i;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what << " " << i;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what << " " << i;
}

TEST(PointStrandTest, LaidAlongTheParticleAndFollowingIt) {
    StrandHost g(strandSettings(0x4));
    StrandParticle s(g, 4);
    g.initPointStrand(s.p, g.mpParticleParam, s.r, s.points.data(), s.n);
    EXPECT_EQ(s.r->nodeCount(), 4u);
    // One unit a segment along +X from the particle, in both slots.
    for (u32 i = 0; i < 4; ++i) {
        const VxVector4 want{1.0f + static_cast<f32>(i), 2, 3, 0};
        expectNear(s.points[2 * i], want, "slot 0", i);
        expectNear(s.points[2 * i + 1], want, "slot 1", i);
    }
    // The particle moves; without weight or stiffness every node follows
    // its leader at the segment length.
    std::vector<VxVector4> world(4);
    for (u32 i = 0; i < 4; ++i) world[i] = s.points[2 * i];
    const VxVector4 moves[] = {{0, 0, 2, 0}, {0, 1, 0, 0}, {-3, 0, 0, 0}};
    for (const VxVector4& move : moves) {
        s.p->mBufferSelect ^= ParticleRecord::SELECT_CURRENT | ParticleRecord::SELECT_PREVIOUS;
        const u32 cur = s.p->current();
        s.p->mPos[cur] = vxAdd(s.p->mPos[s.p->previous()], move);
        s.p->mPos[cur].w = 0.0f;
        g.stepPointStrand(s.p, g.mpParticleParam, s.r, s.points.data(), s.n);
        world[0] = s.p->mPos[cur];
        for (u32 i = 1; i < 4; ++i) {
            const VxVector4 d = vxSub(world[i - 1], world[i]);
            const f32 l = vxLength3(d);
            world[i] = vxSub(world[i - 1], vxScale(d, 1.0f / l));
        }
        for (u32 i = 0; i < 4; ++i) expectNear(s.points[2 * i + cur], world[i], "followed", i);
    }
}

TEST(PointStrandTest, LengthSpeedAndSpringBounds) {
    // A length speed of 0.5 shrinking by half every step.
    {
        Bytes S = strandSettings(0x4);
        putF(S, 0x10, 0.5f);
        putF(S, 0x80, 0.5f);
        StrandHost g(S);
        StrandParticle s(g, 3);
        g.initPointStrand(s.p, g.mpParticleParam, s.r, s.points.data(), s.n);
        f32 length = 3.0f, speed = 0.5f;
        for (u32 k = 0; k < 4; ++k) {
            g.stepPointStrand(s.p, g.mpParticleParam, s.r, s.points.data(), s.n);
            length += speed;
            speed *= 0.5f;
            EXPECT_NEAR(s.r->mStrandLength, length, 1e-5f) << k;
        }
    }
    // The spring grows with the root's movement up to 1.5 times its base
    // length, where it stops and loses its speed.
    {
        Bytes S = strandSettings(0x4);
        putF(S, 0x78, 1.5f);
        StrandHost g(S);
        StrandParticle s(g, 3);
        g.initPointStrand(s.p, g.mpParticleParam, s.r, s.points.data(), s.n);
        s.r->mStrandFlags |= cParticleGenerator::STRAND_LENGTH_SPRING;
        s.p->mPos[0] = s.p->mPos[1] = {1, 2, 5, 0};
        g.stepPointStrand(s.p, g.mpParticleParam, s.r, s.points.data(), s.n);
        EXPECT_NEAR(s.r->mStrandLength, 4.5f, 1e-5f);
        EXPECT_EQ(s.r->mStrandLengthSpeed, 0.0f);
    }
}

}  // namespace point_strand_test
