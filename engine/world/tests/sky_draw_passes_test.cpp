// The sky's frame drawing on the null device with the built shader
// package: which passes it records (and into which targets), that every
// draw resolves to a program of the package, and the constants the star,
// sun, moon and ramp passes write.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/VxRandom.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/TextureView.h"
#include "engine/scene/sUnit.h"
#include "engine/world/rSky.h"
#include "engine/world/tests/scenefx_fixture.h"
#include "engine/world/uSky.h"
#include "engine/world/uSkyFog.h"

namespace {

// Owns one reference to the resource for the length of a scope. Where a local uSky is declared
// after it, the sky is destroyed first and the resource is still held while that happens.
struct HeldSky {
    HeldSky() : p(new rSky()) { p->mRefCount = 1; }
    ~HeldSky() { p->release(); }
    rSky* p;
};

class SkyDraw : public scenefxtest::SceneFxFixture {
protected:
    void SetUp() override {
        SceneFxFixture::SetUp();
        // The target has to exist before camera() runs, because camera() makes its first view the
        // current render target.
        target = colourTexture(160, 120);
        camera();
    }
    // A camera at 1 m looking north, and a target of 160 x 120.
    void camera() {
        const VxMatrix view =
            matrixLookAtLH({0.0f, 100.0f, 0.0f, 1.0f}, {0.0f, 100.0f, 100.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        const s32 viewport[4] = {0, 0, 160, 120};
        draw->setView(view, matrixPerspectiveLH(10.0f, 100000.0f, 1.2f, 160.0f / 120.0f), viewport, 1.0f);
        // Copied after setView() so that the star test can rebuild the expected matrix from the
        // same values the draw uses. The eye height of 100 set above is also what the sun and moon
        // tests pass to getSunColor() and getMoonColor(), so the two must change together.
        viewProjection = *draw->getViewProjectionMatrix();
        // The dome and the bodies draw into the target current at the draw.
        draw->setRenderTarget(target->getRenderTargetView(0), nullptr, 0);
    }
    // Starts an empty record for a second draw in the same test. The camera and the render target
    // are set again, since the dome and the bodies take both from the draw context.
    void restart() {
        newFrame();
        camera();
    }

    // The sky with a resource, a star sprite, sun and moon textures, moved
    // once at the given time.
    void prepare(uSky& sky, HeldSky& res, u32 time) {
        // The resource is in place before startup() and the time before move(), so the one move
        // and the draw that follows see the given time. Times are milliseconds of the day: 0 is
        // midnight and 12 * 3600000 is noon.
        sky.setResource(res.p);
        sky.setStarTexture(targetResource(8, 8, 1));
        res.p->setTextures(targetResource(16, 16, 1), targetResource(16, 16, 1));
        sky.startup();
        sky.mTime = time;
        sky.move();
    }

    // Draws by the texture they render into.
    std::map<const nDraw::Texture*, u32> drawsByTarget(const std::vector<const nDraw::DrawRecord*>& list) const {
        // Counts by texture and not by view, so draws into different views of one texture add up.
        // Draws without a first colour target are left out. Callers look up with operator[], which
        // yields 0 for a texture nothing was drawn into.
        std::map<const nDraw::Texture*, u32> out;
        for (const nDraw::DrawRecord* r : list)
            if (r->renderState && r->renderState->colour[0]) ++out[r->renderState->colour[0]->getTexture()];
        return out;
    }
    // Joins the draws of all sections with this name, in recorded order. A name that was not
    // recorded gives an empty list, which the tests read as the pass not having run.
    std::vector<const nDraw::DrawRecord*> sectionDraws(const std::string& name) const {
        std::vector<const nDraw::DrawRecord*> out;
        for (const nDraw::SectionRecord* s : sections())
            if (name == s->name) collectDraws(s->tags, s->count, &out);
        return out;
    }
    // Draws recorded outside any section.
    std::vector<const nDraw::DrawRecord*> topDraws() const {
        // Walks the top-level tags and does not descend into sections. The first word of a record
        // is its header, and kinds up to CMD_DRAW_INDEXED_INSTANCED count as draws, so this
        // depends on the order of the command enum. The recorded order is kept, because the tests
        // pick the dome, stars, sun and moon by index.
        std::vector<const nDraw::DrawRecord*> out;
        for (u32 i = 0; i < draw->getTagNum(); ++i) {
            const auto* header = static_cast<const u32*>(draw->getTags()[i].record);
            if (header && nDraw::commandKind(*header) <= nDraw::CMD_DRAW_INDEXED_INSTANCED)
                out.push_back(static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record));
        }
        return out;
    }
    // The value a draw's program reads for an object (0 when it reads none).
    static uintptr_t readValue(const nDraw::DrawRecord* r, u32 object) {
        // The combination's items and the record's values run in parallel: the low 12 bits of item
        // i name the object and values()[i] is what is bound for it. A null record or one without
        // resources also gives 0, so callers test the result before they use it as an address.
        const nDraw::ShaderCombination* c = r && r->resources ? r->resources->combination : nullptr;
        for (u32 i = 0; c && i < c->itemCount; ++i)
            if ((c->items[i] & 0xFFF) == object) return r->resources->values()[i];
        return 0;
    }
    // Every draw carries a program of the package with its input layout.
    void expectPrograms(const std::vector<const nDraw::DrawRecord*>& list) const {
        // A failed ASSERT leaves this helper but not the calling test, and an empty list passes.
        // Callers therefore check the number of draws themselves.
        for (const nDraw::DrawRecord* r : list) {
            ASSERT_NE(r->resources, nullptr);
            ASSERT_NE(r->resources->combination, nullptr);
        }
    }

    VxMatrix viewProjection = vxIdentity();
    nDraw::Texture* target = nullptr;
};

}  // namespace

// Startup and move run as usual here and the resource alone is left out, so the empty record comes
// from draw() doing nothing without it.
TEST_F(SkyDraw, NothingWithoutAResource) {
    uSky sky;
    sky.startup();
    sky.move();
    sky.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u);
}

