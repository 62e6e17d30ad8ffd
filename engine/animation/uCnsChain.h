#pragma once
// The chain constraint: runs of a model's joints simulated as particles on
// springs (hair, cloth strips, tails). The unit itself hangs on no joint;
// it makes one child constraint per simulated joint. The first child the
// model's joint update reaches in a frame runs the step of every chain,
// each child then writes its joint's simulated matrix, optionally blended
// with the joint's animation.
//
// Chains come from an rChainSetting. Fixed nodes ride on their animated
// joints; free nodes are moved by gravity, springs (spring chains) or a
// pull towards their animated positions (follow chains), an external
// force, damping and angle limits. Random forces draw from gRandom.
//
// Any failed allocation sets mForcedInvalid, after which the unit does
// nothing. Threads as uConstraint; move and the rebuilds allocate, the
// step does not.

#include <memory>

#include "engine/animation/cChainJob.h"
#include "engine/animation/uConstraint.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/math/VxShape.h"

class rChainCollision;
class rChainSetting;
struct VxHitResult;
namespace nCollision {
class cCollisionNodeObject;
}
namespace sCollision {
class Node;
}

class uCnsChain : public uConstraint {
    VX_DTI_DECLARE(uCnsChain)

public:
    static constexpr u32 kMaxLinks = 4;
    static constexpr u32 KIND_MIDDLE = 0, KIND_ROOT = 1, KIND_TIP = 2;
    static constexpr u32 LINK_UP = 4, LINK_SAME = 8, LINK_DOWN = 16;
    static constexpr u32 kNoParticle = 0xFFFFFFFFu;

    struct ChainParam {
        u32 mChainInfoNum = 0;
        u32 mColInfoNum = 0;
        f32 mStepDt = 1.0f;
        f32 mGravity = 0.98f;
        f32 mSpeedDump = 0.0f;
        u32 mSolve = 2;
        bool mTransApplyWorld = true;
        bool mExforceFlag = false;
        bool mExforceApplyWorld = false;
        bool mRandomDumpingFlag = true;
        f32 mMotionBlendRatio = 0.0f;
        VxVector4 mRandomExforce{0, 0, 0, 0};
        VxVector4 mConstantExforce{0, 0, 0, 0};
        f32 mRandomForceStep = 10.0f;
        f32 mRandomPhase = 0.0f;
        f32 mRandomCountdown = 0.0f;
        f32 mTimeScale = 1.0f;
        f32 mLooseRange = 0.2f;
        f32 mBendRegistRatio = 0.0f;
        u32 mStabilizeCount = 0;
    };

    struct ChainParticle {
        VxMatrix mFrameMatrix = vxIdentity();
        VxVector4 mVelocity{0, 0, 0, 0};
        VxVector4 mParticlePos{0, 0, 0, 0};
        VxVector4 mForce{0, 0, 0, 0};
        VxVector4 mExForce{0, 0, 0, 0};
        VxVector4 mRandomForce{0, 0, 0, 0};
        VxVector4 mLinkDir[kMaxLinks] = {};
        f32 mLinkLength[kMaxLinks] = {};
        f32 mLinkBendLength[kMaxLinks] = {};
        // kNoParticle for a link whose joint is no node of the chain: the
        // passes leave such a link out.
        u32 mLinkParticle[kMaxLinks] = {kNoParticle, kNoParticle, kNoParticle, kNoParticle};
        u32 mLinkKind[kMaxLinks] = {};
        u32 mLinkCount = 0;  // the node's links, sorted by depth
        u32 mParticleKind = 0;
        u32 mParticleJointNo = 0;
    };

    struct JointState {
        VxMatrix mWorld = vxIdentity();
        VxVector4 mScale{1, 1, 1, 0};
        VxVector4 mQuat{0, 0, 0, 1};
        VxVector4 mPos{0, 0, 0, 0};
    };

