// 2D effect particle kinds: the births and steps of sprites and the strip
// kinds (colours, envelope fades, sizes, rotations, frames, widths) and the
// strip point shapes (trails, fixed outlines, straight lines), on kind
// blocks laid out as Effect2DKinds.h describes.

#include <gtest/gtest.h>

#include "engine/effect/tests/fx2d_kind_support.h"
#include "engine/math/VxConstants.h"

using namespace fx2dkind;

namespace {

// Checks how 2D particle kinds are set up at birth and changed by each step, by filling the byte
// blocks of an Entry and reading the particle's fields back. The usual path is start() to accept
// the entry, born() to fetch the particle, then step(), whose false result means the particle has
// ended. Fields that change come in pairs: birth fills both slots and a step moves on to the
// other, so p->current() has to be read again after every step. Strip points are offsets from the
// particle, not screen positions.
TEST_F(Fx2dKindTest, SpriteBirthTakesSizesRotationAndFramesFromTheBlock) {
    Entry e;
    putF(e.kindBlock, K_WIDTH, 4.0f);
    putF(e.kindBlock, K_HEIGHT, 6.0f);
    putF(e.kindBlock, 48, 2.0f);  // scale
    putF(e.kindBlock, K_ROTATION, 0.5f);
    putF(e.kindBlock, K_ROTATION_SPEED, 0.25f);
    putF(e.kindBlock, K_ROTATION_DAMPING, 0.5f);
    put16(e.kindBlock, K_FRAME_FLAGS, 0x3);  // animate, loop
    putF(e.kindBlock, K_FRAME_STEP, 5.5f);  // on 4 frames: 1.5
    ASSERT_TRUE(start(e));
    cEffect2DParticle* p = born();
    auto& f = fields<Effect2DSpriteFields>(p);
    // Both slots are checked because the first step reads its starting values from one of them.
    for (u32 b = 0; b < 2; ++b) {
        EXPECT_FLOAT_EQ(f.mWidth[b], 8.0f);
        EXPECT_FLOAT_EQ(f.mHeight[b], 12.0f);
        EXPECT_FLOAT_EQ(f.mRotation[b], 0.5f);
        EXPECT_EQ(f.mColour[b], kColourA);
        EXPECT_EQ(p->mIntensity[b], 256);
    }
    EXPECT_EQ(f.mFrame.mState.mPatternCount, 4u);
    EXPECT_FLOAT_EQ(f.mFrame.mState.mPatternStep, 1.5f);
    // Only the rotation speed was set, so the mask must show that bit alone, with the size-speed
    // bit clear.
    EXPECT_EQ(p->mAnimFlags & (cEffect2DEmitter::ANIM_ROTATION_SPEED | cEffect2DEmitter::ANIM_SIZE_SPEED),
              cEffect2DEmitter::ANIM_ROTATION_SPEED);
    ASSERT_TRUE(step(p));
    EXPECT_FLOAT_EQ(f.mRotation[p->current()], 0.75f);
    EXPECT_FLOAT_EQ(f.mFrame.mFrames[p->current()], 1.5f);
    ASSERT_TRUE(step(p));
    // Damping acts on the speed after it has been used: 0.5 + 0.25 = 0.75, then the speed halves
    // to 0.125 and gives 0.875.
    EXPECT_FLOAT_EQ(f.mRotation[p->current()], 0.875f);  // the speed was damped
    EXPECT_FLOAT_EQ(f.mFrame.mFrames[p->current()], 3.0f);
    ASSERT_TRUE(step(p));
    // 3.0 + 1.5 = 4.5 passes the 4 patterns, so looping takes off 4 and leaves 0.5.
    EXPECT_FLOAT_EQ(f.mFrame.mFrames[p->current()], 0.5f);  // looped
    EXPECT_FLOAT_EQ(f.mWidth[p->current()], 8.0f);
}

TEST_F(Fx2dKindTest, ColourModesPickTheFirstColourOrEitherOrABlend) {
    struct Case {
        u32 mode;
        bool onlyA, both, between;
    } cases[] = {{0x00, true, false, false}, {0x20, false, true, false}, {0x01, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Entry e;
        put32(e.kindBlock, 24, c.mode);
        ASSERT_TRUE(start(e));
        u32 a = 0, b = 0, other = 0;
        // The picks vary from call to call, so the limits are loose: an even choice gives about
        // 100 of each in 200, and 60 leaves room for chance. A blend may still land on an end
        // colour, hence 150 rather than 200.
        for (u32 i = 0; i < 200; ++i) {
            const u32 col = mE.pickColour(kColourA, kColourB);
            (col == kColourA ? a : col == kColourB ? b : other)++;
        }
        if (c.onlyA) {
            EXPECT_EQ(a, 200u);
        }
        if (c.both) {
            EXPECT_GT(a, 60u);
            EXPECT_GT(b, 60u);
            EXPECT_EQ(other, 0u);
        }
        if (c.between) {
            EXPECT_GT(other, 150u);
        }
    }
}

TEST_F(Fx2dKindTest, EnvelopeFadesAlphaInOddModesAndColourInEvenModes) {
    // Fade-in 0, hold 0, fade-out 4: the value falls 3/4, 2/4, 1/4.
    for (u32 mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        Entry e;
        e.envMode = mode;
        put16(e.env, 8, 4);
        put32(e.kindBlock, 32, 0xFF804020u);
        ASSERT_TRUE(start(e));
        cEffect2DParticle* p = born();
        auto& f = fields<Effect2DSpriteFields>(p);
        ASSERT_TRUE(step(p));
        const u32 c = f.mColour[p->current()];
        if (mode == 1) {
            // Three quarters of alpha 0xFF is 191.25, cut to 0xBF, while the colour bytes stay as
            // they were.
            EXPECT_EQ(c, 0xBF804020u);
        } else {
            // Here alpha stays 0xFF and the colour bytes fall to three quarters: 0x80 to 0x60,
            // 0x40 to 0x30, 0x20 to 0x18.
            EXPECT_EQ(c, 0xFF603018u);
        }
    }
}

// The width goes 4, 2.5, 1, -0.5 and so survives two steps. The height goes 4, 2, 0 and survives
// one, which shows that reaching exactly 0 already ends the particle.
TEST_F(Fx2dKindTest, SizeOrScaleRunningOutEndsTheParticleWhateverItsEnvelope) {
    struct Case {
        u32 field;
        f32 speed;
        u32 stepsAlive;
    } cases[] = {{K_WIDTH_SPEED, -1.5f, 2}, {K_HEIGHT_SPEED, -2.0f, 1}, {56, -0.5f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Entry e;
        e.envMode = 1;
        // The hold outlasts the steps taken, so an end seen here can't come from the envelope.
        put16(e.env, 4, 100);  // a long hold
        putF(e.kindBlock, K_WIDTH, 4.0f);
        putF(e.kindBlock, K_HEIGHT, 4.0f);
        putF(e.kindBlock, c.field, c.speed);
        // A damping of 1 keeps the scale speed constant; a smaller factor would slow the shrinking
        // and change the step count.
        putF(e.kindBlock, 28, 1.0f);  // scale damping
        ASSERT_TRUE(start(e));
        cEffect2DParticle* p = born();
        for (u32 i = 0; i < c.stepsAlive; ++i) ASSERT_TRUE(step(p)) << i;
        EXPECT_FALSE(step(p));
    }
}

TEST_F(Fx2dKindTest, TrailPointsFollowTheLastPositions) {
    Entry e;
    e.kind = 3;
    e.strip(4, 0);
    e.motionMode = 2;
    e.motion = straightMotion(2.0f);
    ASSERT_TRUE(start(e));
    cEffect2DParticle* p = born();
    EXPECT_EQ(p->mPointCount, 4u);
    // Six steps are more than the four points need, so the whole trail holds moved positions and
    // none left over from birth. Point i then lies i steps back, at x = 0, -2, -4, -6.
    for (u32 i = 0; i < 6; ++i) ASSERT_TRUE(step(p));
    const f32* o = mE.pointOffsets(*p, p->current());
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(o[2 * i], -2.0f * static_cast<f32>(i)) << i;
        EXPECT_FLOAT_EQ(o[2 * i + 1], 0.0f);
    }
    // At rest every point lies on the particle.
    Entry still = e;
    still.motionMode = 0;
    ASSERT_TRUE(start(still));
    p = born();
    for (u32 i = 0; i < 3; ++i) ASSERT_TRUE(step(p));
    o = mE.pointOffsets(*p, p->current());
    for (u32 i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(o[i], 0.0f);
}

TEST_F(Fx2dKindTest, OutlineReproducesTheTableRotatedByItsAngleAndTheMotion) {
    Entry e;
    e.kind = 2;
    e.strip(3, 1);
    // Three points of two floats each take the 24 bytes after the shape's header.
    e.shape = Bytes(SH1_POINTS + 24);
    putF(e.shape, SH1_EXTENT_X, 1.0f);
    putF(e.shape, SH1_EXTENT_Y, 1.0f);
    putF(e.shape, SH1_ANGLE, kVxPi / 2);
    const f32 table[3][2] = {{1, 0}, {0, 2}, {-3, 1}};
    for (u32 i = 0; i < 3; ++i) {
        putF(e.shape, SH1_POINTS + 8 * i, table[i][0]);
        putF(e.shape, SH1_POINTS + 8 * i + 4, table[i][1]);
    }
    for (bool moving : {false, true}) {
        SCOPED_TRACE(moving);
        // A copy keeps the motion settings of one pass out of the shared entry.
        Entry m = e;
        if (moving) {
            m.motionMode = 2;
            m.motion = straightMotion(1.0f);
            putF(m.motion, 0, kVxPi / 2);  // moving down the screen: a further quarter turn
        }
        ASSERT_TRUE(start(m));
        cEffect2DParticle* p = born();
        ASSERT_TRUE(step(p));
        const f32* o = mE.pointOffsets(*p, p->current());
        for (u32 i = 0; i < 3; ++i) {
            const f32 x = table[i][0], y = table[i][1];
            // A quarter turn maps (x, y) to (-y, x), and a second one gives (-x, -y). The point
            // (-3, 1) thus lands at (-1, -3) at rest and at (3, -1) when moving.
            const f32 want[2] = {moving ? -x : -y, moving ? -y : x};
            EXPECT_NEAR(o[2 * i], want[0], 1e-3f) << i;
            EXPECT_NEAR(o[2 * i + 1], want[1], 1e-3f) << i;
        }
    }
}

TEST_F(Fx2dKindTest, LinePointsAreEvenlySpacedAndDieWhenTheLengthRunsOut) {
    Entry e;
    e.kind = 3;
    e.strip(5, 2);
    e.shape = Bytes(kShape2Bytes);
    putF(e.shape, SH2_LENGTH, 8.0f);
    putF(e.shape, SH2_LENGTH_SPEED, -3.0f);
    putF(e.kindBlock, 48, 0.5f);  // scale
    ASSERT_TRUE(start(e));
    cEffect2DParticle* p = born();
    // The points are laid out at birth, so they can be read before any step.
    const f32* o = mE.pointOffsets(*p, p->previous());
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(o[2 * i], static_cast<f32>(i));  // 0.5 x 8 / 4 apart
        EXPECT_FLOAT_EQ(o[2 * i + 1], 0.0f);
    }
    ASSERT_TRUE(step(p));  // length 5
    o = mE.pointOffsets(*p, p->current());
    // Index 8 is the x of the last point, which sits at the full scaled length: 0.5 x 5 = 2.5.
    EXPECT_FLOAT_EQ(o[8], 2.5f);
    ASSERT_TRUE(step(p));  // length 2
    EXPECT_FALSE(step(p));  // length -1
}

TEST_F(Fx2dKindTest, TailColourIsTheHeadsUnlessTheGradientAsksForItsOwn) {
    for (u32 gradient : {0u, 2u}) {
        SCOPED_TRACE(gradient);
        Entry e;
        e.kind = 3;
        e.envMode = 1;
        put16(e.env, 8, 2);  // fade out over two steps
        const u32 s = stripFieldsAt(3);
        e.kindBlock[s + S_GRADIENT] = static_cast<u8>(gradient);
        put32(e.kindBlock, s + S_TAIL_COLOURS, 0xFF00FF00u);
        put32(e.kindBlock, s + S_TAIL_COLOURS + 4, 0xFF0000FFu);
        ASSERT_TRUE(start(e));
        cEffect2DParticle* p = born();
        auto& c = fields<Effect2DLineStripFields>(p).mColours;
        // With gradient 0 the tail colours in the block are ignored and the head's colour is
        // copied.
        EXPECT_EQ(c.mTail[0], gradient ? 0xFF00FF00u : kColourA);
        ASSERT_TRUE(step(p));
        EXPECT_EQ(c.mHead[p->current()], 0x40402010u);
        // The envelope fades the tail's own alpha too: half of 0xFF is 127.5, cut to 0x7F.
        EXPECT_EQ(c.mTail[p->current()], gradient ? 0x7F00FF00u : 0x40402010u);
    }
}

TEST_F(Fx2dKindTest, RibbonWidthsFollowTheirSpeedsOrTheHead) {
    Entry e;
    e.kind = 1;
    const u32 s = stripFieldsAt(1);
    putF(e.kindBlock, s + S_HEAD_WIDTH, 3.0f);
    putF(e.kindBlock, s + S_HEAD_WIDTH_SPEED, -1.0f);
    putF(e.kindBlock, s + S_TAIL_WIDTH, 10.0f);
    putF(e.kindBlock, s + S_TAIL_WIDTH_SPEED, 2.0f);
    // Mode 0 makes the tail copy the head, so its own width and speed have no effect; mode 1 steps
    // it by itself, 10 to 12.
    for (u32 widthMode : {0u, 1u}) {
        SCOPED_TRACE(widthMode);
        Entry m = e;
        m.kindBlock[s + S_WIDTH_GRADIENT] = static_cast<u8>(widthMode);
        ASSERT_TRUE(start(m));
        cEffect2DParticle* p = born();
        auto& f = fields<Effect2DRibbonFields>(p);
        EXPECT_FLOAT_EQ(f.mTailWidth[0], widthMode ? 10.0f : 3.0f);
        ASSERT_TRUE(step(p));
        EXPECT_FLOAT_EQ(f.mHeadWidth[p->current()], 2.0f);
        EXPECT_FLOAT_EQ(f.mTailWidth[p->current()], widthMode ? 12.0f : 2.0f);
        ASSERT_TRUE(step(p));
        // The head goes 3, 2, 1, 0. It ends the ribbon even in mode 1, where the tail is still
        // growing.
        EXPECT_FALSE(step(p));  // the head width reached 0
    }
}

TEST_F(Fx2dKindTest, OwnerHookSeesTheColoursAndItsChangesAreKept) {
    Entry e;
    e.kind = 3;
    put32(e.kindBlock, 24, 0x100);  // callback selector 1
    struct Seen {
        u32 count = 0, calls = 0;
    };
    // The hook captures nothing, so it reports through a static, which has to be cleared before
    // use.
    static Seen seen;
    seen = {};
    mOwner.mpParticleHook = [](cEffect2DEmitter&, cEffect2DParticle&, u32* colours, u32 count, s32* intensity, f32*) {
        seen.count = count;
        ++seen.calls;
        colours[1] = 0x11223344u;
        *intensity = 77;
    };
    ASSERT_TRUE(start(e));
    cEffect2DParticle* p = born();
    auto& c = fields<Effect2DLineStripFields>(p).mColours;
    EXPECT_EQ(seen.count, 2u);
    EXPECT_EQ(c.mTail[0], 0x11223344u);
    // What the hook writes at birth must reach both slots, or the first step would start from the
    // old colour.
    EXPECT_EQ(c.mTail[1], 0x11223344u);
    EXPECT_EQ(p->mIntensity[0], 77);
    ASSERT_TRUE(step(p));
    // One call came from the birth and one from the step.
    EXPECT_EQ(seen.calls, 2u);
    mOwner.mpParticleHook = nullptr;
}

TEST_F(Fx2dKindTest, EntriesWhoseFieldsDoNotFitAreRefused) {
    Entry shortSprite;
    shortSprite.kindBlock.resize(300);  // its fields would run past the data
    EXPECT_FALSE(start(shortSprite));
    Entry points;
    points.kind = 3;
    points.strip(10, 0);
    EXPECT_FALSE(start(points, 16));  // 10 trail points need 240 bytes
    // Exactly 240 bytes, 24 a point, is enough: the limit itself is accepted.
    EXPECT_TRUE(start(points, 240));
    Entry noShape;
    noShape.kind = 3;
    noShape.strip(4, 1);
    // Shape type 1 reads its points from a shape block, and this entry has none.
    EXPECT_FALSE(start(noShape));
}

// The size argument packs the point count from bit 8 and the subdivision from bit 4. Two extra
// points in each of the 4 gaps give 4 x 3 + 1 = 13. The point arrays fit 8 bytes a point rounded
// up to 16, so 40 becomes 48 and 104 becomes 112, and each drawn point adds 64.
TEST_F(Fx2dKindTest, StripsReserveTheirDrawScratch) {
    // 5 points subdivided twice: 13 drawn points.
    EXPECT_EQ(cEffect2DEmitter::drawScratchSize(5u << 8 | 2u << 4), 48u + 112u + 13u * 64u);
    EXPECT_EQ(cEffect2DEmitter::drawScratchSize(3u << 8), 32u + 3u * 64u);
    EXPECT_EQ(cEffect2DEmitter::drawScratchSize(0), 0u);
    Entry e;
    e.kind = 3;
    e.strip(5, 0, 2);
    ASSERT_TRUE(start(e));
    // Starting the entry must ask the owner for the same size that the static function works out.
    EXPECT_EQ(mOwner.mScratchSize, 48u + 112u + 13u * 64u);
}

}  // namespace
