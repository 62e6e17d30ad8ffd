// Grass under a scene shadow on the GL back end: the row of five flat
// blades of the grass fixture with a box above its left half. The box alone
// casts into a cascaded directional shadow's map (drawn in the caster pass
// with the shadow's own matrices); a field that draws in the shadow views
// takes that shadow as its scene shadow in its colour pass, so the blades
// under the box keep only the ambient's share of their light while the
// others are as without the shadow. Without a shadow unit nothing changes.
// A field that samples the point map takes the shadow through the map that
// the grass receiver draws, each root's point filtered as `mPCFType` picks.
#include "GrassGlFixture.h"
#include "ShadowReceiveGlFixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/uModel.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/material/MaterialStd.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/texture/rTexture.h"
#include "engine/shadow/uStableShadow.h"
#include "engine/world/uGrassReceiver.h"

namespace grass_shadow_gl_test {

using namespace grassgl;

namespace {

using shadowgl::boxMaterial;
using shadowgl::formatWord;
using shadowgl::kCasterPass;
using shadowgl::kFloatMap;
using shadowgl::kMap;
using shadowgl::OBJ_CASTER_STATES;
using shadowgl::SkinVertex;

// The box: above the two left blades (x -40 and -20, leaning at most 16
// towards +x), well clear of the blade at x 0.
constexpr f32 kBoxLo[3] = {-70.0f, 45.0f, -15.0f};
constexpr f32 kBoxHi[3] = {-9.0f, 55.0f, 15.0f};

// An axis-aligned box bound to one joint, drawn only in the caster pass.
rModel* casterBox() {
    rModelWriter w;
    rModelWriter::JointDesc d;
    d.mJoint = {0, rModel::kNoJoint, rModel::kNoJoint, 0, 0, 1.0f, {0.0f, 0.0f, 0.0f}};
    vxInverseOrIdentity(d.mBind, &d.mFurther);
    w.mJoints.push_back(d);
    w.mParts.push_back(rModel::Part{});
    w.mMaterials.push_back("box");
    std::vector<SkinVertex> vertices;
    // Eight corners, each face two triangles; the caster pass culls none.
    for (u32 k = 0; k < 8; ++k) {
        SkinVertex s{};
        s.position[0] = (k & 1) ? kBoxHi[0] : kBoxLo[0];
        s.position[1] = (k & 2) ? kBoxHi[1] : kBoxLo[1];
        s.position[2] = (k & 4) ? kBoxHi[2] : kBoxLo[2];
        s.position[3] = 1.0f;
        s.normal[1] = 1.0f;
        s.joints[2] = 1.0f;
        vertices.push_back(s);
    }
    w.mIndices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                  2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    rModel::Primitive p{};
    p.mPassMask = kCasterPass;
    p.mPartWord = 7u << 24;
    p.mFlags = 1;
    p.mStride = sizeof(SkinVertex);
    p.mTopology = 3;
    p.mVertexFormat = formatWord("VFModelSkin");
    p.mIndexNum = static_cast<u32>(w.mIndices.size());
    rModel::Bounding b{};
    b.mSphere[0] = (kBoxLo[0] + kBoxHi[0]) * 0.5f;
    b.mSphere[1] = (kBoxLo[1] + kBoxHi[1]) * 0.5f;
    b.mSphere[3] = 60.0f;
    for (int k = 0; k < 3; ++k) b.mMin[k] = kBoxLo[k], b.mMax[k] = kBoxHi[k];
    for (int k = 0; k < 3; ++k) b.mCentre[k] = (kBoxLo[k] + kBoxHi[k]) * 0.5f;
    b.mAxes[0][0] = b.mAxes[1][1] = b.mAxes[2][2] = 1.0f;
    for (int k = 0; k < 3; ++k) b.mExtent[k] = (kBoxHi[k] - kBoxLo[k]) * 0.5f;
    w.mPrimitives.push_back({p, {b}});
    w.mVertices.resize(vertices.size() * sizeof(SkinVertex));
    std::memcpy(w.mVertices.data(), vertices.data(), w.mVertices.size());
    w.mVertexNum = static_cast<u32>(vertices.size());
    w.mPolygonNum = static_cast<u32>(w.mIndices.size() / 3);
    w.mSphere = {b.mSphere[0], b.mSphere[1], 0.0f, 60.0f};
    w.mBoxMin = {kBoxLo[0], kBoxLo[1], kBoxLo[2], 0.0f};
    w.mBoxMax = {kBoxHi[0], kBoxHi[1], kBoxHi[2], 0.0f};
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    auto* m = new rModel();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(m->load(&s));
    m->postLoad();
    return m;
}

class GrassShadowGl : public GrassDrawGl {
protected:
    void SetUp() override {
        GrassDrawGl::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        render->mSkinningBorder = 64;
        wind->mPhase = 0.0f;  // the blades stand still from frame to frame
        caster = new nDraw::RasterizerState(nDraw::RasterizerState::Desc{1, 0, 0.0f, 0.0f});
        boxModel = casterBox();
        boxMaterials = boxMaterial(shader->getStamp());
        box = new uModel();
        ASSERT_TRUE(units->addUnit(0, box, 0));
        box->setModel(boxModel);
        box->setMaterialData(boxMaterials);
        table = new nDraw::Scene(0, 0, 1, 0, 0, 0.0f, 0, 1, 1, 0);
    }

