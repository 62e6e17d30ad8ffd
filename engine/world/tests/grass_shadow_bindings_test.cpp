// What the grass fields bind for the scene shadow, over the engine's built
// shader package on the null device: the point-map pass's shadow filter by
// `mPCFType` (parameter 0x68f and the field block's filter word), and the
// scene shadow that the point-map pass and the shadow mode of the colour
// pass take from the scene (its map bound, the field block's shadow word
// set), or not.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Scene.h"
#include "engine/render/scene/sScene.h"
#include "engine/shadow/uSpotShadow.h"
#include "engine/world/rGrass.h"
#include "engine/world/rGrass2.h"
#include "engine/world/rGrass2Setting.h"
#include "engine/world/sGrass.h"
#include "engine/world/uGrass.h"
#include "engine/world/uGrass2.h"
#include "testing/DrawFixture.h"

namespace grass_shadow_bindings_test {

namespace {

VxVector4 v(f32 x, f32 y, f32 z) { return {x, y, z, 0.0f}; }

constexpr u32 kField = 0x2e6;
constexpr u32 kFilter = 0x68f;
constexpr u32 kShadowMap = 3489;  // the scene shadow's map
constexpr u32 kShadowWord = 21, kFilterWord = 22;

void activate(cUnit& u) {
    VxPropertyList list;
    u.registerProperties(&list);
    list.findByName("mBeFlag")->setU32(cUnit::STATE_ACTIVE);
}

// One cluster of 40 flat blades (vertex data zero) with one setting.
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
    return f;
}

// One prebaked cluster whose first cell holds 20 blades of channel 0 (their
// bytes zero); one setting list.
rGrass2* secondField() {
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
    field->mpSetting[0] = settings;
    return field;
}

class GrassShadowBindings : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        if (HasFatalFailure()) return;
        const std::string caches = std::string(QEL_CONTENT_NATIVE) + "/sc/DX11/root";
        for (const auto& e : std::filesystem::directory_iterator(caches))
            ASSERT_TRUE(tree.write("nativeDX11/sc/DX11/root/" + e.path().filename().string(),
                                   drawtest::readFile(e.path().string())));
        shader->setDynamicShaderLoading(true);
        scene = std::make_unique<sScene>();
        grass = std::make_unique<sGrass>();
        grass->mGrass2Disabled = false;
        const s32 viewport[4] = {0, 0, 640, 480};
        draw->setView(matrixLookAt(v(5, 50, -100), v(5, 0, 0), v(0, 1, 0)),
                      matrixPerspective(1.0f, 100000.0f, 1.0f, 4.0f / 3.0f), viewport, 0.0f);
        draw->mView = 0;
    }
    void TearDown() override {
        shadow.reset();
        grass.reset();
        scene.reset();
        DrawFixture::TearDown();
    }

    f32 word(u32 index) const {
        const uintptr_t value = draw->getBinding(kField).mValue;
        const uintptr_t def = shader->getDefaults()[kField].mValue;
        return reinterpret_cast<const f32*>(value == def ? value : value & ~static_cast<uintptr_t>(15))[index];
    }
    u32 filterEntry() const { return draw->getBinding(kFilter).mKey & 0xFFFu; }
    uintptr_t shadowMap() const { return draw->getBinding(kShadowMap).mValue; }

    // A spot shadow of the first group with a depth map, found by the scene.
    void makeShadow() {
        shadow = std::make_unique<uSpotShadow>();
        activate(*shadow);
        shadow->mpDepthMap = new nDraw::Texture(64, 64, 1, 1, 15, 5, 0x80, nullptr, nullptr);
        scene->update();
    }

    std::unique_ptr<sScene> scene;
    std::unique_ptr<sGrass> grass;
    std::unique_ptr<uSpotShadow> shadow;
};

// mPCFType 1-5 bind the filter parameter to entries 0x691, 0x694, 0x97d,
// 0x97f and 0x981 and the field block carries filters 1-5; other values
// leave the parameter as an earlier draw bound it, and the block carries
// that one's filter (0 for none of the five).
TEST_F(GrassShadowBindings, PointMapFilterByPcfType) {
    struct Case {
        u32 pcf, before, entry, filter;
    };
    const Case cases[] = {
        {1, kFilter, 0x691, 1},   {2, kFilter, 0x694, 2}, {3, kFilter, 0x97d, 3},
        {4, 0x691, 0x97f, 4},     {5, 0x691, 0x981, 5},   {0, 0x97f, 0x97f, 4},
        {0, kFilter, kFilter, 0}, {6, 0x694, 0x694, 2},   {9, kFilter, kFilter, 0},
    };
    rGrass* field1 = firstField();
    rGrass2* field2 = secondField();
    {
        uGrass first(field1);
        first.mDrawMode = 0x5;
        uGrass2 second;
        second.setGrass(field2);
        second.mDrawMode = 0x5;
        second.move();
        for (int i = 0; i < 3; ++i) second.drawPointMap(draw.get());  // the finished cluster waits
        for (const Case& c : cases) {
            for (const bool generation2 : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "mPCFType " << c.pcf << (generation2 ? ", second" : ", first") << " generation");
                draw->bindDefault(kFilter, c.before);
                if (generation2) {
                    second.mPCFType = c.pcf;
                    second.drawPointMap(draw.get());
                } else {
                    first.mPCFType = c.pcf;
                    first.drawPointMap(draw.get());
                }
                EXPECT_EQ(filterEntry(), c.entry);
                EXPECT_EQ(word(kFilterWord), static_cast<f32>(c.filter));
            }
        }
    }
    field1->release();
    field2->release();
}

