// The maps the grass fields' colour pass binds, over the engine's built shader
// package on the null device: the normal and detail normal maps, the point
// map, and the words of the maps block that tell the programs which of them
// to read; the field block's ambient occlusion and light-map words.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Scene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/rGrass.h"
#include "engine/world/rGrass2.h"
#include "engine/world/rGrass2Setting.h"
#include "engine/world/sGrass.h"
#include "engine/world/uGrass.h"
#include "engine/world/uGrass2.h"
#include "testing/DrawFixture.h"

namespace grass_maps_bindings_test {

namespace {

VxVector4 v(f32 x, f32 y, f32 z) { return {x, y, z, 0.0f}; }

constexpr u32 kField = 0x2e6;
constexpr u32 kMaps = kField;
constexpr u32 kNormalMap = 0x34e, kDetailNormalMap = 0x350, kPointMap = 0x355;
// Words of the field block that say which maps the programs read.
constexpr u32 kNormalWord = 18, kDetailWord = 19, kPointWord = 20;

class GrassMapBindings : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        if (HasFatalFailure()) return;
        const std::string caches = std::string(QEL_CONTENT_NATIVE) + "/sc/DX11/root";
        for (const auto& e : std::filesystem::directory_iterator(caches))
            ASSERT_TRUE(tree.write("nativeDX11/sc/DX11/root/" + e.path().filename().string(),
                                   drawtest::readFile(e.path().string())));
        shader->setDynamicShaderLoading(true);
        grass = new sGrass;
        grass->mLightMaskBlendFactor = 0.5f;
        const s32 viewport[4] = {0, 0, 640, 480};
        draw->setView(matrixLookAt(v(5, 50, -100), v(5, 0, 0), v(0, 1, 0)),
                      matrixPerspective(1.0f, 100000.0f, 1.0f, 4.0f / 3.0f), viewport, 0.0f);
        normal = texture();
        detail = texture();
    }
    void TearDown() override {
        if (normal) normal->release();
        if (detail) detail->release();
        delete grass;
        DrawFixture::TearDown();
    }

    rTexture* texture() {
        auto* t = new rTexture;
        nDraw::Texture* device = colourTexture(8, 8);
        device->addRef();  // the resource takes this one; the fixture keeps its own
        t->setTexture(device);
        return t;
    }
    static const nDraw::Texture* deviceTexture(const rTexture* t) { return t->getTexture(); }

    f32 word(u32 block, u32 index) const {
        const uintptr_t value = draw->getBinding(block).mValue;
        const uintptr_t def = shader->getDefaults()[block].mValue;
        return reinterpret_cast<const f32*>(value == def ? value : value & ~static_cast<uintptr_t>(15))[index];
    }
    uintptr_t bound(u32 index) const { return draw->getBinding(index).mValue; }

    // One cluster of 40 flat blades, their vertex data zero, one setting with
    // a normal map.
    rGrass* firstField() {
        auto* f = new rGrass;
        f->mBladeType = 0;
        f->mUseComp = true;
        f->mVertexStride = 8;
        std::vector<u8> data(40 * 4 * 8, 0);
        f->mVertexNum = 160;
        f->mpVertexBuffer =
            new nDraw::VertexBuffer(static_cast<u32>(data.size()), nDraw::Buffer::USAGE_STATIC, data.data());
        auto* c = new rGrass::cCluster;
        c->mDequantizationCoordScale = v(10, 2, 10);
        c->mVertexCount = 160;
        c->mIndexCount = 240;
        f->mClusters.push(c);
        VxAABB b;
        b.minpos = v(0, 0, 0);
        b.maxpos = v(10, 2, 10);
        f->mClusterTree.mBounds.push(new cClusterTree::Bound(b, c, cClusterTree::Bound::OWN_NONE));
        f->mClusterTree.build(cClusterTree::kNoExcludedAxis);
        rGrass::cSetting& s = f->mSettingList[0];
        s.mRatio = 1.0f;
        s.mWidth = 1.0f;
        normal->addRef();
        s.mpNormalMap = normal;
        return f;
    }

    sGrass* grass = nullptr;
    rTexture* normal = nullptr;
    rTexture* detail = nullptr;
};

