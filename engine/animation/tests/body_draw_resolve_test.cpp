// The deformed-body draws on the built shader package (null device): a
// swinging static and jointed model and a soft body's target (also in the
// motion-blur velocity pass) each record draws that resolve to a program
// of the package - the sway or soft-body variant, not the plain model's -
// and that the device runs.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/animation/rSwing.h"
#include "engine/animation/tests/SoftBodyFixture.h"
#include "engine/animation/uSimSoftBody.h"
#include "engine/animation/uSwingModel.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/tests/ModelDrawFixture.h"
#include "engine/model/uModel.h"
#include "engine/render/material/MaterialStd.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/sShader2.h"

namespace {

using modeltest::ModelDrawFixture;

constexpr u32 OBJ_RASTER_SWITCH = 1519;
constexpr u32 OBJ_BLUR_SWITCH = 1605;
constexpr u32 kMotionBlurPass = 0x20;

// A model of one unit square: the content tool's layout (position and
// texture coordinates) for a static model, the skinned layout for a
// jointed one; one standard material.
rModel* squareModel(bool skinned, u32 passMask = 1) {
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

class BodyDrawResolveTest : public ModelDrawFixture {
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

    std::unique_ptr<sScene> scene;
    rMaterial* materials = nullptr;
    nDraw::Texture* data = nullptr;
    std::vector<rSwing*> swings;
    std::vector<rDeformWeightMap*> maps;
};

}  // namespace

TEST_F(BodyDrawResolveTest, SwingingModelsDrawThroughTheirSwayPrograms) {
    struct Case {
        const char* what;
        bool jointed;
    };
    for (const Case c : {Case{"static", false}, Case{"jointed", true}}) {
        SCOPED_TRACE(c.what);
        nextFrame();
        uBaseModel* plain = c.jointed ? static_cast<uBaseModel*>(add<uSwingJointModel>(true))
                                      : static_cast<uBaseModel*>(add<uSwingModel>(false));
        plain->draw(draw.get());
        const Outcome without = outcome();
        EXPECT_EQ(without.recorded, 1u);
        EXPECT_FALSE(without.failed);
        EXPECT_EQ(without.executed, 1u);

        nextFrame();
        cSwingModel& swing =
            c.jointed ? static_cast<uSwingJointModel*>(plain)->mSwing : static_cast<uSwingModel*>(plain)->mSwing;
        swing.setSwing(swingData());
        plain->draw(draw.get());
        const Outcome with = outcome();
        EXPECT_EQ(with.recorded, 1u);
        EXPECT_FALSE(with.failed) << "the sway draw found no program";
        EXPECT_EQ(with.executed, 1u);
        ASSERT_NE(with.last, nullptr);
        EXPECT_NE(with.last, without.last) << "the sway draw ran the plain model's program";
        // After the draw the raster switch is back at its default.
        EXPECT_EQ(draw->getBinding(OBJ_RASTER_SWITCH).mKey, OBJ_RASTER_SWITCH);

        // With the after-swing layer too: the program of two layers.
        nextFrame();
        swing.setAfterSwing(swingData());
        plain->draw(draw.get());
        const Outcome layers = outcome();
        EXPECT_EQ(layers.recorded, 1u);
        EXPECT_FALSE(layers.failed) << "the two-layer sway draw found no program";
        EXPECT_EQ(layers.executed, 1u);
        EXPECT_NE(layers.last, with.last);
        plain->kill();
    }
}

TEST_F(BodyDrawResolveTest, SoftBodyTargetDrawsThroughTheDeformProgram) {
    // The motion-blur pass kind is in the primitive's mask, so that the
    // same target draws in both.
    uModel* target = add<uModel>(true, 1 | kMotionBlurPass);
    softbodytest::MapDesc desc;
    desc.primDeform = {1};
    desc.primOffset = {0};
    desc.vertexBytes = 48;
    auto* map = new rDeformWeightMap();
    maps.push_back(map);
    const std::vector<u8> bytes = softbodytest::buildMap(desc);
    VxMemoryStream s(const_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(map->load(&s));
    uSimSoftBody body;
    body.setResWeightMap(map);
    body.setTarget(target);
    ASSERT_TRUE(body.hasTargetModel());

    // Before the run starts the target draws undeformed: the plain program.
    nextFrame();
    body.drawDeformedModel(draw.get());
    const Outcome plain = outcome();
    EXPECT_EQ(plain.recorded, 1u);
    EXPECT_FALSE(plain.failed);
    EXPECT_EQ(plain.executed, 1u);

    body.mSimState = 1;
    body.mRunFrames = 1;
    nextFrame();
    body.drawDeformedModel(draw.get());
    const Outcome deformed = outcome();
    EXPECT_EQ(deformed.recorded, 1u);
    EXPECT_FALSE(deformed.failed) << "the soft-body draw found no program";
    EXPECT_EQ(deformed.executed, 1u);
    ASSERT_NE(deformed.last, nullptr);
    EXPECT_NE(deformed.last, plain.last);

    // The velocity pass of the motion blur in a frame with steps (a scene
    // set): the material's velocity technique with the blur variant.
    body.mStepNum = 1;
    target->mMotionBlurDist = 1000.0f;
    nextFrame(kMotionBlurPass);
    draw->setDrawBias(12);
    body.drawDeformedModel(draw.get());
    const Outcome blurred = outcome();
    EXPECT_EQ(blurred.recorded, 1u);
    EXPECT_FALSE(blurred.failed) << "the soft-body blur draw found no program";
    EXPECT_EQ(blurred.executed, 1u);
    EXPECT_NE(blurred.last, deformed.last);
    EXPECT_EQ(draw->getBinding(OBJ_RASTER_SWITCH).mKey, 0x5EFu);
    EXPECT_EQ(draw->getBinding(OBJ_BLUR_SWITCH).mKey, 0x645u);
}
