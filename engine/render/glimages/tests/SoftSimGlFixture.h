#pragma once
// The soft-body simulation on the GL back end, shared by its picture tests:
// a target model of one joint, a weight map of three particles (one held on
// its skinned place, one hung from it on a constraint of length 10, one
// free), the unit's frame step run on the calling thread, and the textures
// read back after each frame.
#include "testing/GlRenderFixture.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/animation/rDeformWeightMap.h"
#include "engine/animation/uSimSoftBody.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sUnit.h"
#include "testing/SoftBodyFixture.h"

namespace softsimgl {

using namespace glrender;

constexpr u32 kTags = 4096;
constexpr u32 kFloat4 = 1;  // 32-bit float RGBA
constexpr u32 kWidth = rDeformWeightMap::kWidth;

inline u32 formatWord(const char* name) { return (crc32(name, 0xffffffffu) & 0xfffffu) << 12; }

// A jointed model of one triangle (the target: its joint and palette).
inline rModel* targetModel() {
    rModelWriter w;
    rModelWriter::JointDesc d;
    d.mJoint = {0, rModel::kNoJoint, rModel::kNoJoint, 0, 0, 1.0f, {0.0f, 0.0f, 0.0f}};
    vxInverseOrIdentity(d.mBind, &d.mFurther);
    w.mJoints.push_back(d);
    w.mParts.push_back(rModel::Part{});
    w.mMaterials.push_back("body");
    rModel::Primitive p{};
    p.mPassMask = 1;
    p.mPartWord = 7u << 24;
    p.mFlags = 1;
    p.mStride = 48;
    p.mTopology = 3;
    p.mVertexFormat = formatWord("VFModelSkin");
    p.mIndexNum = 3;
    rModel::Bounding b{};
    b.mSphere[3] = 20.0f;
    for (int k = 0; k < 3; ++k) b.mMin[k] = -20.0f, b.mMax[k] = 20.0f;
    b.mAxes[0][0] = b.mAxes[1][1] = b.mAxes[2][2] = 1.0f;
    b.mExtent[0] = b.mExtent[1] = b.mExtent[2] = 20.0f;
    w.mPrimitives.push_back({p, {b}});
    w.mVertices.assign(3 * 48, 0);
    w.mIndices = {0, 1, 2};
    w.mVertexNum = 3;
    w.mPolygonNum = 1;
    w.mSphere = {0.0f, 0.0f, 0.0f, 20.0f};
    w.mBoxMin = {-20.0f, -20.0f, -20.0f, 0.0f};
    w.mBoxMax = {20.0f, 20.0f, 20.0f, 0.0f};
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    auto* m = new rModel();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(m->load(&s));
    m->postLoad();
    return m;
}

struct Texel {
    f32 x, y, z, w;
};

class SoftSimGlFixture : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        render->mSkinningBorder = 64;
        scene = std::make_unique<sScene>();
        units = sUnit::create<sUnit>();
        tags.assign(kTags, nDraw::CommandTag{});
        model = targetModel();
        target = new uModel();
        ASSERT_TRUE(units->addUnit(0, target, 0));
        target->setModel(model);
        frameUpdate();
    }

    void TearDown() override {
        body.reset();
        units.reset();
        scene.reset();
        if (map) map->release();
        if (model) model->release();
        GlRenderFixture::TearDown();
    }

    void frameUpdate() {
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
    }

    // Replaces a texture of the weight map's LOD with one row of texels
    // (the rest of the row zero).
    static void fill(nDraw::Texture*& slot, std::vector<Texel> texels) {
        texels.resize(kWidth, Texel{0, 0, 0, 0});
        if (slot) slot->release();
        slot = new nDraw::Texture(kWidth, 1, 1, 1, kFloat4, nDraw::Buffer::USAGE_STATIC, 0, nullptr, texels.data());
    }

    // Slot 0 held at the origin; slot 1 free 10 below it, hung from it in
    // group 0; slot 2 free at (5, 0, 0) with no constraint. Every other
    // slot is held at the origin.
    void makeBody() {
        softbodytest::MapDesc desc;
        desc.rows = {1};
        desc.primDeform = {1};
        desc.primOffset = {0};
        desc.vertexBytes = 36;
        const std::vector<u8> bytes = softbodytest::buildMap(desc);
        // A test may build its body again: the last map goes with the last body.
        if (map) map->release();
        map = new rDeformWeightMap();
        VxMemoryStream in(const_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(map->load(&in));
        rDeformWeightMap::Lod* lod = map->getLod(0);
        ASSERT_NE(lod, nullptr);
        fill(lod->mpInitTex, {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}});
        fill(lod->mpGroupTex[0], {{0, 0, 0, 0}, {0, 0, 10.0f, 1.0f}});
        for (u32 k = 1; k < rDeformWeightMap::kGroupNum; ++k) fill(lod->mpGroupTex[k], {});
        fill(lod->mpSkinTex[0], {});  // joint 0 for all four weights
        fill(lod->mpSkinTex[1], {{0, 0, 0, 0}, {0, -10.0f, 0, 0}, {5.0f, 0, 0, 0}});
        fill(lod->mpSkinTex[2], {});
        fill(lod->mpSkinTex[3], std::vector<Texel>(kWidth, Texel{1.0f, 0, 0, 0}));
        fill(lod->mpWindTex, {{0, -1.0f, 0, 0}, {0, -1.0f, 0, 0}, {0, 3.0f, 0, 0}});  // slot 2 sounds number 3

        body = std::make_unique<uSimSoftBody>();
        body->setResWeightMap(map);
        body->setTarget(target);
        ASSERT_TRUE(body->hasTargetModel());
        ASSERT_NE(body->mpLodTargets, nullptr);
        // Settings of the test, over the ones the weight map brought.
        body->mGravity = {0.0f, -980.0f, 0.0f, 0.0f};
        body->mAlpha = 1.0f;
        body->mWeightOffset = 0.0f;
        body->mMaxIterate = 1;
        body->mSimCulling = false;
        body->mImageSpaceCollision = false;
        body->start();
    }

    // One frame of the body's draw step (1/60 s: one step after the first).
    void step() {
        render->beginFrame();
        frameUpdate();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        const VxMatrix view = matrixLookAt(vxVector(0, 0, 60, 0), vxVector(0, 0, 0, 0), vxVector(0, 1, 0, 0));
        const VxMatrix proj = matrixPerspective(1.0f, 1000.0f, 1.0471976f, 1.0f);
        const s32 viewport[4] = {0, 0, 64, 64};
        draw->setView(view, proj, viewport, 1.0f);
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        body->draw(draw.get());
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u) << "a pass found no program";
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        EXPECT_TRUE(noDriverError());
    }

    // The current particle state, first three slots.
    std::vector<Texel> state() {
        const uSimSoftBody::LodTargets& t = body->mpLodTargets[0];
        return texels(t.mpPosTex[t.mCurIndex]);
    }

    // The first three texels of a float RGBA texture.
    std::vector<Texel> texels(nDraw::Texture* source) {
        Texture* texture = source->getHandle();
        TextureDesc d;
        texture->getDesc(&d);
        TextureDesc sd = d;
        sd.usage = Usage::Staging;
        sd.bindFlags = 0;
        sd.cpuAccess = kCpuRead;
        sd.mipLevels = 1;
        sd.sampleCount = 1;
        Texture* staging = nullptr;
        EXPECT_EQ(device->createTexture(sd, nullptr, &staging), Result::Ok);
        std::vector<Texel> out(3, Texel{-1, -1, -1, -1});
        if (!staging) return out;
        Context* context = render->getDeviceContext();
        context->copySubresourceRegion(staging, 0, 0, 0, 0, texture, 0, nullptr);
        MappedSubresource m;
        if (context->map(staging, 0, MapType::Read, &m) == Result::Ok) {
            std::memcpy(out.data(), m.data, 3 * sizeof(Texel));
            context->unmap(staging, 0);
        }
        staging->release();
        return out;
    }

    std::unique_ptr<sScene> scene;
    std::unique_ptr<sUnit> units;
    std::vector<nDraw::CommandTag> tags;
    rModel* model = nullptr;
    uModel* target = nullptr;
    rDeformWeightMap* map = nullptr;
    std::unique_ptr<uSimSoftBody> body;
};

}  // namespace softsimgl