TEST_F(SkyDraw, PassesTargetsAndProgramsByCloudAndHorizonSettings) {
    // The last two fields are expected counts: cloudDraws for the cloud scatter map and tempDraws
    // for the temporary blur texture. The second and third cases each set one factor to 0,
    // thickness or scattering, and that alone is enough to drop the cloud passes.
    struct Case {
        const char* name;
        f32 cloudThickness, cloudiness, cloudScattering;
        bool correctHorizon;
        u32 cloudDraws, tempDraws;
    };
    // Without a cloud layer the cloud map is only cleared (a clear is no
    // draw record). With one, its quad, the blur across (into the temporary
    // texture) and back.
    for (const Case& c :
         {Case{"default", 0.0f, 0.0f, 0.0f, true, 0, 0}, Case{"thin layer", 0.0f, 0.5f, 1.0f, true, 0, 0},
          Case{"no scattering", 100.0f, 0.5f, 0.0f, true, 0, 0}, Case{"cloud layer", 100.0f, 0.5f, 1.0f, true, 2, 1},
          Case{"plain horizon", 100.0f, 0.5f, 1.0f, false, 2, 1}}) {
        SCOPED_TRACE(c.name);
        restart();
        HeldSky res;
        uSky sky;
        sky.mCloudThickness = c.cloudThickness;
        sky.mCloudiness = c.cloudiness;
        sky.mCloudScattering = c.cloudScattering;
        sky.mCorrectHorizon = c.correctHorizon;
        sky.mMoonEnable = true;
        prepare(sky, res, 0);  // midnight: stars shown
        sky.draw(draw.get());
        EXPECT_FALSE(shaderFailed());

        const auto depth = sectionDraws("Rayleigh/Mie Depth Map");
        expectPrograms(depth);
        auto byTarget = drawsByTarget(depth);
        EXPECT_EQ(byTarget[sky.getRayleighDepthMap()], 1u);
        EXPECT_EQ(byTarget[sky.getMieDepthMap()], 1u);

        const auto scatter = sectionDraws("Downscale Scatter Map");
        expectPrograms(scatter);
        byTarget = drawsByTarget(scatter);
        EXPECT_EQ(byTarget[sky.getRayleighScatterMap()], 1u);
        EXPECT_EQ(byTarget[sky.getMieScatterMap()], 1u);
        // With a layer the cloud map is drawn into twice, by the quad and by the blur back, and
        // the temporary texture once, by the blur across.
        EXPECT_EQ(byTarget[sky.getCloudScatterMap()], c.cloudDraws);
        EXPECT_EQ(byTarget[sky.getTempCloudTexture()], c.tempDraws);
        // The fixed three are the Rayleigh map, the Mie map and the ramp. A cloud layer brings the
        // total to 3 + 2 + 1 = 6.
        EXPECT_EQ(scatter.size(), 3u + c.cloudDraws + c.tempDraws) << "and the starry-sky ramp";

        // Dome, stars, sun, moon.
        const auto top = topDraws();
        expectPrograms(top);
        ASSERT_EQ(top.size(), 4u);
        EXPECT_EQ(top[0]->count, sky.domeIndexCount());
        // 64 + 1980 = 2044 indices, the same in all cases: the horizon setting changes the bound
        // switch and not the dome's geometry.
        EXPECT_EQ(sky.domeIndexCount(), 2u * 32 + 30u * 66);
        // Six indices per star, two triangles for each quad.
        EXPECT_EQ(top[1]->count, sky.getStarNum() * 6);
        EXPECT_EQ(top[2]->count, 4u);
        EXPECT_EQ(top[3]->count, 4u);
        EXPECT_EQ(draw->getBinding(uSky::kSwitchHorizon).mKey,
                  c.correctHorizon ? uSky::kHorizonCorrectedKey : uSky::kHorizonPlainKey);
        // tempDraws stands in for "has a cloud layer" here. Without one the map is still cleared,
        // but the dome gets a null binding instead of the map.
        EXPECT_EQ(draw->getBinding(uSky::kTexCloudScatter).mValue,
                  c.tempDraws ? reinterpret_cast<uintptr_t>(sky.getCloudScatterMap()) : uintptr_t{0});
    }
}