    void TearDown() override {
        units.reset();
        if (caster) caster->release();
        if (boxMaterials) boxMaterials->release();
        if (boxModel) boxModel->release();
        if (table) table->release();
        GrassDrawGl::TearDown();
    }

    // A cascaded shadow of light from straight above, found by the scene
    // in the first shadow group, with its float map of three cascades; the
    // test draws its map itself.
    void makeShadow(u32 mapSize = kMap) {
        shadow = new uStableShadow();
        shadow->mLightDir = v(0, 1, 0);
        shadow->mShadowViewDistance = 400.0f;
        shadow->mMapSize = mapSize;
        ASSERT_TRUE(shadow->getCascadeEnable());
        ASSERT_EQ(shadow->getCascadeCount(), 3u);
        shadow->mpDepthMap = new nDraw::Texture(mapSize, 3 * mapSize, 1, 1, kFloatMap, 2, 0, nullptr, nullptr);
        shadow->mpDepthStencil = new nDraw::Texture(mapSize, 3 * mapSize, 1, 1, 15, 5, 0, nullptr, nullptr);
        ASSERT_TRUE(units->addUnit(0, shadow, 0));
        shadow->mDrawMode = 0;
    }

    // The box alone in the caster pass, into the shadow's map: one view per
    // cascade of the grass camera, one below the other.
    void drawCasters() {
        render->beginFrame();
        frameUpdate();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        draw->setRenderTarget(shadow->mpDepthMap->getRenderTargetView(0),
                              shadow->mpDepthStencil->getDepthStencilView(0), 0);
        const u32 size = shadow->mpDepthMap->getWidth();
        const s32 whole[4] = {0, 0, static_cast<s32>(size), static_cast<s32>(3 * size)};
        draw->setView(view, proj, whole, 100.0f);
        draw->mSortWord = 0;
        const f32 far[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        draw->clear(0x3F, far, 1.0f, 0);
        const u32 n = shadow->getCascadeCount();
        for (u32 i = 0; i < n; ++i) {
            uStableShadow::Cascade c;
            shadow->computeCascade(view, proj, 1.0f, i, n, false, &c);
            const s32 s = static_cast<s32>(size), r = static_cast<s32>(i);
            const s32 viewport[4] = {0, r * s, s, (r + 1) * s};
            draw->setView(c.view, c.projection, viewport, 100.0f);
            draw->mDrawModeAny = kCasterPass;
            draw->mView = 0;
            if (f32* states = draw->writeConstantBlock(OBJ_CASTER_STATES)) {
                std::memset(states, 0, 4u * draw->getBlockWords(OBJ_CASTER_STATES));
                const uintptr_t address = reinterpret_cast<uintptr_t>(caster);
                for (u32 k = 0; k < 3; ++k) std::memcpy(states + 2 * k, &address, sizeof address);
            }
            box->draw(draw.get());
        }
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u) << "the caster found no program";
        const u32 count = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), count);
    }

    // drawField with a render-target table (an empty scene: no targets of
    // its own), which the second generation's shadow mode asks for.
    Image drawFieldInScene() {
        render->beginFrame();
        frameUpdate();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        draw->setScene(table);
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
        return readBack(colour->getHandle());
    }

    // The green summed over the blade pixels (those not of the sky's colour
    // in `blades`) of the picture's columns between world x0 and x1.
    u64 greenBetween(const Image& image, const Image& blades, f32 x0, f32 x1) const {
        u32 a = 0, b = 0, py = 0;
        pixelOf(v(x0, 8.0f, 0.0f), &a, &py);
        pixelOf(v(x1, 8.0f, 0.0f), &b, &py);
        if (a > b) std::swap(a, b);
        u64 sum = 0;
        for (u32 y = 0; y < image.height; ++y)
            for (u32 x = a; x <= b && x < image.width; ++x) {
                const u8* c = blades.at(x, y);
                if (std::abs(c[0] - 26) + std::abs(c[1] - 51) + std::abs(c[2] - 102) > 6) sum += image.at(x, y)[1];
            }
        return sum;
    }

