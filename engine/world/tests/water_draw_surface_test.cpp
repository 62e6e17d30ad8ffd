// The water's draw on the null device with the built shader package: when
// it records nothing, the surface's programs for its reflection, refraction,
// detail, bubble, ripple and volume choices, the scene copy and mask, the
// bubble-map step, and the off-screen passes (reflection, refraction,
// ripples, shadow).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"
#include "engine/shadow/uShadow.h"
#include "engine/world/uWater.h"
#include "testing/DrawFixture.h"

namespace water_draw_surface_test {

namespace {

constexpr u32 kRGBA8 = 7;

// Tests share one order: sceneView(), water(), set the choices, keep getTagNum(), draw, then look
// the new records up by position with draws(). The positions only hold if the tag number is taken
// just before the draw under test.
class WaterDrawTest : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        // The water's maps are sized from this: the reflection map comes out at half of it, 32 x
        // 16, which a later test reads back from a viewport.
        render->mScreenSize = {64, 32};
    }
    void TearDown() override {
        // The waters go first, while the fixture's own references still keep alive the textures
        // they point to. Then those references are dropped.
        for (uWater* w : waters) delete w;
        for (rTexture* t : textures) t->release();
        draw->setScene(nullptr);
        DrawFixture::TearDown();
    }

    // A scene of 64 x 32 with a readable depth, viewed from (0, 100, 300)
    // looking at the origin.
    nDraw::Scene* sceneView(u32 flags = nDraw::Scene::FLAG_READABLE_DEPTH) {
        auto* s = new nDraw::Scene(64, 32, 1, 0, flags, 0.0f, 0, 1, 1, 0);
        // The base fixture's list keeps the scene, so a test may call this once per case and leave
        // the earlier scenes alone.
        owned.push_back(s);
        draw->setScene(s);
        const VxMatrix view =
            matrixLookAt({0.0f, 100.0f, 300.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        const VxMatrix projection = matrixPerspective(1.0f, 5000.0f, 1.0f, 2.0f);
        const s32 viewport[4] = {0, 0, 64, 32};
        draw->setView(view, projection, viewport, 1.0f);
        // Width in the low 16 bits and height in the high ones; the shift binds tighter than the
        // or, giving 0x00200040.
        draw->mTargetSize = 64 | 32 << 16;
        // Set 16 is also the one whose resolve the tests look for as the scene copy,
        // getSetResolve(16).
        draw->setRenderTargetSet(16, false);
        return s;
    }

    // The result carries two references: one that TearDown releases through the list, and one for
    // the unit field it is stored in. A caller that stores it in no unit has to release the second
    // itself.
    rTexture* texture(bool cube = false) {
        auto* r = new rTexture();
        r->setTexture(cube ? new nDraw::Texture(8, 8, 1, 6, kRGBA8, 0, nDraw::Texture::MISC_CUBE, nullptr, nullptr)
                           : new nDraw::Texture(8, 8, 1, 1, kRGBA8, 0, 0, nullptr, nullptr));
        textures.push_back(r);
        r->addRef();
        return r;
    }

    // The environment map is in place before startup, so a fresh water has an input and can draw.
    // The closing move works from the position and flags of that moment; a test that changes mPos
    // calls move again.
    uWater* water() {
        auto* w = static_cast<uWater*>(VxDTI::findByName("uWater")->newInstance());
        waters.push_back(w);
        w->mpEnvMap = texture();
        w->startup();
        w->move();
        return w;
    }

    // The draws recorded from tag `from` on, those inside sections in
    // their place; a draw whose program was not found records none.
    std::vector<const nDraw::DrawRecord*> draws(u32 from) const {
        std::vector<const nDraw::DrawRecord*> out;
        // The pointers refer to the draw's own records and are not copies, so they are for reading
        // straight after the draw.
        collect(draw->getTags() + from, draw->getTagNum() - from, &out);
        return out;
    }
    static void collect(const nDraw::CommandTag* tags, u32 n, std::vector<const nDraw::DrawRecord*>* out) {
        for (u32 i = 0; i < n; ++i) {
            // The record is viewed as a draw only to reach its header; the kind found there
            // decides what it really is.
            const auto* r = static_cast<const nDraw::DrawRecord*>(tags[i].record);
            if (!r) continue;
            const u32 kind = nDraw::commandKind(r->header);
            if (kind == nDraw::CMD_SECTION) {
                const auto* s = static_cast<const nDraw::SectionRecord*>(tags[i].record);
                // Going down at the section's place keeps recording order in one flat list, which
                // the fixed indices in the tests depend on.
                collect(s->tags, s->count, out);
            } else if (kind == nDraw::CMD_DRAW || kind == nDraw::CMD_DRAW_INDEXED) {
                out->push_back(r);
            }
        }
    }

    // Whether a draw's program reads the object.
    static bool reads(const nDraw::DrawRecord* r, const void* object) {
        const auto* c = reinterpret_cast<const sShader2::Combination*>(r->resources->combination);
        if (!c) return false;
        // A bound value can carry extra bits in its low four, so it is compared with them cleared:
        // 0x1003 matches an object at 0x1000. The plain comparison is still needed for an object
        // not aligned to 16 bytes: 0x1008 would be masked to 0x1000 and missed.
        for (u32 i = 0; i < c->mItemNum; ++i)
            if ((r->resources->values()[i] & ~uintptr_t{15}) == reinterpret_cast<uintptr_t>(object) ||
                r->resources->values()[i] == reinterpret_cast<uintptr_t>(object))
                return true;
        return false;
    }

    // The block a draw's program reads at a package index, as recorded.
    static const f32* blockOf(const nDraw::DrawRecord* r, u32 index) {
        const auto* c = reinterpret_cast<const sShader2::Combination*>(r->resources->combination);
        // Items and values run in parallel: the low 12 bits of item i are the package index and
        // value i is the address bound for it. A program that does not use the index gives null,
        // so callers assert before reading.
        for (u32 i = 0; c && i < c->mItemNum; ++i)
            if ((c->mpItems[i] & 0xFFFu) == index)
                return reinterpret_cast<const f32*>(r->resources->values()[i] & ~uintptr_t{15});
        return nullptr;
    }

    std::vector<uWater*> waters;
    std::vector<rTexture*> textures;
};

}  // namespace

// Both checks compare the raw tag number rather than collected draws, so a stray section or state
// command would fail them too.
TEST_F(WaterDrawTest, RecordsNothingWithoutAnInputOrOutsideTheView) {
    sceneView();
    uWater* w = water();
    // The water owns a reference to its map, so that is given back before the pointer is cleared.
    w->mpEnvMap->release();
    w->mpEnvMap = nullptr;
    const u32 start = draw->getTagNum();
    w->draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start) << "no reflection, environment or lighting";