TEST_F(SkyDraw, DepthTablesOnlyWhenTheAtmosphereChanged) {
    HeldSky res;
    uSky sky;
    prepare(sky, res, 0);
    sky.draw(draw.get());
    EXPECT_EQ(sectionDraws("Rayleigh/Mie Depth Map").size(), 2u);
    restart();
    sky.move();
    sky.draw(draw.get());
    // The second frame keeps the atmosphere as it was, so the two table draws are not repeated.
    // The three downscale draws are, since they belong to each frame.
    EXPECT_TRUE(sectionDraws("Rayleigh/Mie Depth Map").empty());
    EXPECT_EQ(sectionDraws("Downscale Scatter Map").size(), 3u);
    restart();
    // The field is written directly in the resource, with no call that tells the sky. The sky has
    // to find the change by itself during the next move and draw.
    res.p->mAtmosphereHeight = 90.0f;
    sky.move();
    sky.draw(draw.get());
    EXPECT_EQ(sectionDraws("Rayleigh/Mie Depth Map").size(), 2u);
    EXPECT_FALSE(shaderFailed());
}

TEST_F(SkyDraw, StarsFadeWithTheSunAndFollowTheCatalogue) {
    HeldSky res;
    uSky sky;
    // Noon at the default latitude: the sun stands high, no star draw.
    prepare(sky, res, 12u * 3600000u);
    // Stars are left out when the sun direction's y is above this limit. Asserting it first keeps
    // the draw count below from passing or failing for another reason.
    ASSERT_GT(sky.getSunDirection().y, 0.29272f);
    sky.draw(draw.get());
    EXPECT_EQ(topDraws().size(), 2u) << "dome and sun";

    // Just below the threshold the stars are drawn; a three-star catalogue
    // draws 18 indices.
    restart();
    rStarCatalog* catalogue = new rStarCatalog();
    catalogue->mRefCount = 1;
    const rStarCatalog::Star stars[3] = {
        {0.1f, 0.2f, 5000.0f, 1.0f}, {1.0f, -0.3f, 9000.0f, 0.5f}, {2.0f, 0.7f, 20000.0f, 2.0f}};
    catalogue->setStars(stars, 3);
    sky.setStarCatalog(catalogue);
    // Gives up the test's own reference. The sky goes on using the catalogue in the draw below, so
    // it has to hold one itself, and the pointer must not be used here after this.
    catalogue->release();
    sky.mTime = 0;
    sky.move();
    sky.draw(draw.get());
    const auto top = topDraws();
    // The moon is not enabled in this test, so the list is dome, stars, sun, and the stars stay at
    // index 1 with 3 * 6 = 18 indices.
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[1]->count, 18u);
    EXPECT_FALSE(shaderFailed());
}

