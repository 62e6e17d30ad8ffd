// The maps of a first-generation grass field on the GL back end: a row of five
// flat blades, lit by an ambient and an infinite light, drawn through the
// tessellated colour pass. The setting's normal map turns the blades'
// shading, the ambient occlusion words darken them, and the grass system's
// point map decides which blades stand (a blade whose root finds no point is
// not drawn) and tints them by its light through the light-map words.
#include "testing/GlRenderFixture.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uLight.h"
#include "engine/world/rGrass.h"
#include "engine/world/sGrass.h"
#include "engine/world/uGrass.h"

namespace grass_maps_gl_test {

using namespace glrender;

namespace {

constexpr u32 kSize = 128;
constexpr u32 kTags = 4096;
constexpr f32 kBlades[5] = {-40.0f, -20.0f, 0.0f, 20.0f, 40.0f};  // x of each blade's root
constexpr f32 kHalfWidth = 3.0f;
constexpr f32 kHeight = 30.0f;
constexpr f32 kBoxMin[3] = {-50.0f, 0.0f, -5.0f};
constexpr f32 kBoxSize[3] = {100.0f, 1.0f, 10.0f};
constexpr u32 kPointMapSize = 64;

VxVector4 v(f32 x, f32 y, f32 z) { return {x, y, z, 0.0f}; }

// A texture of one colour, or of two: `left` on the texels left of column
// `split`, `right` on the others.
nDraw::Texture* texture(u32 size, const u8 left[4], const u8 right[4], u32 split) {
    std::vector<u8> texels(static_cast<size_t>(size) * size * 4);
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x)
            for (u32 c = 0; c < 4; ++c)
                texels[(static_cast<size_t>(y) * size + x) * 4 + c] = x < split ? left[c] : right[c];
    return new nDraw::Texture(size, size, 1, 1, 7, nDraw::Buffer::USAGE_STATIC, 0, nullptr, texels.data());
}

rTexture* normalMap(u8 x, u8 y, u8 z) {
    const u8 texel[4] = {x, y, z, 255};
    auto* t = new rTexture;
    t->setTexture(texture(4, texel, texel, 4));  // the resource owns it
    return t;
}

// One cluster of five flat blades in the compressed layout, their quads
// standing in the x-y plane, facing -z.
rGrass* bladeRow() {
    auto* f = new rGrass;
    f->mBladeType = 0;
    f->mUseComp = true;
    f->mVertexStride = 8;
    std::vector<u8> data;
    for (const f32 x : kBlades) {
        const u8 bx = static_cast<u8>(std::lround((x - kBoxMin[0]) / kBoxSize[0] * 255.0f));
        for (u8 corner = 0; corner < 4; ++corner)
            for (const u8 b : {bx, u8{0}, u8{128}, static_cast<u8>(corner << 4), u8{0}, u8{255}, u8{255}, u8{255}})
                data.push_back(b);
    }
    f->mVertexNum = 20;
    f->mpVertexBuffer =
        new nDraw::VertexBuffer(static_cast<u32>(data.size()), nDraw::Buffer::USAGE_STATIC, data.data());
    auto* c = new rGrass::cCluster;
    c->mDequantizationCoordOffset = {kBoxMin[0], kBoxMin[1], kBoxMin[2], 0.0f};
    c->mDequantizationCoordScale = {kBoxSize[0], kBoxSize[1], kBoxSize[2], 0.0f};
    c->mVertexCount = 20;
    c->mIndexCount = 30;
    f->mClusters.push(c);
    VxAABB b;
    b.minpos = v(-60, 0, -10);
    b.maxpos = v(60, 40, 10);
    f->mClusterTree.mBounds.push(new cClusterTree::Bound(b, c, cClusterTree::Bound::OWN_NONE));
    f->mClusterTree.build(cClusterTree::kNoExcludedAxis);
    rGrass::cSetting& s = f->mSettingList[0];
    s.mRatio = 1.0f;
    s.mBegin = 0.0f;
    s.mWidth = 1.0f;
    s.mColorOne = 0xFF3A9346u;
    s.mColorTwo = 0xFF60E99Cu;
    s.setScale(kHalfWidth);
    s.setAspect(kHeight / (2.0f * kHalfWidth));
    return f;
}

struct Rgb {
    f32 r, g, b;
    f32 sum() const { return r + g + b; }
};

class GrassMapsGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        shader->setDynamicShaderLoading(true);
        scene = std::make_unique<sScene>();
        units = sUnit::create<sUnit>();
        grass = std::make_unique<sGrass>();
        colour = new nDraw::Texture(kSize, kSize, 1, 1, 7, 2, 0, nullptr, nullptr);
        depth = new nDraw::Texture(kSize, kSize, 1, 1, 15, 5, 0, nullptr, nullptr);
        ASSERT_NE(colour->getHandle(), nullptr);
        tags.assign(kTags, nDraw::CommandTag{});
        auto* ambient = new uAmbientLight();
        ambient->mColor = {0.4f, 0.4f, 0.4f, 0.0f};
        ASSERT_TRUE(units->addUnit(0, ambient, 0));
        auto* sun = new uInfiniteLight();
        sun->mColor = {0.6f, 0.6f, 0.6f, 0.0f};
        sun->mDir = {0.0f, 1.0f, -1.0f, 0.0f};
        ASSERT_TRUE(units->addUnit(0, sun, 0));
        field = bladeRow();
        unit = new uGrass(field);
        unit->mDrawMode = 0x1;
        unit->AmbientOcclusionScale = 0.0f;  // no occlusion unless a test asks for it
        unit->AmbientOcclusionOffset = 1.0f;
        ASSERT_TRUE(units->addUnit(0, unit, 0));
        VxPropertyList list;
        unit->registerProperties(&list);
        list.findByName("mBeFlag")->setU32(cUnit::STATE_ACTIVE);
    }

    void TearDown() override {
        units.reset();
        // The point map's holders are gone; give back the test's own hold.
        for (int i = 0; i < 4 && grass && grass->mpTarget; ++i) grass->releasePointMap();
        scene.reset();
        grass.reset();
        if (field) field->release();
        if (colour) colour->release();
        if (depth) depth->release();
        GlRenderFixture::TearDown();
    }

    const VxMatrix view = matrixLookAt(v(0, 20, -110), v(0, 14, 0), v(0, 1, 0));
    const VxMatrix proj = matrixPerspective(1.0f, 1000.0f, 1.0471976f, 1.0f);

    void pixelOf(const VxVector4& p, u32* px, u32* py) const {
        const VxMatrix m = vxMul(view, proj);
        f32 c[4];
        for (int j = 0; j < 4; ++j) c[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
        *px = static_cast<u32>((c[0] / c[3] + 1.0f) * 0.5f * kSize);
        *py = static_cast<u32>((1.0f - c[1] / c[3]) * 0.5f * kSize);
    }

    // A point on the centre line of the upright blade at x, share t of its
    // height up.
    static VxVector4 bladePoint(f32 x, f32 t) {
        const f32 rootX = kBoxMin[0] + std::round((x - kBoxMin[0]) / kBoxSize[0] * 255.0f) / 255.0f * kBoxSize[0];
        const f32 rootZ = kBoxMin[2] + 128.0f / 255.0f * kBoxSize[2];
        return v(rootX, kHeight * t, rootZ);
    }

    Image drawField() {
        render->beginFrame();
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        draw->setRenderTarget(colour->getRenderTargetView(0), depth->getDepthStencilView(0), 0);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kSize), static_cast<s32>(kSize)};
        draw->setView(view, proj, viewport, 1.0f);
        draw->mSortWord = 0;
        const f32 sky[4] = {0.1f, 0.2f, 0.4f, 1.0f};
        draw->clear(0x3F, sky, 1.0f, 0);
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        units->draw(draw.get());
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        EXPECT_TRUE(noDriverError());
        return readBack(colour->getHandle());
    }
    Image drawTwice() {
        drawField();  // the units start on the first pass
        return drawField();
    }

    // The mean colour of the 3 x 3 pixels around where p is drawn.
    Rgb colourAt(const Image& image, const VxVector4& p) const {
        u32 px = 0, py = 0;
        pixelOf(p, &px, &py);
        Rgb sum{0.0f, 0.0f, 0.0f};
        for (u32 y = py - 1; y <= py + 1; ++y)
            for (u32 x = px - 1; x <= px + 1; ++x) {
                const u8* c = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
                sum.r += c[0] / 9.0f, sum.g += c[1] / 9.0f, sum.b += c[2] / 9.0f;
            }
        return sum;
    }
    ::testing::AssertionResult skyAt(const Image& image, const VxVector4& p) const {
        u32 px = 0, py = 0;
        pixelOf(p, &px, &py);
        return isColour(image, px, py, 26, 51, 102, 255, 3);
    }
    ::testing::AssertionResult bladeAt(const Image& image, const VxVector4& p) const {
        if (skyAt(image, p)) return ::testing::AssertionFailure() << "sky where a blade stands";
        return ::testing::AssertionSuccess();
    }

    // The grass system's point map: the test's own texture, left of the
    // middle column a point of light `lit` in every texel, right of it none.
    void usePointMap(const u8 lit[4]) {
        static constexpr u8 kNone[4] = {255, 255, 255, 0};  // as the receiver clears it: white, no blade
        grass->mPointMapSize = kPointMapSize;
        // The unit's hold on a target the system made passes to the
        // test's: the made one goes.
        if (grass->mpTarget) grass->mpTarget->release();
        grass->mpTarget = texture(kPointMapSize, lit, kNone, kPointMapSize / 2);
        grass->acquirePointMap();  // the mapping values; the test holds the texture
        ASSERT_NE(grass->mpPointMapDepth, nullptr);
        unit->mDrawMode = 0x5;  // drawn into the point map, so it reads it
    }

    std::unique_ptr<sScene> scene;
    std::unique_ptr<sUnit> units;
    std::unique_ptr<sGrass> grass;
    rGrass* field = nullptr;
    uGrass* unit = nullptr;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* depth = nullptr;
    std::vector<nDraw::CommandTag> tags;
};

}  // namespace

