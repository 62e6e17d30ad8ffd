#pragma once
// A lit scene for GL picture tests of models: a two-joint bar from the
// model writer with one standard material, an ambient and an infinite light
// from straight above, the unit manager and the scene, drawn through the
// unit pass into a square colour and depth target.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/uModel.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/MaterialStd.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uLight.h"
#include "testing/GlRenderFixture.h"

namespace glbar {

using testing_image::Image;

constexpr u32 kSize = 256;

// The bytes of a file of the content build, empty when it cannot be read.
inline std::vector<u8> fileBytes(const std::string& path) {
    std::vector<u8> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        u8 buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}
constexpr u32 kTags = 4096;
constexpr f32 kHalf = 0.25f;  // the bar's half width

// A skinned vertex: position (w 1), normal (w 0), two joint numbers and
// their weights.
struct SkinVertex {
    f32 position[4];
    f32 normal[4];
    f32 joints[4];
};
static_assert(sizeof(SkinVertex) == 48);

inline u32 formatWord(const char* name) { return (crc32(name, 0xffffffffu) & 0xfffffu) << 12; }

// A box from y0 to y1, its six faces bound to one joint.
inline void addBox(std::vector<SkinVertex>* vertices, std::vector<u16>* indices, f32 y0, f32 y1, f32 joint) {
    struct Face {
        f32 n[3];
        f32 u[3];
        f32 v[3];
    };
    // Each face: its normal and two edge directions, counter-clockwise seen
    // from outside.
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    const f32 half[3] = {kHalf, (y1 - y0) * 0.5f, kHalf};
    const f32 centre[3] = {0.0f, (y0 + y1) * 0.5f, 0.0f};
    for (const Face& f : faces) {
        const auto base = static_cast<u16>(vertices->size());
        for (const f32 su : {-1.0f, 1.0f})
            for (const f32 sv : {-1.0f, 1.0f}) {
                SkinVertex v{};
                for (int k = 0; k < 3; ++k) {
                    v.position[k] = centre[k] + (f.n[k] + su * f.u[k] + sv * f.v[k]) * half[k];
                    v.normal[k] = f.n[k];
                }
                v.position[3] = 1.0f;
                v.joints[0] = v.joints[1] = joint;
                v.joints[2] = 1.0f;
                vertices->push_back(v);
            }
        // Corners: 0 (-u -v), 1 (-u +v), 2 (+u -v), 3 (+u +v).
        for (const u16 k : {0, 2, 3, 0, 3, 1}) indices->push_back(static_cast<u16>(base + k));
    }
}

// The bar: joint 0 at the origin, joint 1 one unit above it; the lower box
// (y 0 to 1) follows joint 0, the upper one (y 1 to 2) joint 1.
inline rModel* barModel() {
    rModelWriter w;
    for (u8 j = 0; j < 2; ++j) {
        rModelWriter::JointDesc d;
        d.mJoint = {j, j == 0 ? rModel::kNoJoint : u8{0}, rModel::kNoJoint, 0, 0, 1.0f, {0.0f, j ? 1.0f : 0.0f, 0.0f}};
        d.mBind.m[3][1] = j ? 1.0f : 0.0f;
        vxInverseOrIdentity(d.mBind, &d.mFurther);
        w.mJoints.push_back(d);
    }
    rModel::Part part{};
    w.mParts.push_back(part);
    w.mMaterials.push_back("bar");
    std::vector<SkinVertex> vertices;
    addBox(&vertices, &w.mIndices, 0.0f, 1.0f, 0.0f);
    addBox(&vertices, &w.mIndices, 1.0f, 2.0f, 1.0f);
    rModel::Primitive p{};
    p.mPassMask = 1;
    p.mPartWord = 7u << 24;
    p.mFlags = 1;
    p.mStride = sizeof(SkinVertex);
    p.mTopology = 3;  // triangle list
    p.mVertexFormat = formatWord("VFModelSkin");
    p.mIndexStart = 0;
    p.mIndexNum = static_cast<u32>(w.mIndices.size());
    // Bounds that hold the bar whichever way its upper joint turns.
    rModel::Bounding b{};
    b.mSphere[1] = 1.0f;
    b.mSphere[3] = 2.0f;
    for (int k = 0; k < 3; ++k) b.mMin[k] = -2.0f, b.mMax[k] = 2.0f;
    b.mCentre[1] = 1.0f;
    b.mAxes[0][0] = b.mAxes[1][1] = b.mAxes[2][2] = 1.0f;
    b.mExtent[0] = b.mExtent[1] = b.mExtent[2] = 2.0f;
    w.mPrimitives.push_back({p, {b}});
    w.mVertices.resize(vertices.size() * sizeof(SkinVertex));
    std::memcpy(w.mVertices.data(), vertices.data(), w.mVertices.size());
    w.mVertexNum = static_cast<u32>(vertices.size());
    w.mPolygonNum = static_cast<u32>(w.mIndices.size() / 3);
    w.mSphere = {0.0f, 1.0f, 0.0f, 2.0f};
    w.mBoxMin = {-2.0f, -1.0f, -2.0f, 0.0f};
    w.mBoxMax = {2.0f, 3.0f, 2.0f, 0.0f};
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    auto* m = new rModel();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(m->load(&s));
    m->postLoad();
    return m;
}

// The bar's one standard material, opaque, as the content tool writes it,
// with material word A (its draw classes).
inline rMaterial* barMaterial(u32 stamp, u32 wordA = 0) {
    rMaterialWriter w;
    w.mStamp = stamp;
    w.add("bar");
    rMaterialWriter::Material& m = w.mMaterials.back();
    m.mClassId = nDraw::MaterialStd::DTI.getId();
    m.mBlend = "BSModelOpaque";
    m.mDepthStencil = "DSModelOpaque";
    m.mWordA = wordA;
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    auto* r = new rMaterial();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(r->load(&s));
    EXPECT_TRUE(r->postLoad());
    return r;
}

// The scene, the unit manager, the targets and the bar model and material;
// the test adds the bars (addBar) and the lights (addLights), then draws
// frames through the unit pass (drawFrame).
class GlBarScene : public glrender::GlRenderFixture {
protected:
    // Call from SetUp after GlRenderFixture::SetUp.
    void makeScene(u32 materialWordA) {
        make();
        ASSERT_FALSE(HasFatalFailure());
        render->mSkinningBorder = 64;
        scene = std::make_unique<sScene>();
        units = sUnit::create<sUnit>();
        colour = new nDraw::Texture(kSize, kSize, 1, 1, 7, 2, 0, nullptr, nullptr);
        depth = new nDraw::Texture(kSize, kSize, 1, 1, 15, 5, 0, nullptr, nullptr);
        ASSERT_NE(colour->getHandle(), nullptr);
        ASSERT_NE(depth->getDepthStencilView(0), nullptr);
        tags.assign(kTags, nDraw::CommandTag{});
        model = barModel();
        materials = barMaterial(shader->getStamp(), materialWordA);
    }

