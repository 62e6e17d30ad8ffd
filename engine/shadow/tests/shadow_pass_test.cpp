// The shadow-map passes on the null device: the targets a spot and a point
// shadow make, the views a spot and a point map are rendered in (with and
// without the cache), the caster bias and blur kernels, the margin pieces
// of a cube atlas and the receiver passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/shadow/ShadowMapCreators.h"
#include "engine/shadow/tests/ShadowFixture.h"
#include "engine/shadow/uLightSpaceShadow.h"
#include "engine/shadow/uSpotShadow.h"
#include "engine/shadow/uStableShadow.h"
#include "engine/shadow/uUniformShadow.h"
#include "testing/DrawFixture.h"

namespace {

// What one caster view saw when its casters were about to be drawn.
struct Seen {
    u32 pass;
    u16 filterMask, filterValue;
    s32 viewport[4];
    bool positiveBias;
    f32 bias[3];
    std::vector<f32> faceBlock;
};

template <class Kind>
class Recording : public Kind {
public:
    void writeCasterParams(cDraw* d) override {
        Kind::writeCasterParams(d);
        Seen s{};
        s.pass = this->mPassIndex;
        s.filterMask = d->mDrawModeMask, s.filterValue = d->mDrawModeValue;
        s.positiveBias =
            d->getBinding(uShadow::OBJ_BIAS_VARIANT).mValue == d->getDefaultBinding(uShadow::OBJ_BIAS_POSITIVE)->mValue;
        if (const auto* b = reinterpret_cast<const f32*>(d->getBinding(uShadow::OBJ_BIAS_BLOCK).mValue))
            std::memcpy(s.bias, b, sizeof s.bias);
        if (const auto* b = reinterpret_cast<const f32*>(d->getBinding(uShadow::OBJ_POINT_FACE_BLOCK).mValue))
            s.faceBlock.assign(b, b + 6);
        seen.push_back(s);
    }
    // Called once the view's target and viewport are set.
    void setCasterScissor(cDraw* d, const VxVector4*) override {
        std::memcpy(seen.back().viewport, d->getState().renderState.viewport[0], sizeof(s32) * 4);
    }
    void writeReceiveParams(cDraw* d, f32* block, bool planes) override {
        Kind::writeReceiveParams(d, block, planes);
        receives.push_back({planes, d->mDrawModeAny, d->mSortWord & 0x1Fu});
    }
    struct Receive {
        bool planes;
        u16 mode;
        u32 set;
    };
    std::vector<Seen> seen;
    std::vector<Receive> receives;
};

class ShadowPasses : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        scene = new nDraw::Scene(64, 64, 1, 0, 4, 0.0f, 0, 1, 1, 0);
        owned.push_back(scene);
        draw->setScene(scene);
    }
    // Names of the sections closed at the top level since tag `from`.
    std::vector<std::string> sections(u32 from) const {
        std::vector<std::string> out;
        for (u32 i = from; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::SectionRecord*>(draw->getTags()[i].record);
            if (nDraw::commandKind(r->header) == nDraw::CMD_SECTION) out.push_back(r->name ? r->name : "");
        }
        return out;
    }
    // The draw counts (vertices) recorded in the top-level section `name`
    // since tag `from`; an empty draw (no shader) counts as 0.
    std::vector<u32> drawsIn(u32 from, const char* name) const {
        std::vector<u32> out;
        for (u32 i = from; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::SectionRecord*>(draw->getTags()[i].record);
            if (nDraw::commandKind(r->header) != nDraw::CMD_SECTION || std::string(r->name) != name) continue;
            for (u32 k = 0; k < r->count; ++k) {
                const auto* d = static_cast<const nDraw::DrawRecord*>(r->tags[k].record);
                const u32 kind = nDraw::commandKind(d->header);
                if (kind == nDraw::CMD_DRAW) out.push_back(d->count);
                if (kind == nDraw::CMD_EMPTY) out.push_back(0);
            }
        }
        return out;
    }
    template <class Kind>
    void start(Kind& shadow) {
        shadow.startup();
        ASSERT_NE(shadow.mpDepthMap, nullptr);
    }
    nDraw::Scene* scene = nullptr;
};

}  // namespace