    w->mpEnvMap = texture();
    // The camera stands at z = 300 and looks towards the origin, so z = 100000 is far behind it.
    w->mPos = {0.0f, 0.0f, 100000.0f, 0.0f};
    // The view test uses the box, and this carries the new position into it.
    w->move();
    w->draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start) << "box behind the camera";
}

TEST_F(WaterDrawTest, WithoutASceneOnlyItsOwnRefractionDraws) {
    sceneView();
    uWater* w = water();
    // The scene is taken away only after the water has started, so what changes is the draw's
    // input and not the water's set-up.
    draw->setScene(nullptr);
    u32 start = draw->getTagNum();
    w->draw(draw.get());
    EXPECT_TRUE(draws(start).empty()) << "no scene copy to refract";
    // With a refraction map of its own the water no longer needs the scene copy, which is what
    // lets it draw here.
    w->setDynamicRefraction(true);
    start = draw->getTagNum();
    w->draw(draw.get());
    const auto d = draws(start);
    // The refraction's water depth, then the surface: no caustics, scene
    // copy or water mask.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0]->renderState->colour[0]->getTexture(), w->mpWaterDepth);
    EXPECT_TRUE(reads(d[1], w->mpRefractionMap));
}

TEST_F(WaterDrawTest, SurfaceProgramsReadWhatTheirChoicesName) {
    // A bubbleMode of 99 stands for bubbles off and is not passed to the water. The surfaceDraws
    // count runs up to and including the surface: 3 is quad, mask, surface, and 1 is the surface
    // alone.
    struct Case {
        const char* name;
        bool cubeEnv, dynamicReflection, ocean, volume;
        u32 detailLayers, bubbleMode;
        u32 surfaceDraws;  // the scene copy's quad and mask come first
    };
    const Case cases[] = {
        {"flat environment, scene copy", false, false, false, true, 0, 99, 3},
        {"cube environment", true, false, false, true, 0, 99, 3},
        {"ocean skips the copy", true, false, true, true, 0, 99, 1},
        {"no volume blend", true, false, false, false, 0, 99, 3},
        {"one detail layer", true, false, false, true, 1, 99, 3},
        {"two detail layers", true, false, false, true, 2, 99, 3},
        {"bubbles added", true, false, false, true, 0, 0, 3},
        {"two bubble layers", true, false, false, true, 0, 2, 3},
        {"masked bubbles", true, false, false, true, 0, 7, 3},
        {"reflection map", false, true, false, true, 0, 99, 3},
    };
    for (const Case& c : cases) {
        sceneView();
        uWater* w = water();
        rTexture* env = texture(c.cubeEnv);
        // Drops the reference that water() stored, since the next line overwrites the pointer.
        w->mpEnvMap->release();
        w->mpEnvMap = env;
        w->mOceanWaveEnable = c.ocean;
        w->mVolumeBlendEnable = c.volume;
        rTexture* detail = c.detailLayers ? texture() : nullptr;
        w->mpDetailMap = detail;
        if (c.detailLayers == 2) w->mpDetailMap2 = texture();
        rTexture* bubble = nullptr;
        if (c.bubbleMode != 99) {
            w->mBubbleEnable = true;
            w->mBubbleMode = c.bubbleMode;
            bubble = texture();
            w->mpBubbleTexture = bubble;
            w->mpBubbleTexture2 = texture();
            w->mpBubbleMaskTexture = texture();
        }
        // The setter runs before the tag number is kept, so anything it might record stays out of
        // the count.
        w->setDynamicReflection(c.dynamicReflection);
        const u32 start = draw->getTagNum();
        w->draw(draw.get());
        const auto d = draws(start);
        // The reflection's water depth first, then the scene copy's quad and
        // mask, the surface, and the water mask.
        const u32 before = c.dynamicReflection ? 1u : 0u;
        // The extra one is the closing water mask. A plain case has 0 + 3 + 1 = 4 draws with the
        // surface at 2; the ocean has 0 + 1 + 1 = 2 with it at 0; the reflection map has 1 + 3 + 1
        // = 5 with it at 3.
        ASSERT_EQ(d.size(), before + c.surfaceDraws + 1u) << c.name;
        const nDraw::DrawRecord* surface = d[before + c.surfaceDraws - 1];
        const nDraw::Texture* envTexture = env->getTexture();
        // The environment map is still assigned in the reflection case, so this shows that the
        // reflection map is bound even then.
        const nDraw::Texture* reflection = c.dynamicReflection ? w->mpReflectionMap : envTexture;
        EXPECT_TRUE(reads(surface, reflection)) << c.name;
        // This holds for the ocean too: it records no copy of its own but still reads the resolve.
        EXPECT_TRUE(reads(surface, draw->getScene()->getSetResolve(16))) << c.name << ": the scene copy";
        // Equality checks both directions: without the volume blend the depth must not be among
        // the inputs.
        EXPECT_EQ(reads(surface, draw->getScene()->mpDepthTexture), c.volume) << c.name;
        if (detail) {
            EXPECT_TRUE(reads(surface, detail->getTexture())) << c.name;
        }
        if (bubble) {
            EXPECT_TRUE(reads(surface, bubble->getTexture())) << c.name;
        }
        draw->setScene(nullptr);
    }
}

