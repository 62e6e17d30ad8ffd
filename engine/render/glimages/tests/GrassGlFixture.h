#pragma once
// Grass fields on the GL back end: a row of five flat blades of either
// generation (one cluster, one setting), an ambient and an infinite light,
// a directional grass wind and a grass mark at the last blade, the view
// they are drawn from and what a pixel of the picture shows. Test thread
// only.
#include "testing/GlRenderFixture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uGrassWind.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uLight.h"
#include "engine/world/rGrass.h"
#include "engine/world/rGrass2.h"
#include "engine/world/rGrass2Setting.h"
#include "engine/world/sGrass.h"
#include "engine/world/uGrass.h"
#include "engine/world/uGrass2.h"
#include "engine/world/uGrassMark.h"

namespace grassgl {

using namespace glrender;

inline constexpr u32 kSize = 128;
inline constexpr u32 kTags = 4096;
inline constexpr f32 kBlades[5] = {-40.0f, -20.0f, 0.0f, 20.0f, 40.0f};  // x of each blade's root
inline constexpr f32 kHalfWidth = 3.0f;  // the setting's scale
inline constexpr f32 kHeight = 30.0f;  // 2 x scale x aspect
inline constexpr f32 kWind = 8.0f;  // the wind's amplitude: it pushes between 0 and twice this
inline constexpr f32 kMarked = 40.0f;  // the blade under the mark
// The cluster box: x -50 to 50, y 0 to 1, z -5 to 5.
inline constexpr f32 kBoxMin[3] = {-50.0f, 0.0f, -5.0f};
inline constexpr f32 kBoxSize[3] = {100.0f, 1.0f, 10.0f};

inline VxVector4 v(f32 x, f32 y, f32 z) { return {x, y, z, 0.0f}; }

inline void activate(cUnit& u) {
    VxPropertyList list;
    u.registerProperties(&list);
    list.findByName("mBeFlag")->setU32(cUnit::STATE_ACTIVE);
}

// The field: one cluster of five flat blades in the compressed layout
// (eight bytes a vertex: position in the box, code, then rotation,
// brightness, scale and height), their quads standing in the x-y plane.
inline rGrass* bladeRow() {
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
    s.mColorOne = 0xFF1A7326u;  // dark green at the root
    s.mColorTwo = 0xFF40D98Cu;  // light green at the tip
    s.setScale(kHalfWidth);
    s.setAspect(kHeight / (2.0f * kHalfWidth));
    return f;
}

// A second-generation field: one prebaked cluster whose one cell (the
// cluster box) holds the five blades of channel 0, eight vertices of eight
// bytes each (position in the cell, code, rotation, brightness, scale,
// height), standing upright and unturned; one setting list.
inline rGrass2* chainRow() {
    std::vector<u8> b;
    auto put32 = [&b](u32 x) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(x >> (8 * i)));
    };
    auto putF = [&put32](f32 f) {
        u32 bits;
        std::memcpy(&bits, &f, 4);
        put32(bits);
    };
    const u32 blades = 5;
    auto putBox = [&] {
        for (f32 f : {kBoxMin[0], kBoxMin[1], kBoxMin[2], kBoxMin[0] + kBoxSize[0], kBoxMin[1] + kBoxSize[1],
                      kBoxMin[2] + kBoxSize[2]})
            putF(f);
    };
    auto putCells = [&] {
        putBox();
        put32(0), put32(blades), put32(0), put32(0), put32(0), put32(0);
        for (int k = 1; k < 25; ++k) {
            for (int i = 0; i < 6; ++i) putF(0.0f);
            for (int i = 0; i < 6; ++i) put32(0);
        }
    };
    put32(rGrass2::kMagic);
    put32(rGrass2::kVersion);
    put32(0);
    put32(1);
    for (int i = 0; i < 15; ++i) put32(0);
    put32(1);
    for (int i = 0; i < 4; ++i) put32(0);
    putBox();
    put32(blades), put32(0), put32(0);
    b.resize(b.size() + 8, 0);
    putCells();
    put32(blades), put32(blades), put32(blades), put32(0), put32(0), put32(1), put32(3);
    putCells();
    static constexpr u8 kRowLevel[8] = {0, 0, 85, 85, 170, 170, 255, 255};
    for (u32 i = 0; i < blades; ++i) {
        const u8 bx = static_cast<u8>(std::lround((kBlades[i] - kBoxMin[0]) / kBoxSize[0] * 255.0f));
        for (u8 k = 0; k < 8; ++k)
            for (const u8 x : {bx, u8{0}, u8{128}, static_cast<u8>(k << 4 | i), u8{0}, u8{255}, u8{255}, kRowLevel[k]})
                b.push_back(x);
    }
    for (int t = 0; t < 3; ++t) put32(0);
    auto* field = new rGrass2;
    VxMemoryStream stream(b.data(), static_cast<u32>(b.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(field->load(&stream));
    auto* settings = new rGrass2Setting;
    rGrass::cSetting& s = settings->mSettingList[0];
    s.mRatio = 1.0f;
    s.mBegin = 0.0f;
    s.mWidth = 1.0f;
    s.mColorOne = 0xFF1A7326u;
    s.mColorTwo = 0xFF40D98Cu;
    s.setScale(kHalfWidth);
    s.setAspect(kHeight / (2.0f * kHalfWidth));
    field->mpSetting[0] = settings;
    return field;
}

class GrassDrawGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        // The colour pass is tessellated: its programs are cache files.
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
        wind = new uGrassWindDirection(v(1, 0, 0));
        wind->mAmplification = kWind;
        wind->mFrequency = 0.0f;  // the same push at every blade
        ASSERT_TRUE(units->addUnit(0, wind, 0));
        activate(*wind);
        // A half-strength mark right at the last blade's root lowers it to
        // 60 percent of its height without pushing it aside.
        const VxVector4 root = bladePoint(kMarked, 0.0f);
        mark = std::make_unique<uGrassMarkPoint>(root, 10.0f);
        mark->mMark = 0.5f;
        mark->movePassB();
        activate(*mark);
    }

    void TearDown() override {
        mark.reset();
        units.reset();
        scene.reset();
        grass.reset();
        if (field) field->release();
        if (colour) colour->release();
        if (depth) depth->release();
        GlRenderFixture::TearDown();
    }

    void frameUpdate() {
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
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

    // Where the centre line of a blade stands at share t of its height, as
    // the programs bend it: the top corners move by the wind's wave,
    // A (sin(phase) + 1) without a spatial frequency, and sink to keep the
    // blade's length; the mark at the last root
    // lowers that blade to 60 percent of its height. Between root and top the
    // blade is straight.
    VxVector4 bladePoint(f32 x, f32 t) const {
        const f32 rootX = kBoxMin[0] + std::round((x - kBoxMin[0]) / kBoxSize[0] * 255.0f) / 255.0f * kBoxSize[0];
        const f32 rootZ = kBoxMin[2] + 128.0f / 255.0f * kBoxSize[2];
        const f32 bend = kWind * (std::sin(wind->mElapsedPhase) + 1.0f);
        const f32 standing = x == kMarked ? kHeight * 0.6f : kHeight;
        const f32 top = standing - std::fmin(0.5f * bend * bend / kHeight, 0.9f * standing);
        return v(rootX + bend * t, top * t, rootZ);
    }

    Image drawField() {
        render->beginFrame();
        frameUpdate();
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
        drawn = 0;
        for (u32 i = 0; i < draw->getTagNum(); ++i) {
            const auto* rec = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (rec && nDraw::commandKind(rec->header) == nDraw::CMD_DRAW_INDEXED) ++drawn;
        }
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(colour->getHandle());
    }

    // Grass: green above red and blue; sky: the clear colour.
    ::testing::AssertionResult grassAt(const Image& image, const VxVector4& p) const {
        u32 px = 0, py = 0;
        pixelOf(p, &px, &py);
        if (px >= image.width || py >= image.height) return ::testing::AssertionFailure() << "outside the picture";
        const u8* c = &image.rgba[(static_cast<size_t>(py) * image.width + px) * 4];
        if (c[1] > c[0] + 20 && c[1] > c[2] + 20) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "pixel (" << px << ", " << py << ") is " << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
    }
    ::testing::AssertionResult skyAt(const Image& image, const VxVector4& p) const {
        u32 px = 0, py = 0;
        pixelOf(p, &px, &py);
        return isColour(image, px, py, 26, 51, 102, 255, 3);
    }

    std::unique_ptr<sScene> scene;
    std::unique_ptr<sUnit> units;
    std::unique_ptr<sGrass> grass;
    std::unique_ptr<uGrassMarkPoint> mark;
    rGrass* field = nullptr;
    uGrassWindDirection* wind = nullptr;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* depth = nullptr;
    std::vector<nDraw::CommandTag> tags;
    u32 drawn = 0;
};

}  // namespace grassgl