TEST_F(ShadowPasses, TargetsOfSquareAndAtlasMaps) {
    struct Case {
        bool atlas;
        u32 type;
        u32 width, height, format;
        bool scratch, depth;
    };
    const Case cases[] = {
        {false, 0, 256, 256, 15, false, false},  // a depth map samples its own depth texture
        {false, 1, 256, 256, 12, true, true},
        {true, 0, 768, 512, 14, true, true},
        {true, 1, 768, 512, 12, true, true},
    };
    for (const Case& c : cases) {
        nDraw::Texture *map = nullptr, *scratch = nullptr, *depth = nullptr;
        (c.atlas ? createShadowAtlasTargets : createShadowSquareTargets)(c.type, 256, &map, &scratch, &depth, false,
                                                                         nullptr, nullptr, false);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->getWidth(), c.width) << c.atlas << c.type;
        EXPECT_EQ(map->getHeight(), c.height);
        EXPECT_EQ(map->getFormat(), c.format);
        EXPECT_EQ(scratch != nullptr, c.scratch) << c.atlas << c.type;
        EXPECT_EQ(depth != nullptr, c.depth) << c.atlas << c.type;
        if (depth) {
            EXPECT_EQ(depth->getFormat(), 15u);
        }
        for (nDraw::Texture* t : {map, scratch, depth})
            if (t) t->release();
    }
    // A point shadow of map size 512 starts with a 1536 x 1024 variance atlas.
    uPointShadow point;
    point.mShadowMapCacheEnable = true;
    start(point);
    EXPECT_EQ(point.mpDepthMap->getWidth(), 1536u);
    EXPECT_EQ(point.mpDepthMap->getHeight(), 1024u);
    EXPECT_NE(point.mpCacheMap, nullptr);
    EXPECT_NE(point.mpCacheDepthStencil, nullptr);
    // Standing by or lent its maps by the shadow system, it makes none.
    uSpotShadow spot;
    spot.mManagedType = 2;
    spot.startup();
    EXPECT_EQ(spot.mpDepthMap, nullptr);
}

TEST_F(ShadowPasses, BiasBlockAndVariantOfTheCasterView) {
    Recording<uSpotShadow> shadow;
    start(shadow);
    shadow.mShadowDepthBias = 0.0f;
    shadow.mAlphaThreshold = 0.5f;
    shadow.setShadowSlopeScaledDepthBias(2.0f);
    shadow.renderShadowMaps(draw.get());
    shadow.mShadowDepthBias = 0.001f;
    shadow.renderShadowMaps(draw.get());
    ASSERT_EQ(shadow.seen.size(), 2u);
    EXPECT_FALSE(shadow.seen[0].positiveBias);
    EXPECT_TRUE(shadow.seen[1].positiveBias);
    EXPECT_EQ(std::vector<f32>(shadow.seen[1].bias, shadow.seen[1].bias + 3), (std::vector<f32>{0.001f, 2.0f, 0.5f}));
    // The slope-scaled bias rebuilt the caster states with the constant bias.
    ASSERT_NE(shadow.getCasterState(2), nullptr);
    EXPECT_EQ(shadow.getCasterState(2)->mDesc.depthBias, 12288);
    EXPECT_EQ(shadow.getCasterState(2)->mDesc.slopeScaledDepthBias, 2.0f);
    EXPECT_EQ(shadow.getCasterState(1)->mDesc.mode, 1u | 1u << 3 | 1u << 8);
}

