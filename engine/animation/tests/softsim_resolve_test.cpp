// The soft-body simulation passes on the built shader package (null
// device): every pass of the chain, in each of its variants, records a
// draw that finds its program.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/animation/tests/SoftBodyFixture.h"
#include "engine/animation/uSimSoftBody.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/tests/ModelDrawFixture.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Texture.h"

namespace {

using modeltest::ModelDrawFixture;

// A jointed model of one triangle in the skinned layout.
rModel* jointedModel() {
    rModelWriter w;
    rModelWriter::JointDesc root;
    root.mJoint = {0, rModel::kNoJoint, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
    vxInverseOrIdentity(root.mBind, &root.mFurther);
    w.mJoints = {root};
    w.mParts.push_back(rModel::Part{});
    w.mMaterials.push_back("body");
    rModel::Primitive p{};
    p.mPassMask = 1;
    p.mPartWord = 7u << 24;
    p.mFlags = 1;
    p.mStride = 48;
    p.mTopology = 3;
    p.mVertexFormat = modeltest::formatWord("VFModelSkin");
    p.mIndexNum = 3;
    rModel::Bounding b{};
    b.mSphere[3] = 1.0f;
    for (int k = 0; k < 3; ++k) b.mMin[k] = -0.5f, b.mMax[k] = 0.5f;
    b.mAxes[0][0] = b.mAxes[1][1] = b.mAxes[2][2] = 1.0f;
    b.mExtent[0] = b.mExtent[1] = b.mExtent[2] = 0.5f;
    w.mPrimitives.push_back({p, {b}});
    w.mVertices.assign(3 * 48, 0);
    w.mIndices = {0, 1, 2};
    w.mVertexNum = 3;
    w.mPolygonNum = 1;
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

class SoftSimResolveTest : public ModelDrawFixture {
protected:
    void SetUp() override {
        ModelDrawFixture::SetUp();
        target = new uModel();
        ASSERT_TRUE(units->addUnit(0, target, 0));
        model = jointedModel();
        models.push_back(model);
        target->setModel(model);
        units->update();
        map = new rDeformWeightMap();
        softbodytest::MapDesc desc;
        desc.primDeform = {1};
        desc.primOffset = {0};
        desc.vertexBytes = 36;
        const std::vector<u8> bytes = softbodytest::buildMap(desc);
        VxMemoryStream s(const_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(map->load(&s));
        body = std::make_unique<uSimSoftBody>();
        body->setResWeightMap(map);
        body->setTarget(target);
        ASSERT_TRUE(body->hasTargetModel());
        ASSERT_NE(body->mpLodTargets, nullptr);
    }
    void TearDown() override {
        body.reset();
        if (map) map->release();
        ModelDrawFixture::TearDown();
    }

    void beginChain() {
        newFrame();
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        body->prepareTargetDraw(draw.get());
        draw->setRenderTargetSet(0, false);
        draw->beginSection(1, "SoftBody");
        body->mPassCounter = 0;
    }

    // The quad draws of the frame: how many, and how many found a program.
    struct Found {
        u32 draws = 0;
        u32 resolved = 0;
    };
    Found found() const {
        Found f;
        for (u32 i = 0; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (!r || nDraw::commandKind(r->header) != nDraw::CMD_DRAW) continue;
            ++f.draws;
            if (r->resources && r->resources->combination) ++f.resolved;
        }
        return f;
    }

    uModel* target = nullptr;
    rModel* model = nullptr;
    rDeformWeightMap* map = nullptr;
    std::unique_ptr<uSimSoftBody> body;
};

}  // namespace

TEST_F(SoftSimResolveTest, EveryPassFindsItsProgram) {
    struct Case {
        const char* what;
        u32 draws;
        void (*record)(uSimSoftBody*, cDraw*);
    };
    const Case cases[] = {
        {"skin, four weights", 1, [](uSimSoftBody* b, cDraw* d) { b->recordSkinPass(d, 0, uSimSoftBody::SKIN_START); }},
        {"skin, eight weights", 1,
         [](uSimSoftBody* b, cDraw* d) {
             b->mUse8Weight = true;
             b->recordSkinPass(d, 0, uSimSoftBody::SKIN_START);
         }},
        {"start", 3, [](uSimSoftBody* b, cDraw* d) { b->recordInitPass(d, 0); }},
        {"hold", 1, [](uSimSoftBody* b, cDraw* d) { b->recordHoldPass(d, 0); }},
        {"integrate", 1, [](uSimSoftBody* b, cDraw* d) { b->recordIntegratePass(d, 0); }},
        {"relax", 8,
         [](uSimSoftBody* b, cDraw* d) {
             d->setTechnique(uSimSoftBody::kTechnique, uSimSoftBody::PASS_RELAX);
             for (u32 k = 0; k < 8; ++k) b->recordRelaxPass(d, k, 0);
         }},
        {"collide", 1, [](uSimSoftBody* b, cDraw* d) { b->recordCollisionPass(d, 0); }},
        {"image collide, no pictures", 1, [](uSimSoftBody* b, cDraw* d) { b->recordImageCollisionPass(d, 0); }},
        {"copy", 2, [](uSimSoftBody* b, cDraw* d) { b->recordCopyPass(d, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        beginChain();
        // Every pass but the skinning one draws with the state the skinning
        // pass of its frame leaves.
        if (std::strncmp(c.what, "skin", 4) != 0) body->recordSkinPass(draw.get(), 0, uSimSoftBody::SKIN_STEP);
        const Found before = found();
        c.record(body.get(), draw.get());
        const Found after = found();
        EXPECT_EQ(after.draws - before.draws, c.draws);
        EXPECT_EQ(after.resolved - before.resolved, c.draws) << "a pass found no program";
        body->mUse8Weight = false;
    }
}

TEST_F(SoftSimResolveTest, CollisionPassesWithTheirPicturesFindTheirPrograms) {
    auto* front = new nDraw::Texture(32, 32, 1, 1, 2, 2, 0, nullptr, nullptr);
    auto* back = new nDraw::Texture(32, 32, 1, 1, 2, 2, 0, nullptr, nullptr);
    body->mpTexDepthNorm[0] = front;
    body->mpTexDepthNorm[1] = back;
    beginChain();
    body->recordSkinPass(draw.get(), 0, uSimSoftBody::SKIN_STEP);
    const Found before = found();
    body->recordImageCollisionPass(draw.get(), 0);
    const Found after = found();
    EXPECT_EQ(after.draws - before.draws, 1u);
    EXPECT_EQ(after.resolved - before.resolved, 1u);
    body->mpTexDepthNorm[0] = body->mpTexDepthNorm[1] = nullptr;
    front->release();
    back->release();

    // The collision pass with the approximate screen picture of the scenery.
    auto* terrain = new nDraw::Texture(32, 32, 1, 1, 2, 2, 0, nullptr, nullptr);
    nDraw::Texture* before2 = body->mpTexColTerrain[0];
    body->mpTexColTerrain[0] = terrain;
    body->mApproxScrState = 1;
    const Found collideBefore = found();
    body->recordCollisionPass(draw.get(), 0);
    const Found collideAfter = found();
    EXPECT_EQ(collideAfter.draws - collideBefore.draws, 1u);
    EXPECT_EQ(collideAfter.resolved - collideBefore.resolved, 1u) << "the collision pass with the picture";
    body->mpTexColTerrain[0] = before2;
    terrain->release();
}
