// Grass fields of both generations under the scene's colour fog on the GL
// back end: the blades' colour pass takes the fog like the scene's models
// (a fog ending well before the field turns the blades into the fog's
// colour, one ending far behind it leaves them their green), while the sky
// behind them, which no fogged draw covers, keeps the clear colour.
#include "GrassGlFixture.h"
#include "engine/world/uColorFog.h"

namespace grass_fog_gl_test {

using namespace grassgl;

namespace {

// The fog's colour, away from every shade the blades take.
constexpr f32 kFog[3] = {0.9f, 0.1f, 0.5f};

class GrassFogGl : public GrassDrawGl {
protected:
    uColorFog* addFog(f32 end) {
        auto* fog = new uColorFog();
        EXPECT_TRUE(units->addUnit(0, fog, 0));
        fog->mColor = {kFog[0], kFog[1], kFog[2], 0.0f};
        fog->mDistanceType = 1;  // linear from start to end
        fog->mRangeBase = true;
        fog->mStart = 0.0f;
        fog->mEnd = end;
        return fog;
    }
    ::testing::AssertionResult fogAt(const Image& image, const VxVector4& p) const {
        u32 px = 0, py = 0;
        pixelOf(p, &px, &py);
        return isColour(image, px, py, 230, 26, 128, 255, 3);
    }

    // A fog ending well before the field (about 110 away) gives its blades
    // the fog's colour at their roots; one starting far behind leaves them
    // green.
    void checkFog() {
        uColorFog* fog = addFog(20.0f);
        for (int i = 0; i < 4; ++i) drawField();  // the units start, a finished cluster waits
        const Image fogged = drawField();
        EXPECT_TRUE(noDriverError());
        EXPECT_GT(drawn, 0u);
        for (const f32 x : kBlades) {
            const VxVector4 root = bladePoint(x, 0.0f);
            EXPECT_TRUE(fogAt(fogged, v(root.x, 2.0f, root.z))) << x;
        }
        EXPECT_TRUE(skyAt(fogged, v(0.0f, kHeight * 1.5f, 0.0f)));

        fog->mStart = 5000.0f;
        fog->mEnd = 10000.0f;
        const Image clear = drawField();
        EXPECT_TRUE(noDriverError());
        for (const f32 x : kBlades) {
            const VxVector4 root = bladePoint(x, 0.0f);
            EXPECT_TRUE(grassAt(clear, v(root.x, 2.0f, root.z))) << x;
        }
    }
};

}  // namespace

TEST_F(GrassFogGl, FirstGenerationBladesTakeTheFog) {
    field = bladeRow();
    auto* unit = new uGrass(field);
    unit->mDrawMode = 0x1;
    ASSERT_TRUE(units->addUnit(0, unit, 0));
    checkFog();
}

TEST_F(GrassFogGl, SecondGenerationBladesTakeTheFog) {
    grass->mGrass2Disabled = false;
    rGrass2* blades = chainRow();
    auto* unit = new uGrass2;
    ASSERT_TRUE(units->addUnit(0, unit, 0));
    unit->setGrass(blades);
    blades->release();
    unit->mDrawMode = 0x1;
    checkFog();
}

}  // namespace grass_fog_gl_test