TEST_F(ShadowPasses, SpotMapWithAndWithoutTheCache) {
    Recording<uSpotShadow> shadow;
    shadow.mShadowMapCacheEnable = true;
    start(shadow);
    // The cache not valid: the fill (static casters only), the copy, the
    // live view over it (the other casters only), then the receivers.
    u32 from = draw->getTagNum();
    shadow.renderShadowMaps(draw.get());
    EXPECT_EQ(sections(from), (std::vector<std::string>{"ShadowCast", "CopyShadowMapCache", "ShadowCast"}));
    ASSERT_EQ(shadow.seen.size(), 2u);
    EXPECT_EQ(shadow.seen[0].filterMask, 0x2008);
    EXPECT_EQ(shadow.seen[0].filterValue, 0x2008);
    EXPECT_EQ(shadow.seen[1].filterMask, 0x2008);
    EXPECT_EQ(shadow.seen[1].filterValue, 0x0008);
    EXPECT_EQ(shadow.seen[1].viewport[2], 512);
    ASSERT_EQ(shadow.receives.size(), 1u);
    EXPECT_TRUE(shadow.receives[0].planes);
    EXPECT_EQ(shadow.receives[0].mode, uShadow::kReceiverMode);
    EXPECT_EQ(shadow.receives[0].set, 6u);

    // Valid: the copy and the live view.
    shadow.mCacheValid = true;
    shadow.seen.clear();
    from = draw->getTagNum();
    shadow.renderShadowMaps(draw.get());
    EXPECT_EQ(sections(from), (std::vector<std::string>{"CopyShadowMapCache", "ShadowCast"}));
    ASSERT_EQ(shadow.seen.size(), 1u);
    // A depth map's copy writes the cached depth only.
    EXPECT_EQ(drawsIn(from, "CopyShadowMapCache"), (std::vector<u32>{4}));

    // A variance map: colour and depth copied; the live view is blurred
    // across and down, the cache fill is not.
    Recording<uSpotShadow> variance;
    variance.mShadowMapType = 1;
    variance.mShadowMapCacheEnable = true;
    start(variance);
    from = draw->getTagNum();
    variance.renderShadowMaps(draw.get());
    EXPECT_EQ(drawsIn(from, "CopyShadowMapCache"), (std::vector<u32>{4, 4}));
    EXPECT_EQ(drawsIn(from, "ShadowCast"), (std::vector<u32>{4, 4}));

    // Without the cache: one view of all casters, group 1's section.
    Recording<uSpotShadow> plain;
    plain.mShadowGroup = 1;
    start(plain);
    plain.renderShadowMaps(draw.get());
    ASSERT_EQ(plain.seen.size(), 1u);
    EXPECT_EQ(plain.seen[0].filterMask, 0);
    EXPECT_EQ(plain.receives[0].mode, uShadow::kReceiverModeOther);

    // A shadow that does not draw records nothing, receivers included.
    plain.mDrawEnable = false;
    from = draw->getTagNum();
    plain.renderShadowMaps(draw.get());
    EXPECT_EQ(draw->getTagNum(), from);
}

TEST_F(ShadowPasses, PointFacesMarginsAndBlur) {
    Recording<uPointShadow> shadow;
    shadow.mLightPos = {1.0f, 2.0f, 3.0f, 0.0f};
    shadow.mShadowViewDistance = 50.0f;
    start(shadow);
    const u32 from = draw->getTagNum();
    shadow.renderShadowMaps(draw.get());
    std::vector<std::string> expected(6, "ShadowCast");
    expected.push_back("ShadowFillMargin");
    expected.push_back("ShadowCubeBlur");
    EXPECT_EQ(sections(from), expected);
    // The atlas copied into the scratch, then the 48 margin pieces in one
    // draw; the blur: six faces across, six down.
    EXPECT_EQ(drawsIn(from, "ShadowFillMargin"), (std::vector<u32>{4, 288}));
    EXPECT_EQ(drawsIn(from, "ShadowCubeBlur"), std::vector<u32>(12, 4));
    ASSERT_EQ(shadow.seen.size(), 6u);
    for (u32 f = 0; f < 6; ++f) {
        const Seen& s = shadow.seen[f];
        EXPECT_EQ(s.pass, f);
        const s32 x = 512 * static_cast<s32>(f % 3), y = 512 * static_cast<s32>(f / 3);
        EXPECT_EQ(std::vector<s32>(s.viewport, s.viewport + 4), (std::vector<s32>{x + 8, y + 8, x + 504, y + 504}))
            << f;
        ASSERT_EQ(s.faceBlock.size(), 6u);
        u32 flags[2];
        std::memcpy(flags, s.faceBlock.data() + 4, sizeof flags);
        EXPECT_EQ(flags[1], 1u) << f;
        if (f == 0) {
            EXPECT_EQ(std::vector<f32>(s.faceBlock.begin(), s.faceBlock.begin() + 4),
                      (std::vector<f32>{1.0f, 2.0f, 3.0f, 50.0f}));
            EXPECT_EQ(flags[0], 1u);
        } else {
            EXPECT_EQ(s.faceBlock[0], 0.0f) << "faces after the first take the default block";
        }
    }
}