TEST_F(SkyDraw, StarSunAndMoonConstants) {
    HeldSky res;
    uSky sky;
    sky.mMoonEnable = true;
    sky.mStarSize = 3.0f;
    sky.mStarIntensity = 0.5f;
    sky.mTwinkleAmplitude = 0.25f;
    res.p->mSunDrawScale = 2.0f;
    res.p->mMoonDrawScale = 3.0f;
    res.p->mStarrySkyColor[2] = {0.1f, 0.2f, 0.3f, 9.0f};
    prepare(sky, res, 3u * 3600000u);
    // A copy of the generator gives the number the draw will take next without advancing gRandom.
    // It must be taken after prepare() and right before draw(), as any number drawn in between
    // would shift the expected one.
    VxRandom copy = gRandom;
    const f32 random = copy.getFloat();
    sky.draw(draw.get());
    ASSERT_FALSE(shaderFailed());

    const f32* stars = block(uSky::kStarBlock);
    ASSERT_NE(stars, nullptr);
    const VxMatrix expected = vxMul(sky.getStarMatrix(), viewProjection);
    for (u32 i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(stars[i], (&expected.m[0][0])[i]) << i;
    // The width is scaled by target height over width so that stars stay square: 0.75 * 3 * 2 *
    // 0.0013888889 = 0.00625 across and 0.0083333 down, and both come to 1 when multiplied by the
    // target's 160 and 120.
    EXPECT_FLOAT_EQ(stars[16], 120.0f / 160.0f * 3.0f * 2.0f * 0.0013888889f);
    EXPECT_FLOAT_EQ(stars[17], 3.0f * 2.0f * 0.0013888889f);
    EXPECT_FLOAT_EQ(stars[18], 0.5f);
    EXPECT_FLOAT_EQ(stars[19], 0.25f);
    EXPECT_FLOAT_EQ(stars[20], random);

    // The moon is the last disc: its block is the bound one.
    const f32* moon = block(uSky::kDiscBlock);
    ASSERT_NE(moon, nullptr);
    const VxVector4 colour = sky.getMoonColor(100.0f);
    const f32 q = sky.getMoonHalo();
    EXPECT_FLOAT_EQ(moon[16], colour.x * 3.0f);
    // The same colour and draw scale as entry 16, multiplied by the halo as well. A wrong halo
    // therefore shows here and leaves entry 16 right.
    EXPECT_FLOAT_EQ(moon[33], colour.x * 3.0f * q);
    // Entries 20, 24 and 28 take the first column of the moon matrix, with rows 0 and 2 negated
    // and row 1 kept. The mixed signs are part of what the block must hold.
    EXPECT_FLOAT_EQ(moon[20], -sky.getMoonMatrix().m[0][0]);
    EXPECT_FLOAT_EQ(moon[24], sky.getMoonMatrix().m[1][0]);
    EXPECT_FLOAT_EQ(moon[28], -sky.getMoonMatrix().m[2][0]);
    EXPECT_FLOAT_EQ(moon[31], res.p->mMoonRadius);
    EXPECT_FLOAT_EQ(moon[32], res.p->mMoonSizeFactor * 0.5f);

    // The ramp's block is read through its own draw record and not through the current binding. If
    // no draw targets the ramp texture this stays null, readValue() gives 0 and the assertion
    // below stops the test.
    const nDraw::DrawRecord* rampDraw = nullptr;
    for (const nDraw::DrawRecord* r : sectionDraws("Downscale Scatter Map"))
        if (r->renderState->colour[0]->getTexture() == sky.getStarryColourTexture()) rampDraw = r;
    // The low four bits of the value are not part of the address and are cleared before it is used
    // as a pointer.
    const auto* ramp = reinterpret_cast<const f32*>(readValue(rampDraw, uSky::kStarryBlock) & ~uintptr_t{15});
    ASSERT_NE(ramp, nullptr);
    // Each colour takes four floats, so colour 2 starts at 2 * 4 = 8. Its fourth component, 9.0,
    // is not compared.
    EXPECT_FLOAT_EQ(ramp[8], 0.1f);
    EXPECT_FLOAT_EQ(ramp[10], 0.3f);
    EXPECT_FLOAT_EQ(ramp[15], res.p->mStarrySkyGradient0);
    EXPECT_FLOAT_EQ(ramp[16], res.p->mStarrySkyGradient1);
    EXPECT_EQ(draw->getBinding(uSky::kSkyBlockObject).mValue, reinterpret_cast<uintptr_t>(sky.getSkyBlock()));
}

TEST_F(SkyDraw, SunVerticesSitAtTheEyeTowardsTheSun) {
    HeldSky res;
    uSky sky;
    prepare(sky, res, 9u * 3600000u);
    sky.draw(draw.get());
    const auto top = topDraws();
    ASSERT_EQ(top.size(), 2u) << "dome and sun by day";
    const nDraw::DrawRecord* sun = top[1];
    ASSERT_NE(sun->vertices, nullptr);
    // The sun block's matrix is the sun matrix; its colour the sun colour at
    // the eye's height.
    const f32* b = block(uSky::kDiscBlock);
    ASSERT_NE(b, nullptr);
    // The matrix fills the first 16 floats row by row, so element [2][2] is at 2 * 4 + 2 = 10.
    EXPECT_FLOAT_EQ(b[10], sky.getSunMatrix().m[2][2]);
    EXPECT_FLOAT_EQ(b[17], sky.getSunColor(100.0f).y);
    EXPECT_FLOAT_EQ(b[32], res.p->mSunSizeFactor * 0.5f);
}

TEST_F(SkyDraw, SkyFogSwitchesResolveToPackageObjects) {
    std::unique_ptr<sUnit> units(sUnit::create<sUnit>());
    HeldSky res;
    auto* sky = new uSky();
    // The sky is handed to units and not deleted here. The fog unit is fetched after
    // setUseFog(true).
    ASSERT_TRUE(units->addUnit(3, sky, 0));
    sky->setResource(res.p);
    sky->move();
    sky->setUseFog(true);
    uSkyFog* fog = sky->getFogUnit();
    ASSERT_NE(fog, nullptr);
    // Called directly, without the scene's fog search, so the bindings checked below come from the
    // fog unit alone.
    fog->setFogParameters(draw.get());
    const cDraw::Binding* variant = draw->getDefaultBinding(uSkyFog::kSkyFogObject);
    ASSERT_NE(variant, nullptr);
    EXPECT_NE(variant->mValue, 0u) << "the package holds the sky-fog function";
    // The switches receive the value of the sky-fog object's default binding, each under a key of
    // its own.
    EXPECT_EQ(draw->getBinding(uSkyFog::kSwitchColor).mValue, variant->mValue);
    EXPECT_EQ(draw->getBinding(uSkyFog::kSwitchColor).mKey, uSkyFog::kSkyFogKey);
    EXPECT_EQ(draw->getBinding(uSkyFog::kSwitchColor2).mKey, uSkyFog::kSkyFogKey2);
    EXPECT_EQ(draw->getBinding(uSky::kFogBlockObject).mValue, reinterpret_cast<uintptr_t>(sky->getFogBlock()));
}

TEST_F(SkyDraw, MoonHaloStaysFiniteWhereItsPhaseTermIsZeroTimesInfinity) {
    HeldSky res;
    uSky sky;
    sky.mMoonEnable = true;
    prepare(sky, res, 0);
    // Time 0 with phase offset 0: N = 0, where the term tends to 0.
    EXPECT_NEAR(sky.getMoonHalo(), res.p->mMoonHaloScale, 1.0e-6f);
    sky.draw(draw.get());
    const f32* moon = block(uSky::kDiscBlock);
    ASSERT_NE(moon, nullptr);
    // Entries 33 to 35 are the halo-scaled colour. The logarithm is infinite at N = 0 and the sine
    // is 0, and their product would put NaN into these three.
    for (u32 i = 33; i < 36; ++i) EXPECT_TRUE(std::isfinite(moon[i])) << i;
    // Elsewhere the formula as it stands.
    sky.mTime = uSky::kDayMs / 4;
    // A quarter of a day gives N = pi / 4. The term is 0.8814 * 0.7071 * 1 = 0.6232, so the halo
    // is about 0.3768 times the scale. No move is needed, because the result follows mTime
    // directly.
    const f32 n = 0.25f * kVxPi;
    const f32 expected = (1.0f - std::log(1.0f / std::tan(n / 2)) * std::sin(n) * std::tan(n)) * res.p->mMoonHaloScale;
    EXPECT_NEAR(sky.getMoonHalo(), expected, 1.0e-6f);
}

TEST_F(SkyDraw, DomeAndBodiesResolveOnAnEncodedHdrTarget) {
    // The scene's main target in the encoded HDR modes carries output
    // encoding 1.
    nDraw::Texture* hdr = colourTexture(160, 120);
    hdr->setEncodeMode(0x100000);
    HeldSky res;
    uSky sky;
    sky.mMoonEnable = true;
    prepare(sky, res, 0);
    // Replaces the target that camera() set. It has to come after the last camera() call and
    // before draw(), or the bodies would go to the plain target.
    draw->setRenderTarget(hdr->getRenderTargetView(0), nullptr, 0);
    sky.draw(draw.get());
    EXPECT_FALSE(shaderFailed());
    const auto top = topDraws();
    ASSERT_EQ(top.size(), 4u);
    for (const nDraw::DrawRecord* r : top) EXPECT_EQ(r->renderState->colour[0]->getTexture(), hdr);
    expectPrograms(top);
}