// The point-map pass binds the scene's shadow of each group it draws for;
// with no shadow in the scene the field block says there is none to read.
TEST_F(GrassShadowBindings, PointMapPassTakesTheScenesShadow) {
    rGrass* field1 = firstField();
    rGrass2* field2 = secondField();
    {
        uGrass first(field1);
        first.mDrawMode = 0x5;
        uGrass2 second;
        second.setGrass(field2);
        second.mDrawMode = 0x5;
        second.move();
        for (int i = 0; i < 3; ++i) second.drawPointMap(draw.get());
        auto drawBoth = [&](bool generation2) {
            if (generation2)
                second.drawPointMap(draw.get());
            else
                first.drawPointMap(draw.get());
        };
        for (const bool generation2 : {false, true}) {
            SCOPED_TRACE(generation2 ? "second generation" : "first generation");
            drawBoth(generation2);
            EXPECT_EQ(word(kShadowWord), 0.0f);
        }
        makeShadow();
        for (const bool generation2 : {false, true}) {
            SCOPED_TRACE(generation2 ? "second generation" : "first generation");
            draw->bindTexture(kShadowMap, nullptr);
            drawBoth(generation2);
            EXPECT_EQ(word(kShadowWord), 1.0f);
            EXPECT_EQ(shadowMap(), reinterpret_cast<uintptr_t>(shadow->mpDepthMap));
        }
        // A field drawn for the second group only finds no shadow of it.
        first.mDrawMode = 0x101;
        first.drawPointMap(draw.get());
        EXPECT_EQ(word(kShadowWord), 0.0f);
    }
    field1->release();
    field2->release();
}

// The colour pass's shadow mode (the field draws in the shadow views and
// samples no point map) binds the scene's shadow of its group and tells the
// programs to take it; a field that does not draw in the shadow views, or a
// scene without a shadow, leaves them without it, whatever an earlier draw
// bound.
TEST_F(GrassShadowBindings, ShadowModeOfTheColourPassTakesTheScenesShadow) {
    auto* table = new nDraw::Scene(64, 64, 1, 0, 0, 0.0f, 0, 1, 1, 0);
    owned.push_back(table);
    rGrass* field1 = firstField();
    rGrass2* field2 = secondField();
    {
        uGrass first(field1);
        first.setShaderMode(3);  // no point map
        first.move();
        uGrass2 second;
        second.setGrass(field2);
        second.mRenderMode = 0x1 | 0x4;  // the shadow mode
        second.move();
        draw->mDrawModeAny = 0x1;
        second.mDrawMode = 0x5;
        for (int i = 0; i < 3; ++i) second.draw(draw.get());
        draw->setScene(table);
        struct Case {
            bool shadowInScene;
            u32 drawMode;
            f32 shadowWord;
        };
        const Case cases[] = {{false, 0x5, 0.0f}, {true, 0x5, 1.0f}, {true, 0x1, 0.0f}, {true, 0x101, 0.0f}};
        for (const Case& c : cases) {
            if (c.shadowInScene && !shadow) makeShadow();
            for (const bool generation2 : {false, true}) {
                SCOPED_TRACE(testing::Message() << (generation2 ? "second" : "first") << " generation, draw mode "
                                                << c.drawMode << (c.shadowInScene ? ", a shadow" : ""));
                // An earlier draw's shadow word.
                if (f32* b = draw->writeConstantBlock(kField, 29)) b[kShadowWord] = 1.0f;
                draw->bindTexture(kShadowMap, nullptr);
                if (generation2) {
                    second.mDrawMode = c.drawMode;
                    second.draw(draw.get());
                } else {
                    first.mDrawMode = c.drawMode;
                    first.draw(draw.get());
                }
                EXPECT_EQ(word(kShadowWord), c.shadowWord);
                EXPECT_EQ(shadowMap(), c.shadowWord > 0.0f ? reinterpret_cast<uintptr_t>(shadow->mpDepthMap) : 0u);
            }
        }
        draw->setScene(nullptr);
    }
    field1->release();
    field2->release();
}

}  // namespace

}  // namespace grass_shadow_bindings_test
