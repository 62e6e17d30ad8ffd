// Billboards travelling the path motion kinds, drawn on the GL back end:
// along a path strand hanging from the emitter (rising, then bending toward
// +X where its second force takes over) and along the emitter's basis axis.
// Each list is made here by the effect-list writer with one entry, played by
// an effect unit at the origin for some frames and drawn through the
// primitive system against the black clear.
#include "engine/render/glimages/tests/EffectPictureFixture.h"
#include "engine/render/glimages/tests/EntryPictureFixture.h"

#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectListWriter.h"

namespace path_motion_gl_test {

using namespace glrender;

using namespace effectentry;
using PathMotionGl = EntryPictureFixture;

constexpr u32 kSize = EntryPictureFixture::kPictureSize;

// The list of one billboard entry with the motion block of the test.
Bytes pathList(const Bytes& p, const Bytes& motion, u32 motionKind) {
    Bytes joint(112, 0);
    putF(joint, 8, 1.0f);
    putF(joint, 16, 1.0f);
    putF(joint, 24, 1.0f);
    Bytes emitter(192, 0);
    put32(emitter, 0, ~0u);
    put32(emitter, 4, ~0u);
    put16(emitter, 0x0C, 32);
    emitter[15] = 1;
    put32(emitter, 16, 7);  // the seed
    put16(emitter, 0x48, 1);
    putF(emitter, 0x40, 1.0f);
    for (u32 at : {0x88u, 0x90u, 0x98u}) putF(emitter, at, 1.0f);
    Bytes hold(20, 0);
    put16(hold, 4, 100);
    rEffectListWriter layout;
    EXPECT_TRUE(layout.addJoint(joint));
    EXPECT_TRUE(layout.addEntry({}));
    const u32 eb = layout.addBlock(emitter), cb = layout.addBlock(hold), db = layout.addBlock(motion),
              pb = layout.addBlock(p);
    rEffectListWriter final;
    EXPECT_TRUE(final.addJoint(joint));
    rEffectListWriter::Entry entry;
    entry.mWords[0] = eb << 8;
    entry.mWords[1] = pb << 8;
    entry.mWords[2] = cb << 8;
    entry.mWords[3] = db << 8 | motionKind;
    EXPECT_TRUE(final.addEntry(entry));
    final.addBlock(emitter);
    final.addBlock(hold);
    final.addBlock(motion);
    final.addBlock(p);
    Bytes out;
    EXPECT_TRUE(final.build(&out));
    return out;
}

// A path block: the field vector (1, 1, 1) of strength 1, a speed of
// `speed` a step from distance 0.
Bytes pathMotion(f32 speed) {
    Bytes d(cParticleGenerator::kStrandPathBlockBytes, 0);
    put32(d, 0, 2);  // gravity steps not scaled by the frame
    putF(d, 0x28, speed);
    for (u32 at : {0x50u, 0x58u, 0x60u, 0x68u}) putF(d, at, 1.0f);
    return d;
}

Bytes billboardBlock(u32 colour) {
    Bytes p(0x200, 0);
    putParticleHead(p, colour, 0.01f);
    putF(p, 0x190, 1.0f);
    spotPaths(p);
    return p;
}

// Along the strand: eight nodes over a length of 1.2, the first force up
// (+Y) at the root and the second along +X at the tip, blended evenly; no
// weight, so the strand keeps the bend it is laid out with.
TEST_F(PathMotionGl, BillboardsRideABentStrand) {
    Bytes d = pathMotion(0.06f);
    d[0x78] = 8;
    put32(d, 0x84, 2);  // force A +Y, force B +X
    putF(d, 0x88, 1.2f);  // length
    putF(d, 0x98, 0.5f);  // bias: both forces
    putF(d, 0xA8, 1.0f);  // damping
    uEffect* e = play(pathList(billboardBlock(0xFF60FFA0u), d, 4), 24);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(liveParticles(e), 8u);
    const Image image = draw(e);
    const Coverage c = coverageOf(image);
    EXPECT_GT(c.pixels, 60u) << "the quads have no area";
    EXPECT_GT(c.maxY - c.minY, kSize / 8) << "the strand does not rise";
    EXPECT_GT(c.maxX - c.minX, kSize / 8) << "the strand does not bend";
    EXPECT_TRUE(matchesReference("gl_path_motion_strand", image, 3, 8));
}

// Along the basis axis (+X) up to 0.8 (strength x the length factor),
// where the particles stop: a horizontal row, no higher than a quad.
TEST_F(PathMotionGl, BillboardsAlongTheAxisStopAtItsEnd) {
    Bytes d = pathMotion(0.05f);
    putF(d, 0x78, 0.8f);
    uEffect* e = play(pathList(billboardBlock(0xFFFFC040u), d, 6), 30);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(liveParticles(e), 8u);
    const Image image = draw(e);
    const Coverage c = coverageOf(image);
    EXPECT_GT(c.pixels, 40u) << "the quads have no area";
    EXPECT_GT(c.maxX - c.minX, kSize / 6) << "the particles do not travel";
    EXPECT_LT(c.maxY - c.minY, kSize / 6) << "the particles leave the axis";
    EXPECT_TRUE(matchesReference("gl_path_motion_axis", image, 3, 8));
}

}  // namespace path_motion_gl_test
