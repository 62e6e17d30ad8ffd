// Swinging models in the shadow caster pass, on the built shader package
// (null device): static and jointed, with no, one or two sway layers, with
// and without the depth-bias texture, in both caster variants and into the
// three kinds of shadow map target, each draw finds its program - the sway
// caster, not the plain model's, and the biased one only with the bias.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "engine/animation/rSwing.h"
#include "engine/animation/uSwingModel.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/uModel.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/material/MaterialStd.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"
#include "testing/ModelDrawFixture.h"

namespace swing_shadow_resolve_test {

namespace {

using modeltest::ModelDrawFixture;

constexpr u16 kCasterPass = 0x8;
constexpr u16 kMotionBlurPass = 0x20;
constexpr u32 OBJ_CASTER_STATES = 587;

// A unit square in the content tool's layout (static) or the skinned one
// (jointed), drawn in the colour, caster and motion-blur passes; one
// material.
rModel* squareModel(bool skinned) {
    rModelWriter w;
    rModelWriter::JointDesc root;
    root.mJoint = {0, rModel::kNoJoint, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
    vxInverseOrIdentity(root.mBind, &root.mFurther);
    w.mJoints = {root};
    w.mParts.push_back(rModel::Part{});
    w.mMaterials.push_back("square");
    const u32 stride = skinned ? 48 : 20;
    rModel::Primitive p{};
    p.mPassMask = 1 | kCasterPass | kMotionBlurPass;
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
        const f32 position[3] = {(v & 1) ? 0.5f : -0.5f, (v & 2) ? 0.5f : -0.5f, 0.0f};
        std::memcpy(&w.mVertices[v * stride], position, sizeof position);
        if (skinned) {
            const f32 rest[9] = {1.0f, 0, 0, 1.0f, 0, 0, 0, 0, 1.0f};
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

// The shadow map targets: a float map, a variance map (its encoding in the
// flags) and a depth map alone.
enum class Target { Float, Variance, DepthOnly };

class SwingShadowResolveTest : public ModelDrawFixture {
protected:
    void SetUp() override {
        ModelDrawFixture::SetUp();
        render->mSkinningBorder = 64;
        scene = std::make_unique<sScene>();
        rMaterialWriter w;
        w.mStamp = shader->getStamp();
        w.add("square");
        rMaterialWriter::Material& m = w.mMaterials.back();
        m.mClassId = nDraw::MaterialStd::DTI.getId();
        m.mBlend = "BSModelOpaque";
        m.mDepthStencil = "DSModelOpaque";
        m.mWordB = 12u << 24;  // the opaque scene set: it casts shadows
        std::vector<u8> bytes;
        ASSERT_TRUE(w.build(&bytes));
        materials = new rMaterial();
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(materials->load(&s));
        ASSERT_TRUE(materials->postLoad());
        data = new nDraw::Texture(4, 1, 1, 1, 1, nDraw::Buffer::USAGE_STATIC, 0, nullptr, nullptr);
        caster = new nDraw::RasterizerState(nDraw::RasterizerState::Desc{0x1 | 0x2 << 3, 0, 0.0f, 0.0f});
        bias = new rTexture();
        bias->setTexture(new nDraw::Texture(4, 1, 1, 1, 1, nDraw::Buffer::USAGE_STATIC, 0, nullptr, nullptr));
        floatMap = new nDraw::Texture(64, 64, 1, 1, 14, 2, 0, nullptr, nullptr);
        varianceMap = new nDraw::Texture(64, 64, 1, 1, 12, 2, 0xC0E000, nullptr, nullptr);
        depthMap = depthTexture();
    }
    void TearDown() override {
        for (rSwing* s : swings) s->release();
        units.reset();
        scene.reset();
        for (nDraw::Resource* r : {static_cast<nDraw::Resource*>(data), static_cast<nDraw::Resource*>(caster),
                                   static_cast<nDraw::Resource*>(floatMap), static_cast<nDraw::Resource*>(varianceMap)})
            if (r) r->release();
        if (bias) bias->release();
        if (materials) materials->release();
        ModelDrawFixture::TearDown();
    }

    template <class T>
    T* add(bool skinned) {
        auto* u = new T();
        EXPECT_TRUE(units->addUnit(0, u, 0));
        rModel* model = squareModel(skinned);
        models.push_back(model);
        u->setModel(model);
        u->setMaterialData(materials);
        frameUpdate();
        return u;
    }
    void frameUpdate() {
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
    }

    // Sway data of one mesh; its entry enabled or not (a disabled entry
    // binds no layer).
    rSwing* swingData(bool enabled) {
        auto* s = new rSwing;
        rSwing::Entry e;
        e.mEnabled = enabled ? 1 : 0;
        e.mFlags = rSwing::ENTRY_ENABLE;
        EXPECT_TRUE(s->setEntries(&e, 1));
        s->setData(data);
        swings.push_back(s);
        return s;
    }

    // A caster pass as the shadow unit opens it: its target, the caster
    // rasterizer states listed in their block, the pass kind.
    void casterFrame(Target target, u32 passKind) {
        newFrame();
        frameUpdate();  // the joint palettes of this frame
        nDraw::Texture* colour = target == Target::Float ? floatMap
            : target == Target::Variance                 ? varianceMap
                                                         : nullptr;
        basicState(*draw, colour, depthMap);
        camera(vxVector(0, 0, 10, 0));
        draw->mDrawModeAny = kCasterPass;
        draw->mView = 0;
        draw->setDrawBias(passKind);
        listCasterStates(true);
    }
    void listCasterStates(bool listed) {
        if (f32* states = draw->writeConstantBlock(OBJ_CASTER_STATES)) {
            std::memset(states, 0, 4u * draw->getBlockWords(OBJ_CASTER_STATES));
            const uintptr_t address = listed ? reinterpret_cast<uintptr_t>(caster) : 0;
            for (u32 i = 0; i < 3; ++i) std::memcpy(states + 2 * i, &address, sizeof address);
        }
    }

    struct Outcome {
        u32 recorded = 0;
        u32 executed = 0;
        bool failed = false;
        const void* program = nullptr;
    };
    Outcome outcome() {
        Outcome o;
        o.recorded = static_cast<u32>(drawn(*draw).size());
        o.failed = (draw->getStatus() & cDraw::STATUS_BATCH_FAILED) != 0 ||
            (draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED) != 0;
        for (u32 i = 0; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (r && nDraw::commandKind(r->header) == nDraw::CMD_DRAW_INDEXED && r->resources)
                o.program = r->resources->combination;
        }
        o.executed = executedDraws();
        return o;
    }

    // Every caster pass, sway layer count and bias of one model: each draw
    // finds a program of its own.
    void checkEveryCombination(bool jointed) {
        struct Layers {
            const char* what;
            bool enabled;
            bool after;
        };
        struct Pass {
            const char* what;
            u32 kind;  // 25: the material's own set (opaque, variant 0); 13: translucent (variant 1)
            Target target;
        };
        const Layers layerCases[] = {
            {"no layer", false, false}, {"one layer", true, false}, {"two layers", true, true}};
        const Pass passCases[] = {{"float map", 25, Target::Float},
                                  {"variance map", 25, Target::Variance},
                                  {"depth map", 25, Target::DepthOnly},
                                  {"translucent float map", 13, Target::Float},
                                  {"translucent depth map", 13, Target::DepthOnly}};
        uBaseModel* unit = jointed ? static_cast<uBaseModel*>(add<uSwingJointModel>(true))
                                   : static_cast<uBaseModel*>(add<uSwingModel>(false));
        cSwingModel& swing =
            jointed ? static_cast<uSwingJointModel*>(unit)->mSwing : static_cast<uSwingModel*>(unit)->mSwing;
        for (const Pass& p : passCases) {
            SCOPED_TRACE(p.what);
            swing.setSwing(nullptr);
            swing.setAfterSwing(nullptr);
            swing.setDepthBiasTexture(nullptr);
            casterFrame(p.target, p.kind);
            unit->draw(draw.get());
            const Outcome plain = outcome();
            EXPECT_EQ(plain.recorded, 1u);
            EXPECT_FALSE(plain.failed) << "the plain caster found no program";
            EXPECT_EQ(plain.executed, 1u);

            std::set<const void*> programs{plain.program};
            for (const Layers& l : layerCases) {
                SCOPED_TRACE(l.what);
                swing.setSwing(swingData(l.enabled));
                swing.setAfterSwing(l.after ? swingData(true) : nullptr);
                for (const bool biased : {false, true}) {
                    SCOPED_TRACE(biased ? "biased" : "unbiased");
                    swing.setDepthBiasTexture(biased ? bias : nullptr);
                    casterFrame(p.target, p.kind);
                    unit->draw(draw.get());
                    const Outcome o = outcome();
                    EXPECT_EQ(o.recorded, 1u);
                    EXPECT_FALSE(o.failed) << "the sway caster found no program";
                    EXPECT_EQ(o.executed, 1u);
                    ASSERT_NE(o.program, nullptr);
                    // Each of the sway and bias combinations is a program of its own.
                    EXPECT_TRUE(programs.insert(o.program).second) << "ran the program of another combination";
                }
            }
        }
        unit->kill();
    }

    std::unique_ptr<sScene> scene;
    rMaterial* materials = nullptr;
    nDraw::Texture* data = nullptr;
    nDraw::RasterizerState* caster = nullptr;
    rTexture* bias = nullptr;
    nDraw::Texture* floatMap = nullptr;
    nDraw::Texture* varianceMap = nullptr;
    nDraw::Texture* depthMap = nullptr;
    std::vector<rSwing*> swings;
};

}  // namespace

// Static and jointed each in a test of its own: a run of frames of one
// model stays within one cycle of the joint palette rows.
TEST_F(SwingShadowResolveTest, EveryStaticCasterCombinationFindsItsProgram) { checkEveryCombination(false); }

TEST_F(SwingShadowResolveTest, EveryJointedCasterCombinationFindsItsProgram) { checkEveryCombination(true); }

TEST_F(SwingShadowResolveTest, TheBiasActsOnlyInACasterDrawAndLeavesWithTheModel) {
    uSwingModel* unit = add<uSwingModel>(false);
    unit->mSwing.setSwing(swingData(true));
    struct Case {
        const char* what;
        u16 passWord;
        bool listed;  // the caster rasterizer states listed
        f32 bias;
        bool on;
    };
    const Case cases[] = {
        {"caster pass", kCasterPass, true, 1000.0f, true},
        {"negative bias", kCasterPass, true, -4.0f, true},
        {"bias within 2^-23 of 0", kCasterPass, true, 1.0e-7f, false},
        {"caster states not listed", kCasterPass, false, 1000.0f, false},
        {"colour pass", 1, true, 1000.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unit->mSwing.mShadowDepthBias = c.bias;
        const void* program[2] = {};
        for (const bool texture : {false, true}) {
            unit->mSwing.setDepthBiasTexture(texture ? bias : nullptr);
            casterFrame(Target::Float, 25);
            listCasterStates(c.listed);
            draw->mDrawModeAny = c.passWord;
            unit->draw(draw.get());
            const Outcome o = outcome();
            EXPECT_EQ(o.recorded, 1u);
            EXPECT_FALSE(o.failed);
            program[texture] = o.program;
            // The model's clean-up leaves neither the texture nor the switch.
            EXPECT_EQ(draw->getBinding(cSwingModel::OBJ_DEPTH_BIAS_TEXTURE).mValue, 0u);
            EXPECT_NE(draw->getBinding(cSwingModel::OBJ_DEPTH_BIAS_MAP_SWITCH).mKey & 0xFFFu,
                      cSwingModel::OBJ_DEPTH_BIAS_MAP);
        }
        EXPECT_EQ(program[0] != program[1], c.on) << "the bias program where it should not be, or none";
    }
}

TEST_F(SwingShadowResolveTest, AMeshWithoutSwayLayersStillDrawsInEveryPass) {
    // A mesh whose swing entry is off binds no sway layer; it still draws
    // (unswayed) in the colour pass as in the caster pass, and the jointed
    // model in the motion-blur pass.
    for (const bool jointed : {false, true}) {
        SCOPED_TRACE(jointed ? "jointed" : "static");
        uBaseModel* unit = jointed ? static_cast<uBaseModel*>(add<uSwingJointModel>(true))
                                   : static_cast<uBaseModel*>(add<uSwingModel>(false));
        cSwingModel& swing =
            jointed ? static_cast<uSwingJointModel*>(unit)->mSwing : static_cast<uSwingModel*>(unit)->mSwing;
        swing.setSwing(swingData(false));
        std::vector<u16> passes{1, kCasterPass};
        if (jointed) passes.push_back(kMotionBlurPass);
        for (const u16 pass : passes) {
            SCOPED_TRACE(pass);
            casterFrame(Target::Float, 25);
            draw->mDrawModeAny = pass;
            unit->draw(draw.get());
            const Outcome o = outcome();
            EXPECT_EQ(o.recorded, 1u);
            EXPECT_FALSE(o.failed) << "no program for a mesh without sway layers";
            EXPECT_EQ(o.executed, 1u);
        }
        unit->kill();
    }
}

}  // namespace swing_shadow_resolve_test
