#pragma once
// Fixtures of the tiny chain tests: a chain on the test skeleton's upright
// joints 11, 12, 14 (one apart along Y), a main system whose frame time the
// tests choose, and resource records.

#include <vector>

#include "engine/animation/rCnsTinyChain.h"
#include "engine/animation/tests/CnsFixture.h"
#include "engine/animation/uCnsTinyChain.h"
#include "engine/app/sMain.h"

namespace cnstest {

inline rCnsTinyChain::NodeRecord chainNode(u8 joint, u8 attach, f32 r = 0.1f) {
    rCnsTinyChain::NodeRecord n;
    n.mJointNo = joint;
    n.mAttach = attach;
    n.mAngleMode = 1;
    n.mShapeObject = 1;
    n.mShapeScroll = 1;
    n.mR = r;
    n.mAngleLimit = 0.785398f;
    n.mMass = 1.0f;
    n.mElasticCoef = 1.0f;
    return n;
}

inline rCnsTinyChain::GroupRecord chainGroup(u32 nodes, u32 attr = 0) {
    rCnsTinyChain::GroupRecord g;
    g.mNodeNum = nodes;
    g.mAttr = attr;
    g.mColAttribute = 0xffffffffu;
    g.mColGroup = 1;
    g.mColType = 1;
    g.mGravity = {0, -980.0f, 0, 0};
    g.mDamping = 0.02f;
    g.mTransForceCoef = 1.0f;
    g.mSpringCoef = 0.015f;
    g.mWindCoef = 1.0f;
    g.mLimitForce = 100.0f;
    g.mReflectCoef = 0.1f;
    return g;
}

inline rCnsTinyChain::Header chainHeader(u32 groups, u32 nodes, u32 attr = 0) {
    rCnsTinyChain::Header h;
    h.mGroupNum = groups;
    h.mNodeNum = nodes;
    h.mAttr = attr;
    h.mStepTime = 1.0f / 60.0f;
    h.mGravityScaling = 1.0f;
    h.mGlobalTransForceCoef = 1.0f;
    h.mSpringScaling = 1.0f;
    h.mWindScaling = 1.0f;
    for (u8& n : h.mSolveNum) n = 1;
    return h;
}

// A chain of one group on joints 11 (attached), 12 and 14 (free).
struct ChainRig {
    explicit ChainRig(std::vector<u32> joints = {11, 12, 14}) {
        main.mFps = 60.0f;
        main.mDeltaTime = 1.0f;
        chain.setGroupNum(1);
        group()->setNodeNum(static_cast<u32>(joints.size()));
        for (u32 i = 0; i < joints.size(); ++i) {
            node(i)->mJointNo = joints[i];
            node(i)->mR = 0.1f;
        }
        sk.update();
        chain.bindModel(&sk.model);
    }
    uCnsTinyChain::cChainGroup* group() { return chain.group(0); }
    uCnsTinyChain::cChainNode* node(u32 i) { return chain.group(0)->node(i); }
    // One frame: the move pass, then the model's joint update.
    void frame() {
        chain.move();
        sk.update();
    }
    VxVector4 jointPos(u32 no) { return vxRow(sk.joint(no)->mWorld, 3); }

    sMain main;
    Skeleton sk;
    uCnsTinyChain chain;
};

inline f32 dist(const VxVector4& a, const VxVector4& b) {
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

}  // namespace cnstest
