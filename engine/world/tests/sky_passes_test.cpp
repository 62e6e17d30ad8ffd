// The sky's GPU tables and its fog unit: the clip-space grid, the star
// buffers (catalogue and random stars, star colours) and the UseFog and
// FogUnitLine switches that create, replace and kill the fog unit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/math/VxConstants.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/scene/sUnit.h"
#include "engine/world/rSky.h"
#include "engine/world/uSky.h"
#include "engine/world/uSkyFog.h"
#include "testing/DrawFixture.h"

namespace {

template <class T, class B>
std::vector<T> readBack(B* buffer, u32 count) {
    std::vector<T> out(count);
    if (void* p = buffer ? buffer->map(0) : nullptr) {
        std::memcpy(out.data(), p, count * sizeof(T));
        buffer->unmap();
    }
    return out;
}

// The buffers need the render device.
class SkyPasses : public drawtest::DrawFixture {};

TEST_F(SkyPasses, GridRunsFromTopLeftToBottomRightWithDegenerateJoins) {
    uSky sky;
    sky.mDivX = 3;
    sky.mDivY = 3;
    sky.rebuildGrid();
    ASSERT_NE(sky.getGridVertexBuffer(), nullptr);
    ASSERT_NE(sky.getGridIndexBuffer(), nullptr);
    const std::vector<f32> v = readBack<f32>(sky.getGridVertexBuffer(), 18);
    const f32 expected[18] = {-1, 1, 0, 1, 1, 1, -1, 0, 0, 0, 1, 0, -1, -1, 0, -1, 1, -1};
    for (int i = 0; i < 18; ++i) EXPECT_FLOAT_EQ(v[i], expected[i]) << i;
    const std::vector<u16> x = readBack<u16>(sky.getGridIndexBuffer(), 16);
    const u16 strip[16] = {0, 3, 1, 4, 2, 5, 5, 3, 3, 6, 4, 7, 5, 8, 8, 6};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(x[i], strip[i]) << i;
    EXPECT_EQ(sky.getRayleighScatterMap()->getWidth(), 3u);

    // A changed division rebuilds maps and grid; too few makes no grid.
    sky.setDivX(8);
    EXPECT_EQ(sky.getCloudScatterMap()->getWidth(), 8u);
    EXPECT_EQ(sky.getTempCloudTexture()->getHeight(), 3u);
    sky.setDivY(1);
    EXPECT_EQ(sky.getGridVertexBuffer(), nullptr);
    EXPECT_EQ(sky.getGridIndexBuffer(), nullptr);
}

TEST(SkyStarColour, FollowsTheDaylightLocus) {
    // 6500 K is close to the white point: all channels near the luminance.
    const VxVector4 white = uSky::getStarColor(6504.0f, 1.0f);
    EXPECT_NEAR(white.x, 1.0f, 0.05f);
    EXPECT_NEAR(white.y, 1.0f, 0.05f);
    EXPECT_NEAR(white.z, 1.0f, 0.05f);
    const VxVector4 hot = uSky::getStarColor(20000.0f, 1.0f);
    EXPECT_GT(hot.z, hot.x) << "hot stars are blue";
    const VxVector4 cool = uSky::getStarColor(4000.0f, 1.0f);
    EXPECT_GT(cool.x, cool.z) << "cool stars are red";
    // At 7000 K the second branch applies: its chromaticity x differs from
    // the first branch's.
    const f64 t = 7000.0;
    const f64 x2 = 247.48 / t + 0.23704 + 1.9018e6 / (t * t) - 2.0064e9 / (t * t * t);
    const f64 y2 = (2.87 - 3.0 * x2) * x2 - 0.275;
    const VxVector4 c = uSky::getStarColor(7000.0f, 1.0f);
    const f64 X = x2 / y2, Z = (1.0 - x2 - y2) / y2;
    EXPECT_NEAR(c.x, 3.240479 * X - 1.53715 - 0.498535 * Z, 1e-5);
    EXPECT_NEAR(uSky::getStarColor(7000.0f, 0.0f).y, 0.0f, 1e-7f);
}

struct HeldCatalog {
    HeldCatalog() : p(new rStarCatalog()) { p->mRefCount = 1; }
    ~HeldCatalog() { p->release(); }
    rStarCatalog* p;
};

TEST_F(SkyPasses, CatalogueCutsTheStarCountAndFillsFourCornersPerStar) {
    HeldCatalog catalog;
    const f32 half = kVxHalfPi;
    const rStarCatalog::Star stars[3] = {{0, 0, 6000, 1}, {half, 0, 9000, 0.5f}, {0, half, 30000, 2}};
    catalog.p->setStars(stars, 3);
    uSky sky;
    sky.setStarCatalog(catalog.p);
    EXPECT_EQ(sky.mStarNum, 3u);
    const std::vector<f32> v = readBack<f32>(sky.getStarVertexBuffer(), 3 * 4 * 8);
    const std::vector<u16> x = readBack<u16>(sky.getStarIndexBuffer(), 18);
    const u16 quads[18] = {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7, 8, 9, 10, 9, 10, 11};
    for (int i = 0; i < 18; ++i) EXPECT_EQ(x[i], quads[i]) << i;
    const f32 corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(v[8 * k + 6], corners[k][0]);
        EXPECT_FLOAT_EQ(v[8 * k + 7], corners[k][1]);
        EXPECT_FLOAT_EQ(v[8 * k + 3], v[3]) << "same colour on every corner";
    }
    // (0, 0) points along +z, which Rz leaves alone; the pole (declination
    // 90) is tilted by -23.4 degrees about z.
    EXPECT_NEAR(v[0], 0.0f, 1e-6f);
    EXPECT_NEAR(v[2], 1.0f, 1e-6f);
    const f32 a = -23.4f * kVxDegToRad;
    EXPECT_NEAR(v[64 + 0], -std::sin(a), 1e-5f);
    EXPECT_NEAR(v[64 + 1], std::cos(a), 1e-5f);
    const VxVector4 colour = uSky::getStarColor(9000, 0.5f);
    EXPECT_FLOAT_EQ(v[32 + 3], colour.x);
    EXPECT_FLOAT_EQ(v[32 + 5], colour.z);
}