    uModel* addBar(const VxVector4& pos) {
        auto* bar = new uModel();
        EXPECT_TRUE(units->addUnit(0, bar, 0));
        bar->setModel(model);
        bar->setMaterialData(materials);
        bar->mPos = pos;
        return bar;
    }

    // Ambient 0.25 and an infinite light of 0.75 from straight above.
    void addLights() {
        auto* ambient = new uAmbientLight();
        ambient->mColor = {0.25f, 0.25f, 0.25f, 0.0f};
        ASSERT_TRUE(units->addUnit(0, ambient, 0));
        auto* sun = new uInfiniteLight();
        sun->mColor = {0.75f, 0.75f, 0.75f, 0.0f};
        sun->mDir = {0.0f, 1.0f, 0.0f, 0.0f};
        ASSERT_TRUE(units->addUnit(0, sun, 0));
    }

    void TearDown() override {
        units.reset();
        scene.reset();
        if (materials) materials->release();
        if (model) model->release();
        if (colour) colour->release();
        if (depth) depth->release();
        GlRenderFixture::TearDown();
    }

    // The unit passes of a frame, then the scene's sorting.
    void frameUpdate() {
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
    }

    // One frame: the units moved, the scene sorted, the targets cleared to
    // `clear` and the unit pass recorded and run; `drawn` counts the
    // indexed draws recorded.
    Image drawFrame(const VxMatrix& view, const VxMatrix& proj, const f32 clear[4]) {
        render->beginFrame();
        frameUpdate();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        draw->setRenderTarget(colour->getRenderTargetView(0), depth->getDepthStencilView(0), 0);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kSize), static_cast<s32>(kSize)};
        draw->setView(view, proj, viewport, 1.0f);
        // The clear first: set 0, sort value 0.
        draw->mSortWord = 0;
        draw->clear(0x3F, clear, 1.0f, 0);
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        units->draw(draw.get());
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << "a draw found no program";
        drawn = 0;
        for (u32 i = 0; i < draw->getTagNum(); ++i) {
            const auto* rec = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (rec && nDraw::commandKind(rec->header) == nDraw::CMD_DRAW_INDEXED) ++drawn;
        }
        const u32 n = draw->finish();
        // The palette rows and the dynamic buffers go back before the list runs.
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(colour->getHandle());
    }

    // Where a world point lands in the picture (row 0 at the top).
    static void pixelOf(const VxMatrix& view, const VxMatrix& proj, const VxVector4& p, u32* px, u32* py) {
        const VxMatrix m = vxMul(view, proj);
        f32 c[4];
        for (int j = 0; j < 4; ++j) c[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
        *px = static_cast<u32>((c[0] / c[3] + 1.0f) * 0.5f * kSize);
        *py = static_cast<u32>((1.0f - c[1] / c[3]) * 0.5f * kSize);
    }

    std::unique_ptr<sScene> scene;
    std::unique_ptr<sUnit> units;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* depth = nullptr;
    rModel* model = nullptr;
    rMaterial* materials = nullptr;
    std::vector<nDraw::CommandTag> tags;
    u32 drawn = 0;
};

}  // namespace glbar
