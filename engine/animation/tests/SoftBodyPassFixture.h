/*
 * Builds a one-joint, one-triangle model in memory, puts it on a unit and ties a soft body to that
 * unit through a weight map loaded from bytes. The target gets its model and one unit update
 * before the body is bound to it, and the body gets its map before its target. A test then calls
 * beginChain to open a fresh frame and section before it records passes. The teardown drops the
 * body ahead of the map and of the draw fixture underneath.
 */
#pragma once
// A soft body over a jointed one-triangle model in the skinned layout, on
// the model draw fixture (null device, the engine's built shader package):
// the setup the tests of the soft body's passes share.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/animation/uSimSoftBody.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/uModel.h"
#include "testing/ModelDrawFixture.h"
#include "testing/SoftBodyFixture.h"

namespace softbodytest {

// A jointed model of one triangle in the skinned layout.
inline rModel* jointedModel() {
    rModelWriter w;
    rModelWriter::JointDesc root;
    root.mJoint = {0, rModel::kNoJoint, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
    // The bind matrix keeps its default value and mFurther is filled from it, so the two stay a
    // matching pair.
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
    // Three vertices of the 48-byte stride set above, 144 bytes in all. They are zeros, so the
    // bounds are written by hand instead of being taken from the vertices.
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

class SoftBodyPassFixture : public modeltest::ModelDrawFixture {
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
        MapDesc desc;
        desc.primDeform = {1};
        desc.primOffset = {0};
        desc.vertexBytes = 36;
        const std::vector<u8> bytes = buildMap(desc);
        // The stream takes a writable pointer, hence the cast; it is opened for reading only.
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
        // TearDown also runs when an assertion stopped SetUp early, so the map may still be null
        // here.
        if (map) map->release();
        ModelDrawFixture::TearDown();
    }

    // A frame's section as the draw step opens it, the pass counter at 0.
    void beginChain() {
        newFrame();
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        body->prepareTargetDraw(draw.get());
        draw->setRenderTargetSet(0, false);
        draw->beginSection(1, "SoftBody");
        body->mPassCounter = 0;
    }

    uModel* target = nullptr;
    rModel* model = nullptr;
    rDeformWeightMap* map = nullptr;
    std::unique_ptr<uSimSoftBody> body;
};

}  // namespace softbodytest
