// The scroll collision object unit: the owner's move line, the collision
// object it registers and carries with the owner, the owner's move switch
// tied to the object's active flag, a still owner that requests nothing,
// forced moves, and the joint and matrix choices.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uScrollCollisionSbc.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/uModel.h"
#include "engine/scene/sUnit.h"
#include "testing/CollisionMeshSupport.h"

namespace scroll_object_unit_test {

using namespace collision_test;
using sCollision::Param;
using sCollision::System;

namespace {

class ScrollObjectUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSys = std::make_unique<System>();
        mUnits = sUnit::create<sUnit>();
        rModelWriter w;
        rModelWriter::JointDesc d;
        d.mJoint = {5, 255, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
        w.mJoints.push_back(d);
        std::vector<u8> bytes;
        ASSERT_TRUE(w.build(&bytes));
        mModelResource = new rModel;
        VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        ASSERT_TRUE(mModelResource->load(&s));
        mModel = new uModel();
        mModel->setModel(mModelResource);
        mUnit = new uScrollCollisionSbc();
        ASSERT_TRUE(mUnits->addUnit(0, mModel, 0));
        ASSERT_TRUE(mUnits->addUnit(1, mUnit, 0));
        mUnits->update();
        mMesh = makeMesh({floorPart(0, 0, 0, 1)});
        ASSERT_NE(mMesh, nullptr);
    }
    void TearDown() override {
        mUnits.reset();
        mSys.reset();
        mMesh->release();
        mModelResource->release();
    }
    void frame() {
        mSys->preStep();
        mUnit->move();
        mSys->update();
    }
    s32 down(float x) {
        const VxVector4 seg[2] = {{x, 10, 0, 1}, {x, -10, 0, 1}};
        return mSys->checkLineSegment(seg, 0, nullptr, Param());
    }

    std::unique_ptr<System> mSys;
    std::unique_ptr<sUnit> mUnits;
    rModel* mModelResource = nullptr;
    uModel* mModel = nullptr;
    uScrollCollisionSbc* mUnit = nullptr;
    rCollision* mMesh = nullptr;
};

TEST_F(ScrollObjectUnitTest, CarriesTheObjectWithItsOwner) {
    mUnit->setOwner(mModel);
    ASSERT_EQ(mUnit->getOwner(), mModel);
    mUnit->setResource(mMesh);
    ASSERT_GE(mUnit->mSbcHandle, 0);
    frame();
    EXPECT_NE(down(0), 0);

    mModel->mPos = VxVector4{10, 0, 0, 0};
    frame();
    EXPECT_EQ(down(0), 0);
    EXPECT_NE(down(10), 0);

    // Coming to rest is one more move (a stop); standing still after that
    // asks for nothing.
    frame();
    mSys->preStep();
    mUnit->move();
    EXPECT_EQ(mSys->getPendingObjectMoves(), 0);
    mSys->update();

    // The owner's move switch off takes the object out.
    mModel->setMove(false);
    frame();
    EXPECT_FALSE(mSys->isSbcEnabled(mUnit->mSbcHandle));
    EXPECT_EQ(down(10), 0);
    mModel->setMove(true);
    frame();
    EXPECT_TRUE(mSys->isSbcEnabled(mUnit->mSbcHandle));

    // Without the sync, "Sbc Active" switches the object and forces a move.
    mUnit->mOwnerMoveSync = false;
    EXPECT_TRUE(mUnit->setObjectActive(false));
    EXPECT_TRUE(mUnit->setObjectActive(true));
    EXPECT_TRUE(mUnit->mFlgNextForceUpdate);
    mSys->preStep();
    mUnit->move();
    EXPECT_EQ(mSys->getPendingObjectMoves(), 1);
    EXPECT_FALSE(mUnit->mFlgNextForceUpdate);
    mSys->update();
}

TEST_F(ScrollObjectUnitTest, OwnerOnALaterLineAndDeath) {
    auto* later = new uModel();
    ASSERT_TRUE(mUnits->addUnit(2, later, 0));
    mUnit->setOwner(later);
    EXPECT_EQ(mUnit->getOwner(), nullptr);

    mUnit->setOwner(mModel);
    mModel->kill();
    mUnit->move();
    EXPECT_EQ(mUnit->getState(), cUnit::STATE_DYING);
}

TEST_F(ScrollObjectUnitTest, JointAndMatrixChoices) {
    mUnit->setOwner(mModel);
    mModel->mPos = VxVector4{1, 2, 3, 0};
    mModel->mScale = VxVector4{2, 2, 2, 0};
    mModel->updateLocalMatrix();
    mModel->updateWorldMatrix();
    mModel->findJoint(5)->setWorldPosition(VxVector4{7, 0, 0, 1});

    mUnit->setUseJointIndex(true);
    mUnit->mJointIndex = 255;  // no joint: the model's own pose
    EXPECT_EQ(mUnit->getPosition().x, 1.0f);
    mUnit->mJointIndex = 9;  // past the joints
    EXPECT_EQ(mUnit->getPosition().x, 1.0f);
    mUnit->mJointIndex = 0;
    EXPECT_EQ(mUnit->getPosition().x, 7.0f);
    mUnit->connectOff();
    mUnit->mOffsetMode = uScrollCollisionSbc::OFFSET_ADD;
    mUnit->mOffset = VxVector4{0, 0, 1, 0};
    EXPECT_EQ(mUnit->getPosition().z, 4.0f);

    mUnit->mOffsetMode = uScrollCollisionSbc::OFFSET_NONE;
    mUnit->mEraseWorldMatrixScale = true;
    const VxMatrix m = mUnit->getWorldMatrix();
    for (int r = 0; r < 3; ++r) {
        const float len = std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
        EXPECT_NEAR(len, 1.0f, 1e-5f);
    }
    EXPECT_EQ(m.m[3][2], 3.0f);
}

}  // namespace

}  // namespace scroll_object_unit_test
