#pragma once
// Humanoid full-body IK. The unit is a model that carries its own rig
// skeleton ("system\fullbodyik\FBIKHuman", never drawn). Every move it
// captures the animated pose of a target model (which must sit on an
// earlier move line) into 27 body nodes, turns and shifts the trunk toward
// six effectors (both wrists, both ankles, the root and a look-at target),
// poses its rig through constraints on the rig's joints (two-bone IK per
// limb with an up-vector constraint, matrix constraints on the trunk, a
// look-at for the head) and, when asked, copies the rig joints' world
// matrices onto the target's joints through one FBIK matrix constraint
// per node.
//
// Node index -> rig joint number: 0 root 0; 1-3 right shoulder, elbow,
// wrist 11-13; 4-6 left 21-23; 7-9 right hip, knee, ankle 30-32; 10-12
// left 40-42; 13 head 51; 14 neck 50; 15, 16 collars 10, 20; 17-21 spine
// 60-64; 22 upper body 1; 23 lower body 3; 24 chest 2; 25 look-at target
// 70; 26 the target model's own transform (no joint).
//
// Matrices are row-vector 4 x 4 (p maps to p x M, row 3 the translation);
// quaternions (x, y, z, w) with a o b applying b first.
//
// Threads: the unit runs on its move line's move pass and rewrites the
// target's joints there; nothing is locked and a frame allocates nothing.

#include "engine/animation/uCnsIK.h"
#include "engine/animation/uCnsLookAt.h"
#include "engine/animation/uCnsMatrix.h"
#include "engine/model/uModel.h"

class cResource;
class rFullbodyIK;

// The frame with Y along up, Z along side x up and X = Y x Z, at position
// (rows 0-2 fourth word 0, row 3 the whole position). When side x up is
// shorter than the epsilon squared, rows 0-2 are not written.
void matrixFromUpAndSide(VxMatrix* out, const VxVector4& up, const VxVector4& side, const VxVector4& position);

// Spherical interpolation of unit quaternions by a polynomial (no inverse
// trigonometry); not renormalised.
VxVector4 quatSlerpApprox(const VxVector4& a, const VxVector4& b, f32 t);

class uFullbodyIKHuman2 : public uModel {
    VX_DTI_DECLARE(uFullbodyIKHuman2)

public:
    static constexpr u32 kNodeNum = 27;
    static constexpr u32 kAssignNum = 24;
    static constexpr u32 kJointMatrixNum = 15;
    static constexpr u32 kModelNode = 26;
    static constexpr u32 kLookAtNode = 25;
    static constexpr const char* kRigPath = "system\\fullbodyik\\FBIKHuman";
    // mState bits.
    static constexpr u32 STATE_RARM = 0x1;
    static constexpr u32 STATE_LARM = 0x2;
    static constexpr u32 STATE_RLEG = 0x4;
    static constexpr u32 STATE_LLEG = 0x8;
    static constexpr u32 STATE_WAIST = 0x10;

    // One body point of the rig.
    class Node : public VxObject {
        VX_DTI_DECLARE(Node)

    public:
        Node() = default;
        void registerProperties(VxPropertyList* list) override;

        f32 mBlend = 1.0f;
        VxMatrix mEff = vxIdentity();
        VxMatrix mWMat = vxIdentity();
        VxMatrix mOrgMat = vxIdentity();
        VxVector4 mEffOffset{0, 0, 0, 0};
        uModel* mpEffTgtModel = nullptr;
        u32 mEffTgtJntNo = 255;
        f32 mResist = 0.0f;
        bool mActive = false;
        bool mRotate = false;
        bool mEffTgtAlign = false;
        bool mAssigned = false;
        u32 mJntNo = 255;
        u32 mFBIKJntNo = 255;
    };

    // Hung on a target joint: overwrites it with the rig joint's world
    // matrix, keeping the target joint's own axis lengths.
    class uCnsFBIKMatrix : public uConstraint {
        VX_DTI_DECLARE(uCnsFBIKMatrix)