TEST_F(ShadowPasses, DirectionalMapsOneRowPerCascade) {
    // A camera at the origin looking down -z.
    const s32 screen[4] = {0, 0, 64, 64};
    draw->setView(vxIdentity(), matrixPerspective(1.0f, 1000.0f, 1.0f, 1.0f), screen, 10.0f);
    Recording<uStableShadow> stable;
    stable.mMapSize = 256;
    Recording<uLightSpaceShadow> lightSpace;
    lightSpace.mMapSize = 256;
    lightSpace.mShadowMapType = 1;
    Recording<uUniformShadow> uniform;
    uniform.mMapSize = 256;
    auto run = [&](auto& shadow, u32 rows, u32 format) {
        start(shadow);
        EXPECT_EQ(shadow.mpDepthMap->getWidth(), 256u);
        EXPECT_EQ(shadow.mpDepthMap->getHeight(), rows * 256u);
        EXPECT_EQ(shadow.mpDepthMap->getFormat(), format);
        EXPECT_EQ(shadow.mpDepthStencil != nullptr, format == 12u);
        shadow.renderShadowMaps(draw.get());
        ASSERT_EQ(shadow.seen.size(), rows);
        for (u32 i = 0; i < rows; ++i) {
            const s32 y = 256 * static_cast<s32>(i);
            EXPECT_EQ(std::vector<s32>(shadow.seen[i].viewport, shadow.seen[i].viewport + 4),
                      (std::vector<s32>{0, y, 256, y + 256}));
            EXPECT_EQ(shadow.seen[i].pass, i);
        }
        ASSERT_EQ(shadow.receives.size(), 1u);
    };
    run(stable, 3, 15);
    run(lightSpace, 3, 12);
    run(uniform, 1, 15);
    // Turning the cascades off remakes the map as one row.
    stable.setCascadeEnable(false);
    EXPECT_EQ(stable.mpDepthMap->getHeight(), 256u);
}

