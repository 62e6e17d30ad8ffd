// 2D effect sprites stepped over several steps against the values the
// step rules give, worked out here step by step: the scale with its
// damped speed, the size grown by its speeds and scaled, the rotation with
// its damped speed, and the looping frame.

#include <gtest/gtest.h>

#include "engine/effect/tests/fx2d_kind_support.h"

using namespace fx2dkind;

namespace fx2d_step_table_test {

TEST_F(Fx2dKindTest, SpriteStepsFollowTheirSpeedsAndDampings) {
    struct Case {
        f32 scaleSpeed, scaleDamping, widthSpeed, heightSpeed, spin, spinDamping, frameStep;
    } cases[] = {
        {0.25f, 0.5f, 1.0f, 0.5f, 0.1f, 0.9f, 1.0f},
        {-0.1f, 1.0f, 0.0f, 2.0f, -0.3f, 0.5f, 0.75f},
        {0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f, 2.5f},
    };
    constexpr u32 kFrames = 4, kSteps = 5;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "scale speed " << k.scaleSpeed << " spin " << k.spin);
        Entry e;
        putF(e.kindBlock, K_WIDTH, 4.0f);
        putF(e.kindBlock, K_HEIGHT, 6.0f);
        putF(e.kindBlock, K_WIDTH_SPEED, k.widthSpeed);
        putF(e.kindBlock, K_HEIGHT_SPEED, k.heightSpeed);
        putF(e.kindBlock, 56, k.scaleSpeed);
        putF(e.kindBlock, 28, k.scaleDamping);
        putF(e.kindBlock, K_ROTATION_SPEED, k.spin);
        putF(e.kindBlock, K_ROTATION_DAMPING, k.spinDamping);
        put16(e.kindBlock, K_FRAME_FLAGS, 0x3);  // animate, loop
        putF(e.kindBlock, K_FRAME_STEP, k.frameStep);
        ASSERT_TRUE(start(e));
        cEffect2DParticle* p = born();
        auto& f = fields<Effect2DSpriteFields>(p);
        f32 scale = 1.0f, scaleSpeed = k.scaleSpeed, w = 4.0f, h = 6.0f, angle = 0.0f, spin = k.spin, frame = 0.0f;
        for (u32 i = 0; i < kSteps; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(step(p));
            if (scaleSpeed != 0.0f) {
                scale += scaleSpeed;
                scaleSpeed *= k.scaleDamping;
            }
            if (k.widthSpeed != 0.0f || k.heightSpeed != 0.0f) {
                w += k.widthSpeed;
                h += k.heightSpeed;
            }
            if (spin != 0.0f) {
                angle += spin;
                spin *= k.spinDamping;
            }
            frame += k.frameStep;
            if (frame >= kFrames) frame -= kFrames;
            const u32 c = p->current();
            EXPECT_NEAR(p->mScale, scale, 1e-5f);
            EXPECT_NEAR(f.mWidth[c], w * scale, 1e-4f);
            EXPECT_NEAR(f.mHeight[c], h * scale, 1e-4f);
            EXPECT_NEAR(f.mRotation[c], angle, 1e-5f);
            EXPECT_NEAR(f.mFrame.mFrames[c], frame, 1e-5f);
        }
    }
}

}  // namespace fx2d_step_table_test