    public:
        uCnsFBIKMatrix() = default;
        ~uCnsFBIKMatrix() override;
        uCnsFBIKMatrix(const uCnsFBIKMatrix&) = delete;
        uCnsFBIKMatrix& operator=(const uCnsFBIKMatrix&) = delete;

        void registerProperties(VxPropertyList* list) override;
        void apply(uModel::Joint* joint, uModel* model) override;
        void update() override { attachJointNo(getModel(), mJoint); }
        void remove() override { detachJoint(); }
        cResource* getResource() const override { return nullptr; }

        void setup(uModel* model, u32 jointNo, uFullbodyIKHuman2* rig, u32 rigJointNo, u32 priority);
        bool setJoint(u32 jointNo);

        u32 mJoint = 0;
        VxMatrix mMat = vxIdentity();
        uFullbodyIKHuman2* mpRig = nullptr;
        u32 mFBIKJntNo = 255;

    private:
        s32 getJointProperty() const { return static_cast<s32>(mJoint); }
        void setJointProperty(s32 v) { setJoint(static_cast<u32>(v)); }
    };

    // Hung on a limb's first rig joint before the limb's IK: computes the
    // limb's goal and bend point from the nodes and the rig's pose and
    // hands both to the IK.
    class uCnsUpVectorCalc : public uConstraint {
        VX_DTI_DECLARE(uCnsUpVectorCalc)

    public:
        uCnsUpVectorCalc() = default;
        ~uCnsUpVectorCalc() override = default;
        uCnsUpVectorCalc(const uCnsUpVectorCalc&) = delete;
        uCnsUpVectorCalc& operator=(const uCnsUpVectorCalc&) = delete;

        void registerProperties(VxPropertyList* list) override;
        void apply(uModel::Joint* joint, uModel* model) override;
        void update() override { attachJointNo(getModel(), mJoint); }
        void remove() override { detachJoint(); }
        cResource* getResource() const override { return nullptr; }

        // Stores the number; re-attaches when a model is set (false without).
        bool setJoint(u32 jointNo);

        u32 mJoint = 0;
        uFullbodyIKHuman2* mpOwner = nullptr;
        uCnsIK* mpLimbIK = nullptr;
        s32 mLimb = 0;

    private:
        s32 getJointProperty() const { return static_cast<s32>(mJoint); }
        void setJointProperty(s32 v) { setJoint(static_cast<u32>(v)); }
    };