TEST_F(WaterDrawTest, SurfaceReadsTheRippleMapThroughEitherProjectionAndSwaysWithWind) {
    struct Case {
        bool ripples, wind;
        u32 mode;
    };
    // The last case has wind and no ripples, so it checks that the surface is still drawn when no
    // ripple map exists.
    for (const Case& c : {Case{true, false, 0}, Case{true, false, 1}, Case{false, true, 1}}) {
        sceneView();
        uWater* w = water();
        w->mpEnvMap->release();
        w->mpEnvMap = texture(true);
        if (c.ripples) {
            w->setRippleProjectionMode(c.mode);
            w->setRippleEnable(true);
            w->mpRippleAnimationTexture = texture();
        }
        w->mWindEnable = c.wind;
        w->mMaxWindNum = 4;
        const u32 start = draw->getTagNum();
        w->draw(draw.get());
        const auto d = draws(start);
        // The ripple pass (its flat clear only: no active slot), the scene
        // copy's quad and mask, the surface and the water mask; in mode 0
        // the ripple map's levels come first.
        ASSERT_GE(d.size(), 4u) << c.mode;
        // Counted from the end, because the ripple levels in mode 0 put a varying number of draws
        // in front. The last two are the surface and the water mask.
        const nDraw::DrawRecord* surface = d[d.size() - 2];
        // Without ripples there is no ripple map (its input is left unbound).
        EXPECT_EQ(w->mpRippleMap != nullptr && reads(surface, w->mpRippleMap), c.ripples) << c.mode;
        if (c.ripples && c.mode == 0) {
            // Mode 0 projects from above the ripple centre: the world's
            // origin lands in the middle of the map.
            const f32* ripple = blockOf(surface, uWater::OBJ_RIPPLE);
            ASSERT_NE(ripple, nullptr);
            EXPECT_EQ(ripple[0], 0.0f) << "the water height";
            VxMatrix m;
            // The matrix starts at float 4, after the four floats that begin with the height.
            std::memcpy(&m, ripple + 4, sizeof m);
            const VxVector4 centre = vxTransformPoint({0.0f, 0.0f, 0.0f, 1.0f}, m);
            EXPECT_NEAR(centre.x / centre.w, 0.0f, 1e-5f);
            EXPECT_NEAR(centre.y / centre.w, 0.0f, 1e-5f);
            // The origin divides to 0 and x = 2500 to 1 in size, so the map spans 5000 units. The
            // absolute value leaves the direction of the axis open.
            const VxVector4 edge = vxTransformPoint({2500.0f, 0.0f, 0.0f, 1.0f}, m);
            EXPECT_NEAR(std::fabs(edge.x / edge.w), 1.0f, 1e-4f) << "half the ripple scale reaches the edge";
        }
        draw->setScene(nullptr);
    }
}

