// A first-generation grass field on the GL back end: a row of five flat
// blades recorded by the unit manager's draw pass through the tessellated
// colour pass, lit by an ambient and an infinite light, bent sideways by a
// directional grass wind and one blade lowered by a grass mark; checked at
// the points where the bent and lowered blades must and must not be, and
// against a reference picture.
#include "GrassGlFixture.h"

namespace grass_draw_gl_test {

using namespace grassgl;

TEST_F(GrassDrawGl, BladesBentByTheWindAndLoweredByTheMark) {
    field = bladeRow();
    auto* unit = new uGrass(field);
    unit->mDrawMode = 0x1;
    ASSERT_TRUE(units->addUnit(0, unit, 0));
    drawField();  // the units start on the first pass
    const Image image = drawField();
    EXPECT_TRUE(noDriverError());
    ASSERT_EQ(image.width, kSize);
    EXPECT_EQ(drawn, 1u);
    for (const f32 x : kBlades) {
        SCOPED_TRACE(x);
        // Half way up and near the top of each bent blade: grass.
        EXPECT_TRUE(grassAt(image, bladePoint(x, 0.5f)));
        EXPECT_TRUE(grassAt(image, bladePoint(x, 0.85f)));
        // Where the upright blade's upper part would be: sky, whether the
        // wind moved it aside or the mark laid it down.
        const VxVector4 upright = bladePoint(x, 0.0f);
        EXPECT_TRUE(skyAt(image, v(upright.x, kHeight * 0.85f, upright.z)));
    }
    // The marked blade ends well below its neighbour's top.
    EXPECT_TRUE(skyAt(image, vxAdd(bladePoint(kMarked, 1.0f), v(0, 8, 0))));
    EXPECT_TRUE(grassAt(image, bladePoint(20.0f, 0.7f)));
    EXPECT_TRUE(matchesReference("gl_grass_field_wind_and_mark", image));
}

// The second generation draws its blades as three-point patches from the
// chain templates; the wind leans their upper halves towards +x (the
// picture's left, seen from -z): the green of the upper rows moves left.
TEST_F(GrassDrawGl, ChainBladesAsPatchesLeanWithTheWind) {
    grass->mGrass2Disabled = false;
    rGrass2* blades = chainRow();
    auto* unit = new uGrass2;
    ASSERT_TRUE(units->addUnit(0, unit, 0));
    unit->setGrass(blades);
    blades->release();
    unit->mDrawMode = 0x1;
    // Upper rows: above a third of the blade height; their green pixels' mean
    // column.
    u32 px = 0, upper = 0;
    pixelOf(v(0, kHeight / 3.0f, 0), &px, &upper);
    auto meanColumn = [upper](const Image& image) {
        f64 sum = 0.0;
        u32 n = 0;
        for (u32 y = 0; y < upper; ++y)
            for (u32 x = 0; x < image.width; ++x) {
                const u8* c = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
                if (c[1] > c[0] + 20 && c[1] > c[2] + 20) sum += x, ++n;
            }
        return n ? sum / n : -1.0;
    };
    wind->mAmplification = 0.0f;
    for (int i = 0; i < 4; ++i) drawField();  // the finished cluster waits three collections
    const Image calm = drawField();
    EXPECT_TRUE(noDriverError());
    EXPECT_GT(drawn, 0u);
    wind->mAmplification = kWind;
    const Image windy = drawField();
    EXPECT_TRUE(noDriverError());
    // Each blade stands at its root in both.
    for (const f32 x : kBlades) {
        const VxVector4 root = bladePoint(x, 0.0f);
        EXPECT_TRUE(grassAt(calm, v(root.x, 2.0f, root.z))) << x;
    }
    const f64 before = meanColumn(calm), after = meanColumn(windy);
    ASSERT_GE(before, 0.0);
    ASSERT_GE(after, 0.0);
    EXPECT_LT(after, before - 3.0);
    EXPECT_TRUE(matchesReference("gl_grass_chain_blades_wind", windy));
}

}  // namespace grass_draw_gl_test
