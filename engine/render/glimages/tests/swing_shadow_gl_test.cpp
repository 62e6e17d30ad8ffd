// A swinging jointed model in the shadow caster pass on the GL back end: a
// skinned unit square whose upper edge sways in a point wind, drawn into a
// float shadow map (each texel the depth the caster wrote). Its shadow
// takes the same shape as its colour draw, and its depth bias pushes the
// depth by the bias in steps of a 24-bit depth.
#include "testing/GlRenderFixture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/animation/rSwing.h"
#include "engine/animation/uSwingModel.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/MaterialStd.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uGrassWind.h"
#include "engine/scene/uLight.h"

namespace swing_shadow_gl_test {

using namespace glrender;

namespace {

constexpr u32 kSize = 64;
constexpr u32 kTags = 4096;
constexpr u32 kFloat4 = 1;  // 32-bit float RGBA
constexpr u32 kFloatMap = 14;  // 32-bit float, one channel
constexpr u16 kCasterPass = 0x8;
constexpr u32 OBJ_CASTER_STATES = 587;
constexpr f32 kDepthStep = 1.0f / 16777216.0f;

struct SkinVertex {
    f32 position[4];
    f32 normal[4];
    f32 joints[4];
};

u32 formatWord(const char* name) { return (crc32(name, 0xffffffffu) & 0xfffffu) << 12; }

// A unit square at z 0 facing +z, bound to the one joint, drawn in the
// colour and the caster passes.
rModel* squareModel() {
    rModelWriter w;
    rModelWriter::JointDesc d;
    d.mJoint = {0, rModel::kNoJoint, rModel::kNoJoint, 0, 0, 1.0f, {0.0f, 0.0f, 0.0f}};
    vxInverseOrIdentity(d.mBind, &d.mFurther);
    w.mJoints.push_back(d);
    w.mParts.push_back(rModel::Part{});
    w.mMaterials.push_back("square");
    std::vector<SkinVertex> vertices;
    for (const f32 y : {-0.5f, 0.5f})
        for (const f32 x : {-0.5f, 0.5f}) vertices.push_back({{x, y, 0.0f, 1.0f}, {0, 0, 1, 0}, {0, 0, 1, 0}});
    w.mIndices = {0, 1, 3, 0, 3, 2};
    rModel::Primitive p{};
    p.mPassMask = 1 | kCasterPass;
    p.mPartWord = 7u << 24;
    p.mFlags = 1;
    p.mStride = sizeof(SkinVertex);
    p.mTopology = 3;
    p.mVertexFormat = formatWord("VFModelSkin");
    p.mIndexNum = 6;
    rModel::Bounding b{};
    b.mSphere[3] = 4.0f;
    for (int k = 0; k < 3; ++k) b.mMin[k] = -4.0f, b.mMax[k] = 4.0f;
    b.mAxes[0][0] = b.mAxes[1][1] = b.mAxes[2][2] = 1.0f;
    b.mExtent[0] = b.mExtent[1] = b.mExtent[2] = 4.0f;
    w.mPrimitives.push_back({p, {b}});
    w.mVertices.resize(vertices.size() * sizeof(SkinVertex));
    std::memcpy(w.mVertices.data(), vertices.data(), w.mVertices.size());
    w.mVertexNum = 4;
    w.mPolygonNum = 2;
    w.mSphere = {0.0f, 0.0f, 0.0f, 4.0f};
    w.mBoxMin = {-0.5f, -0.5f, 0.0f, 0.0f};
    w.mBoxMax = {0.5f, 0.5f, 0.0f, 0.0f};
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    auto* m = new rModel();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(m->load(&s));
    m->postLoad();
    return m;
}

rMaterial* squareMaterial(u32 stamp) {
    rMaterialWriter w;
    w.mStamp = stamp;
    w.add("square");
    rMaterialWriter::Material& m = w.mMaterials.back();
    m.mClassId = nDraw::MaterialStd::DTI.getId();
    m.mBlend = "BSModelOpaque";
    m.mDepthStencil = "DSModelOpaque";
    m.mWordB = 12u << 24;  // the opaque scene set: it casts shadows
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    auto* r = new rMaterial();
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_TRUE(r->load(&s));
    EXPECT_TRUE(r->postLoad());
    return r;
}

class SwingShadowGl : public GlRenderFixture {
protected:
    void SetUp() override {
        GlRenderFixture::SetUp();
        if (IsSkipped()) return;
        make();
        ASSERT_FALSE(HasFatalFailure());
        render->mSkinningBorder = 64;
        scene = std::make_unique<sScene>();
        units = sUnit::create<sUnit>();
        colour = new nDraw::Texture(kSize, kSize, 1, 1, 7, 2, 0, nullptr, nullptr);
        shadowMap = new nDraw::Texture(kSize, kSize, 1, 1, kFloatMap, 2, 0, nullptr, nullptr);
        depth = new nDraw::Texture(kSize, kSize, 1, 1, 15, 5, 0, nullptr, nullptr);
        caster = new nDraw::RasterizerState(nDraw::RasterizerState::Desc{1, 0, 0.0f, 0.0f});
        tags.assign(kTags, nDraw::CommandTag{});
        model = squareModel();
        materials = squareMaterial(shader->getStamp());
        auto* ambient = new uAmbientLight();
        ambient->mColor = {1.0f, 1.0f, 1.0f, 0.0f};
        ASSERT_TRUE(units->addUnit(0, ambient, 0));

        // A point wind left of the square blowing outwards, reaching far.
        auto* wind = new uGrassWindPoint();
        wind->mPoint = {-4.0f, 0.5f, 0.0f, 1.0f};
        wind->mAttenuation = 100.0f;
        wind->mAmplification = 1.0f;
        wind->movePassB();
        ASSERT_TRUE(units->addUnit(1, wind, 0));
        square = new uSwingJointModel();
        ASSERT_TRUE(units->addUnit(0, square, 0));
        square->setModel(model);
        square->setMaterialData(materials);
        // Sway data: the upper vertices (2 and 3) sway with 0.5 of the
        // model's size (1), the lower ones stay.
        swing = new rSwing();
        rSwing::Entry entry;
        entry.mEnabled = 1;
        entry.mFlags = rSwing::ENTRY_ENABLE;
        ASSERT_TRUE(swing->setEntries(&entry, 1));
        const f32 sway[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0, 0, 0};
        auto* data = new nDraw::Texture(4, 1, 1, 1, kFloat4, nDraw::Buffer::USAGE_STATIC, 0, nullptr, sway);
        swing->setData(data);
        data->release();
        // The depth bias acts fully on every vertex.
        const f32 full[16] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        bias = new rTexture();
        bias->setTexture(new nDraw::Texture(4, 1, 1, 1, kFloat4, nDraw::Buffer::USAGE_STATIC, 0, nullptr, full));
        frameUpdate();
    }