TEST_F(WaterDrawTest, SurfaceBlocksCarryTheCameraSideAndRamps) {
    struct Case {
        u32 place;
        f32 fluctuationStart, fluctuationEnd, bubbleStart, bubbleEnd;
        f32 fluctuation[2], fade[2];
    };
    // Both ramps are a scale and an offset, 1 / (end - start) and -start times that. The range 10
    // to 30 gives 0.05 and -0.5, so 0 at 10 and 1 at 30. An empty or reversed fluctuation range
    // becomes the constant 1 (scale 0, offset 1), and an empty bubble range the constant 0, so
    // nothing divides by zero.
    const Case cases[] = {
        {0, 0.0f, 0.0001f, 0.0f, 50.0f, {10000.0f, -0.0f}, {0.02f, -0.0f}},
        {1, 5.0f, 5.0f, 10.0f, 10.0f, {0.0f, 1.0f}, {0.0f, 0.0f}},
        {0, 20.0f, 10.0f, 10.0f, 30.0f, {0.0f, 1.0f}, {0.05f, -0.5f}},
    };
    for (const Case& c : cases) {
        sceneView();
        uWater* w = water();
        w->mpEnvMap->release();
        w->mpEnvMap = texture(true);
        w->mPos = {0.0f, 5.0f, 0.0f, 0.0f};
        w->move();
        // Place 0 selects the above-water exponent 2 with a factor of 1; place 1 selects the
        // below-water exponent 3 with the factor 0.5.
        w->mPlace = c.place;
        w->mAboveFresnelExp = 2.0f;
        w->mBelowFresnelExp = 3.0f;
        w->mBelowFresnelFactor = 0.5f;
        w->mFluctuationStart = c.fluctuationStart;
        w->mFluctuationEnd = c.fluctuationEnd;
        w->mBubbleEnable = true;
        w->mBubbleStart = c.bubbleStart;
        w->mBubbleEnd = c.bubbleEnd;
        w->mpBubbleTexture = texture();
        const u32 start = draw->getTagNum();
        w->draw(draw.get());
        const auto d = draws(start);
        // Scene copy quad, mask, surface, water mask; that puts the surface at index 2.
        ASSERT_EQ(d.size(), 4u) << c.place;
        const nDraw::DrawRecord* surface = d[2];
        // The program reads the camera's side from the switch block; the place
        // block is written as well.
        const f32* place = reinterpret_cast<const f32*>(draw->getBinding(uWater::OBJ_PLACE).mValue & ~uintptr_t{15});
        const f32* switches = blockOf(surface, uWater::OBJ_SWITCH);
        ASSERT_NE(switches, nullptr);
        EXPECT_EQ(switches[11], c.place ? 1.0f : 0.0f);
        const f32* block = blockOf(surface, uWater::OBJ_SURFACE);
        const f32* bubble = blockOf(surface, uWater::OBJ_BUBBLE);
        const f32* world = blockOf(surface, uWater::OBJ_WORLD);
        ASSERT_TRUE(place && block && bubble && world) << c.place;
        u32 side;
        // The place is stored as an integer word in a block of floats, so its bits are copied out.
        // The switch block holds the same choice as a real float, 0 or 1.
        std::memcpy(&side, place, 4);
        EXPECT_EQ(side, c.place);
        EXPECT_EQ(block[11], c.place ? 3.0f : 2.0f) << "Fresnel exponent of the camera's side";
        EXPECT_EQ(block[12], c.place ? 0.5f : 1.0f);
        EXPECT_FLOAT_EQ(block[2], c.fluctuation[0]);
        EXPECT_FLOAT_EQ(block[3], c.fluctuation[1]);
        EXPECT_FLOAT_EQ(block[4], 0.0f);
        EXPECT_FLOAT_EQ(block[6], 1.0f) << "the viewport over the target";
        EXPECT_FLOAT_EQ(block[14], -16.0f);
        EXPECT_FLOAT_EQ(bubble[4], c.fade[0]);
        EXPECT_FLOAT_EQ(bubble[5], c.fade[1]);
        // The box (-1000 .. 1000 on x and z) onto texture coordinates.
        EXPECT_FLOAT_EQ(bubble[20], 0.5f);
        EXPECT_FLOAT_EQ(bubble[21], 0.5f);
        EXPECT_FLOAT_EQ(bubble[22], 1.0f / 2000.0f);
        EXPECT_FLOAT_EQ(bubble[23], -1.0f / 2000.0f);
        // Row 1, column 3 is float 1 * 4 + 3 = 7; untransposed, the height would sit at float 13.
        EXPECT_FLOAT_EQ(world[7], 5.0f) << "row 1 of the transpose ends in the height";
        draw->setScene(nullptr);
    }
}