TEST_F(ShadowPasses, BlurKernelsByType) {
    uSpotShadow shadow;
    struct Case {
        u32 type;
        std::vector<f32> offsets;  // in texels
        u32 tapSet, preset;
    };
    const Case cases[] = {
        {4, {-1.5f, 0.0f, 1.5f}, uShadow::OBJ_TAPS_HALF, 3},
        {3, {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}, uShadow::OBJ_TAPS_WHOLE, 11},
        {0, {-2, -1, 0, 1, 2}, uShadow::OBJ_TAPS_WHOLE, 5},
        {6, {-3.5f, -2.5f, -1.5f, 0, 1.5f, 2.5f, 3.5f}, uShadow::OBJ_TAPS_HALF, 7},
        {9, {}, uShadow::OBJ_TAPS_HALF, 0},
    };
    for (const Case& c : cases) {
        shadow.setVSMBlurType(c.type);
        shadow.setShadowBlurKernel(draw.get(), 8, 0.33333334f, 0.5f, 0.6666667f, 1.0f);
        const auto* b = reinterpret_cast<const f32*>(draw->getBinding(uShadow::OBJ_BLUR_BLOCK).mValue);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(std::vector<f32>(b, b + 4), (std::vector<f32>{0.33333334f, 0.5f, 0.6666667f, 1.0f}));
        for (u32 i = 0; i < c.offsets.size(); ++i) {
            EXPECT_FLOAT_EQ(b[4 * (1 + i)], c.offsets[i] / 8.0f) << c.type << " tap " << i;
            EXPECT_EQ(b[4 * (12 + i)], shadow.mBlurWeights[i]);
        }
        EXPECT_EQ(draw->getBinding(uShadow::OBJ_TAP_SET).mValue, draw->getDefaultBinding(c.tapSet)->mValue);
        EXPECT_EQ(draw->getBinding(nScreenPass::kPresetSlot).mKey, nScreenPass::presetKey(c.preset)) << c.type;
    }
    // The weights: Gaussian of the dispersion for types 0-3, a box above.
    shadow.setDispersion(1.0f);
    shadow.setVSMBlurType(0);
    const f32 e2 = std::exp(-2.0f), e05 = std::exp(-0.5f), sum = 2 * e2 + 2 * e05 + 1;
    const f32 expected[5] = {e2 / sum, e05 / sum, 1 / sum, e05 / sum, e2 / sum};
    for (u32 i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(shadow.mBlurWeights[i], expected[i]);
    shadow.setVSMBlurType(4);
    EXPECT_EQ(std::vector<f32>(shadow.mBlurWeights, shadow.mBlurWeights + 4),
              (std::vector<f32>{0.4f, 0.2f, 0.4f, 0.0f}));
}

TEST_F(ShadowPasses, ReceiverPassesAndTheDeferredPass) {
    Recording<uLightSpaceShadow> shadow;
    shadow.mpDepthMap = depthTexture(64, 64);
    shadow.mpDepthMap->addRef();
    // Nothing without the scene's receiver bit, or when mapped to a light.
    auto* bare = new nDraw::Scene(64, 64, 1, 0, 0, 0.0f, 0, 1, 1, 0);
    owned.push_back(bare);
    draw->setScene(bare);
    shadow.drawShadowReceivers(draw.get());
    draw->setScene(scene);
    shadow.mMappedToLight = true;
    shadow.drawShadowReceivers(draw.get());
    EXPECT_TRUE(shadow.receives.empty());
    shadow.mMappedToLight = false;

    // Plain: the receiver pass alone.
    shadow.drawShadowReceivers(draw.get());
    ASSERT_EQ(shadow.receives.size(), 1u);
    // Deferred in a deferred scene: the full-screen pass (no planes) first.
    auto* deferred = new nDraw::Scene(64, 64, 1, 0, 4 | nDraw::Scene::FLAG_DEFERRED, 0.0f, 0, 1, 1, 0);
    owned.push_back(deferred);
    draw->setScene(deferred);
    shadow.mDeferredShadow = true;
    shadow.receives.clear();
    const u16 mode = draw->mDrawModeAny;
    shadow.drawShadowReceivers(draw.get());
    ASSERT_EQ(shadow.receives.size(), 2u);
    EXPECT_FALSE(shadow.receives[0].planes);
    EXPECT_TRUE(shadow.receives[1].planes);
    EXPECT_EQ(shadow.receives[0].set, 6u);
    EXPECT_EQ(shadow.receives[0].mode, uShadow::kReceiverMode);
    // The pushed state is popped: the caller's draw mode is back.
    EXPECT_EQ(draw->mDrawModeAny, mode);
}

// Every margin piece continues the cube across the edge: a margin point,
// seen through its face's view from the light, projects into the
// neighbouring face close to the atlas point that the piece copies there.
// Checked along both long sides of every edge strip (where copying a strip
// continues the face to within a few texels) and at the inner end of every
// corner ramp (the cube's corner).
TEST(ShadowMargins, PiecesContinueTheNeighbouringFaces) {
    constexpr u32 s = 512;
    constexpr f32 inner = s - 16.0f;
    const VxVector4 dirs[6] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
    const VxVector4 ups[6] = {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}};
    struct Axes {
        f32 x[3], y[3], z[3];
    };
    auto axes = [&](u32 f) {
        const VxMatrix v = matrixLookAtLH({0, 0, 0, 0}, dirs[f], ups[f]);
        Axes a;
        for (u32 i = 0; i < 3; ++i) a.x[i] = v.m[i][0], a.y[i] = v.m[i][1], a.z[i] = v.m[i][2];
        return a;
    };
    // The direction of an atlas point of face f (rendered into the cell
    // inset by 8 texels), and the atlas point of a direction in face g.
    auto direction = [&](u32 f, f32 px, f32 py, f32 out[3]) {
        const Axes a = axes(f);
        const f32 u = (px - static_cast<f32>(s * (f % 3)) - 8.0f) / inner * 2.0f - 1.0f;
        const f32 w = 1.0f - (py - static_cast<f32>(s * (f / 3)) - 8.0f) / inner * 2.0f;
        for (u32 i = 0; i < 3; ++i) out[i] = a.z[i] + u * a.x[i] + w * a.y[i];
    };
    auto project = [&](u32 g, const f32 d[3], f32* px, f32* py) {
        const Axes a = axes(g);
        const f32 z = d[0] * a.z[0] + d[1] * a.z[1] + d[2] * a.z[2];
        const f32 u = (d[0] * a.x[0] + d[1] * a.x[1] + d[2] * a.x[2]) / z;
        const f32 w = (d[0] * a.y[0] + d[1] * a.y[1] + d[2] * a.y[2]) / z;
        *px = static_cast<f32>(s * (g % 3)) + 8.0f + (u + 1.0f) * 0.5f * inner;
        *py = static_cast<f32>(s * (g / 3)) + 8.0f + (1.0f - w) * 0.5f * inner;
        return z > 0.0f;
    };
    const f32 a = 1.0f / (3.0f * s), b = 1.0f / (2.0f * s);
    // Position and source of vertex i in atlas pixels.
    struct Point {
        f32 x, y, sx, sy;
    };
    auto vertex = [&](const f32* q, u32 i) {
        return Point{(q[4 * i] + 1.0f) / (2.0f * a), (1.0f - q[4 * i + 1]) / (2.0f * b), q[4 * i + 2] / a,
                     q[4 * i + 3] / b};
    };
    auto check = [&](u32 f, u32 piece, const Point& p, f32 tolerance) {
        const u32 g = std::min(static_cast<u32>(p.sx) / s, 2u) + 3 * std::min(static_cast<u32>(p.sy) / s, 1u);
        EXPECT_NE(g, f) << "face " << f << " piece " << piece;
        f32 d[3], x = 0.0f, y = 0.0f;
        direction(f, p.x, p.y, d);
        ASSERT_TRUE(project(g, d, &x, &y)) << "face " << f << " piece " << piece;
        EXPECT_LT(std::hypot(x - p.sx, y - p.sy), tolerance)
            << "face " << f << " piece " << piece << " at " << p.x << ", " << p.y << " copies " << p.sx << ", " << p.sy
            << " instead of " << x << ", " << y;
    };
    for (u32 f = 0; f < 6; ++f) {
        for (u32 piece = 0; piece < 8; ++piece) {
            f32 q[24];
            uShadow::marginPiece(q, s, f, piece);
            if (piece >= 4) {
                check(f, piece, vertex(q, 0), 1.5f);  // some corners take the last texel inside
                continue;
            }
            // Vertices 0, 1, 2 and 5 are the rectangle's corners; its long
            // sides run along the cube edge.
            const u32 sides[4][2] = {{0, 1}, {2, 5}, {0, 2}, {1, 5}};
            for (const auto& side : sides) {
                const Point p0 = vertex(q, side[0]), p1 = vertex(q, side[1]);
                if (std::hypot(p1.x - p0.x, p1.y - p0.y) <= 8.5f) continue;
                for (const f32 t : {0.25f, 0.5f, 0.75f})
                    check(f, piece,
                          Point{p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t, p0.sx + (p1.sx - p0.sx) * t,
                                p0.sy + (p1.sy - p0.sy) * t},
                          5.0f);
            }
        }
    }
}

