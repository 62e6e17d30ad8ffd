#pragma once
// The tiny chain constraint: chains of a model's joints (hanging parts whose
// joints follow one another) swung as light spring-and-mass chains, driven
// by the model's animation, gravity, wind and collisions. Each chain is a
// group of uCnsGroup and each chain link a node; the first links usually
// stay on their animated joints, the following ones are simulated and write
// their result back into their joints.
//
// The first node apply of a frame runs the step of every chain: the frame
// time is cut into fixed sub-steps; each sub-step predicts the nodes (root
// carry, springs, wind, damped Verlet integration), then runs the length,
// angle and collision passes in the configured schedule; at the end the
// nodes are oriented along their segments. Every node apply then writes its
// node into its joint, fully or blended by the blend weight.
//
// Settings come from an rCnsTinyChain (through "mpResource", applied at the
// next move) or from the group and node properties. The model collision
// shapes come from an rChainCollision in "mpModelColRes".
//
// Threads as uConstraint: move on the unit manager's move line, the step
// and the node applies on the thread that updates the model. Nothing here
// takes a lock; the step allocates nothing.

#include "engine/animation/uCnsGroup.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionNode.h"
#include "engine/collision/sCollisionParam.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxShape.h"

class rCnsTinyChain;
class rChainCollision;
class uCoord;
struct VxContact;
struct VxHitResult;
namespace nCollision {
class cCollisionNodeObject;
}

class uCnsTinyChain : public uCnsGroup {
    VX_DTI_DECLARE(uCnsTinyChain)

public:
    // mAttr bits.
    static constexpr u32 ATTR_INTERLEAVED = 0x1;
    static constexpr u32 ATTR_NO_STEP_FROM_APPLY = 0x2;
    static constexpr u32 ATTR_TRANS_PARENT = 0x4;
    static constexpr u32 ATTR_TRANS_PARENT_MATRIX = 0x8;
    static constexpr u32 ATTR_NO_REMAINDER = 0x10;
    static constexpr u32 ATTR_GROUND_PLANE = 0x20;
    static constexpr u32 ATTR_SCENE_WIND = 0x40;
    static constexpr u32 ATTR_JOINT_MATRIX = 0x80;
    static constexpr u32 ATTR_KEEP_NODES = 0x100;
    static constexpr u32 ATTR_STEP_SCALE = 0x200;
    static constexpr u32 ATTR_NON_UNIFORM = 0x400;
    static constexpr u32 ATTR_WORLD_LENGTH = 0x1000;
    static constexpr u32 ATTR_NO_COLLISION = 0x10000;
    static constexpr u32 ATTR_NO_LENGTH_PASS = 0x200000;
    static constexpr u32 ATTR_NO_HOLD = 0x400000;
    static constexpr u32 ATTR_OFF = 0x800000;
    static constexpr u32 ATTR_OWN_UPDATE = 0x10000000;

    // AttrCollision bits (low byte of a group's mGroupAttr).
    static constexpr u32 COL_SELF = 0x01;
    static constexpr u32 COL_CHAIN = 0x02;
    static constexpr u32 COL_MODEL = 0x04;
    static constexpr u32 COL_SCROLL = 0x08;
    static constexpr u32 COL_SYSTEM = 0x10;
    static constexpr u32 COL_REGISTER = 0x20;
    static constexpr u32 COL_GATHER = 0x40;
    // AttrForce bits (bits 8-23 of a group's mGroupAttr).
    static constexpr u32 FORCE_ANGLE = 0x100;
    static constexpr u32 FORCE_SPRING = 0x200;
    static constexpr u32 FORCE_PARENT_KEEPS = 0x400;
    static constexpr u32 FORCE_NO_PREDICT = 0x800;
    static constexpr u32 FORCE_CHILD_ONLY = 0x1000;
    static constexpr u32 FORCE_LIMIT = 0x2000;
    static constexpr u32 FORCE_MIRROR_X = 0x4000;
    static constexpr u32 FORCE_REST_POS = 0x10000;
    static constexpr u32 FORCE_TIP_FIRST = 0x20000;
    static constexpr u32 FORCE_STRETCH_ONLY = 0x40000;

    static constexpr u32 kWindSlots = 5;
    static constexpr f32 kMaxFrameTime = 0.05f;
    // Sub-steps one frame may run at most.
    static constexpr u32 kMaxSubSteps = 4096;

    class cChainGroup;

    class cChainNode : public uCnsGroup::cNode {
        VX_DTI_DECLARE(cChainNode)

    public:
        cChainNode() : cChainNode(nullptr, 0) {}
        cChainNode(cChainGroup* group, u32 index);
        void registerProperties(VxPropertyList* list) override;