TEST_F(WaterDrawTest, BubbleMapStepFillsOnceThenAlternates) {
    sceneView();
    uWater* w = water();
    w->mBubbleEnable = true;
    w->mBubbleMapEnable = true;
    // water() has already moved once with these flags off; this move runs with them on, and both
    // wave surfaces must exist after it.
    w->move();
    ASSERT_NE(w->mpWaveSurface[0], nullptr);
    ASSERT_NE(w->mpWaveSurface[1], nullptr);
    // View 1 runs the bubble-map step alone; the surface belongs to the other views used here.
    draw->mView = 1;
    u32 start = draw->getTagNum();
    w->draw(draw.get());
    auto d = draws(start);
    ASSERT_EQ(d.size(), 2u) << "the first fill, then one step";
    EXPECT_EQ(d[0]->renderState->colour[0]->getTexture(), w->mpWaveSurface[0]);
    EXPECT_EQ(d[1]->renderState->colour[0]->getTexture(), w->mpWaveSurface[1]);
    EXPECT_TRUE(reads(d[1], w->mpWaveSurface[0])) << "the step reads the surface before it";
    // The index names the surface written last. The first draw fills 0 and steps into 1, leaving
    // 1; the second needs no fill, steps back into 0 and leaves 0.
    EXPECT_EQ(w->mWaveSurfaceIndex, 1u);

    start = draw->getTagNum();
    w->draw(draw.get());
    d = draws(start);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]->renderState->colour[0]->getTexture(), w->mpWaveSurface[0]);
    EXPECT_EQ(w->mWaveSurfaceIndex, 0u);

    // Bubbles off: the step does nothing; view 2 draws the surface.
    w->mBubbleEnable = false;
    start = draw->getTagNum();
    w->draw(draw.get());
    EXPECT_TRUE(draws(start).empty());
    // The tag number kept above still serves, because the draw in view 1 added no draws after it.
    draw->mView = 2;
    w->draw(draw.get());
    EXPECT_FALSE(draws(start).empty());

    // With bubbles, the surface (view 0, 2) reads the current wave surface
    // with its bubbles.
    w->mBubbleEnable = true;
    w->mpBubbleTexture = texture();
    w->mpEnvMap->release();
    w->mpEnvMap = texture(true);
    start = draw->getTagNum();
    w->draw(draw.get());
    const auto surfaceDraws = draws(start);
    ASSERT_EQ(surfaceDraws.size(), 4u);
    // Bubbles were off and then view 2 was drawn, so the index has not moved since the second
    // step, and the low bit picks one of the two surfaces.
    EXPECT_TRUE(reads(surfaceDraws[2], w->mpWaveSurface[w->mWaveSurfaceIndex & 1u]));
    draw->mView = 0;
}

