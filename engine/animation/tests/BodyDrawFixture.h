#pragma once
// The deformed-body draw tests' fixture (null device, built shader package):
// a unit square model of the content tool's or the skinned layout with one
// standard material, units of the models added to the scene, swing data,
// and what the recorded draws came to. Test thread only.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/animation/rSwing.h"
#include "engine/animation/uSimSoftBody.h"
#include "engine/animation/uSwingModel.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/uModel.h"
#include "engine/render/material/MaterialStd.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/sShader2.h"
#include "testing/ModelDrawFixture.h"
#include "testing/SoftBodyFixture.h"

namespace bodytest {

using modeltest::ModelDrawFixture;

inline constexpr u32 OBJ_RASTER_SWITCH = 1519;
inline constexpr u32 OBJ_BLUR_SWITCH = 1605;
inline constexpr u32 kMotionBlurPass = 0x20;

// A model of one unit square: the content tool's layout (position and
// texture coordinates) for a static model, the skinned layout for a
// jointed one; one standard material.
inline rModel* squareModel(bool skinned, u32 passMask = 1) {
    rModelWriter w;
    rModelWriter::JointDesc root;
    root.mJoint = {0, rModel::kNoJoint, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
    vxInverseOrIdentity(root.mBind, &root.mFurther);
    w.mJoints = {root};
    w.mParts.push_back(rModel::Part{});
    w.mMaterials.push_back("square");
    const u32 stride = skinned ? 48 : 20;
    rModel::Primitive p{};
    p.mPassMask = passMask;
    p.mPartWord = 7u << 24;
    p.mFlags = 1;
    p.mStride = static_cast<u8>(stride);
    p.mTopology = 3;
    p.mVertexFormat = modeltest::formatWord(skinned ? "VFModelSkin" : "VF_pos3f_uv2f");
    p.mIndexNum = 6;
    rModel::Bounding b{};
    b.mSphere[3] = 1.0f;
    for (int k = 0; k < 3; ++k) b.mMin[k] = -0.5f, b.mMax[k] = 0.5f;
    b.mAxes[0][0] = b.mAxes[1][1] = b.mAxes[2][2] = 1.0f;
    b.mExtent[0] = b.mExtent[1] = b.mExtent[2] = 0.5f;
    w.mPrimitives.push_back({p, {b}});
    w.mVertices.assign(4 * stride, 0);
    for (u32 v = 0; v < 4; ++v) {
        f32 position[3] = {(v & 1) ? 0.5f : -0.5f, (v & 2) ? 0.5f : -0.5f, 0.0f};
        std::memcpy(&w.mVertices[v * stride], position, sizeof position);
        if (skinned) {
            const f32 rest[9] = {1.0f, 0, 0, 1.0f, 0, 0, 0, 0, 1.0f};  // w, normal (0 0 1 0), joints 0 0 weight 1
            std::memcpy(&w.mVertices[v * stride + 12], rest, sizeof rest);
        }
    }
    w.mIndices = {0, 1, 3, 0, 3, 2};
    w.mVertexNum = 4;
    w.mPolygonNum = 2;
    w.mSphere = {0, 0, 0, 1.0f};
    w.mBoxMin = {-0.5f, -0.5f, 0.0f, 0};
    w.mBoxMax = {0.5f, 0.5f, 0.0f, 0};
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    auto* m = new rModel();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(m->load(&s));
    m->postLoad();
    return m;
}

class BodyDrawFixture : public ModelDrawFixture {
protected:
    void SetUp() override {
        ModelDrawFixture::SetUp();
        // Skinned models take their palette from the scene.
        render->mSkinningBorder = 64;
        scene = std::make_unique<sScene>();
        rMaterialWriter w;
        w.mStamp = shader->getStamp();
        w.add("square");
        rMaterialWriter::Material& m = w.mMaterials.back();
        m.mClassId = nDraw::MaterialStd::DTI.getId();
        m.mBlend = "BSModelOpaque";
        m.mDepthStencil = "DSModelOpaque";
        if (takesFog) m.mWordA = 1u << 29;  // the material takes the scene's fog (draw class 1)
        std::vector<u8> bytes;
        ASSERT_TRUE(w.build(&bytes));
        materials = new rMaterial();
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(materials->load(&s));
        ASSERT_TRUE(materials->postLoad());
        data = new nDraw::Texture(4, 1, 1, 1, 1, nDraw::Buffer::USAGE_STATIC, 0, nullptr, nullptr);
    }
    void TearDown() override {
        for (rSwing* s : swings) s->release();
        for (rDeformWeightMap* m : maps) m->release();
        units.reset();
        scene.reset();
        if (data) data->release();
        if (materials) materials->release();
        ModelDrawFixture::TearDown();
    }

    template <class T>
    T* add(bool skinned, u32 passMask = 1) {
        auto* u = new T();
        EXPECT_TRUE(units->addUnit(0, u, 0));
        rModel* model = squareModel(skinned, passMask);
        models.push_back(model);
        u->setModel(model);
        u->setMaterialData(materials);
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
        return u;
    }

    rSwing* swingData() {
        auto* s = new rSwing;
        rSwing::Entry e;
        e.mEnabled = 1;
        e.mFlags = rSwing::ENTRY_ENABLE;
        EXPECT_TRUE(s->setEntries(&e, 1));
        s->setData(data);
        swings.push_back(s);
        return s;
    }

    // The indexed draws recorded, whether each found its program, and the
    // program of the last.
    struct Outcome {
        u32 recorded = 0;
        u32 executed = 0;
        bool failed = false;
        const void* last = nullptr;
    };
    Outcome outcome() {
        Outcome o;
        o.recorded = static_cast<u32>(drawn(*draw).size());
        o.failed = (draw->getStatus() & cDraw::STATUS_BATCH_FAILED) != 0 ||
            (draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED) != 0;
        for (u32 i = 0; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (r && nDraw::commandKind(r->header) == nDraw::CMD_DRAW_INDEXED && r->resources)
                o.last = r->resources->combination;
        }
        o.executed = executedDraws();
        return o;
    }

    void nextFrame(u32 passWord = 1) {
        newFrame();
        basicState(*draw, colourTexture(), depthTexture());
        camera(vxVector(0, 0, 10, 0));
        draw->mDrawModeAny = passWord;
        draw->mView = 0;
    }

    // Set before SetUp: the square's material takes the scene's fog.
    bool takesFog = false;
    std::unique_ptr<sScene> scene;
    rMaterial* materials = nullptr;
    nDraw::Texture* data = nullptr;
    std::vector<rSwing*> swings;
    std::vector<rDeformWeightMap*> maps;
};

}  // namespace bodytest
