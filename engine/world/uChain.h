#pragma once
// The chain unit: chains of a target model's joints animated as chains of
// mass points (hair, tails, ribbons). Fixed nodes follow their animated
// joints; free nodes are moved by link springs or a pull towards the
// animation, gravity, constant and random external forces, damping, angle
// limits and the static colliders of a collision description (which may
// ride on the joints of a second model), the shapes of other units' collider
// nodes and, with "mScrCollision", the faces of the scene's collision
// meshes (cast as spheres or capsules from one velocity behind each node).
// After the model has posed itself
// the second move pass steps every chain group and writes the simulated
// joints back into the model.
//
// The chain layout comes from an rChainSetting ("mpChain"), the colliders
// from an rChainCollision ("mpCollision"). Random draws use the engine's
// shared generator.
//
// Threads: the unit passes of the unit manager; the pass must not run
// while the target model updates its joints. Binding and restarting
// allocate; the step does not.

#include <memory>

#include "engine/animation/cChainJob.h"
#include "engine/animation/rConstraintChain.h"
#include "engine/animation/uJointAnimator.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/math/VxShape.h"

struct VxContact;
class cResource;
struct VxHitResult;
namespace nCollision {
class cCollisionNodeObject;
}
namespace sCollision {
class Node;
}

class uChain : public uJointAnimator {
    VX_DTI_DECLARE(uChain)

public:
    static constexpr u32 kMaxLinks = 4;
    static constexpr u32 kNoNode = 0xffffffffu;
    static constexpr u32 LINK_PARENT = 4, LINK_SIBLING = 8, LINK_CHILD = 16;
    static constexpr u32 ROLE_INNER = 0, ROLE_ROOT = 1, ROLE_TIP = 2;
    static constexpr u32 kStabilizeSteps = 64;
    static constexpr u32 kDemoStabilizeSteps = 16;
    static constexpr u32 kMaxHits = 8;
    static constexpr u32 kHitAttr = 0xbadface;
    static constexpr u32 kScrollHitAttr = 0xdeadbeef;

    struct ChainParam {
        u32 mChainInfoNum = 0;
        u32 mColInfoNum = 0;
        f32 mGravity = 0.98f;
        f32 mSpeedDump = 0.0f;
        u32 mSolve = 2;
        bool mTransApplyWorld = true;
        bool mExforceFlag = false;
        bool mExforceApplyWorld = false;
        bool mRandomDumpingFlag = true;
        f32 mMotionBlendRatio = 0.0f;
        f32 mTimeScale = 1.0f;
        f32 mLooseRange = 0.2f;
        f32 mBendRegistRatio = 0.0f;
        f32 mRandomForceStep = 10.0f;
        VxVector4 mRandomExforce{0, 0, 0, 0};
        VxVector4 mConstantExforce{0, 0, 0, 0};
    };

    struct ChainNode {
        VxMatrix mMatrix = vxIdentity();
        VxVector4 mSwing{0, 0, 0, 1};
        VxVector4 mVelocity{0, 0, 0, 0};
        VxVector4 mPosition{0, 0, 0, 0};
        VxVector4 mLastPosition{0, 0, 0, 0};
        VxVector4 mForce{0, 0, 0, 0};
        VxVector4 mExForce{0, 0, 0, 0};
        VxVector4 mRandomDir{0, 0, 0, 0};
        VxVector4 mRestDir[kMaxLinks] = {};
        f32 mRestLength[kMaxLinks] = {};
        f32 mFreeLength[kMaxLinks] = {};
        u32 mLinkNode[kMaxLinks] = {kNoNode, kNoNode, kNoNode, kNoNode};
        u32 mLinkKind[kMaxLinks] = {};
        u32 mLinkNum = 0;
        u32 mRole = ROLE_INNER;
        u32 mJointNo = 0;
    };

    struct ChainCollider {
        u32 mFlags = 0;
        u32 mKind = 0;
        VxVector4 mScale{1, 1, 1, 0};
        VxMatrix mCurMatrix = vxIdentity();
        VxMatrix mTargetMatrix = vxIdentity();
        VxVector4 mTargetRot{0, 0, 0, 1}, mStartRot{0, 0, 0, 1}, mLastRot{0, 0, 0, 1};
        VxVector4 mTargetPos{0, 0, 0, 0}, mCurPos{0, 0, 0, 0}, mLastPos{0, 0, 0, 0};
        f32 mT = 0.0f;
        f32 mTStep = 1.0f;
        VxVector4 mPosStep{0, 0, 0, 0};
        bool mHasShape = false;
        VxSphere mSphere{};
        VxCapsule mCapsule{};
        VxAABB mBox{};
    };

    uChain();
    ~uChain() override;
    uChain(const uChain&) = delete;
    uChain& operator=(const uChain&) = delete;

    void registerProperties(VxPropertyList* list) override;
    // The bounding box, and with collider collision the collision node
    // entered into the collision system for this frame.
    void move() override;
    // The frame step: capture, step every group, write the joints back.
    void movePassB() override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    // The chain joints' result matrices into the model.
    void writeJointMatrices() override { writeJoints(); }
    void writeJoints();
    virtual void stepChains();

