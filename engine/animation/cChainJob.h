#pragma once
// The chain job: the chain and cloth solver steps run over buffers that the
// caller describes, one chain per run, apart from the unit that owns the
// chain. Inputs: 0 the parameter block, 1 the chain record with its node
// records, 2 the 256-byte joint-number-to-pose table, 3 the hit source,
// 4 the collider records, 5 the node states; outputs: 0 the animated (source)
// poses, 1 the result poses (uJointAnimator::JointPose arrays). The mode
// picks the step: 0 forces, 1 collision, 2 angle limits, 3 poses, 4 the full
// step; others do nothing. A buffer the mode needs that is not described
// makes the run do nothing.
//
// Threads: one run at a time per job; the buffers must not change while it
// runs. Random draws use the engine's shared generator.

#include "engine/animation/CoprocessorObject.h"
#include "engine/animation/uJointAnimator.h"

class cChainJob : public CoprocessorObject {
public:
    static constexpr u32 kMaxLinks = 4;

    // The parameter block (the chain unit's settings).
    struct alignas(16) Param {
        u32 mChainInfoNum = 0;
        u32 mColInfoNum = 0;
        f32 mStepTime = 1.0f;
        f32 mSubStepTime = 1.0f;
        f32 mGravity = 0.98f;
        f32 mSpeedDump = 0.0f;
        u32 mSolve = 2;
        u8 mTransApplyWorld = 1, mExforceFlag = 0, mExforceApplyWorld = 0, mRandomDumpingFlag = 1;
        f32 mMotionBlendRatio = 0.0f;
        u8 mUnused0[60] = {};
        f32 mLooseRange = 0.2f;
        f32 mBendRegistRatio = 0.0f;
        u8 mUnused1[24] = {};
        f32 mModelMove[3] = {};
        u8 mUnused2[4] = {};
    };
    // The chain record; its node records lie mNodeOffset bytes after it.
    struct ChainRecord {
        u8 mNodeNum = 0;
        u8 mKind = 1;  // 1 spring chain, 2 shape-keeping cloth
        u8 mUnused0[2] = {};
        u32 mNodeOffset = 0;
        u8 mUnused1[8] = {};
        f32 mGravityScale = 1.0f, mTimeScale = 1.0f, mDampScale = 1.0f;
        u8 mUnused2[4] = {};
    };
    struct NodeRecord {
        u8 mFlags = 0;  // bit 0 fixed, bit 2 rigid
        u8 mUnused0[3] = {};
        u16 mJointNo = 0;
        u8 mLinkNum = 0;
        u8 mUnused1[9] = {};
        f32 mMin[3] = {};
        f32 mSpring = 0.0f;
        f32 mMax[3] = {};
        f32 mRelDamp = 0.0f;
        f32 mMass = 1.0f;
        u8 mLimitOn = 0;
        u8 mColKind = 0;  // 2: the segments to linked nodes
        u8 mUnused2[2] = {};
        f32 mRadius = 0.0f;
        f32 mAirDamp = 0.0f;
        u8 mLinkJointNo[kMaxLinks] = {};
        f32 mFriction = 0.0f;
        f32 mShapeStiffness = 0.0f;
        f32 mBendFactor = 0.0f;
        u8 mUnused3[12] = {};
    };
    struct alignas(16) NodeState {
        VxMatrix mMatrix = vxIdentity();
        VxVector4 mRot{0, 0, 0, 1};
        VxVector4 mVelocity{0, 0, 0, 0};
        VxVector4 mPosition{0, 0, 0, 0};
        VxVector4 mPrevPosition{0, 0, 0, 0};
        VxVector4 mForce{0, 0, 0, 0};
        VxVector4 mExForce{0, 0, 0, 0};
        u8 mUnused0[16] = {};
        VxVector4 mRestDir[kMaxLinks] = {};
        f32 mRestLength[kMaxLinks] = {};
        f32 mBendLength[kMaxLinks] = {};
        u32 mLinkNode[kMaxLinks] = {};
        u32 mLinkKind[kMaxLinks] = {};  // 4 bend and angle link, 8 loose link
        u32 mPoseMode = 0;  // 1 keep the result pose, 2 follow the own rotation
        u32 mJointNo = 0;
        u8 mUnused1[8] = {};
    };
    struct alignas(16) Collider {
        u8 mFlags = 0;  // bit 0 moving
        u8 mUnused0[3] = {};
        u32 mKind = 0;  // 0 sphere, 1 capsule, 2 box, 3 oriented box
        u8 mUnused1[8] = {};
        VxVector4 mScale{1, 1, 1, 0};
        VxMatrix mWorld = vxIdentity();
        u8 mUnused2[64] = {};
        VxVector4 mRotA{0, 0, 0, 1};
        VxVector4 mRotB{0, 0, 0, 1};
        u8 mUnused3[32] = {};
        VxVector4 mPosition{0, 0, 0, 0};
        u8 mUnused4[16] = {};
        f32 mBlendRatio = 0.0f;
        f32 mBlendSpeed = 0.0f;
        u8 mUnused5[8] = {};
        VxVector4 mVelocity{0, 0, 0, 0};
        const u8* mpShape = nullptr;  // sphere 32, capsule 64, box 48, oriented box 96 bytes
        u8 mUnused6[8] = {};
    };

    cChainJob() = default;
    ~cChainJob() override;
    cChainJob(const cChainJob&) = delete;
    cChainJob& operator=(const cChainJob&) = delete;

    void begin() override;
    void run() override;
    void end() override;

    // ---- The steps, on the described buffers ----
    void moveColliders();
    void accumulateChainForces();
    void accumulateShapeForces();
    void collideNodes();
    void limitAngles();
    void fullStep();
    void buildPoses();
    VxMatrix getSourcePoseMatrix(u32 jointNo) const;
    void setResultPoseMatrix(u32 jointNo, const VxMatrix& m);
    u32 getShapeCopyNum() const { return mShapeCopyNum; }

    u32 mMode = 0;
    u8 mColliderMotion = 0;
    u8 mCollision = 0;
    u32 mHitWord = 0;

private:
    // The steps' view of the described buffers.
    struct StepView;

    // Takes the buffers of the descriptors; false when one the mode needs
    // is missing.
    bool bind(bool needPoses, bool needResult, bool needColliders);
    void makeShapeCopies();
    void freeShapeCopies();
    const NodeRecord& record(u32 i) const;
    const u8* shapeOf(u32 collider) const;

    const Param* mpParam = nullptr;
    const ChainRecord* mpChain = nullptr;
    NodeState* mpStates = nullptr;
    const u8* mpJointTable = nullptr;
    const uJointAnimator::JointPose* mpSource = nullptr;
    uJointAnimator::JointPose* mpResult = nullptr;
    const u32* mpHitSource = nullptr;
    Collider* mpColliders = nullptr;
    u8** mppShapeCopies = nullptr;
    u32 mShapeCopyNum = 0;
};