// A second-generation field: one prebaked cluster whose first cell holds 20
// blades of channel 0 (their bytes zero); one setting list whose setting has
// a normal map.
rGrass2* secondField(rTexture* normal) {
    std::vector<u8> b;
    auto put32 = [&b](u32 x) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(x >> (8 * i)));
    };
    auto putF = [&put32](f32 f) {
        u32 bits;
        std::memcpy(&bits, &f, 4);
        put32(bits);
    };
    const u32 blades = 20;
    auto putCell = [&](f32 z1, u32 count) {
        for (f32 f : {0.0f, 0.0f, 0.0f, 10.0f, 1.0f, z1}) putF(f);
        put32(0), put32(count), put32(0), put32(0), put32(0), put32(0);
    };
    put32(rGrass2::kMagic);
    put32(rGrass2::kVersion);
    put32(0);
    put32(1);
    for (int i = 0; i < 15; ++i) put32(0);
    put32(1);
    for (int i = 0; i < 4; ++i) put32(0);
    for (f32 f : {0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 10.0f}) putF(f);
    put32(blades), put32(0), put32(0);
    b.resize(b.size() + 8, 0);
    putCell(10, blades);
    for (int k = 1; k < 25; ++k) putCell(0, 0);
    put32(blades), put32(blades), put32(blades), put32(0), put32(0), put32(1), put32(3);
    putCell(10, blades);
    for (int k = 1; k < 25; ++k) putCell(0, 0);
    b.resize(b.size() + 64 * static_cast<size_t>(blades), 0);
    for (int t = 0; t < 3; ++t) put32(0);
    auto* field = new rGrass2;
    VxMemoryStream stream(b.data(), static_cast<u32>(b.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(field->load(&stream));
    auto* settings = new rGrass2Setting;
    rGrass::cSetting& s = settings->mSettingList[0];
    s.mRatio = 1.0f;
    s.mWidth = 1.0f;
    normal->addRef();
    s.mpNormalMap = normal;
    field->mpSetting[0] = settings;
    return field;
}

TEST_F(GrassMapBindings, FirstGenerationBindsTheMapsItsShaderModeReads) {
    grass->acquirePointMap();
    ASSERT_NE(grass->mpTarget, nullptr);
    const uintptr_t pointMap = reinterpret_cast<uintptr_t>(grass->mpTarget);
    rGrass* field = firstField();
    struct Case {
        u32 mode, passes;
        bool normals, points;
    };
    // Normal maps with shader modes 2 and 3; the point map where the field
    // uses it and casts shadows (draw mode 0x4), never from a pass 0x2.
    const Case cases[] = {
        {0, 0x1, false, true}, {1, 0x1, false, true}, {2, 0x1, true, true},
        {3, 0x1, true, false}, {2, 0x2, true, false},
    };
    {
        uGrass unit(field);
        unit.mDrawMode = 0x7;
        unit.setDetailNormalMap(detail);
        unit.AmbientOcclusionScale = 0.25f;
        unit.AmbientOcclusionOffset = 0.5f;
        unit.LightMapScale = 2.0f;
        unit.LightMapOffset = 0.125f;
        unit.move();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", passes " << c.passes);
            unit.setShaderMode(c.mode);
            draw->mDrawModeAny = c.passes;
            unit.draw(draw.get());
            EXPECT_EQ(bound(kNormalMap), c.normals ? reinterpret_cast<uintptr_t>(deviceTexture(normal)) : 0u);
            EXPECT_EQ(bound(kDetailNormalMap), c.normals ? reinterpret_cast<uintptr_t>(deviceTexture(detail)) : 0u);
            EXPECT_EQ(word(kMaps, kNormalWord), c.normals ? 1.0f : 0.0f);
            EXPECT_EQ(word(kMaps, kDetailWord), c.normals ? 1.0f : 0.0f);
            EXPECT_EQ(bound(kPointMap), c.points ? pointMap : 0u);
            EXPECT_EQ(word(kMaps, kPointWord), c.points ? 1.0f : 0.0f);
            const f32 field0[4] = {0.25f, 0.5f, 2.0f, 0.125f};
            for (u32 i = 0; i < 4; ++i) EXPECT_EQ(word(kField, i), field0[i]) << i;
            EXPECT_EQ(word(kField, 28), 0.5f);
        }
        // A shadow pass after a colour pass that read the point map: its
        // programs are told not to read it, whatever the texture slot holds.
        unit.setShaderMode(2);
        draw->mDrawModeAny = 0x1;
        unit.draw(draw.get());
        ASSERT_EQ(word(kMaps, kPointWord), 1.0f);
        unit.setShaderMode(3);
        draw->mDrawModeAny = 0x4;
        unit.draw(draw.get());
        EXPECT_EQ(word(kMaps, kPointWord), 0.0f);
    }
    field->release();
    grass->releasePointMap();
}