    // One shape of the collision resource and how it moves over a step.
    struct ColWork {
        u32 mWorkFlags = 0;
        u32 mShapeKind = 0;
        VxVector4 mShapeScale{1, 1, 1, 0};
        VxMatrix mShapeMatrix = vxIdentity();
        VxMatrix mTargetMatrix = vxIdentity();
        VxVector4 mTargetRot{0, 0, 0, 1};
        VxVector4 mStartRot{0, 0, 0, 1};
        VxVector4 mFrameStartRot{0, 0, 0, 1};
        VxVector4 mTargetPos{0, 0, 0, 0};
        VxVector4 mCurPos{0, 0, 0, 0};
        VxVector4 mFrameStartPos{0, 0, 0, 0};
        f32 mLerpRate = 0.0f;
        f32 mLerpStep = 1.0f;
        VxVector4 mPosStep{0, 0, 0, 0};
        // The shape in its own coordinates (by mShapeKind: sphere,
        // capsule, box for kinds 2 and 3); false until one is made.
        bool mHasShape = false;
        VxSphere mSphere{};
        VxCapsule mCapsule{};
        VxAABB mBox{};
    };

    // Hooks the simulation into one joint: its apply writes the joint.
    class cCnsChild : public uConstraint {
        VX_DTI_DECLARE(cCnsChild)

    public:
        cCnsChild() = default;
        void registerProperties(VxPropertyList*) override {}
        void startup() override {}
        u32 getDependJointNum() const override;
        uModel::Joint* getDependJoint(u32 index) const override;
        void apply(uModel::Joint* joint, uModel* model) override;
        void update() override {}
        void remove() override {}
        void setResource(cResource*) override {}
        cResource* getResource() const override { return nullptr; }

        uCnsChain* mpOwner = nullptr;
        u32 mJointIndex = 0;
        u32 mFlag = 0;
    };