TEST_F(SkyPasses, RandomStarsRepeatForASeedAndChangeWithIt) {
    uSky a, b;
    a.setStarNum(50);
    b.setStarNum(50);
    const std::vector<f32> first = readBack<f32>(a.getStarVertexBuffer(), 50 * 32);
    EXPECT_EQ(first, readBack<f32>(b.getStarVertexBuffer(), 50 * 32));
    for (u32 i = 0; i < 50; ++i) {
        const f32* s = &first[i * 32];
        EXPECT_NEAR(s[0] * s[0] + s[1] * s[1] + s[2] * s[2], 1.0f, 1e-5f) << "unit direction";
    }
    b.setStarRandomSeed(7);
    EXPECT_NE(first, readBack<f32>(b.getStarVertexBuffer(), 50 * 32));
    b.setStarRandomSeed(0x12345678u);
    EXPECT_EQ(first, readBack<f32>(b.getStarVertexBuffer(), 50 * 32));
    // More stars than 16-bit indices can address make no buffers.
    b.setStarNum(20000);
    EXPECT_EQ(b.getStarVertexBuffer(), nullptr);
    EXPECT_EQ(b.getStarIndexBuffer(), nullptr);
}

class SkyFog : public ::testing::Test {
protected:
    void SetUp() override { units = sUnit::create<sUnit>(); }
    // Runs the unit passes until killed units are deleted.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            units->update();
            units->updatePassC();
            units->updatePassB();
        }
    }
    std::unique_ptr<sUnit> units;
};

TEST_F(SkyFog, UseFogCreatesOneUnitOnTheFogLineAndKillsIt) {
    uSky sky;
    sky.setFogUnitLine(12);
    EXPECT_EQ(sky.getFogUnit(), nullptr) << "no unit while fog is off";
    sky.setUseFog(true);
    uSkyFog* fog = sky.getFogUnit();
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(fog->getMoveLine(), 12u);
    EXPECT_EQ(fog->getOwner(), &sky);
    sky.setUseFog(true);
    EXPECT_EQ(sky.getFogUnit(), fog) << "a second switch-on creates nothing";

    sky.setFogUnitLine(13);
    uSkyFog* moved = sky.getFogUnit();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->getMoveLine(), 13u);
    frames(3);
    EXPECT_EQ(sky.getFogUnit(), moved);

    // Killed elsewhere and deleted: the sky forgets it and makes a new one
    // at the next switch-on.
    moved->kill();
    EXPECT_EQ(sky.getFogUnit(), nullptr);
    frames(3);
    sky.setUseFog(false);
    sky.setUseFog(true);
    ASSERT_NE(sky.getFogUnit(), nullptr);
    sky.setUseFog(false);
    EXPECT_EQ(sky.getFogUnit(), nullptr);
    frames(3);
}

TEST_F(SkyFog, TheSkysDestructorKillsItsFogUnit) {
    uSkyFog* fog = nullptr;
    {
        uSky sky;
        sky.setUseFog(true);
        fog = sky.getFogUnit();
        ASSERT_NE(fog, nullptr);
    }
    EXPECT_FALSE(fog->isActive());
    EXPECT_EQ(fog->getOwner(), nullptr);
    EXPECT_EQ(fog->writeFogParameters(nullptr), 0u);
    frames(3);
}

}  // namespace
