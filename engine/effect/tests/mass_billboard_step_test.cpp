// The mass billboards' per-frame step, frame by frame against the size
// rule worked out here: each step the size moves by its speed and the
// speed is damped; the drawn size is the size times the generator's size
// multiplier, sent in 1/256 units truncated; a size that falls below 0 ends
// the particle.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/effect/GpuDirectEmitters.h"
#include "engine/effect/cParticleGeneratorMassBillboard.h"
#include "engine/effect/sGpuParticle.h"
#include "engine/effect/tests/gen_gpu_path_support.h"
#include "engine/effect/tests/particle_family_support.h"

namespace mass_billboard_step_test {

using namespace fxtest;
using G = cParticleGeneratorMassBillboard;

// One particle of size `size` growing by `speed` a step, the speed damped
// by `damping` each step.
Bytes stepBlock(f32 size, f32 speed, f32 damping) {
    Bytes p(224);
    p[3] = 6;
    putF(p, 0x1C, damping);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, size);
    putF(p, 0x30, speed);
    put32(p, 0x48, 0xFF102030u);
    put32(p, 0x4C, 0xFF102030u);
    putText(p, 96, "fx\\anim");
    putText(p, 160, "fx\\tex");
    return p;
}

class MassBillboardStepTest : public FamilyFixture {
protected:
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
    // The drawn size of the one particle's instance at the current step,
    // or -1 when none is sent. The effect's time is put back where the
    // next frame runs exactly one step.
    s32 drawnSize(uEffect* e) {
        showCurrentStep(e);
        auto* g = static_cast<G*>(e->getGenerators());
        g->draw(draw.get(), 256, nullptr);
        e->mTimeInterpolationRate = 0.0f;
        const auto& b = mRecorder.lastBatch();
        return b.mInstances == 0 || b.mRecords.empty() ? -1 : static_cast<s32>(b.mRecords[0].mSize);
    }
    sGpuParticle* mGpu = nullptr;
    RecordingEmitter mRecorder{8};
};

TEST_F(MassBillboardStepTest, DrawnSizeFollowsTheDampedSpeedUntilItEnds) {
    struct Case {
        f32 size, speed, damping;
        u32 steps;
    } cases[] = {
        {1.0f, 0.25f, 1.0f, 6},  // steady growth
        {1.0f, 0.5f, 0.5f, 6},  // growth slowing toward 2
        {1.0f, -0.3f, 1.0f, 6},  // shrinking: 0.7, 0.4, 0.1, then below 0
        {0.51f, 0.0f, 1.0f, 3},  // still: 0.51 x 256 = 130.56, sent as 130
        {2.0f, -0.125f, 0.9f, 6},  // shrinking ever more slowly
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.size << " " << k.speed << " " << k.damping);
        FamilyEntry s;
        s.kind = 8;
        s.count = 1;
        s.run = 1;
        s.repeat = 1;
        s.motion = 0;
        uEffect* e = play(s, stepBlock(k.size, k.speed, k.damping));
        ASSERT_NE(e, nullptr) << std::hex << mStartFlags;
        G* g = static_cast<G*>(e->getGenerators());
        mGpu->releaseEmitter(g->mpGpuEmitter);
        g->mpGpuEmitter = &mRecorder;
        // The first frame gives the particle its start size and its first
        // step.
        frame(e);
        const f32 scale = g->mSizeScale;
        f32 size = k.size + k.speed, speed = k.speed * k.damping;
        EXPECT_EQ(drawnSize(e), static_cast<s32>(size * scale * 256.0f)) << "after the first step";
        bool ended = false;
        for (u32 step = 1; step <= k.steps && !ended; ++step) {
            SCOPED_TRACE(step);
            size += speed;
            speed *= k.damping;
            ended = size < 0.0f;
            frame(e);
            if (ended) {
                EXPECT_EQ(g->mpFirst, nullptr) << "a size below 0 does not end the particle";
                EXPECT_EQ(drawnSize(e), -1);
            } else {
                ASSERT_NE(g->mpFirst, nullptr);
                // The generator adds in f32 as the test does; the 1/256
                // units are truncated.
                EXPECT_EQ(drawnSize(e), static_cast<s32>(size * scale * 256.0f));
            }
        }
        // Only the steady shrink reaches below 0 within its steps.
        EXPECT_EQ(ended, k.speed < 0.0f && k.damping == 1.0f);
        g->mpGpuEmitter = nullptr;
        hide(e);
    }
}

}  // namespace mass_billboard_step_test