    uFullbodyIKHuman2();
    ~uFullbodyIKHuman2() override;
    uFullbodyIKHuman2(const uFullbodyIKHuman2&) = delete;
    uFullbodyIKHuman2& operator=(const uFullbodyIKHuman2&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void startup() override;
    void move() override;
    // The materials' update is not run, and the rig is never drawn.
    void movePassB() override {}
    void draw(cDraw*) override {}
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    void kill() override;
    // The rig's local pose from its joints' world matrices.
    void syncJointsFromWorld() override { rebuildLocalPose(); }
    // With apply, poses the target's assigned joints with the rig's; the
    // FBIK matrix constraints are disabled afterwards in every case.
    virtual void applyToTarget(bool apply);

    void setupRig(uModel* target, cResource* resource);
    void setTargetModel(uModel* model);
    uModel* getTargetModel() const { return mpTargetModel; }
    void setResource(cResource* resource);
    cResource* getResource() const;
    void assignJoint(u32 targetJointNo, u32 rigJointNo);
    static u32 jointOfNode(u32 node);
    static u32 nodeOfJoint(u32 joint);

    void solve();
    void prepareSolve();
    void solveBody();
    void captureNode(u32 node, u32 fallback);
    void updateEffector(Node* node);
    void rebuildLocalPose();

    static VxVector4* partialArcRotation(VxVector4* out, const VxVector4& from, const VxVector4& to, f32 t);
    static VxVector4* rotateAroundPivot(VxVector4* out, const VxVector4& p, const VxVector4& c, const VxVector4& q);

    Node mNode[kNodeNum];
    uCnsIK mRArm;
    uCnsIK mLArm;
    uCnsIK mRLeg;
    uCnsIK mLLeg;
    uCnsUpVectorCalc mLimbUpVector[4];
    uCnsMatrix mJointMatrix[kJointMatrixNum];
    uCnsLookAt mLookAt;
    u32 mPri = 10000;
    u32 mIteration = 30;
    f32 mSpineHandleLength = 20.0f;
    f32 mUpperBodyRotRate = 0.4f;
    f32 mUpperBodyTransRate = 0.3f;
    f32 mUpperBodySyncRate = 0.5f;
    f32 mLowerBodyRotRate = 0.2f;
    f32 mLowerBodyTransRate = 0.1f;
    f32 mLowerBodySyncRate = 0.3f;
    f32 mHeadLookAtRate = 0.5f;
    f32 mUpperBodyLookAtRate = 0.01f;
    f32 mLowerBodyLookAtRate = 0.01f;
    f32 mWaistHeightLimit = 30.0f;
    uModel* mpTargetModel = nullptr;
    rFullbodyIK* mpResource = nullptr;
    VxMatrix mBodyFrame = vxIdentity();
    VxMatrix mLowerBodyFrame = vxIdentity();
    VxMatrix mRootOrgMat = vxIdentity();
    VxMatrix mChestRel = vxIdentity();
    VxMatrix mRCollarRel = vxIdentity();
    VxMatrix mLCollarRel = vxIdentity();
    VxMatrix mUpperBodyRel = vxIdentity();
    VxMatrix mLowerBodyRel = vxIdentity();
    VxMatrix mSpineRel[5] = {vxIdentity(), vxIdentity(), vxIdentity(), vxIdentity(), vxIdentity()};
    f32 mRCollarRotBlend = 0.5f;
    f32 mLCollarRotBlend = 0.5f;
    f32 mRCollarUpBlend = 1.0f;
    f32 mRCollarDownBlend = 0.3f;
    f32 mRCollarFrontBlend = 0.5f;
    f32 mRCollarBackBlend = 0.5f;
    f32 mLCollarUpBlend = 1.0f;
    f32 mLCollarDownBlend = 0.3f;
    f32 mLCollarFrontBlend = 0.5f;
    f32 mLCollarBackBlend = 0.5f;
    bool mUseSpineRot = true;
    f32 mSpineUpperRotRate = 0.0f;
    f32 mSpine0RotRate = 4.0f;
    f32 mSpine1RotRate = 3.0f;
    f32 mSpine2RotRate = 2.0f;
    f32 mSpine3RotRate = 1.0f;
    f32 mSpine4RotRate = 0.0f;
    bool mLookAtWorldCoordRot = true;
    uCnsFBIKMatrix mFBIKMatrix[kNodeNum];
    u32 mState = 0;
    bool mUpdateTargetModel = true;

private:
    // The node standing for a rig joint number (node 26 for any other).
    Node& node(u32 rigJoint) { return mNode[nodeOfJoint(rigJoint)]; }
    // True when the model is set and sits on a move line before this one.
    bool isEarlierLine(const uModel* model) const;
    void writeRigJoint(u32 rigJoint, const VxMatrix& m);
    // The trunk output after the passes.
    struct SolveState;
    void outputPose(SolveState& s);
    // The steps of solveBody.
    void blendEffectors();
    void reachLengths(f32 reach[4]) const;
    void spineWeights(SolveState& s, f32 weight[6], f32* full) const;
    void pullByLegs(SolveState& s, const VxVector4& p0, const VxVector4& t32, const VxVector4& t42, const f32 reach[4],
                    VxVector4* A, VxVector4* B);
    VxVector4 turnUpperBody(SolveState& s, const VxVector4& S, const f32 weight[6], f32 full, VxVector4 K[6]) const;

    cResource* getResourceProperty() const { return getResource(); }
    void setResourceProperty(cResource* const* r) { setResource(r ? *r : nullptr); }
    VxObject* getEffectorJoint(u32 index) const;
    void setEffectorJoint(VxObject*, u32) {}
    u32 getEffectorJointCount() const { return 6; }
    VxObject* getJointAssign(u32 index) const;
    void setJointAssign(VxObject*, u32) {}
    u32 getJointAssignCount() const { return kAssignNum; }
};
