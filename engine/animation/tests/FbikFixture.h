#pragma once
// Fixtures of the full-body IK tests: a humanoid rig under the rig path of
// a resource manager, a target model of the same shape whose joint numbers
// are the rig's plus 100, and the settings that bind the two.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/animation/rFullbodyIK.h"
#include "engine/animation/uFullbodyIKHuman2.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/scene/sUnit.h"

namespace fbiktest {

struct JointSpec {
    u8 no;
    s32 parent;  // index in the table, -1 root
    f32 x, y, z;
};

// Left is +X, up +Y; arms straight out, legs straight down.
inline const std::vector<JointSpec>& humanoid() {
    static const std::vector<JointSpec> kJoints = {
        {0, -1, 0, 90, 0},    {3, 0, 0, 90, 0},     {1, 0, 0, 95, 0},      {60, 2, 0, 100, 0},    {61, 3, 0, 105, 0},
        {62, 4, 0, 110, 0},   {63, 5, 0, 115, 0},   {64, 6, 0, 120, 0},    {2, 7, 0, 130, 0},     {50, 8, 0, 140, 0},
        {51, 9, 0, 150, 0},   {10, 8, -5, 135, 0},  {11, 11, -15, 135, 0}, {12, 12, -40, 135, 0}, {13, 13, -65, 135, 0},
        {20, 8, 5, 135, 0},   {21, 15, 15, 135, 0}, {22, 16, 40, 135, 0},  {23, 17, 65, 135, 0},  {30, 1, -10, 85, 0},
        {31, 19, -10, 45, 0}, {32, 20, -10, 5, 0},  {40, 1, 10, 85, 0},    {41, 22, 10, 45, 0},   {42, 23, 10, 5, 0}};
    return kJoints;
}

inline std::vector<u8> modelBytes(u8 numberOffset) {
    rModelWriter w;
    const auto& joints = humanoid();
    for (const JointSpec& j : joints) {
        rModelWriter::JointDesc d;
        const u8 parent = j.parent < 0 ? rModel::kNoJoint : static_cast<u8>(j.parent);
        d.mJoint = {static_cast<u8>(j.no + numberOffset), parent, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
        d.mBind.m[3][0] = j.x, d.mBind.m[3][1] = j.y, d.mBind.m[3][2] = j.z;
        const JointSpec* p = j.parent < 0 ? nullptr : &joints[static_cast<size_t>(j.parent)];
        d.mJoint.mOffset[0] = j.x - (p ? p->x : 0.0f);
        d.mJoint.mOffset[1] = j.y - (p ? p->y : 0.0f);
        d.mJoint.mOffset[2] = j.z - (p ? p->z : 0.0f);
        w.mJoints.push_back(d);
    }
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    return bytes;
}

// The settings binding every node 0-24 to the target joint (rig + 100).
inline rFullbodyIK* fullSettings() {
    auto* r = new rFullbodyIK;
    for (u32 k = 0; k < rFullbodyIK::kEntryNum; ++k) {
        const u32 rig = uFullbodyIKHuman2::jointOfNode(k);
        r->mEntry[k].mFBIKJntNo = rig;
        r->mEntry[k].mTargetJntNo = rig + 100;
    }
    return r;
}

class FbikTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = new sResource();
        std::vector<u8> rig = modelBytes(0), target = modelBytes(100);
        VxMemoryStream rs(rig.data(), static_cast<u32>(rig.size()), VxMemoryStream::FLAG_READ);
        mRig = static_cast<rModel*>(mManager->createFromStream(&rs, &rModel::DTI, uFullbodyIKHuman2::kRigPath, 0));
        ASSERT_NE(mRig, nullptr);
        VxMemoryStream ts(target.data(), static_cast<u32>(target.size()), VxMemoryStream::FLAG_READ);
        mTargetResource = static_cast<rModel*>(mManager->createFromStream(&ts, &rModel::DTI, "fbik\\target", 0));
        ASSERT_NE(mTargetResource, nullptr);
        mTarget = std::make_unique<uModel>();
        mTarget->setModel(mTargetResource);
        mUnits = std::make_unique<sUnit>();
        place(mTarget.get(), 1);
        mTarget->updateJoints(0);
        mUnit = std::make_unique<uFullbodyIKHuman2>();
        place(mUnit.get(), 2);
    }
    void TearDown() override {
        if (mUnit) mUnits->unlinkUnit(mUnit.get());
        mUnits->unlinkUnit(mTarget.get());
        mUnit.reset();
        mTarget.reset();
        if (mTargetResource) mTargetResource->release();
        if (mRig) mRig->release();
        delete mManager;
        mUnits.reset();
    }
    // Puts the unit on a move line (off any line it was on).
    void place(cUnit* unit, u32 line) {
        if (unit->isOnLine()) mUnits->unlinkUnit(unit);
        mUnits->addUnit(line, unit, 0);
    }
    // The rig and its constraints, bound to the target with the settings.
    void setup(rFullbodyIK* settings) {
        mUnit->setupRig(mTarget.get(), settings);
        if (settings) settings->release();
    }

    uModel::Joint* targetJoint(u32 rigJoint) { return mTarget->findJoint(rigJoint + 100); }
    uModel::Joint* rigJoint(u32 no) { return mUnit->findJoint(no); }
    uFullbodyIKHuman2::Node& node(u32 n) { return mUnit->mNode[n]; }
    // The target's move, then the unit's.
    void frame() {
        mTarget->updateJoints(0);
        mUnit->move();
    }

    std::unique_ptr<sUnit> mUnits;
    sResource* mManager = nullptr;
    rModel* mRig = nullptr;
    rModel* mTargetResource = nullptr;
    std::unique_ptr<uModel> mTarget;
    std::unique_ptr<uFullbodyIKHuman2> mUnit;
};

}  // namespace fbiktest
