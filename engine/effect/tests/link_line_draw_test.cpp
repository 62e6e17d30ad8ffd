// Shape lines drawn as links: every particle's ribbon runs from the
// particle to the anchor its link keeps on the emitter, rebuilt by the
// link pass of the line's layout each frame.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/effect/LinkLines.h"
#include "engine/effect/cParticleGeneratorPolyline.h"
#include "engine/effect/tests/particle_family_support.h"

namespace link_line_draw_test {

using namespace fxtest;

// A shape line block whose n points are a link of `layout`; the point
// motion block (after the family's fields) holds a rope pinned at both
// ends with no length, or nothing for the straight link. The anchor's
// shape kind is 0: the emitter's position.
Bytes linkBlock(u32 n, u32 layout) {
    Bytes p(cParticleGeneratorPolyline::kParamBytes + 0xC0);
    FamilyFixture::paths(p, false);
    p[3] = 6;
    put32(p, 4, 1);
    put32(p, 0x0C, 5);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);
    put32(p, 0x48, 0xFF102030u);
    put32(p, 0x4C, 0xFF102030u);
    p[0x170] = cParticleGeneratorPolyline::POINT_LINK;
    p[0x171] = static_cast<u8>(n);
    put32(p, 0x174, layout << 8);
    putF(p, 0x180, 2.0f);
    putF(p, 0x1A0, 4.0f);
    const u32 P = cParticleGeneratorPolyline::kParamBytes;
    putF(p, P + 0x28, 1.0f);  // the rope's damping
    return p;
}

class LinkLineDrawTest : public FamilyFixture {};

TEST_F(LinkLineDrawTest, RibbonsRunFromTheParticleToTheAnchor) {
    FamilyEntry s;
    s.run = 1;
    s.repeat = 1;
    uEffect* e = play(s, linkBlock(3, cParticleGenerator::LINK_STRAIGHT));
    ASSERT_NE(e, nullptr);
    for (int f = 0; f < 4; ++f) frame(e);
    auto* g = static_cast<cParticleGeneratorPolyline*>(e->getGenerators());
    ASSERT_EQ(g->mLiveCount, 1u);
    ASSERT_NE(g->mpLinkLists, nullptr);
    const LinkLines::LinkList& list = g->mpLinkLists[g->mpFirst->mIndex];
    ASSERT_EQ(list.mLinkPointCount, 3u);
    const VxVector4 at = list.mpLinkPoints[0];
    EXPECT_GT(at.y, 1.0f);  // the particle has flown up along +Y
    EXPECT_NEAR(list.mpLinkPoints[1].y, at.y * 0.5f, 1e-4f);
    EXPECT_NEAR(list.mpLinkPoints[2].y, 0.0f, 1e-5f);  // the anchor at the emitter
    showCurrentStep(e);
    const Frame f = drawFrame(0);
    ASSERT_EQ(f.draws.size(), 1u);
    const std::vector<u8> v = vertexBytes(f.draws[0], 6);
    ASSERT_EQ(v.size(), 6u * 32u);
    for (u32 i = 0; i < 3; ++i) {
        f32 pos[3];
        std::memcpy(pos, v.data() + 2 * i * 32, 12);
        EXPECT_NEAR(pos[1], list.mpLinkPoints[i].y, 1e-4f) << i;
    }
}

TEST_F(LinkLineDrawTest, RopesArePlacedOnceAndHangBetweenTheirEnds) {
    FamilyEntry s;
    s.run = 1;
    s.repeat = 1;
    uEffect* e = play(s, linkBlock(4, cParticleGenerator::LINK_ROPE));
    ASSERT_NE(e, nullptr);
    auto* g = static_cast<cParticleGeneratorPolyline*>(e->getGenerators());
    for (int f = 0; f < 4; ++f) frame(e);
    ASSERT_EQ(g->mLiveCount, 1u);
    ASSERT_NE(g->mpLinkLists, nullptr);
    const ParticleRecord* q = g->mpFirst;
    EXPECT_FALSE(q->mFlags & cParticleGenerator::PARTICLE_LINK_PLACE);  // placed by the first pass
    const LinkLines::LinkList& list = g->mpLinkLists[q->mIndex];
    ASSERT_EQ(list.mLinkPointCount, 4u);
    // Both ends pinned: on the particle and on the anchor.
    EXPECT_GT(list.mpLinkPoints[0].y, 1.0f);
    EXPECT_NEAR(list.mpLinkPoints[3].y, 0.0f, 1e-5f);
}

}  // namespace link_line_draw_test