TEST(ShadowMargins, EdgeAndCornerQuads) {
    // A strip of the same orientation keeps it; a different one is turned.
    f32 q[24];
    const s32 dest[4] = {0, 8, 8, 56};
    const s32 same[4] = {100, 8, 108, 56}, turned[4] = {8, 100, 56, 108};
    uShadow::writeMarginEdgeQuad(q, 64, dest, same);
    const f32 a = 1.0f / 192.0f, b = 1.0f / 128.0f;
    EXPECT_FLOAT_EQ(q[0], -1.0f);
    EXPECT_FLOAT_EQ(q[1], 1.0f - 16.0f * b);
    EXPECT_FLOAT_EQ(q[2], 100 * a);
    EXPECT_FLOAT_EQ(q[3], 8 * b);
    EXPECT_FLOAT_EQ(q[4 + 2], 108 * a) << "second vertex: x1, y0";
    uShadow::writeMarginEdgeQuad(q, 64, dest, turned);
    EXPECT_FLOAT_EQ(q[4 + 2], 8 * a) << "second vertex of a turned strip: x0, y1";
    EXPECT_FLOAT_EQ(q[4 + 3], 108 * b);
    // A corner: A at the first vertex, B at the last, their middle between.
    const s32 corner[4] = {8, 8, 0, 0}, pa[2] = {120, 72}, pb[2] = {104, 72};
    uShadow::writeMarginCornerQuad(q, 64, corner, pa, pb);
    EXPECT_FLOAT_EQ(q[2], 120 * a);
    EXPECT_FLOAT_EQ(q[20 + 2], 104 * a);
    for (u32 i = 1; i < 5; ++i) EXPECT_FLOAT_EQ(q[4 * i + 2], 112 * a) << i;
}