        // Stores the rest length and refreshes the half-angle cache.
        void setRestLength(f32 length);
        // mAngleLimitCos and mAngleLimitSin from mAngleLimit, through the
        // sine table.
        void refreshAngleCache();
        VxVector4 getPos() const { return vxRow(mMat, 3); }
        void setPos(const VxVector4& p) { vxSetRow(mMat, 3, p); }
        // Adds x, y, z; w stays.
        void movePos(const VxVector4& d) { mMat.m[3][0] += d.x, mMat.m[3][1] += d.y, mMat.m[3][2] += d.z; }
        bool isFree() const { return mAttach == 0; }

        u8 mAttr = 0;
        u8 mAttach = 0;
        u8 mRotMode = 0;
        u8 mAngleMode = 1;
        u8 mRefJntNo = 0;
        u8 ShapeObject = 1;
        u8 ShapeScroll = 1;
        f32 mR = 5.0f;
        f32 mAngleLimit = 0.785398f;
        VxMatrix mAngleAxis = vxIdentity();
        f32 mMass = 1.0f;
        f32 mElasticCoef = 1.0f;
        f32 mWindCoef = 1.0f;
        cChainGroup* mpGroup = nullptr;
        VxMatrix mMat = vxIdentity();
        VxVector4 mPrevPos{0, 0, 0, 0};
        VxVector4 mColPush{0, 0, 0, 0};
        VxGeomCapsule mCapsule;
        VxGeomSphere mSphere;
        VxVector4 mStartPos{0, 0, 0, 0};
        VxVector4 mRotQuat{0, 0, 0, 1};
        VxVector4 mRestPos{0, 0, 0, 0};
        VxVector4 mRestDir{0, 0, 0, 0};
        f32 mRestLength = 0.0f;
        f32 mCurLength = 0.0f;
        f32 mAngleLimitCos = 0.0f;
        f32 mAngleLimitSin = 0.0f;
        u32 mFixed = 0;
        u32 mHitFlags = 0;
        VxVector4 mJointScale{1, 1, 1, 0};

    private:
        u32 getAttachProperty() const { return mAttach; }
        void setAttachProperty(u32 v) { mAttach = static_cast<u8>(v); }
        u32 getRotModeProperty() const { return mRotMode; }
        void setRotModeProperty(u32 v) { mRotMode = static_cast<u8>(v); }
        u32 getRefJntNoProperty() const { return mRefJntNo; }
        void setRefJntNoProperty(u32 v) { mRefJntNo = static_cast<u8>(v); }
        u32 getAttrProperty() const { return mAttr; }
        void setAttrProperty(u32 v) { mAttr = static_cast<u8>(v); }
        u32 getShapeObjectProperty() const { return ShapeObject; }
        void setShapeObjectProperty(u32 v);
        u32 getShapeScrollProperty() const { return ShapeScroll; }
        void setShapeScrollProperty(u32 v) { ShapeScroll = static_cast<u8>(v); }
        u32 getAngleModeProperty() const { return mAngleMode; }
        void setAngleModeProperty(u32 v) { mAngleMode = static_cast<u8>(v); }
        f32 getAngleLimitProperty() const { return mAngleLimit * kVxRadToDeg; }
        void setAngleLimitProperty(f32 degrees);
    };

    class cChainGroup : public uCnsGroup::cGroup {
        VX_DTI_DECLARE(cChainGroup)

    public:
        cChainGroup() : cChainGroup(nullptr) {}
        explicit cChainGroup(uCnsTinyChain* chain);
        void registerProperties(VxPropertyList* list) override;

        // Steps the chain on the first node of a frame, then writes node i
        // into its joint.
        void applyNode(u32 index, uModel::Joint* joint, uModel* model) override;
        // Node 0 carries the chain's dependency list; the others read no
        // other joint.
        bool hasNodeDepend(u32 index) const override;
        void onAttached() override { onBind(); }
        void dependReset() override;
        cNode* createNode(u32 index) override { return new cChainNode(this, index); }
        void onNodesChanged() override {}

        u32 getNodeNum() const { return mNodeNum; }
        cChainNode* node(u32 i) const { return static_cast<cChainNode*>(mppNodes[i]); }
        uCnsTinyChain* getChain() const { return mpChain; }
        bool isNonUniformJointMode() const;
        u32 colAttr() const { return mGroupAttr & 0xffu; }
        bool hasForce(u32 bit) const { return (mGroupAttr & bit) != 0; }

        // ---- Set-up ----
        // The node state from the pose and the rest lengths and directions.
        void onBind();
        // The nodes back onto their joints.
        void resetNodes();