// Modes 2 and 3 read the setting's normal map: a flat map leaves the picture
// as it is without one; a map leaning the normal up or down the blade turns
// it away from the blade's own normal, and (no light through the blade) the
// two lean it towards and away from the light above differently.
TEST_F(GrassMapsGl, TheNormalMapTurnsTheShading) {
    unit->setShaderMode(2);
    field->mSettingList[0].mTranslucent = 0.0f;
    const VxVector4 p = bladePoint(20.0f, 0.5f);
    const Rgb plain = colourAt(drawTwice(), p);
    ASSERT_GT(plain.g, plain.r + 20.0f);

    struct Case {
        const char* what;
        u8 x, y, z;
    };
    const Case maps[] = {{"flat", 128, 128, 255}, {"up the blade", 128, 255, 128}, {"down the blade", 128, 0, 128}};
    Rgb drawn[3];
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(maps[i].what);
        rTexture* map = normalMap(maps[i].x, maps[i].y, maps[i].z);
        field->mSettingList[0].setNormalMap(map);
        map->release();
        drawn[i] = colourAt(drawField(), p);
    }
    EXPECT_NEAR(drawn[0].sum(), plain.sum(), 6.0f);
    EXPECT_GT(std::fabs(drawn[1].sum() - plain.sum()), 30.0f);
    EXPECT_GT(std::fabs(drawn[1].sum() - drawn[2].sum()), 30.0f);
    // The detail normal map adds its lean (half way to the up-leaning map's)
    // by the detail normal factor.
    rTexture* flat = normalMap(128, 128, 255);
    field->mSettingList[0].setNormalMap(flat);
    flat->release();
    rTexture* detail = normalMap(128, 255, 128);
    unit->setDetailNormalMap(detail);
    detail->release();
    unit->mDetailNormalFactor = 1.0f;
    const f32 leaned = colourAt(drawField(), p).sum();
    EXPECT_GT(std::fabs(leaned - plain.sum()), 30.0f);
    EXPECT_GT(std::fabs(leaned - drawn[1].sum()), 30.0f);
    unit->mDetailNormalFactor = 0.0f;
    EXPECT_NEAR(colourAt(drawField(), p).sum(), plain.sum(), 6.0f);
    // Mode 1 does not read normal maps.
    unit->setShaderMode(1);
    EXPECT_NEAR(colourAt(drawField(), p).sum(), plain.sum(), 6.0f);
}

