// Deformed bodies on the GL back end: a skinned square of the model writer
// drawn by a soft body's simulation unit (its particles moved to the right
// in the state texture), and as a jointed swinging model in a point wind,
// checked by where the square lands; and the displacement curves rendered
// into their target.
#include "testing/GlRenderFixture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/animation/rDeformWeightMap.h"
#include "engine/animation/rSwing.h"
#include "engine/animation/uSimSoftBody.h"
#include "engine/animation/uSwingModel.h"
#include "engine/animation/uVtxDisplacementCtrl.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/math/VxCurve.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/MaterialStd.h"
#include "engine/render/material/rMaterial.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uGrassWind.h"
#include "engine/scene/uLight.h"
#include "engine/world/uColorFog.h"
#include "testing/SoftBodyFixture.h"

namespace gl_body_draw_test {

using namespace glrender;

namespace {

constexpr u32 kSize = 64;
constexpr u32 kTags = 4096;
constexpr u32 kStateFormat = 1;  // 32-bit float RGBA

struct SkinVertex {
    f32 position[4];
    f32 normal[4];
    f32 joints[4];
};

u32 formatWord(const char* name) { return (crc32(name, 0xffffffffu) & 0xfffffu) << 12; }

// A unit square at z 0 facing +z, bound to the one joint.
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
    p.mPassMask = 1 | 0x20;  // drawn in the motion-blur pass too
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

// wordA 1 << 29: the material takes the scene's fog.
rMaterial* squareMaterial(u32 stamp, u32 wordA = 0) {
    rMaterialWriter w;
    w.mStamp = stamp;
    w.add("square");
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

class GlBodyDraw : public GlRenderFixture {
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
        depth = new nDraw::Texture(kSize, kSize, 1, 1, 15, 5, 0, nullptr, nullptr);
        tags.assign(kTags, nDraw::CommandTag{});
        model = squareModel();
        materials = squareMaterial(shader->getStamp());
        auto* ambient = new uAmbientLight();
        ambient->mColor = {1.0f, 1.0f, 1.0f, 0.0f};
        ASSERT_TRUE(units->addUnit(0, ambient, 0));
    }

    // The square as a unit of class T.
    template <class T>
    T* addSquare() {
        auto* u = new T();
        EXPECT_TRUE(units->addUnit(0, u, 0));
        u->setModel(model);
        u->setMaterialData(materials);
        frameUpdate();
        return u;
    }

    void TearDown() override {
        units.reset();
        scene.reset();
        for (nDraw::Resource* r : owned) r->release();
        for (cResource* r : resources) r->release();
        if (materials) materials->release();
        if (model) model->release();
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

    // A float RGBA texture of `texels` (width x 1).
    nDraw::Texture* floatTexture(const std::vector<f32>& texels) {
        const u32 width = static_cast<u32>(texels.size() / 4);
        auto* t =
            new nDraw::Texture(width, 1, 1, 1, kStateFormat, nDraw::Buffer::USAGE_STATIC, 0, nullptr, texels.data());
        owned.push_back(t);
        return t;
    }

    // A weight map for the square: one LOD of one row, its one primitive
    // soft; the second stream names each vertex's particle, fully weighted
    // except vertex 3 (upper right), which keeps its skinned place.
    rDeformWeightMap* squareMap() {
        softbodytest::MapDesc desc;
        desc.rows = {1};
        desc.primDeform = {1};
        desc.primOffset = {0};
        desc.vertexBytes = 48;
        const std::vector<u8> bytes = softbodytest::buildMap(desc);
        auto* map = new rDeformWeightMap();
        resources.push_back(map);
        VxMemoryStream in(const_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        EXPECT_TRUE(map->load(&in));
        const f32 stream[12] = {0, 0, 1, 1, 0, 1, 2, 0, 1, 3, 0, 0};
        rDeformWeightMap::Lod* lod = map->getLod(0);
        if (!lod) return map;
        if (lod->mpVertexBuffer) lod->mpVertexBuffer->release();
        lod->mpVertexBuffer = new nDraw::VertexBuffer(sizeof stream, nDraw::Buffer::USAGE_STATIC, stream);
        return map;
    }

    // Replaces a particle-state texture of the body: the square's corners
    // moved by dx along x.
    static void setState(nDraw::Texture*& slot, f32 dx) {
        std::vector<f32> state;
        for (const f32 y : {-0.5f, 0.5f})
            for (const f32 x : {-0.5f, 0.5f}) state.insert(state.end(), {x + dx, y, 0.0f, 1.0f});
        state.resize(32 * 4, 0.0f);
        if (slot) slot->release();
        slot = new nDraw::Texture(32, 1, 1, 1, kStateFormat, nDraw::Buffer::USAGE_STATIC, 0, nullptr, state.data());
    }

    // One frame in which `record` draws the square into the colour and
    // depth targets; the picture.
    template <class Record>
    Image drawSquare(Record record, u16 passWord = 1, u32 bias = 0) {
        render->beginFrame();
        frameUpdate();
        auto draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        draw->setRenderTarget(colour->getRenderTargetView(0), depth->getDepthStencilView(0), 0);
        const s32 viewport[4] = {0, 0, static_cast<s32>(kSize), static_cast<s32>(kSize)};
        draw->setView(view, proj, viewport, 1.0f);
        draw->mSortWord = 0;
        const f32 sky[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        draw->clear(0x3F, sky, 1.0f, 0);
        draw->mDrawModeAny = passWord;
        draw->mView = 0;
        draw->setDrawBias(bias);
        record(draw.get());
        EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u) << "a draw found no program";
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        const u32 n = draw->finish();
        render->endFrame();
        render->executeList(draw->getTags(), n);
        return readBack(colour->getHandle());
    }

    // Whether the square covers the pixel of a world point on z 0 (the
    // ambient light's white there, the clear's blue elsewhere).
    bool covered(const Image& image, f32 x, f32 y) const {
        const VxMatrix m = vxMul(view, proj);
        f32 c[4];
        for (int j = 0; j < 4; ++j) c[j] = x * m.m[0][j] + y * m.m[1][j] + m.m[3][j];
        const auto px = static_cast<u32>((c[0] / c[3] + 1.0f) * 0.5f * kSize);
        const auto py = static_cast<u32>((1.0f - c[1] / c[3]) * 0.5f * kSize);
        return image.at(px, py)[0] > 128;
    }

    const VxMatrix view = matrixLookAt(vxVector(0, 0, 4, 0), vxVector(0, 0, 0, 0), vxVector(0, 1, 0, 0));
    const VxMatrix proj = matrixPerspective(0.5f, 100.0f, 1.0471976f, 1.0f);

    std::unique_ptr<sScene> scene;
    std::unique_ptr<sUnit> units;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* depth = nullptr;
    rModel* model = nullptr;
    rMaterial* materials = nullptr;
    std::vector<nDraw::CommandTag> tags;
    std::vector<nDraw::Resource*> owned;
    std::vector<cResource*> resources;
};

}  // namespace

TEST_F(GlBodyDraw, SoftBodyVerticesTakeTheirSimulatedPositions) {
    uModel* square = addSquare<uModel>();
    rDeformWeightMap* map = squareMap();
    uSimSoftBody body;
    body.setResWeightMap(map);
    body.setTarget(square);
    ASSERT_TRUE(body.hasTargetModel());
    const Image plain = drawSquare([&](cDraw* d) { body.drawDeformedModel(d); });
    EXPECT_TRUE(noDriverError());
    EXPECT_TRUE(covered(plain, 0.0f, 0.0f)) << "before its run the target draws undeformed";
    EXPECT_FALSE(covered(plain, 1.2f, 0.0f));

    // A run without a step this frame: the hold state (entry 3), its
    // particles the corners moved 1.2 to the right.
    setState(body.mpLodTargets[0].mpPosTex[3], 1.2f);
    body.mSimState = 1;
    body.mRunFrames = 1;
    const Image moved = drawSquare([&](cDraw* d) { body.drawDeformedModel(d); });
    EXPECT_TRUE(noDriverError());
    EXPECT_FALSE(covered(moved, -0.3f, -0.3f)) << "the lower left still at its skinned place";
    EXPECT_TRUE(covered(moved, 1.2f, -0.3f)) << "the lower edge not moved";
    // The upper right corner stayed: the upper edge runs from x 0.7 to 0.5.
    EXPECT_TRUE(covered(moved, 0.6f, 0.4f));
    EXPECT_FALSE(covered(moved, 1.5f, 0.4f));
    EXPECT_TRUE(matchesReference("gl_body_draw_soft_body", moved));
}

TEST_F(GlBodyDraw, SwingingJointModelSwaysInTheWind) {
    // A point wind left of the square blowing outwards, reaching far.
    auto* wind = new uGrassWindPoint();
    wind->mPoint = {-4.0f, 0.5f, 0.0f, 1.0f};
    wind->mAttenuation = 100.0f;
    wind->mAmplification = 1.0f;
    wind->movePassB();
    ASSERT_TRUE(units->addUnit(1, wind, 0));
    uSwingJointModel* square = addSquare<uSwingJointModel>();
    // Sway data: the upper vertices (2 and 3) sway with 0.5 of the model's
    // size (1), the lower ones stay.
    auto* swing = new rSwing();
    resources.push_back(swing);
    rSwing::Entry entry;
    entry.mEnabled = 1;
    entry.mFlags = rSwing::ENTRY_ENABLE;
    ASSERT_TRUE(swing->setEntries(&entry, 1));
    const f32 texels[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0, 0, 0};
    auto* data = new nDraw::Texture(4, 1, 1, 1, kStateFormat, nDraw::Buffer::USAGE_STATIC, 0, nullptr, texels);
    swing->setData(data);
    data->release();
    square->mSwing.setSwing(swing);
    frameUpdate();

    const Image swayed = drawSquare([&](cDraw* d) { square->draw(d); });
    EXPECT_TRUE(noDriverError());
    // The push at phase 0 is 0.75 of the amplitude, the wind's reach about
    // 0.96 there: the upper edge moves about 0.36 to the right, the lower
    // one stays from -0.5 to 0.5.
    EXPECT_TRUE(covered(swayed, -0.45f, -0.45f));
    EXPECT_FALSE(covered(swayed, -0.3f, 0.45f)) << "the upper left did not sway";
    EXPECT_TRUE(covered(swayed, 0.75f, 0.45f));
    EXPECT_FALSE(covered(swayed, 0.75f, -0.45f));
    EXPECT_TRUE(matchesReference("gl_body_draw_swing", swayed));
}

TEST_F(GlBodyDraw, DisplacementCurvesReachTheirTarget) {
    // A one-float target of four rows: row 0 takes the first curve, row 3
    // the second (falling from 1 to 0).
    constexpr u32 kWidth = 16, kFloat = 14;
    auto* target = new rTexture();
    resources.push_back(target);
    target->setTexture(
        new nDraw::Texture(kWidth, 4, 1, 1, kFloat, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr));
    uVtxDisplacementCtrl ctrl;
    ctrl.mCurve2.mY[0] = 1.0f;
    for (u32 k = 1; k < VxHermiteCurve::kKeys; ++k) ctrl.mCurve2.mY[k] = 0.0f;
    ctrl.setRTTexture(target);

    render->beginFrame();
    auto draw = std::make_unique<cDraw>();
    draw->beginFrame(tags.data(), kTags);
    ctrl.draw(draw.get());
    EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u) << "the curve pass found no program";
    const u32 n = draw->finish();
    render->endFrame();
    render->executeList(draw->getTags(), n);
    EXPECT_TRUE(noDriverError());

    // The read-back hands out four bytes a texel: one float.
    const Image image = readBack(target->getTexture()->getHandle());
    ASSERT_EQ(image.width, kWidth);
    auto texel = [&](u32 x, u32 y) {
        f32 v;
        std::memcpy(&v, image.at(x, y), sizeof v);
        return v;
    };
    for (u32 i = 0; i < kWidth; ++i) {
        const f32 x = static_cast<f32>(i) / (kWidth - 1);
        EXPECT_NEAR(texel(i, 0), x, 0.02f) << i;
        EXPECT_NEAR(texel(i, 3), evaluateHermiteCurve(ctrl.mCurve2, x), 0.02f) << i;
    }
}

TEST_F(GlBodyDraw, SoftBodyVelocitiesInTheMotionBlurPass) {
    uModel* square = addSquare<uModel>();
    square->mMotionBlurDist = 1000.0f;
    uSimSoftBody body;
    body.setResWeightMap(squareMap());
    body.setTarget(square);
    // A frame with a step: the particles moved 0.25 to the right since the
    // state before (the upper right vertex keeps its skinned place).
    body.mSimState = 1;
    body.mRunFrames = 1;
    body.mStepNum = 1;
    uSimSoftBody::LodTargets& ring = body.mpLodTargets[0];
    body.mCurRing = ring.mCurIndex;  // as the frame step leaves it
    setState(ring.mpPosTex[body.mCurRing % 3], 0.25f);
    setState(ring.mpPosTex[ring.mPrevIndex % 3], 0.0f);
    ASSERT_NE(body.mCurRing % 3, ring.mPrevIndex % 3);
    const Image velocities = drawSquare(
        [&](cDraw* d) {
            // The reference view is the current one; velocities scaled by 4.
            if (f32* b = d->writeConstantBlockSized(351, 48)) std::memcpy(b, d->getViewProjectionMatrix(), 64);
            if (f32* b = d->writeConstantBlockSized(575, 20)) b[3] = 4.0f;
            body.drawDeformedModel(d);
        },
        0x20, 12);
    EXPECT_TRUE(noDriverError());
    // Near the lower edge every vertex moved: 0.25 at depth 4 through a 60
    // degree view is about 0.11 of the half screen, times 4, encoded
    // around 0.5 - red about 0.72; green (no vertical motion) 0.5.
    const VxMatrix m = vxMul(view, proj);
    f32 c[4];
    for (int j = 0; j < 4; ++j) c[j] = 0.2f * m.m[0][j] - 0.4f * m.m[1][j] + m.m[3][j];
    const auto px = static_cast<u32>((c[0] / c[3] + 1.0f) * 0.5f * kSize);
    const auto py = static_cast<u32>((1.0f - c[1] / c[3]) * 0.5f * kSize);
    EXPECT_TRUE(isColour(velocities, px, py, 184, 128, 0, 255, 12));
    EXPECT_TRUE(matchesReference("gl_body_draw_soft_body_velocity", velocities));
}

TEST_F(GlBodyDraw, SoftBodyAndSwingingModelTakeTheSceneFog) {
    // The square's material takes the fog; a colour fog that ends before
    // the square (4 away): all fog.
    materials->release();
    materials = squareMaterial(shader->getStamp(), 1u << 29);
    auto* fog = new uColorFog();
    ASSERT_TRUE(units->addUnit(0, fog, 0));
    fog->mColor = {0.9f, 0.1f, 0.5f, 0.0f};
    fog->mDistanceType = 1;
    fog->mRangeBase = true;
    fog->mStart = 0.0f;
    fog->mEnd = 2.0f;
    auto fogAt = [this](const Image& image, f32 x, f32 y) {
        const VxMatrix m = vxMul(view, proj);
        f32 c[4];
        for (int j = 0; j < 4; ++j) c[j] = x * m.m[0][j] + y * m.m[1][j] + m.m[3][j];
        const auto px = static_cast<u32>((c[0] / c[3] + 1.0f) * 0.5f * kSize);
        const auto py = static_cast<u32>((1.0f - c[1] / c[3]) * 0.5f * kSize);
        return isColour(image, px, py, 230, 26, 128, 255, 3);
    };

    // The soft body in its run, its particles moved 1.2 to the right.
    uModel* square = addSquare<uModel>();
    uSimSoftBody body;
    body.setResWeightMap(squareMap());
    body.setTarget(square);
    setState(body.mpLodTargets[0].mpPosTex[3], 1.2f);
    body.mSimState = 1;
    body.mRunFrames = 1;
    const Image soft = drawSquare([&](cDraw* d) { body.drawDeformedModel(d); });
    EXPECT_TRUE(noDriverError());
    EXPECT_TRUE(fogAt(soft, 1.2f, -0.3f)) << "the moved soft body is not drawn fogged";
    EXPECT_FALSE(covered(soft, -0.3f, -0.3f));

    // A swinging jointed model with its one sway layer (no wind: unmoved).
    uSwingJointModel* swinging = addSquare<uSwingJointModel>();
    auto* swing = new rSwing();
    resources.push_back(swing);
    rSwing::Entry entry;
    entry.mEnabled = 1;
    entry.mFlags = rSwing::ENTRY_ENABLE;
    ASSERT_TRUE(swing->setEntries(&entry, 1));
    const f32 texels[16] = {};
    auto* data = new nDraw::Texture(4, 1, 1, 1, kStateFormat, nDraw::Buffer::USAGE_STATIC, 0, nullptr, texels);
    swing->setData(data);
    data->release();
    swinging->mSwing.setSwing(swing);
    frameUpdate();
    const Image swayed = drawSquare([&](cDraw* d) { swinging->draw(d); });
    EXPECT_TRUE(noDriverError());
    EXPECT_TRUE(fogAt(swayed, 0.0f, 0.0f)) << "the swinging model is not drawn fogged";
    EXPECT_TRUE(isColour(swayed, 1, 1, 0, 0, 255, 255, 3)) << "the clear colour took the fog";
}

// The soft body run through its simulation passes in a wind of the scene,
// then drawn: its free upper corner is blown to the right while the held
// lower edge stays; without the wind nothing moves.
TEST_F(GlBodyDraw, SoftBodySimulatedInTheWindIsDrawnBlownAside) {
    auto* wind = new uGrassWindDirection(VxVector4{1.0f, 0.0f, 0.0f, 0.0f});
    wind->mAmplification = 36.0f;
    wind->mFrequency = 0.0f;
    wind->mPhase = 0.0f;
    wind->mElapsedPhase = 0.0f;
    ASSERT_TRUE(units->addUnit(0, wind, 0));
    uModel* square = addSquare<uModel>();
    auto texture = [](nDraw::Texture*& slot, std::vector<f32> texels) {
        texels.resize(4 * rDeformWeightMap::kWidth, 0.0f);
        if (slot) slot->release();
        slot = new nDraw::Texture(rDeformWeightMap::kWidth, 1, 1, 1, kStateFormat, nDraw::Buffer::USAGE_STATIC, 0,
                                  nullptr, texels.data());
    };
    for (const bool blowing : {false, true}) {
        SCOPED_TRACE(blowing ? "in the wind" : "no wind");
        rDeformWeightMap* map = squareMap();
        rDeformWeightMap::Lod* lod = map->getLod(0);
        ASSERT_NE(lod, nullptr);
        // The lower corners (particles 0 and 1) held, the upper ones free;
        // no constraints; every particle on joint 0 at its corner.
        texture(lod->mpInitTex, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
        for (u32 k = 0; k < rDeformWeightMap::kGroupNum; ++k) texture(lod->mpGroupTex[k], {});
        texture(lod->mpSkinTex[0], {});
        texture(lod->mpSkinTex[1], {-0.5f, -0.5f, 0, 0, 0.5f, -0.5f, 0, 0, -0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0});
        texture(lod->mpSkinTex[2], {});
        std::vector<f32> weights(4 * rDeformWeightMap::kWidth, 0.0f);
        for (u32 k = 0; k < rDeformWeightMap::kWidth; ++k) weights[4 * k] = 1.0f;  // the first weight only
        texture(lod->mpSkinTex[3], weights);
        // The free particles answer the winds.
        texture(lod->mpWindTex, {0, -1, 0, 0, 0, -1, 0, 0, 1, -1, 0, 0, 1, -1, 0, 0});
        uSimSoftBody body;
        body.setResWeightMap(map);
        body.setTarget(square);
        ASSERT_TRUE(body.hasTargetModel());
        body.mGravity = {0.0f, 0.0f, 0.0f, 0.0f};
        body.mAlpha = 1.0f;
        body.mWeightOffset = 0.0f;
        body.mMaxIterate = 1;
        body.mSimCulling = false;
        body.mImageSpaceCollision = false;
        body.mApproxScrCollision = false;
        body.mDetailedWind = body.mPseudoWind = false;
        body.mGrassWind = blowing;
        body.mWindScaleDirection = 10.0f;
        body.mWindGroupMask = 0xFFFFFFFFu;
        body.start();
        // The first frame starts the run; three steps of 1/60 s in a push
        // of 360 a second squared carry the free corner about 0.55 along.
        for (u32 k = 0; k < 4; ++k) drawSquare([&](cDraw* d) { body.draw(d); });
        EXPECT_TRUE(noDriverError());
        const Image picture = drawSquare([&](cDraw* d) { body.drawDeformedModel(d); });
        EXPECT_TRUE(noDriverError());
        EXPECT_TRUE(covered(picture, -0.45f, -0.45f)) << "the held lower edge moved";
        EXPECT_TRUE(covered(picture, 0.45f, -0.45f));
        EXPECT_EQ(covered(picture, -0.45f, 0.42f), !blowing) << "the upper left corner";
        EXPECT_TRUE(!blowing || covered(picture, 0.0f, 0.42f)) << "the blown corner is not drawn";
    }
}

}  // namespace gl_body_draw_test