        // ---- The step ----
        void holdFrame();
        void beginStep();
        void predict();
        void solveLengths();
        void solveAngles();
        void orientNodes();
        void shiftNodes(const VxVector4& shift);

        // ---- Collision ----
        void collideSphere(u32 index);
        void collideSegment(u32 index);
        // The model pass over every node.
        void collideModel();
        void collideSelf();
        void collideGroup(cChainGroup* other);
        void collideNodeSphere(cChainNode* node, cChainGroup* list, u32 first, u32 count);
        void collideNodeCapsule(cChainNode* node, cChainNode* next, cChainGroup* list, u32 first, u32 count);
        void collideScroll();
        // The ground plane at the chain's mGroundLevel in place of the sweeps.
        void collideGroundPlane();
        // The scene's winds at the node, times the node's coefficient and scale.
        VxVector4 sceneWind(const cChainNode* node, f32 scale) const;
        static constexpr u32 kSceneWinds = 8;
        // The collision system's contacts with other units' nodes.
        void collideSystem();
        // The node's parts rebuilt when dirty; group, attribute, listener
        // and the shapes refreshed from the nodes.
        void refreshColNode();
        // Every node hit by the collision system takes its collected push.
        void applySystemPushes();
        void respondNodeHit(cChainNode* node, const VxVector4& push);
        // point: the contact point, or null (both ends take half).
        void respondSegmentHit(cChainNode* a, cChainNode* b, f32 radiusSq, const VxVector4& push,
                               const VxVector4* point);
        static void separateNodes(cChainNode* a, cChainNode* b, f32 radiusSq, const VxVector4& push,
                                  const VxVector4* point);
        void applyReflection(const VxVector4& position, VxVector4* prevPosition, const VxVector4& push) const;
        void applyFriction(const VxVector4& position, VxVector4* prevPosition, const VxVector4& push) const;

        u32 mGroupAttr = 0;
        u32 mColAttribute = 0xffffffffu;
        u32 mColGroup = 1;
        u32 mColType = 1;
        VxVector4 mGravity{0, -980.0f, 0, 0};
        f32 mDamping = 0.02f;
        f32 mTransForceCoef = 1.0f;
        f32 mSpringCoef = 0.015f;
        f32 mWindCoef = 1.0f;
        f32 mFrictionCoef = 0.0f;
        f32 mReflectCoef = 0.1f;
        f32 mLimitForce = 100.0f;
        uCnsTinyChain* mpChain = nullptr;
        VxVector4 mRootOffset{0, 0, 0, 1};
        VxMatrix mBaseMat = vxIdentity();
        f32 mTotalLength = 0.0f;
        sCollision::Node mColNode;
        u8 mShapeDirty = 1;

    private:
        uModel::Joint* jointOf(const cChainNode* n) const;
        // The root's attachment frame (mBaseMat) by its mAttach.
        void computeBaseMat();
        u32 getAttrCollision() const { return mGroupAttr & 0xffu; }
        void setAttrCollision(u32 v) { mGroupAttr = (mGroupAttr & ~0xffu) | (v & 0xffu); }
        u32 getAttrForce() const { return mGroupAttr & 0xffff00u; }
        void setAttrForce(u32 v) { mGroupAttr = (mGroupAttr & ~0xffff00u) | (v & 0xffff00u); }
    };

    uCnsTinyChain();
    ~uCnsTinyChain() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void movePassB() override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    // Stores mEnable, then resetParam.
    void setEnable(bool enable) override;
    u32 getDependJointNum() const override { return mDependNum; }
    uModel::Joint* getDependJoint(u32 index) const override;
    void setResource(cResource* resource) override;
    cResource* getResource() const override;
    bool isReady() override { return checkModel(); }
    void onUpdated() override { resetDepend(); }
    cGroup* createGroup(u32) override { return new cChainGroup(this); }
    void onGroupsChanged() override {}

    // ---- Set-up and housekeeping ----
    void applyChainResource(rCnsTinyChain* resource);
    // The model's accumulated scale; false without a model or with scale 0.
    bool checkModel();
    // The joints the chains read besides their own; asks the model to
    // rebuild its calculation order.
    void resetDepend();
    void resetParam();
    // The collision nodes of the groups that ask for it, entered into the
    // collision system's lists for this frame.
    void updateCollisionNodes();
    // The collision system's contact callback (code 0: a contact on part
    // nodeGeometry of a group's node).
    void onCollisionHit(u32 code, nCollision::cCollisionNodeObject* node, nCollision::cCollisionNodeObject* other,
                        VxHitResult* hit, u32 userValue, s32 a5, s32 nodeGeometry, s32 otherGeometry, s32 a8);
    void requestRestart() { mRestartState = 1; }
    void requestWarp() { mWarpRequest = 1; }
    void setModelCol(uModel* model);
    void setModelColRes(cResource* resource);
    void setTransParent(uCoord* unit);
    rChainCollision* getModelColShapes() const;