TEST_F(WaterDrawTest, ReflectedViewMirrorsTheEyeInThePlane) {
    struct Case {
        f32 eyeY, plane;
    };
    // The eye is taken above the plane, exactly on it and below it. Its height becomes 2 * plane -
    // eyeY: 300 over 0 gives -300, 50 over 20 gives -10, 20 on 20 stays 20, and -40 under 10 gives
    // 60.
    for (const Case& c : {Case{300.0f, 0.0f}, Case{50.0f, 20.0f}, Case{20.0f, 20.0f}, Case{-40.0f, 10.0f}}) {
        const VxMatrix view =
            matrixLookAt({30.0f, c.eyeY, 200.0f, 1.0f}, {0.0f, c.plane, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        VxMatrix inverse;
        // reflectedView() takes the camera's inverse view, not the view. Row 3 of an inverse view
        // is the eye position, which is how the mirrored result is read back below.
        vxInverseOrIdentity(view, &inverse);
        const VxMatrix mirrored = uWater::reflectedView(inverse, c.plane);
        VxMatrix eye;
        vxInverseOrIdentity(mirrored, &eye);
        EXPECT_NEAR(eye.m[3][0], 30.0f, 1e-3f);
        EXPECT_NEAR(eye.m[3][1], 2.0f * c.plane - c.eyeY, 1e-3f) << c.eyeY;
        EXPECT_NEAR(eye.m[3][2], 200.0f, 1e-3f);
        // A point on the plane stays where the camera saw it.
        const VxVector4 p = {7.0f, c.plane, -3.0f, 1.0f};
        // Only sideways position and depth are compared for the point; its view-space height is
        // left unchecked.
        const VxVector4 a = vxTransformPoint(p, view), b = vxTransformPoint(p, mirrored);
        EXPECT_NEAR(a.x, b.x, 1e-3f);
        EXPECT_NEAR(a.z, b.z, 1e-3f);
    }
}

TEST_F(WaterDrawTest, BlurWeightsAreNormalisedGaussians) {
    f32 w[5];
    // With a width this large the five exponentials are all practically 1, so normalising leaves a
    // fifth for each tap.
    uWater::blurWeights(1e6f, w);
    for (f32 v : w) EXPECT_NEAR(v, 0.2f, 1e-5f);
    uWater::blurWeights(2.0f, w);
    // Taps one and two steps from the centre weigh exp(-d * d / (2 * 2 * 2)): about 0.8825 and
    // 0.6065. The sum is about 3.978, giving weights near 0.152, 0.222, 0.251, 0.222 and 0.152,
    // which add up to 1.
    const f32 e1 = std::exp(-1.0f / 8.0f), e2 = std::exp(-4.0f / 8.0f), sum = 1.0f + 2.0f * (e1 + e2);
    EXPECT_NEAR(w[2], 1.0f / sum, 1e-6f);
    EXPECT_NEAR(w[0], e2 / sum, 1e-6f);
    EXPECT_FLOAT_EQ(w[1], w[3]);
}

TEST_F(WaterDrawTest, ReflectionAndRefractionRenderTheirMapsWithDepthAndBlur) {
    sceneView();
    uWater* w = water();
    w->setDynamicReflection(true);
    w->setDynamicRefraction(true);
    w->mBlurEnable = true;
    ASSERT_NE(w->mpReflectionMap, nullptr);
    ASSERT_NE(w->mpRefractionMap, nullptr);
    const u32 start = draw->getTagNum();
    w->draw(draw.get());
    const auto d = draws(start);
    // Depth into the water depth map, two blur passes, for each map; then
    // the surface (no scene copy with the refraction map) and the mask.
    ASSERT_EQ(d.size(), 8u);
    std::vector<const nDraw::Texture*> targets;
    for (const auto* r : d)
        targets.push_back(r->renderState->colour[0] ? r->renderState->colour[0]->getTexture() : nullptr);
    // Both maps share the water depth and the filter's temporary map, so the reflection has to
    // finish its blur before the refraction starts. The first blur pass goes into the temporary
    // map and the second comes back into the final one.
    EXPECT_EQ(targets[0], w->mpWaterDepth);
    EXPECT_EQ(targets[1], w->mpFilterTempMap);
    EXPECT_EQ(targets[2], w->mpReflectionMap);
    EXPECT_EQ(targets[3], w->mpWaterDepth);
    EXPECT_EQ(targets[4], w->mpFilterTempMap);
    EXPECT_EQ(targets[5], w->mpRefractionMap);
    EXPECT_TRUE(reads(d[6], w->mpReflectionMap));
    EXPECT_TRUE(reads(d[6], w->mpRefractionMap));
    // The reflection map is 32 x 16 (half the screen): its viewport too.
    EXPECT_EQ(d[2]->renderState->viewport[0][2], 32);
    EXPECT_EQ(d[2]->renderState->viewport[0][3], 16);
}

TEST_F(WaterDrawTest, RippleSpritesTakeTheirFramesAndFlatMapWithoutThem) {
    sceneView();
    uWater* w = water();
    w->setRippleNum(3);
    w->setRippleEnable(true);
    rTexture* animation = texture();
    // Two sequences; sequence 1's frames at byte 64: frame 2 is (8, 16, 4, 2).
    std::vector<u8> table(64 + 3 * 24, 0);
    // The first word of a sequence entry is the byte offset of its frames; both entries share the
    // frames at 64.
    const u32 offsets[2] = {64, 64};
    std::memcpy(table.data(), &offsets[0], 4);
    std::memcpy(table.data() + 32, &offsets[1], 4);
    const s16 frame2[4] = {8, 16, 4, 2};
    // Frame 2 begins at byte 64 + 2 * 24 = 112, and its rectangle is x, y, width and height as
    // 16-bit numbers.
    std::memcpy(table.data() + 64 + 2 * 24, frame2, sizeof frame2);
    animation->setFrameTable(table.data(), static_cast<u32>(table.size()));
    w->mpRippleAnimationTexture = animation;

    // No active slot: the flat clear only.
    EXPECT_EQ(w->buildRippleQuads(), 0u);

    // The last of the three slots is used, so the builder has to pass over empty slots and still
    // pack this quad at the start of the vertices.
    uWater::Ripple& r = w->mpRipple[2];
    r.animation = texture();
    r.fade.sequence = 1;
    // The fraction is cut off, not rounded: 2.9 means frame 2. Rounding up would ask for frame 3,
    // beyond the table.
    r.fade.value = 2.9f;
    r.x = 10.0f;
    r.z = -5.0f;
    r.halfWidth = 3.0f;
    r.halfDepth = 1.0f;
    r.strength = 0.5f;
    w->mPos.y = 7.0f;
    ASSERT_EQ(w->buildRippleQuads(), 4u) << "slots 0 and 1 have no animation";
    f32 v[4][6];
    std::memcpy(v, w->mpRippleVertices, sizeof v);
    // A vertex is position, strength and texel coordinates. x is 10 - 3 and 10 + 3, z is -5 - 1
    // and -5 + 1, and y is the water's height, 7. The frame (8, 16, 4, 2) spans 8 to 12 and 16 to
    // 18. The corners go along x first, then z.
    const f32 expected[4][6] = {{7.0f, 7.0f, -6.0f, 0.5f, 8.0f, 16.0f},
                                {13.0f, 7.0f, -6.0f, 0.5f, 12.0f, 16.0f},
                                {7.0f, 7.0f, -4.0f, 0.5f, 8.0f, 18.0f},
                                {13.0f, 7.0f, -4.0f, 0.5f, 12.0f, 18.0f}};
    for (u32 i = 0; i < 4; ++i)
        for (u32 k = 0; k < 6; ++k) EXPECT_EQ(v[i][k], expected[i][k]) << i << "," << k;

    const u32 start = draw->getTagNum();
    w->drawRipples(draw.get());
    const auto d = draws(start);
    // Stops here if a pass is absent, before the two records are indexed; the exact count is
    // checked at the end.
    ASSERT_GE(d.size(), 2u);
    EXPECT_EQ(d[0]->renderState->colour[0]->getTexture(), w->mpRippleHeightMap);
    EXPECT_EQ(d[0]->count, 6u) << "one quad, two triangles";
    EXPECT_EQ(d[1]->renderState->colour[0]->getTexture(), w->mpRippleMap);
    EXPECT_TRUE(reads(d[1], w->mpRippleHeightMap));
    EXPECT_EQ(d.size(), 2u) << "projection mode 1 builds no levels";

    // Projection mode 0 builds the ripple map's levels, also from the flat
    // clear.
    r.animation->release();
    // A null animation makes the slot inactive again. The reference it held has just been
    // released, so nothing is left for the slot to free.
    r.animation = nullptr;
    w->setRippleProjectionMode(0);
    ASSERT_GT(w->mpRippleMap->getLevelCount(), 1u);
    const u32 again = draw->getTagNum();
    w->drawRipples(draw.get());
    // Two draws for each level after level 0: a map of three levels takes four. The flat clear
    // itself adds no draw to this number.
    EXPECT_EQ(draws(again).size(), 2u * (w->mpRippleMap->getLevelCount() - 1)) << "each level drawn and copied back";
}

TEST_F(WaterDrawTest, ShadowPassRecordsNothingWithoutASceneShadow) {
    sceneView();
    uWater* w = water();
    w->setShadowReceiveEnable(true);
    const u32 start = draw->getTagNum();
    w->drawShadow(draw.get());
    EXPECT_TRUE(draws(start).empty());
    // Repeats the check for the other camera side; the same starting tag covers both passes
    // together.
    w->mPlace = 1;
    w->drawShadow(draw.get());
    EXPECT_TRUE(draws(start).empty());
}

TEST(WaterFrameTable, RectsOfSequencesAndFrames) {
    rTexture t;
    s16 rect[4];
    EXPECT_FALSE(t.getFrameRect(0, 0, rect)) << "no table";
    // One sequence entry of 32 bytes and one frame of 24, so the table ends at byte 56.
    std::vector<u8> table(32 + 24, 0);
    const u32 offset = 32;
    std::memcpy(table.data(), &offset, 4);
    const s16 frame0[4] = {1, 2, 3, 4};
    std::memcpy(table.data() + 32, frame0, sizeof frame0);
    t.setFrameTable(table.data(), static_cast<u32>(table.size()));
    struct Case {
        u32 sequence;
        s32 frame;
        bool found;
    };
    // Frame 1 would start at byte 56, where the table ends. Sequence 1 would take its entry from
    // byte 32, which is already the frame's data. The largest sequence number is there because 32
    // times it does not fit in 32 bits.
    for (const Case& c :
         {Case{0, 0, true}, Case{0, 1, false}, Case{0, -1, false}, Case{1, 0, false}, Case{0xFFFFFFFFu, 0, false}}) {
        EXPECT_EQ(t.getFrameRect(c.sequence, c.frame, rect), c.found) << c.sequence << " " << c.frame;
        if (c.found) {
            EXPECT_EQ(rect[0], 1);
            EXPECT_EQ(rect[3], 4);
        } else {
            // A failed lookup clears the rectangle: the first case leaves 1 in it, and the next
            // must not let that show through.
            EXPECT_EQ(rect[0], 0);
        }
    }
}

namespace {

// A scene shadow of id 0 whose receive set-up binds a map, a kind word, a
// cascade count and cascade matrices that take world x and z onto the map.
class WaterTestShadow : public uShadow {
public:
    WaterTestShadow(u32 kind, u32 cascades, nDraw::Texture* map) : kind(kind), cascades(cascades), map(map) {
        // Group 0 and the active state are what let the scene offer this shadow to the water. The
        // state is set by name through the property list.
        mShadowGroup = 0;
        VxPropertyList list;
        registerProperties(&list);
        list.findByName("mBeFlag")->setU32(cUnit::STATE_ACTIVE);
    }
    void setupShadowReceiving(cDraw* d, u32, u32) override {
        if (f32* k = d->writeConstantBlock(uWater::OBJ_SHADOW_KIND)) {
            // The two numbers are integers, copied as bits into a block that is handed out as
            // floats.
            const u32 words[2] = {kind, cascades};
            std::memcpy(k, words, sizeof words);
        }
        if (f32* r = d->writeConstantBlock(uWater::OBJ_SHADOW_RECEIVE)) {
            // All three matrices are written whatever the cascade count is, 16 floats apart from
            // float 12: at 12, 28 and 44.
            for (u32 i = 0; i < 3; ++i) {
                VxMatrix m = vxIdentity();
                // With points as row vectors, at height 0 this gives u = 0.5 + 0.0005 * x and v =
                // 0.5 + 0.0005 * z, so (1000, 0, -1000) lands on (1, 0).
                m.m[0][0] = 0.0005f;
                m.m[2][1] = 0.0005f;
                m.m[1][2] = 0.001f;
                m.m[3][0] = m.m[3][1] = 0.5f;
                std::memcpy(r + 12 + 16 * i, &m, sizeof m);
            }
        }
        d->bindTexture(uWater::OBJ_SHADOW_MAP, map);
    }
    u32 kind, cascades;
    // Borrowed: the test's rTexture owns it and outlives the shadow.
    nDraw::Texture* map;
};

}  // namespace

TEST_F(WaterDrawTest, ShadowPassProjectsBlursAndReceivesPerCascade) {
    struct Case {
        u32 kind, cascades;
        bool drawn;
    };
    for (const Case& c : {Case{0, 1, true}, Case{1, 3, true}, Case{2, 1, true}, Case{4, 1, false}}) {
        // The scene is made before the shadow and deleted after the inner block has destroyed it,
        // so the shadow lives wholly within the scene's lifetime.
        auto* scene = new sScene();
        rTexture* map = texture();
        map->release();  // no unit holds it
        {
            WaterTestShadow shadow(c.kind, c.cascades, map->getTexture());
            // Runs once the shadow exists and before the pass looks for one.
            scene->update();
            sceneView();
            uWater* w = water();
            w->setShadowReceiveEnable(true);
            const u32 start = draw->getTagNum();
            w->drawShadow(draw.get());
            const auto d = draws(start);
            if (!c.drawn) {
                EXPECT_TRUE(d.empty()) << "kind " << c.kind;
            } else {
                // Three draws per cascade (projection and two blur passes) and one receive at the
                // end: one cascade gives 4 draws, three give 10.
                ASSERT_EQ(d.size(), 3u * c.cascades + 1u) << "kind " << c.kind << " cascades " << c.cascades;
                // A single cascade blurs back into the map it was projected into. Several need a
                // separate target, because the next projection reuses that map.
                nDraw::Texture* blurred = c.cascades > 1 ? w->mpTempCascadeShadowMap : w->mpTempShadowMap;
                for (u32 i = 0; i < c.cascades; ++i) {
                    EXPECT_EQ(d[3 * i]->renderState->colour[0]->getTexture(), w->mpTempShadowMap);
                    EXPECT_TRUE(reads(d[3 * i], map->getTexture())) << "the scene's map in the depth input";
                    EXPECT_EQ(d[3 * i + 1]->renderState->colour[0]->getTexture(), w->mpTempShadowCopy);
                    EXPECT_EQ(d[3 * i + 2]->renderState->colour[0]->getTexture(), blurred);
                    // The cascades are stacked 256 rows apart, so three of them start at rows 0,
                    // 256 and 512.
                    EXPECT_EQ(d[3 * i + 2]->renderState->viewport[0][1], static_cast<s32>(256 * i))
                        << "cascade " << i << " lands in its rows";
                }
                const nDraw::DrawRecord* receive = d.back();
                EXPECT_EQ(receive->renderState->colour[0]->getTexture(), w->mpShadowMap);
                EXPECT_TRUE(reads(receive, blurred)) << "the blurred shadow replaces the scene's map";
            }
            draw->setScene(nullptr);
        }
        delete scene;
    }
}

}  // namespace water_draw_surface_test