TEST(ShadowCache, ExpiryCountsDownAndTheLightsPlacementInvalidates) {
    uSpotShadow shadow;
    shadowtest::activate(shadow);
    shadow.mShadowMapCacheEnable = true;
    shadow.movePassB();
    EXPECT_FALSE(shadow.mCacheValid) << "rendered this frame, validated in the next";
    EXPECT_EQ(shadow.mCacheCounter, 1u);
    shadow.movePassB();
    EXPECT_TRUE(shadow.mCacheValid);
    shadow.setCacheExpiry(3);
    EXPECT_EQ(shadow.mCacheCounter, 4u);
    for (const u32 left : {3u, 2u}) {
        shadow.movePassB();
        EXPECT_TRUE(shadow.mCacheValid);
        EXPECT_EQ(shadow.mCacheCounter, left);
    }
    shadow.movePassB();
    EXPECT_FALSE(shadow.mCacheValid);
    EXPECT_EQ(shadow.mCacheCounter, 1u);
    shadow.movePassB();
    EXPECT_TRUE(shadow.mCacheValid);

    struct Change {
        const char* what;
        void (*apply)(uSpotShadow&);
        bool keeps;
    };
    const Change changes[] = {
        {"a move below a float step", [](uSpotShadow& s) { s.mLightPos.x += 1e-8f; }, true},
        {"a move", [](uSpotShadow& s) { s.mLightPos.x += 0.01f; }, false},
        {"the cone", [](uSpotShadow& s) { s.mLightCone += 0.001f; }, false},
        {"the range box", [](uSpotShadow& s) { s.mRangeExtent.y = 10.0f; }, false},
        {"the depth bias", [](uSpotShadow& s) { s.mShadowDepthBias = 0.5f; }, false},
        {"the near clip", [](uSpotShadow& s) { s.mNearClipDistance = 2.0f; }, false},
    };
    for (const Change& c : changes) {
        c.apply(shadow);
        shadow.movePassB();
        EXPECT_EQ(shadow.mCacheValid, c.keeps) << c.what;
        if (!shadow.mCacheValid) shadow.movePassB();
        ASSERT_TRUE(shadow.mCacheValid) << c.what;
    }
    // A shadow that does not draw never validates.
    shadow.mDrawEnable = false;
    shadow.setCacheExpiry(0);
    shadow.movePassB();
    shadow.movePassB();
    EXPECT_FALSE(shadow.mCacheValid);
}

TEST(ShadowSettings, MapSizeRoundsUpToWholeTiles) {
    uSpotShadow shadow;
    struct Case {
        u32 asked, stored;
    };
    for (const Case c : {Case{1000, 1024}, Case{1024, 1024}, Case{1, 32}, Case{0, 0}}) {
        shadow.setMapSize(c.asked);
        EXPECT_EQ(shadow.mMapSize, c.stored) << c.asked;
    }
    shadow.mDrawEnable = false;
    shadow.setManagedType(1);
    EXPECT_FALSE(shadow.mDrawEnable);
    shadow.setManagedType(0);
    EXPECT_TRUE(shadow.mDrawEnable) << "unmanaged shadows draw";
}