    void TearDown() override {
        units.reset();
        scene.reset();
        if (swing) swing->release();
        if (bias) bias->release();
        if (caster) caster->release();
        if (materials) materials->release();
        if (model) model->release();
        for (nDraw::Texture* t : {colour, shadowMap, depth})
            if (t) t->release();
        GlRenderFixture::TearDown();
    }

    void frameUpdate() {
        units->update();
        units->updatePassC();
        units->updatePassB();
        scene->update();
    }

    // One frame in which the square draws into `target` in the pass of
    // `passWord` (a caster pass lists its rasterizer states as the shadow
    // pass does); the picture.
    Image drawSquare(nDraw::Texture* target, u16 passWord) {
        render->beginFrame();
        frameUpdate();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        draw->setRenderTarget(target->getRenderTargetView(0), depth->getDepthStencilView(0), 0);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kSize), static_cast<s32>(kSize)};
        draw->setView(view, proj, viewport, 1.0f);
        draw->mSortWord = 0;
        // The colour pass clears to blue, the shadow map to the far depth.
        const f32 sky[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        const f32 far[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        draw->clear(0x3F, passWord == kCasterPass ? far : sky, 1.0f, 0);
        draw->mDrawModeAny = passWord;
        draw->mView = 0;
        if (passWord == kCasterPass)
            if (f32* states = draw->writeConstantBlock(OBJ_CASTER_STATES)) {
                std::memset(states, 0, 4u * draw->getBlockWords(OBJ_CASTER_STATES));
                const uintptr_t address = reinterpret_cast<uintptr_t>(caster);
                for (u32 i = 0; i < 3; ++i) std::memcpy(states + 2 * i, &address, sizeof address);
            }
        square->draw(draw.get());
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u) << "a draw found no program";
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(target->getHandle());
    }

