// The water's shader input: the wave block from the defaults, the caustics
// block of each set (and the input reset for a set switched off), and the
// two fog blocks with their empty ramps.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/VxConstants.h"
#include "engine/world/uWater.h"
#include "testing/DrawFixture.h"

namespace {

class WaterConstantsTest : public drawtest::DrawFixture {
protected:
    // Reads back what a setter bound to an object. The low four bits of the binding are not part
    // of the address and are cleared. An object with no block bound gives null, so tests assert on
    // the pointer before reading.
    const f32* block(u32 index) const {
        return reinterpret_cast<const f32*>(draw->getBinding(index).mValue & ~uintptr_t{15});
    }
};

TEST_F(WaterConstantsTest, WaveBlockFromTheDefaults) {
    uWater w;
    // The highest word read below is 30, so a shorter block would be read past its end.
    ASSERT_GE(draw->getBlockWords(uWater::OBJ_WAVE), 31u) << "the package holds the wave block";
    w.setWaveConstants(draw.get());
    const f32* b = block(uWater::OBJ_WAVE);
    ASSERT_NE(b, nullptr);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(b[i], 1.0f);
        EXPECT_EQ(b[4 + i], 0.0f);
        EXPECT_NEAR(b[8 + i], 0.0f, 1e-7f);
        EXPECT_EQ(b[12 + i], 1.0f);
    }
    EXPECT_EQ(b[16], 20.0f);
    EXPECT_EQ(b[17], 0.0f);
    EXPECT_FLOAT_EQ(b[24], 2.0f * kVxPi / 1000.0f);
    EXPECT_FLOAT_EQ(b[25], 2.0f * kVxPi);
    EXPECT_FLOAT_EQ(b[28], 1000.0f / 11.0f);
    EXPECT_FLOAT_EQ(b[29], 1000.0f / 11.0f);
    EXPECT_EQ(b[30], w.mOceanWaveFactor);
}

TEST_F(WaterConstantsTest, CausticsSetsAndTheirSwitches) {
    uWater w;
    // The box runs from 0 to 40 in height, and the 20 expected in word 5 is its middle.
    w.mBoundingBox[0] = {-10.0f, 0.0f, -4.0f, 0.0f};
    w.mBoundingBox[1] = {10.0f, 40.0f, 4.0f, 0.0f};
    w.mBelowCausticsEnable = true;
    // A range of zero must come out as 0 in word 7 and not as a division by zero.
    w.mBelowCausticsRange = 0.0f;
    w.setCausticsConstants(draw.get(), 1);
    const f32* b = block(uWater::OBJ_CAUSTICS);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[5], 20.0f);
    EXPECT_EQ(b[7], 0.0f) << "no range";
    EXPECT_FLOAT_EQ(b[8], 0.01f);
    EXPECT_FLOAT_EQ(b[12], 1.0f / 50.0f);
    EXPECT_EQ(b[13], 0.0f);
    EXPECT_FLOAT_EQ(b[14], -1.0f / 500.0f);
    EXPECT_FLOAT_EQ(b[15], 3.0f);
    EXPECT_EQ(b[20], 1.0f);
    EXPECT_EQ(b[21], 0.0f);
    EXPECT_EQ(b[24], 0.0f);
    EXPECT_EQ(b[25], 0.0f);
    EXPECT_EQ(b[26], -1.0f);
    EXPECT_EQ(b[28], -0.0001f);
    EXPECT_EQ(b[29], 3.0f);

    // The above set switched off: no block, the caustics input at its default.
    w.mAboveCausticsIncEnd = 0.0f;
    // Binds a marker value first; without it the input might already hold its default and the
    // reset would prove nothing.
    draw->setBinding(uWater::OBJ_CAUSTICS_TEXTURE, 0x40, 0);
    w.setCausticsConstants(draw.get(), 0);
    // The same pointer as before shows that the switched-off set wrote no new block.
    EXPECT_EQ(block(uWater::OBJ_CAUSTICS), b);
    const cDraw::Binding* def = draw->getDefaultBinding(uWater::OBJ_CAUSTICS_TEXTURE);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(draw->getBinding(uWater::OBJ_CAUSTICS_TEXTURE).mValue, def->mValue);
    // Any other set number takes the above set without a test.
    w.setCausticsConstants(draw.get(), 5);
    const f32* above = block(uWater::OBJ_CAUSTICS);
    ASSERT_NE(above, nullptr);
    EXPECT_TRUE(std::isinf(above[12])) << "equal ramp ends";
    EXPECT_FLOAT_EQ(above[7], 0.001f);
}

TEST_F(WaterConstantsTest, FogBlocksFollowTheCameraSide) {
    uWater w;
    w.mBoundingBox[0] = {0.0f, 10.0f, 0.0f, 0.0f};
    w.mBoundingBox[1] = {0.0f, 30.0f, 0.0f, 0.0f};
    w.mPlace = 0;
    w.setWaterFogConstants(draw.get());
    const f32* f = block(uWater::OBJ_WATER_FOG);
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f[0], 154.0f / 255.0f);
    EXPECT_FLOAT_EQ(f[1], 245.0f / 255.0f);
    EXPECT_FLOAT_EQ(f[3], 1.0f);
    EXPECT_EQ(f[4], 0.0f);
    EXPECT_FLOAT_EQ(f[5], 0.001f);

    w.mPlace = 1;
    // Equal ends must give a slope of 0 in word 5, unlike the caustics ramp, which becomes
    // infinite. The zero also shows that place 1 takes the air fog.
    w.mAirFogEnd = w.mAirFogStart;  // an empty ramp
    w.setWaterFogConstants(draw.get());
    f = block(uWater::OBJ_WATER_FOG);
    EXPECT_FLOAT_EQ(f[0], 128.0f / 255.0f);
    EXPECT_EQ(f[4], 0.0f);
    EXPECT_EQ(f[5], 0.0f);

    // The lowest byte of the colour lands in the first word, so 0x30 is expected there, and the
    // top byte, here 0, in the fourth.
    w.mAirFogColor = 0x00102030u;
    w.setFogConstants(draw.get(), 0);
    f = block(uWater::OBJ_FOG);
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f[0], 0x30 / 255.0f);
    EXPECT_EQ(f[3], 0.0f);
    EXPECT_EQ(f[4], 20.0f);
    // Set 1 is not touched by the emptied air ramp, so its slope is still 0.001.
    w.setFogConstants(draw.get(), 1);
    f = block(uWater::OBJ_FOG);
    EXPECT_EQ(f[6], 0.0f);
    EXPECT_FLOAT_EQ(f[7], 0.001f);
}

}  // namespace