TEST_F(GrassMapBindings, SecondGenerationBindsTheNormalMapAndThePointMapItHolds) {
    grass->mGrass2Disabled = false;
    rGrass2* field = secondField(normal);
    uGrass2 unit;
    unit.setGrass(field);
    field->release();
    unit.AmbientOcclusionScale = 0.75f;
    unit.AmbientOcclusionOffset = 0.25f;
    unit.LightMapScale = 0.5f;
    unit.LightMapOffset = 0.0625f;
    unit.mDrawMode = 0x1;
    unit.move();
    draw->mDrawModeAny = 0x1;
    for (int i = 0; i < 3; ++i) unit.draw(draw.get());  // the finished cluster waits

    struct Case {
        const char* what;
        u32 renderMode, drawMode;
        bool points;
    };
    const Case cases[] = {
        // The default mode samples the point map only while the unit holds it.
        {"default, not casting: no point map held", 0x9, 0x1, false},
        {"default, casting into the point map", 0x9, 0x5, true},
        {"drawn in the shadow passes instead", 0x9 | 0x4, 0x5, false},
        {"point map without the hold rule", 0x1, 0x5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unit.mRenderMode = c.renderMode;
        unit.mDrawMode = c.drawMode;
        unit.movePassC();
        unit.move();
        draw->mDrawModeAny = 0x1;
        unit.draw(draw.get());
        EXPECT_EQ(bound(kNormalMap), reinterpret_cast<uintptr_t>(deviceTexture(normal)));
        EXPECT_EQ(word(kMaps, kNormalWord), 1.0f);
        EXPECT_EQ(bound(kDetailNormalMap), 0u);
        EXPECT_EQ(word(kMaps, kDetailWord), 0.0f);
        const uintptr_t pointMap = reinterpret_cast<uintptr_t>(grass->mpTarget);
        EXPECT_EQ(bound(kPointMap), c.points ? pointMap : 0u);
        EXPECT_EQ(word(kMaps, kPointWord), c.points ? 1.0f : 0.0f);
        const f32 field0[4] = {0.75f, 0.25f, 0.5f, 0.0625f};
        for (u32 i = 0; i < 4; ++i) EXPECT_EQ(word(kField, i), field0[i]) << i;
        EXPECT_EQ(word(kField, 28), 0.5f);
    }
    // The point-map pass itself never reads the point map.
    unit.mRenderMode = 0x1;
    unit.drawPointMap(draw.get());
    EXPECT_EQ(word(kMaps, kPointWord), 0.0f);
}

}  // namespace

// With the shadow mode (second generation) or without the point map (first
// generation), a colour pass that uses shadows binds the scene's shadow
// target - the depth target of render-target set 31 of the draw's scene -
// in place of the point map, with the scene-shadow entries of the shadow and
// point-map switches; the programs are told to read no point map from it.
// The scene's table holds sets 0-24, so the target is none.
TEST_F(GrassMapBindings, ShadowModesBindTheScenesShadowTargetInPlaceOfThePointMap) {
    constexpr u32 kShadowSwitch = 0x98a, kPointSwitch = 0x98e;
    auto* scene = new nDraw::Scene(64, 64, 1, 0, 0, 0.0f, 0, 1, 1, 0);
    owned.push_back(scene);
    ASSERT_EQ(scene->getSetDepth(31), nullptr);
    auto entryOf = [this](u32 slot) { return draw->getBinding(slot).mKey & 0xFFFu; };
    auto pointMapLeftOver = [this] {
        draw->bindTexture(kPointMap, grass->mpTarget);
        if (f32* b = draw->writeConstantBlock(kMaps, 29)) b[kPointWord] = 1.0f;
    };
    grass->acquirePointMap();
    ASSERT_NE(grass->mpTarget, nullptr);

    grass->mGrass2Disabled = false;
    rGrass2* field2 = secondField(normal);
    // Kept to the end of the frame: the recorder's blocks still point at
    // its setting blocks when the first-generation unit draws.
    uGrass2 second;
    {
        uGrass2& unit = second;
        unit.setGrass(field2);
        unit.mDrawMode = 0x5;
        unit.mRenderMode = 0x1 | 0x4;  // the shadow mode, without the point map's hold rule
        unit.move();
        draw->mDrawModeAny = 0x1;
        for (int i = 0; i < 3; ++i) unit.draw(draw.get());  // the finished cluster waits
        draw->setScene(scene);
        pointMapLeftOver();
        unit.draw(draw.get());
        EXPECT_EQ(entryOf(kShadowSwitch), 0x98du);
        EXPECT_EQ(entryOf(kPointSwitch), 0x98eu);
        EXPECT_EQ(bound(kPointMap), 0u);
        EXPECT_EQ(word(kMaps, kPointWord), 0.0f);
        draw->setScene(nullptr);
        unit.draw(draw.get());
        EXPECT_EQ(entryOf(kShadowSwitch), 0x98bu) << "without a scene the point map's entry";
        EXPECT_EQ(bound(kPointMap), reinterpret_cast<uintptr_t>(grass->mpTarget));
    }
    field2->release();

    rGrass* field1 = firstField();
    {
        uGrass unit(field1);
        unit.mDrawMode = 0x5;
        unit.setShaderMode(3);  // no point map
        unit.move();
        draw->mDrawModeAny = 0x1;
        for (nDraw::Scene* s : {scene, static_cast<nDraw::Scene*>(nullptr)}) {
            SCOPED_TRACE(s ? "with a scene" : "without a scene");
            draw->setScene(s);
            pointMapLeftOver();
            unit.draw(draw.get());
            EXPECT_EQ(entryOf(kShadowSwitch), 0x98du);
            EXPECT_EQ(entryOf(kPointSwitch), 0x98eu);
            EXPECT_EQ(bound(kPointMap), 0u);
            EXPECT_EQ(word(kMaps, kPointWord), 0.0f);
        }
        // Not drawn with shadows: neither target nor entry.
        unit.mDrawMode = 0x1;
        unit.move();
        draw->setScene(scene);
        unit.draw(draw.get());
        EXPECT_EQ(entryOf(kShadowSwitch), 0x98au);
        EXPECT_EQ(bound(kPointMap), 0u);
        draw->setScene(nullptr);
    }
    field1->release();
    grass->releasePointMap();
}

}  // namespace grass_maps_bindings_test
