// Particles whose shape comes from their point blocks or their motion, drawn
// on the GL back end, one small picture each: shape lines of every point
// kind (a trail, a ring figure, a chain bound to the emitter, a swing and a
// moving figure) and billboards flying a spiral about their rising centre.
// Each list is made here by the effect-list writer with one entry, played
// by an effect unit at the origin for some frames and drawn through the
// primitive system against the black clear.
#include "engine/render/glimages/tests/EffectPictureFixture.h"
#include "engine/render/glimages/tests/EntryPictureFixture.h"

#include <algorithm>
#include <vector>

#include "engine/effect/cParticleGeneratorPolyline.h"
#include "engine/effect/rEffectListWriter.h"

namespace particle_points_gl_test {

using namespace glrender;

using namespace effectentry;
using G = cParticleGeneratorPolyline;
using ParticlePointsGl = EntryPictureFixture;

constexpr u32 kSize = EntryPictureFixture::kPictureSize;

// The list of one entry as the fixture's lists, with the motion block of
// the test (its kind in `motionKind`).
Bytes listWithMotion(const EntryDesc& s, const Bytes& p, const Bytes& motion, u32 motionKind) {
    Bytes joint(112, 0);
    putF(joint, 8, 1.0f);
    putF(joint, 16, 1.0f);
    putF(joint, 24, 1.0f);
    Bytes emitter(192, 0);
    put32(emitter, 0, ~0u);
    put32(emitter, 4, ~0u);
    put16(emitter, 0x0C, s.capacity);
    emitter[15] = 1;
    put32(emitter, 16, 7);  // the seed
    put16(emitter, 0x48, s.count);
    putF(emitter, 0x40, 1.0f);
    for (u32 at : {0x88u, 0x90u, 0x98u}) putF(emitter, at, 1.0f);
    if (s.spread > 0.0f) {
        emitter[0x78] = 1;  // a box along X
        putF(emitter, 0x60, s.spread);
    }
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
    entry.mWords[1] = pb << 8 | s.kind;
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

// A straight motion along +Y of `speed` a step.
Bytes riseMotion(f32 speed) {
    Bytes motion(0x50, 0);
    put32(motion, 4, 2u << 4);  // the base axis +Y
    putF(motion, 0x28, speed);
    putF(motion, 0x40, 1.0f);
    return motion;
}

// A shape line block of `points` points of the point kind, a ribbon of the
// width, followed by its point motion block.
Bytes shapeLineBlock(u32 colour, u8 kind, u32 points, f32 width) {
    Bytes p(G::kParamBytes + 0xB0, 0);
    spotPaths(p);
    putParticleHead(p, colour);
    p[0x170] = kind;
    p[0x171] = static_cast<u8>(points);
    putF(p, 0x180, width);
    putF(p, 0x1A0, 1.0f);
    return p;
}

// The point motion block's f32 field.
void putMotionF(Bytes& p, u32 field, f32 v) { putF(p, G::kParamBytes + field, v); }

// Shape lines of every point kind: each particle, spread along X and
// rising, is a ribbon through its own points (a trail behind it, a ring
// about it, a chain back to its birth point, a line hanging from it and
// swinging, the same standing off by its own shape). Every kind shows as
// ribbons with area, wider than one particle's place.
TEST_F(ParticlePointsGl, ShapeLinesOfEveryPointKind) {
    struct Case {
        u8 kind;
        const char* picture;
        u32 minWidth;  // pixels across the lit box, at least
    } cases[] = {{G::POINT_TRAIL, "gl_particle_points_trail", kSize / 3},
                 {G::POINT_FIGURE, "gl_particle_points_figure", kSize / 3},
                 {G::POINT_STRIP_CHAIN, "gl_particle_points_chain", kSize / 3},
                 {G::POINT_SWING, "gl_particle_points_swing", kSize / 3},
                 {G::POINT_MOVING_FIGURE, "gl_particle_points_moving_figure", kSize / 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.picture);
        EntryDesc s;
        s.kind = 1;
        s.capacity = 4;
        s.spread = 0.6f;
        Bytes p = shapeLineBlock(0xFF40C0FFu, k.kind, 12, 0.08f);
        switch (k.kind) {
            case G::POINT_FIGURE:  // a ring 0.15 across, turning about Z
                putMotionF(p, G::kFigureVectorRanges, 0.15f);
                putMotionF(p, G::kFigureVectorRanges + 8, 0.1f);
                putMotionF(p, G::kFigureSpinRanges + 16, 0.2f);
                putMotionF(p, G::kFigureSpinFactor, 1.0f);
                break;
            case G::POINT_STRIP_CHAIN:  // bound for good to the birth point
                putMotionF(p, 0, 0.0f);
                break;
            case G::POINT_SWING:
            case G::POINT_MOVING_FIGURE:  // 0.3 long, swinging about Z
                putMotionF(p, G::kSwingAngleRanges + 16, -0.6f);
                putMotionF(p, G::kSwingSpinRanges + 16, 0.12f);
                putMotionF(p, G::kSwingSpinFactor, 1.0f);
                putMotionF(p, G::kSwingLengthRange, 0.3f);
                if (k.kind == G::POINT_MOVING_FIGURE) {
                    for (u32 axis = 0; axis < 3; ++axis) putMotionF(p, G::kMovingVectorRanges + 8 * axis, 0.04f);
                    writeLE16(p.data() + G::kParamBytes + G::kMovingReshape, 3);
                }
                break;
            default: break;
        }
        uEffect* e = play(listWithMotion(s, p, riseMotion(0.05f), 2), 10);
        ASSERT_NE(e, nullptr);
        ASSERT_GT(liveParticles(e), 2u);
        const Image image = draw(e);
        const Coverage c = coverageOf(image);
        EXPECT_GT(c.pixels, 60u) << "the ribbons have no area";
        EXPECT_GT(c.maxX - c.minX, k.minWidth) << "the ribbons do not spread";
        EXPECT_TRUE(matchesReference(k.picture, image, 3, 8));
        for (f32& t : e->mTransparency) t = 0.0f;
    }
}

// A figure's ring stands about its particle: one particle at the origin
// lights a ring whose middle stays dark.
TEST_F(ParticlePointsGl, AFigureIsARingAboutItsParticle) {
    EntryDesc s;
    s.kind = 1;
    s.capacity = 1;
    Bytes p = shapeLineBlock(0xFF40C0FFu, G::POINT_FIGURE, 16, 0.08f);
    putMotionF(p, G::kFigureVectorRanges, 0.4f);
    putMotionF(p, G::kFigureVectorRanges + 8, 0.4f);
    uEffect* e = play(listWithMotion(s, p, riseMotion(0.0f), 2), 3);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(liveParticles(e), 1u);
    const Image image = draw(e);
    const Coverage c = coverageOf(image);
    EXPECT_GT(c.pixels, 60u);
    EXPECT_GT(c.maxX - c.minX, kSize / 4);
    EXPECT_GT(c.maxY - c.minY, kSize / 4);
    const u32 midX = (c.minX + c.maxX) / 2, midY = (c.minY + c.maxY) / 2;
    const u8* middle = image.at(midX, midY);
    EXPECT_LE(std::max({middle[0], middle[1], middle[2]}), 16) << "the ring is filled";
    EXPECT_TRUE(matchesReference("gl_particle_points_ring", image, 3, 8));
}

// Shape lines drawn as links: each particle, spread along X and rising, is
// a ribbon back to the emitter at the origin: a sine arc bent along +X, a
// straight segment, and a rope pinned at both ends whose length is
// measured between them, pulled along +X at the particle and down at the
// emitter.
TEST_F(ParticlePointsGl, LinksRunFromTheirParticlesToTheEmitter) {
    struct Case {
        u32 layout;
        const char* picture;
    } cases[] = {{G::LINK_CURVE, "gl_particle_points_link_curve"},
                 {G::LINK_STRAIGHT, "gl_particle_points_link_straight"},
                 {G::LINK_ROPE, "gl_particle_points_link_rope"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.picture);
        EntryDesc s;
        s.kind = 1;
        s.capacity = 4;
        s.spread = 0.6f;
        Bytes p = shapeLineBlock(0xFF40C0FFu, G::POINT_LINK, 12, 0.08f);
        p.resize(G::kParamBytes + 0xC0, 0);
        put32(p, 0x174, k.layout << 8);
        u8* P = p.data() + G::kParamBytes;
        if (k.layout == G::LINK_CURVE) {
            writeLE32(P + 0x50, 6u << 8 | 1u << 12);  // its own angles, the sine arc
            putMotionF(p, 0x58, 0.3f);  // bend
        }
        if (k.layout == G::LINK_ROPE) {
            writeLE32(P + 4, 3u << 8);  // the emitter end pulled down (-Y)
            putMotionF(p, 0x20, 0.004f);  // force
            putMotionF(p, 0x28, 0.9f);  // damping
            putMotionF(p, 0x30, 0.5f);  // stiffness
            P[0xBE] = 4;  // length measured between the ends
        }
        uEffect* e = play(listWithMotion(s, p, riseMotion(0.05f), 2), 10);
        ASSERT_NE(e, nullptr);
        ASSERT_GT(liveParticles(e), 2u);
        const Image image = draw(e);
        const Coverage c = coverageOf(image);
        EXPECT_GT(c.pixels, 60u) << "no links drawn";
        EXPECT_GT(c.maxY - c.minY, kSize / 5) << "the links do not reach the emitter";
        EXPECT_TRUE(matchesReference(k.picture, image, 3, 8));
        for (f32& t : e->mTransparency) t = 0.0f;
    }
}

// A spiral motion block: the centre rises along +Y, the particle circles
// it about Y at radius 0.3.
Bytes spiralMotion() {
    Bytes d(G::kSpiralBlockBytes, 0);
    put32(d, 0, 2);  // gravity steps not scaled by the frame
    put32(d, 4, 2u << 4);  // the base axis +Y
    putF(d, 0x28, 0.04f);  // the centre's speed
    putF(d, 0x40, 1.0f);  // no damping
    putF(d, 0x70, 0.5f);  // spin speed about Y
    for (u32 at : {0x80u, 0x84u, 0x88u}) putF(d, at, 1.0f);
    putF(d, 0x90, 0.3f);  // radius
    putF(d, 0xA0, 1.0f);  // radius decay
    putF(d, 0xB8, 1.0f);
    return d;
}

// Billboards flying a spiral: quads with area spread round a rising
// column, wider than the column of straight risers.
TEST_F(ParticlePointsGl, SpiralBillboardsCircleTheirRisingCentre) {
    EntryDesc s;
    s.kind = 0;
    s.capacity = 24;
    Bytes p(0x200, 0);
    putParticleHead(p, 0xFFFFA040u, 0.01f);
    putF(p, 0x190, 1.0f);  // no spin damping
    spotPaths(p);
    uEffect* e = play(listWithMotion(s, p, spiralMotion(), 8), 20);
    ASSERT_NE(e, nullptr);
    ASSERT_GT(liveParticles(e), 8u);
    const Image image = draw(e);
    const Coverage c = coverageOf(image);
    EXPECT_GT(c.pixels, 60u) << "the quads have no area";
    EXPECT_GT(c.maxY - c.minY, kSize / 8) << "the spiral does not rise";
    EXPECT_GT(c.maxX - c.minX, kSize / 6) << "the particles do not circle";
    EXPECT_TRUE(matchesReference("gl_particle_points_spiral", image, 3, 8));
}

}  // namespace particle_points_gl_test