    uCnsChain();
    ~uCnsChain() override;
    uCnsChain(const uCnsChain&) = delete;
    uCnsChain& operator=(const uCnsChain&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void startup() override {}
    void move() override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    void kill() override;
    void setPriority(u32 priority) override { mPriority = priority; }
    void apply(uModel::Joint*, uModel*) override {}
    void update() override;
    void remove() override;
    cResource* getResource() const override { return nullptr; }
    void setModel(uModel* model) override;
    void setJoints(uModel::Joint* const*, u32) override {}
    virtual void applyBasePose();
    virtual void blendResult();
    virtual void stepChains();

    // ---- Set-up ----
    void setChain(rChainSetting* resource);
    rChainSetting* getChain() const { return mpChain; }
    void restart();
    void setStabilizeCount(u32 count) { mCP.mStabilizeCount = count; }
    void setupJointTables(uModel* model);
    void setupParticles();
    void createChildren();
    void destroyChildren();
    void captureJoints();
    void freeJointTables();
    void setJointMatrix(u32 jointNo, const VxMatrix& m);

    // ---- Collision ----
    void setCollision(rChainCollision* resource);
    rChainCollision* getCollision() const { return mpCollision; }
    void setupCollision();
    void updateBounds();
    void rewindCollisionShapes();
    void updateCollisionTargets();
    void advanceCollisionShapes();
    void commitCollisionShapes();
    void collideShapes(u32 chain);
    // The free particles of the chain against the faces gathered this frame
    // (mHitList), under mScrCollision.
    void collideStatic(u32 chain);
    // The free particles against the shapes the collider node met this frame.
    void collideColliders(u32 chain);

    // ---- Collider node ----
    // On: a collision node over the particles' box meets other units' shapes.
    void setColliderCollision(bool on);
    bool isColliderCollision() const { return mColliderOn; }
    void createColliderNode();
    // The collision system's callback: the shape met goes to mColliderHit.
    void onColliderHit(u32 code, nCollision::cCollisionNodeObject* node, nCollision::cCollisionNodeObject* other,
                       VxHitResult* contact, u32 userValue, s32 a5, s32 nodeGeometry, s32 otherGeometry, s32 a8);
    u32 getColliderHitNum() const { return mColliderHitNum; }
    VxGeometry* getColliderHit(u32 i) const { return i < mColliderHitNum ? mColliderHit[i] : nullptr; }
    s32 getScrollCandidatesNum() const { return mHitList.mCount; }
    const ColWork* getColWork(u32 i) const { return mpColWork && i < mCP.mColInfoNum ? &mpColWork[i] : nullptr; }

    // ---- The step ----
    void applyJoint(u32 jointIndex, u32 flag);
    void stepFrame();
    void stabilize(u32 count);
    void stepChain(u32 chain);
    void addSpringForces(u32 chain);
    void addFollowForces(u32 chain);
    void limitAngles(u32 chain);
    void captureAnimPose();
    void writeResult(u32 chain);
    VxMatrix getAnimJointMatrix(u32 jointNo) const;

    ChainParticle* getParticles(u32 chain) const {
        return mppParticle && chain < mCP.mChainInfoNum ? mppParticle[chain].get() : nullptr;
    }
    const JointState* getJointSim() const { return mpJointSim.get(); }
    const JointState* getJointAnim() const { return mpJointAnim.get(); }
    u32 getChildNum() const { return mChildNum; }
    cCnsChild* getChild(u32 i) const { return i < mChildNum ? mppChild[i] : nullptr; }

    uModel* mpBuiltModel = nullptr;
    f32 mResultBlend = 1.0f;
    u32 mJointNum = 0;
    bool mJointReady = false;
    bool mForcedInvalid = false;
    // Every node and link joint exists in the model (the step runs only then).
    bool mChainsUsable = false;
    u32 mChainVersion = 0;
    ChainParam mCP;
    VxVector4 mModelPos{0, 0, 0, 0};
    VxVector4 mModelMove{0, 0, 0, 0};
    VxMatrix mModelRot = vxIdentity();
    bool mStepPending = true;
    u32 mDependJointNum = 0;
    u8 mJointUsed[256] = {};
    u8 mJointNoTable[256];
    bool mScrCollision = false;
    u32 mSbcType = 0x7fffffff;
    u32 mSbcFilter = 0x3fffffff;
    sCollision::SbcInfoList mHitList;
    uModel* mpColModel = nullptr;
    uModel* mpBuiltColModel = nullptr;
    u32 mCollisionVersion = 0;
    bool mStaticColEnable = false;
    VxAABB mBounds{};
    static constexpr u32 kMaxColliderHits = 8;
    bool mColliderOn = false;
    u32 mColliderType = 1;
    u32 mColliderFilter = 0x3fffffff;
    // The collider node's part: the particles' box.
    VxGeomAABB mColliderBounds;
    sCollision::Node* mpColliderNode = nullptr;
    VxGeometry* mColliderHit[kMaxColliderHits] = {};
    u32 mColliderHitNum = 0;
    // The chain's solver job (its steps run in the unit's own pass).
    cChainJob mChainJob;

private:
    // The shared steps' view of one chain.
    struct StepView;

    const JointState* animOf(u32 jointNo) const;
    JointState* simOf(u32 jointNo);
    void releaseChain();
    void stepAll(f32 dt);
    void mStabilizeEvent(u32 count) { stabilize(count); }
    cResource* getChainProperty() const;
    void setChainProperty(cResource* const* r);
    cResource* getCollisionProperty() const;
    void setCollisionProperty(cResource* const* r);
    void releaseCollision();
    void deleteColliderNode();

    rChainSetting* mpChain = nullptr;
    std::unique_ptr<std::unique_ptr<ChainParticle[]>[]> mppParticle;
    std::unique_ptr<JointState[]> mpJointAnim;
    std::unique_ptr<JointState[]> mpJointSim;
    std::unique_ptr<VxMatrix[]> mpBaseLocal;
    std::unique_ptr<VxMatrix[]> mpBaseMatrix;
    std::unique_ptr<cCnsChild*[]> mppChild;
    u32 mChildNum = 0;
    std::unique_ptr<u8[]> mpDependJoint;
    rChainCollision* mpCollision = nullptr;
    std::unique_ptr<ColWork[]> mpColWork;
};