    // ---- Set-up ----
    void setChain(rChainSetting* resource);
    rChainSetting* getChain() const { return mpChain; }
    void setCollision(rChainCollision* resource);
    rChainCollision* getCollision() const { return mpCollision; }
    void restart();
    // count steps of one time unit at once.
    void stabilize(u32 count);
    // count steps at the next second move pass.
    void requestStabilize(u32 count) { mPendingStabilize = count; }
    bool isReady();
    void buildNodes();
    void buildColliders();

    // ---- The step ----
    void stepGroup(u32 group);
    void computeLinkForces(u32 group);
    void computeFollowForces(u32 group);
    void applyAngleLimits(u32 group);
    void writeBackGroup(u32 group);
    VxMatrix getSourceJointMatrix(u32 jointNo) const;
    void setOutputJointMatrix(u32 jointNo, const VxMatrix& m);

    // ---- Static colliders ----
    void updateColliderTargets();
    void resetColliders();
    void advanceColliders();
    void commitColliders();
    void collideStaticColliders(u32 group);

    // ---- Scroll collision ----
    // The free nodes of the group against the faces gathered this frame.
    void collideScroll(u32 group);
    const sCollision::SbcInfoList& getScrollCandidates() const { return mHitList; }

    // ---- Collider hits ----
    // On: a collision node over the chain's box meets other units' shapes.
    void setColliderCollision(bool on);
    bool getColliderCollision() const { return mColliderActive; }
    void createColliderNode();
    void updateBounds();
    // The collision system's callback: the shape met goes to the hit list.
    void onColliderHit(u32 code, nCollision::cCollisionNodeObject* node, nCollision::cCollisionNodeObject* other,
                       VxHitResult* contact, u32 userValue, s32 a5, s32 nodeGeometry, s32 otherGeometry, s32 a8);
    void collideColliderHits(u32 group);
    u32 getHitNum() const { return mHitNum; }
    VxGeometry* getHit(u32 i) const { return i < mHitNum ? mpHits[i] : nullptr; }

    ChainNode* getNodes(u32 group) const {
        return mppNodes && group < mCP.mChainInfoNum ? mppNodes[group].get() : nullptr;
    }
    const ChainCollider* getCollider(u32 i) const {
        return mpColliders && i < mCP.mColInfoNum ? &mpColliders[i] : nullptr;
    }

    ChainParam mCP;
    bool mStaticColEnable = false;
    uModel* mpColModel = nullptr;
    u32 mChainStamp = 0;
    u32 mCollisionStamp = 0;
    f32 mStepTime = 1.0f;
    f32 mRandomPhase = 0.0f;
    f32 mRandomTimer = 0.0f;
    u32 mPendingStabilize = 0;
    VxVector4 mModelPos{0, 0, 0, 0};
    VxVector4 mModelMove{0, 0, 0, 0};
    VxMatrix mModelRot = vxIdentity();
    uModel* mpSeenColModel = nullptr;
    u32 mLastContactAttr = 0xffffffffu;
    // Every node's joint is in the model (the step runs only then).
    bool mNodesUsable = false;
    u32 mColliderFilter = 0x3fffffff;
    u32 mColliderType = 1;
    sCollision::Node* mpColliderNode = nullptr;
    bool mColliderActive = false;
    VxGeomAABB mBounds;
    bool mScrCollision = false;
    u32 mSbcType = 0x7fffffff;
    u32 mSbcFilter = 0x3fffffff;
    // The chain's solver job (the steps run in the unit's own passes).
    cChainJob mChainJob;

private:
    // The shared steps' view of one chain group.
    struct StepView;

    void releaseChain();
    void releaseCollision();
    bool allocNodes();
    void beginFrame();
    cResource* getChainProperty() const;
    void setChainProperty(cResource* const* r);
    cResource* getCollisionProperty() const;
    void setCollisionProperty(cResource* const* r);
    void restartEvent() { restart(); }
    void stabilizeEvent(u32 count) { stabilize(count); }
    void requestStabilizeEvent(u32 count) { requestStabilize(count); }
    void deleteColliderNode();
    // The contact of one node (or its segment to other) with one shape.
    void answerContact(ChainNode& p, ChainNode* other, const rChainSetting::NodeInfo& info, const VxVector4& normal,
                       f32 depth, u32 attribute);
    // The node's sphere or capsule against a world shape of kind 0-3.
    static bool testShape(u32 kind, const VxSphere& sph, const VxCapsule* cap, const VxSphere& s, const VxCapsule& c,
                          const VxAABB& b, const VxOBB& o, VxContact* hit);

    VxGeometry* mpHits[kMaxHits] = {};
    u32 mHitNum = 0;
    // The faces the scroll collision meets this frame.
    sCollision::SbcInfoList mHitList;

    rChainSetting* mpChain = nullptr;
    rChainCollision* mpCollision = nullptr;
    std::unique_ptr<std::unique_ptr<ChainNode[]>[]> mppNodes;
    std::unique_ptr<ChainCollider[]> mpColliders;
};
