// The capture unit: its box cameras, the joint-space matrix, the settings
// it shares with its resource, and the passes it records over the content
// tool's crate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/world/tests/scenefx_fixture.h"
#include "engine/world/uISC.h"

namespace {

// The first tests check the capture's arithmetic and settings without drawing: the box camera, the
// scaling of a box by a matrix, the exchange with the resource, and the cluster bits. The draw
// test then loads a crate model, uses it as camera and draw target, and counts the recorded and
// executed draws. This helper applies a view-projection matrix to a point as a row vector with w
// taken as 1, then divides by the resulting w.
VxVector4 project(const VxMatrix& m, const VxVector4& p) {
    f32 o[4];
    for (int c = 0; c < 4; ++c) o[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    return vxVector(o[0] / o[3], o[1] / o[3], o[2] / o[3], 1.0f);
}

TEST(IscUnit, BoxCameraOfTheDefaultBox) {
    // The default extents are 100 and count from the centre, so each side of the box is 200.
    const rISC::Box box;
    const uISC::BoxCamera c = uISC::boxCamera(box);
    EXPECT_FLOAT_EQ(c.width, 200.0f);
    EXPECT_FLOAT_EQ(c.height, 200.0f);
    EXPECT_FLOAT_EQ(c.depth, 200.0f);
    // From the -z face towards the +z face.
    EXPECT_FLOAT_EQ(c.depthVector.z, -200.0f);
    EXPECT_EQ(c.depthVector.w, 0.0f);
    const VxVector4 centre = project(c.viewProj, vxVector(0, 0, 0));
    EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-6f);
    const VxVector4 edge = project(c.viewProj, vxVector(0, 100, 0));
    // Compares the magnitude, so the test does not depend on which way y points in the view.
    EXPECT_NEAR(std::fabs(edge.y), 1.0f, 1e-5f) << "the box's height fills the view";
}

TEST(IscUnit, BoxTransformNormalisesRowsIntoExtents) {
    rISC::Box box;
    box.mExtent[0] = 1, box.mExtent[1] = 2, box.mExtent[2] = 3;
    VxMatrix m = vxIdentity();
    // The rows now have lengths 2, 1 and 0.5. The extents become 1*2 = 2, 2*1 = 2 and 3*0.5 = 1.5,
    // while the rows go back to length 1 and the translation stays at 10.
    m.m[0][0] = 2.0f;
    m.m[2][2] = 0.5f;
    m.m[3][0] = 10.0f;
    const rISC::Box out = uISC::transformBox(box, m);
    EXPECT_FLOAT_EQ(out.mExtent[0], 2.0f);
    EXPECT_FLOAT_EQ(out.mExtent[1], 2.0f);
    EXPECT_FLOAT_EQ(out.mExtent[2], 1.5f);
    EXPECT_FLOAT_EQ(out.mMatrix.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(out.mMatrix.m[3][0], 10.0f);
}

TEST(IscUnit, SettingsFollowTheResource) {
    auto* res = new rISC();
    res->mRefCount = 1;
    res->mIscID = 4, res->mJoint = 2, res->mUseBack = true;
    res->mCam.mExtent[1] = 7.0f;
    // The pad is not taken over: the unit keeps 0, and move() later writes that 0 over the 9.
    res->mCam.mPad = 9.0f;
    // 0x05 sets bits 0 and 2, so clusters 0 and 2 are on and cluster 1 is off.
    res->mClustersDisp[0] = 0x05;
    {
        uISC unit;
        EXPECT_EQ(unit.mDrawMode, 1u);
        unit.setResISC(res);
        // One reference belongs to the test and one to the unit; the second is given back when the
        // unit is destroyed at the end of this block.
        EXPECT_EQ(res->mRefCount, 2);
        EXPECT_EQ(unit.mIsc.mIscID, 4u);
        EXPECT_TRUE(unit.mIsc.mUseBack);
        EXPECT_EQ(unit.mIsc.mCam.mExtent[1], 7.0f);
        EXPECT_EQ(unit.mIsc.mCam.mPad, 0.0f);
        EXPECT_TRUE(unit.mIsc.getCluster(0));
        EXPECT_FALSE(unit.mIsc.getCluster(1));
        EXPECT_TRUE(unit.mIsc.getCluster(2));

        unit.mIsc.mJoint = 6;
        unit.mIsc.setCluster(false, 201);
        // Settings flow both ways: setResISC() reads them from the resource, and move() writes the
        // unit's current ones back.
        unit.move();
        EXPECT_EQ(res->mJoint, 6u);
        EXPECT_EQ(res->mCam.mPad, 0.0f);
        // Cluster 201 is bit 1 of byte 25, and 0xFF without 0x02 is 0xFD.
        EXPECT_EQ(res->mClustersDisp[25], 0xFD);
    }
    EXPECT_EQ(res->mRefCount, 1);
    res->release();
}

TEST(IscUnit, ClusterPropertiesReachTheFirst128) {
    uISC::ISC isc;
    VxPropertyList list;
    isc.registerProperties(&list);
    isc.allOff(0);
    for (u32 n : {0u, 127u, 200u, 511u}) EXPECT_FALSE(isc.getCluster(n));
    // Properties cover 128 clusters, but the bits and the all-on and all-off calls reach 512.
    EXPECT_EQ(isc.getExposedClusterCount(), 128u);
    isc.setCluster(true, 127);
    // The unit packs clusters into 32-bit words, where the resource uses bytes: 127 = 3 * 32 + 31,
    // the top bit of word 3.
    EXPECT_EQ(isc.mClustersDisp[3], 0x80000000u);
    isc.allOn(0);
    EXPECT_TRUE(isc.getCluster(511));
    // Past the last cluster the answer is false, even with everything switched on.
    EXPECT_FALSE(isc.getCluster(512));
}

class IscDrawTest : public scenefxtest::SceneFxFixture {
protected:
    void SetUp() override {
        SceneFxFixture::SetUp();
        const std::string bytes = drawtest::readFile(std::string(QEL_CONTENT_NATIVE) + "/model/static_crate.mod");
        ASSERT_FALSE(bytes.empty());
        data.assign(bytes.begin(), bytes.end());
        crate = new rModel();
        crate->mRefCount = 1;
        VxMemoryStream s(data.data(), static_cast<u32>(data.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(crate->load(&s));
        crate->postLoad();
        ASSERT_GT(crate->getPrimitiveNum(), 0u);
        // The capture draws the primitives marked for it.
        for (u32 i = 0; i < crate->getPrimitiveNum(); ++i)
            const_cast<rModel::Primitive&>(crate->getPrimitives()[i]).mPassMask |= 1u;
    }
    // Releases the model first, while what the base fixture tears down still exists.
    void TearDown() override {
        crate->release();
        SceneFxFixture::TearDown();
    }
    std::vector<u8> data;
    rModel* crate = nullptr;
};

TEST_F(IscDrawTest, FrontAndBackPassesOverTheTargets) {
    uBaseModel target;
    target.setModel(crate);
    uISC unit;
    unit.startup();
    ASSERT_NE(unit.getTexDepthNorm(), nullptr);
    EXPECT_EQ(unit.getTexDepthNorm()->getWidth(), 32u);
    unit.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u) << "no camera target";

    // The same crate fills slots 0 and 3, with 1 and 2 left empty. Each primitive is therefore
    // drawn twice for the front, and twice more when the back is on.
    unit.setCamTargetUnit(&target);
    unit.setDrawTargetUnit(0, &target);
    unit.setDrawTargetUnit(3, &target);
    const u32 prims = crate->getPrimitiveNum();
    struct Case {
        bool back, allOff;
        u32 draws;
    };
    for (const Case c : {Case{false, false, 2 * prims}, Case{true, false, 4 * prims}, Case{true, true, 0}}) {
        newFrame();
        unit.mIsc.mUseBack = c.back;
        // Nothing switches the clusters on again, so this case has to stay last.
        if (c.allOff) unit.mIsc.allOff(0);
        unit.draw(draw.get());
        EXPECT_FALSE(shaderFailed());
        // The section is recorded even when all clusters are off and it holds no draws.
        ASSERT_EQ(sections().size(), 1u);
        EXPECT_STREQ(sections()[0]->name, "ISC");
        const auto d = draws();
        ASSERT_EQ(d.size(), c.draws) << c.back;
        for (const nDraw::DrawRecord* r : d) {
            EXPECT_EQ(nDraw::commandKind(r->header), nDraw::CMD_DRAW_INDEXED);
            // Front and back draws go to the same depth and normal target.
            EXPECT_EQ(r->renderState->colour[0], unit.getTexDepthNorm()->getRenderTargetView(0));
            EXPECT_EQ(r->vertices->indexBuffer, crate->getIndexBuffer());
        }
        EXPECT_EQ(executedDraws(), c.draws);
    }
    // The box camera in box space: the default box.
    EXPECT_FLOAT_EQ(unit.mLocalDepthVector.z, -200.0f);
    // The crate has no joints: size 1, the box moved by the negated origin.
    const VxVector4 o = crate->getBoxMin();
    EXPECT_FLOAT_EQ(unit.mIsc.mIscMatrix.m[3][0], -o.x);
    EXPECT_FLOAT_EQ(unit.mIsc.mIscMatrix.m[3][1], -o.y);

    target.kill();
    newFrame();
    unit.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u) << "a camera target that died";
    // Detaches the crate from the target before TearDown releases it.
    target.setModel(nullptr);
}

}  // namespace