    // The pixel of a world point on z 0.
    void pixelOf(f32 x, f32 y, u32* px, u32* py) const {
        const VxMatrix m = vxMul(view, proj);
        f32 c[4];
        for (int j = 0; j < 4; ++j) c[j] = x * m.m[0][j] + y * m.m[1][j] + m.m[3][j];
        *px = static_cast<u32>((c[0] / c[3] + 1.0f) * 0.5f * kSize);
        *py = static_cast<u32>((1.0f - c[1] / c[3]) * 0.5f * kSize);
    }
    // The colour pass: whether the square covers the point (the ambient
    // light's white there, the clear's blue elsewhere).
    bool lit(const Image& image, f32 x, f32 y) const {
        u32 px, py;
        pixelOf(x, y, &px, &py);
        return image.at(px, py)[0] > 128;
    }
    // The shadow map: the depth the caster wrote at the point (1 where
    // nothing was drawn).
    f32 depthAt(const Image& image, f32 x, f32 y) const {
        u32 px, py;
        pixelOf(x, y, &px, &py);
        f32 v;
        std::memcpy(&v, image.at(px, py), sizeof v);
        return v;
    }

    const VxMatrix view = matrixLookAt(vxVector(0, 0, 4, 0), vxVector(0, 0, 0, 0), vxVector(0, 1, 0, 0));
    const VxMatrix proj = matrixPerspective(0.5f, 100.0f, 1.0471976f, 1.0f);

    std::unique_ptr<sScene> scene;
    std::unique_ptr<sUnit> units;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* shadowMap = nullptr;
    nDraw::Texture* depth = nullptr;
    nDraw::RasterizerState* caster = nullptr;
    rModel* model = nullptr;
    rMaterial* materials = nullptr;
    uSwingJointModel* square = nullptr;
    rSwing* swing = nullptr;
    rTexture* bias = nullptr;
    std::vector<nDraw::CommandTag> tags;
};

}  // namespace

TEST_F(SwingShadowGl, TheShadowSwaysWithTheModel) {
    // Points on the square's plane: the upper left that the sway leaves,
    // the upper right beyond the square that it reaches, and two that stay.
    struct Point {
        const char* what;
        f32 x, y;
        bool still;  // covered without sway
        bool swayed;  // covered with it
    };
    const Point points[] = {{"upper left", -0.3f, 0.45f, true, false},
                            {"upper right beyond", 0.75f, 0.45f, false, true},
                            {"lower left", -0.45f, -0.45f, true, true},
                            {"lower right beyond", 0.75f, -0.45f, false, false}};

    const Image still = drawSquare(shadowMap, kCasterPass);
    EXPECT_TRUE(noDriverError());
    square->mSwing.setSwing(swing);
    const Image swayed = drawSquare(shadowMap, kCasterPass);
    EXPECT_TRUE(noDriverError());
    const Image colourSwayed = drawSquare(colour, 1);
    EXPECT_TRUE(noDriverError());
    for (const Point& p : points) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(depthAt(still, p.x, p.y) < 1.0f, p.still);
        EXPECT_EQ(depthAt(swayed, p.x, p.y) < 1.0f, p.swayed) << "the shadow did not follow the sway";
        // The colour draw sways the same way.
        EXPECT_EQ(lit(colourSwayed, p.x, p.y), p.swayed);
    }
    // Where the square lies in both, the depth is that of its plane.
    EXPECT_NEAR(depthAt(swayed, -0.45f, -0.45f), depthAt(still, -0.45f, -0.45f), 1.0e-4f);
}

TEST_F(SwingShadowGl, TheDepthBiasPushesTheShadowDepth) {
    square->mSwing.setSwing(swing);
    const Image plain = drawSquare(shadowMap, kCasterPass);
    EXPECT_TRUE(noDriverError());
    square->mSwing.setDepthBiasTexture(bias);
    struct Case {
        f32 bias;
    };
    for (const Case c : {Case{1000.0f}, Case{-400.0f}}) {
        SCOPED_TRACE(c.bias);
        square->mSwing.mShadowDepthBias = c.bias;
        const Image biased = drawSquare(shadowMap, kCasterPass);
        EXPECT_TRUE(noDriverError());
        for (const auto& [x, y] : {std::pair{-0.45f, -0.45f}, std::pair{0.0f, 0.0f}, std::pair{0.6f, 0.45f}}) {
            const f32 before = depthAt(plain, x, y), after = depthAt(biased, x, y);
            ASSERT_LT(before, 1.0f) << x << " " << y;
            EXPECT_NEAR(after - before, c.bias * kDepthStep, 2.0e-6f) << x << " " << y;
        }
    }
    // The colour draw takes no bias: its picture is the one without it.
    square->mSwing.mShadowDepthBias = 1000.0f;
    const Image withBias = drawSquare(colour, 1);
    square->mSwing.setDepthBiasTexture(nullptr);
    const Image without = drawSquare(colour, 1);
    EXPECT_TRUE(noDriverError());
    EXPECT_EQ(withBias.rgba, without.rgba);
}

}  // namespace swing_shadow_gl_test