    cChainGroup* group(u32 i) const { return static_cast<cChainGroup*>(mppGroups[i]); }

    // ---- The step ----
    void step(uModel* model);
    void schedulePasses();
    void warpNodes(const VxMatrix& from, const VxMatrix& to);
    // The seconds of this frame: the main system's step over its rate.
    static f32 frameSeconds();

    // ---- Model collision shapes ----
    // The placing model (mpModelCol or the own model) and its scale.
    uModel* placingModel() const { return mpModelCol ? mpModelCol : mpModel; }
    f32 placingScale() const { return mpModelCol ? mModelColScale : mModelScale; }
    bool buildColSphere(u32 shape, VxSphere* out) const;
    bool buildColCapsule(u32 shape, VxCapsule* out) const;
    bool buildColBox(u32 shape, VxOBB* out) const;

    u32 mAttr = 0;
    f32 mStepTime = 1.0f / 60.0f;
    f32 mGravityScaling = 1.0f;
    f32 mGlobalTransForceCoef = 1.0f;
    f32 mGlobalDamping = 0.0f;
    f32 mSpringScaling = 1.0f;
    f32 mWindScaling = 1.0f;
    f32 mReflectScaling = 1.0f;
    u8 mSolveStrNum = 1, mSolveAngNum = 1, mSolveMdlColNum = 1, mSolveSelColNum = 1, mSolveScrColNum = 1,
       mSolveChnColNum = 1;
    rCnsTinyChain* mpChainResource = nullptr;
    u32 mStabilizeNum = 0;
    cResource* mpModelColRes = nullptr;
    uModel* mpModelCol = nullptr;
    f32 mModelColScale = 1.0f;
    uCoord* mpTransParent = nullptr;
    VxMatrix mTransParentMat = vxIdentity();
    VxMatrix mPrevTransParentMat = vxIdentity();
    f32 mTransParentBlend = 1.0f;
    f32 mGroundLevel = 0.0f;
    // The parameters of the scroll sweeps and the gathering query.
    sCollision::Param mColParam{0x7fffffffu, 0x3fffffffu, 0, 0, 10, 0, 1, 1, 0, 1};
    f32 mStepScale = 1.0f;
    VxVector4 mLocalWind{0, 0, 0, 0};
    VxVector4 mWindAmp[kWindSlots] = {};
    u32 mWindCycle[kWindSlots] = {};
    u32 mWindNum = 0;
    u32 mSubStepCount = 0;
    f32 mTimeAccum = 0.0f;
    f32 mSubStepTime = 0.0f;
    f32 mPrevSubStepTime = 1.0f;
    u32 mPassRounds = 0;
    f32 mPassInterval[6] = {};
    u32 mDependNum = 0;
    u8* mpDependJoints = nullptr;
    f32 mModelScale = 1.0f;
    VxMatrix mPrevModelMat = vxIdentity();
    u8 mRestartState = 0;
    u8 mInOwnUpdate = 0;
    u8 mPrevEnable = 1;
    u8 mScaled = 0;
    u8 mNonUniformScale = 0;
    u8 mWarpRequest = 0;

private:
    void subStep();
    void runSequential();
    void runInterleaved();
    void modelPass(cChainGroup* g);
    void chainPass();
    void freeDepend();

    // Property accessors.
    uModel* getModelColProperty() const { return mpModelCol; }
    cResource* getModelColResProperty() const { return mpModelColRes; }
    void setModelColResProperty(cResource* const* r) { setModelColRes(r ? *r : nullptr); }
    uCoord* getTransParentProperty() const { return mpTransParent; }
    u32 getSolveStr() const { return mSolveStrNum; }
    void setSolveStr(u32 v) { mSolveStrNum = static_cast<u8>(v); }
    void restartEvent() { requestRestart(); }
    void warpEvent() { requestWarp(); }
    void resetParamEvent() { resetParam(); }
    void resetDependEvent() { resetDepend(); }
    VxVector4 getWindAmp(u32 i) const { return i < kWindSlots ? mWindAmp[i] : VxVector4{0, 0, 0, 0}; }
    void setWindAmp(const VxVector4& v, u32 i) {
        if (i < kWindSlots) mWindAmp[i] = v;
    }
    u32 getWindCycle(u32 i) const { return i < kWindSlots ? mWindCycle[i] : 0; }
    void setWindCycle(u32 v, u32 i) {
        if (i < kWindSlots) mWindCycle[i] = v;
    }
    u32 windSlotCount() const { return kWindSlots; }
};