// Ambient occlusion: scale x the height share up the blade + offset, on the
// ambient light. Offset 0 takes the ambient away everywhere; scale 1 with
// offset 0 takes most of it from the blade's foot and little from its top.
TEST_F(GrassMapsGl, AmbientOcclusionDarkensTowardsTheFoot) {
    const VxVector4 foot = bladePoint(20.0f, 0.1f), top = bladePoint(20.0f, 0.9f);
    const Image open = drawTwice();
    unit->AmbientOcclusionOffset = 0.0f;
    const Image closed = drawField();
    EXPECT_LT(colourAt(closed, foot).sum(), colourAt(open, foot).sum() - 20.0f);
    EXPECT_LT(colourAt(closed, top).sum(), colourAt(open, top).sum() - 20.0f);
    unit->AmbientOcclusionScale = 1.0f;
    const Image graded = drawField();
    const f32 footLoss = colourAt(open, foot).sum() - colourAt(graded, foot).sum();
    const f32 topLoss = colourAt(open, top).sum() - colourAt(graded, top).sum();
    EXPECT_GT(footLoss, 40.0f);
    EXPECT_GT(footLoss, 3.0f * topLoss);
    EXPECT_GE(topLoss, -3.0f);
}

// The point map's light tints the blades whose roots find a point on it,
// times the light-map scale plus offset as far as the light mask blend
// factor says; blades whose roots find none (x < 0, its empty half, as for
// a setting the point-map pass skips) are drawn as without the map.
TEST_F(GrassMapsGl, ThePointMapsLightTintsTheBladesOnIt) {
    const Image plain = drawTwice();
    const VxVector4 kept = bladePoint(20.0f, 0.5f), unlit = bladePoint(-20.0f, 0.5f);
    ASSERT_TRUE(bladeAt(plain, unlit));
    const Rgb before = colourAt(plain, kept);
    const Rgb beforeUnlit = colourAt(plain, unlit);

    static constexpr u8 kRed[4] = {255, 64, 64, 255};
    usePointMap(kRed);
    struct Case {
        const char* what;
        f32 blend, scale, offset;
        f32 green;  // the share of the plain green that stays
    };
    const Case cases[] = {
        {"tinted by the light", 1.0f, 1.0f, 0.0f, 0.25f},
        {"light map offset added", 1.0f, 1.0f, 0.5f, 0.75f},
        {"half blended", 0.5f, 1.0f, 0.0f, 0.625f},
        {"not blended", 0.0f, 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grass->mLightMaskBlendFactor = c.blend;
        unit->LightMapScale = c.scale;
        unit->LightMapOffset = c.offset;
        const Image image = drawField();
        for (const f32 x : kBlades) {
            if (x == 0.0f) continue;  // on the map's middle column
            SCOPED_TRACE(x);
            EXPECT_TRUE(bladeAt(image, bladePoint(x, 0.5f)));
        }
        const Rgb afterUnlit = colourAt(image, unlit);
        EXPECT_NEAR(afterUnlit.g, beforeUnlit.g, 6.0f);
        EXPECT_NEAR(afterUnlit.r, beforeUnlit.r, 6.0f);
        const Rgb after = colourAt(image, kept);
        EXPECT_NEAR(after.g, before.g * c.green, 6.0f);
        EXPECT_NEAR(after.r, before.r, 6.0f);
    }
    grass->mLightMaskBlendFactor = 1.0f;
    unit->LightMapOffset = 0.0f;
    EXPECT_TRUE(matchesReference("gl_grass_maps_point_map", drawField()));
}

}  // namespace grass_maps_gl_test