    // The green of a blade's centre line at share t of its height.
    int greenAt(const Image& image, f32 x, f32 t) const {
        u32 px = 0, py = 0;
        pixelOf(bladePoint(x, t), &px, &py);
        EXPECT_LT(px, image.width);
        EXPECT_LT(py, image.height);
        if (px >= image.width || py >= image.height) return -1;
        return image.at(px, py)[1];
    }

    // The point map's brightness at a blade's root (the receiver draws it
    // from the camera's view into the grass system's map).
    int pointAt(const Image& map, f32 x) const {
        const VxMatrix m = vxMul(view, proj);
        const VxVector4 p = bladePoint(x, 0.0f);
        f32 c[4];
        for (int j = 0; j < 4; ++j) c[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
        const auto px = static_cast<u32>((c[0] / c[3] + 1.0f) * 0.5f * static_cast<f32>(map.width));
        const auto py = static_cast<u32>((1.0f - c[1] / c[3]) * 0.5f * static_cast<f32>(map.height));
        // The point may fall on either side of the texel edge: the brighter
        // of the texel and its neighbours, where a blade stands (alpha).
        int best = -1;
        for (u32 y = py - 1; y <= py + 1; ++y)
            for (u32 xx = px - 1; xx <= px + 1; ++xx) {
                if (xx >= map.width || y >= map.height) continue;
                const u8* t = map.at(xx, y);
                if (t[3] > 0 && t[0] > best) best = t[0];
            }
        return best;
    }

    uGrass* addField(u32 drawMode, u32 shaderMode = 3) {
        field = bladeRow();
        auto* unit = new uGrass(field);
        unit->setShaderMode(shaderMode);  // 3: no point map, the field takes the scene shadow itself
        // A white albedo map: the point-map pass draws only settings with one.
        const std::vector<u8> white(4 * 4 * 4, 255);
        auto* albedo = new rTexture;
        albedo->setTexture(new nDraw::Texture(4, 4, 1, 1, 7, nDraw::Buffer::USAGE_STATIC, 0, nullptr, white.data()));
        field->mSettingList[0].mpAlbedoMap = albedo;  // the field owns it
        unit->mDrawMode = drawMode;
        EXPECT_TRUE(units->addUnit(0, unit, 0));
        return unit;
    }

    uStableShadow* shadow = nullptr;
    nDraw::Scene* table = nullptr;
    nDraw::RasterizerState* caster = nullptr;
    rModel* boxModel = nullptr;
    rMaterial* boxMaterials = nullptr;
    uModel* box = nullptr;
};

TEST_F(GrassShadowGl, BladesUnderTheBoxAreDarkerAndTheOthersUnchanged) {
    uGrass* unit = addField(0x5);  // colour and the first shadow views
    drawField();  // the units start on the first pass
    const Image plain = drawField();
    ASSERT_EQ(drawn, 1u);
    makeShadow();
    ASSERT_FALSE(HasFatalFailure());
    drawCasters();
    const Image shadowed = drawField();
    EXPECT_TRUE(noDriverError());
    ASSERT_EQ(drawn, 1u);
    for (const f32 x : kBlades) {
        const bool under = x < 0.0f;
        for (const f32 t : {0.3f, 0.6f}) {
            SCOPED_TRACE(testing::Message() << "blade " << x << " at " << t);
            EXPECT_TRUE(grassAt(plain, bladePoint(x, t)));
            const int before = greenAt(plain, x, t), after = greenAt(shadowed, x, t);
            if (under) {
                // The ambient's share is left: still the blade's green, less
                // than half as bright.
                u32 px = 0, py = 0;
                pixelOf(bladePoint(x, t), &px, &py);
                const u8* c = shadowed.at(px, py);
                EXPECT_GT(c[1], c[0]);
                EXPECT_GT(c[1], c[2]);
                EXPECT_GT(after, 0);
                EXPECT_LT(2 * after, before) << "not darker under the box";
            } else {
                EXPECT_EQ(after, before);
            }
        }
    }

    // A field that does not draw in the shadow views takes no scene shadow,
    // even with the shadow there.
    unit->mDrawMode = 0x1;
    const Image notReceiving = drawField();
    EXPECT_TRUE(noDriverError());
    for (const f32 x : kBlades)
        for (const f32 t : {0.3f, 0.6f}) EXPECT_EQ(greenAt(notReceiving, x, t), greenAt(plain, x, t)) << x << " " << t;
}

TEST_F(GrassShadowGl, WithoutAShadowUnitTheShadowModeChangesNothing) {
    uGrass* unit = addField(0x1);
    drawField();
    const Image plain = drawField();
    unit->mDrawMode = 0x5;
    const Image shadowMode = drawField();
    EXPECT_TRUE(noDriverError());
    ASSERT_EQ(plain.rgba.size(), shadowMode.rgba.size());
    size_t differing = 0;
    for (size_t i = 0; i < plain.rgba.size(); ++i) differing += plain.rgba[i] != shadowMode.rgba[i];
    EXPECT_EQ(differing, 0u);
}

// A field that samples the point map takes the shadow through it: the
// receiver's point-map pass binds the scene shadow, each root's point holds
// its brightness times the shadow's term (through the filter `mPCFType`
// picks), and the colour pass lights the blades by it. Roots well under the
// box or well away from it read the same through every filter; the wider
// filters reach further from the box's edge.
TEST_F(GrassShadowGl, ThePointMapCarriesTheShadowThroughItsFilter) {
    uGrass* unit = addField(0x5, 1);
    auto* receiver = new uGrassReceiver();
    ASSERT_TRUE(units->addUnit(0, receiver, 0));
    drawField();
    const Image plain = drawField();
    ASSERT_NE(grass->mpTarget, nullptr);
    const Image plainMap = readBack(grass->mpTarget->getHandle());
    for (const f32 x : kBlades) EXPECT_EQ(pointAt(plainMap, x), 255) << x;
    makeShadow(32);  // coarse texels: the filters' squares reach from blade to blade
    ASSERT_FALSE(HasFatalFailure());
    drawCasters();
    int points[6][5] = {};  // by mPCFType, by blade
    for (u32 pcf = 1; pcf <= 5; ++pcf) {
        SCOPED_TRACE(testing::Message() << "mPCFType " << pcf);
        unit->mPCFType = pcf;
        const Image shadowed = drawField();
        const Image map = readBack(grass->mpTarget->getHandle());
        EXPECT_TRUE(noDriverError());
        for (u32 b = 0; b < 5; ++b) {
            const f32 x = kBlades[b];
            SCOPED_TRACE(x);
            points[pcf][b] = pointAt(map, x);
            if (x < 0.0f) {
                EXPECT_LT(points[pcf][b], 200) << "the root under the box is lit";
                EXPECT_LT(greenAt(shadowed, x, 0.3f), greenAt(plain, x, 0.3f));
            } else if (x > 0.0f) {
                EXPECT_EQ(points[pcf][b], 255);
                EXPECT_EQ(greenAt(shadowed, x, 0.3f), greenAt(plain, x, 0.3f));
            }
        }
    }
    // The one term (a square of one) leaves the root deep under the box
    // dark and the root beside its edge lit; the widest square reaches past
    // the box's sides to the first and over its edge to the second.
    EXPECT_EQ(points[1][0], 0);
    EXPECT_GT(points[5][0], 0);
    EXPECT_EQ(points[1][2], 255);
    EXPECT_LT(points[5][2], 255);
}

// The second generation's shadow mode (`mRenderMode` 0x4, in a draw with a
// render-target table) takes the scene's shadow the same way: its chain
// blades under the box darken, the others stay as they were.
TEST_F(GrassShadowGl, SecondGenerationShadowModeDarkensTheBladesUnderTheBox) {
    grass->mGrass2Disabled = false;
    rGrass2* blades = chainRow();
    auto* unit = new uGrass2;
    ASSERT_TRUE(units->addUnit(0, unit, 0));
    unit->setGrass(blades);
    blades->release();
    unit->mDrawMode = 0x5;
    unit->mRenderMode = 0x1 | 0x4;
    for (int i = 0; i < 4; ++i) drawFieldInScene();  // the finished cluster waits three collections
    const Image plain = drawFieldInScene();
    makeShadow();
    ASSERT_FALSE(HasFatalFailure());
    drawCasters();
    const Image shadowed = drawFieldInScene();
    EXPECT_TRUE(noDriverError());
    // The blade at -40 leans at most to -24: all under the box. The blades
    // at 20 and 40 lean away from it.
    const u64 underBefore = greenBetween(plain, plain, -46.0f, -22.0f);
    const u64 underAfter = greenBetween(shadowed, plain, -46.0f, -22.0f);
    ASSERT_GT(underBefore, 0u);
    EXPECT_LT(10 * underAfter, 8 * underBefore) << "not a fifth darker under the box";
    EXPECT_GT(underAfter, 0u) << "the ambient's share is left";
    const u64 besideBefore = greenBetween(plain, plain, 14.0f, 60.0f);
    ASSERT_GT(besideBefore, 0u);
    EXPECT_EQ(greenBetween(shadowed, plain, 14.0f, 60.0f), besideBefore);
}

}  // namespace

}  // namespace grass_shadow_gl_test
