#pragma once
// Bends a chain of three or four consecutive joints so that the last one,
// the effector, reaches a target, the bend kept in a plane given by an up
// point. The target is set from outside, taken from a joint of another
// model, or the effector's own animated position; optional effector and
// joint limits and a ground test under the effector shape the result.
//
// The IK hangs on the chain's root joint: when the model reaches the root
// it solves the whole chain (apply) and leaves one solved matrix per chain
// joint in its JointInfo; the per-joint constraint (uCnsJoint) of each
// later chain joint writes that joint when the model reaches it. The root's
// per-joint constraint is run by the IK itself.
//
// Axis codes select a row of a joint's world matrix: 0 X, 1 Y, 2 Z, 3-5
// the same rows negated. Angles of the settings are degrees. Threads as
// uConstraint; the solve allocates nothing.

#include "engine/animation/uConstraint.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionParam.h"
#include "engine/collision/sCollisionQuery.h"

class rCnsIK;

class uCnsIK : public uConstraint {
    VX_DTI_DECLARE(uCnsIK)

public:
    static constexpr u32 kMaxJoints = 4;
    // mStatus bits.
    static constexpr u32 STATUS_GROUND = 0x1;
    static constexpr u32 STATUS_OUT_OF_REACH = 0x2;
    static constexpr u32 STATUS_NEAR_GROUND = 0x4;
    static constexpr u32 STATUS_FIT_BLENDED = 0x8;

    class JointInfo;

    // The per-joint constraint of a chain joint: writes the solved matrix
    // into the joint, faded in by the IK's weight.
    class uCnsJoint : public uConstraint {
        VX_DTI_DECLARE(uCnsJoint)

    public:
        uCnsJoint() = default;
        void registerProperties(VxPropertyList* list) override;
        void apply(uModel::Joint* joint, uModel* model) override;
        void setResource(cResource*) override {}
        cResource* getResource() const override { return nullptr; }

        uCnsIK* mpCnsIK = nullptr;
        JointInfo* mpJointInfo = nullptr;
        bool mIsEffector = false;

    private:
        void applyChainJoint(uModel::Joint* joint, uModel* model);
        void applyEffector(uModel::Joint* joint, uModel* model);
        // The local position toward the parent, kept at the solved bone length.
        VxVector4 boneOffset(const VxMatrix& local) const;
    };

    // One joint of the chain and what the solve keeps of it.
    class JointInfo : public VxObject {
        VX_DTI_DECLARE(JointInfo)

    public:
        JointInfo();
        JointInfo(const JointInfo&) = delete;
        JointInfo& operator=(const JointInfo&) = delete;
        void registerProperties(VxPropertyList* list) override;
        // Stores the number (negative: -1), re-attaches this joint's
        // constraint when a model is bound, and recounts the chain.
        bool setJointNo(s32 n);
        s32 getJointNo() const { return mJntNo; }

        VxMatrix mFrame = vxIdentity();
        VxMatrix mSolveFrame = vxIdentity();
        VxMatrix mResultMat = vxIdentity();
        VxMatrix mResultLocal = vxIdentity();
        VxMatrix mBendMat = vxIdentity();
        VxMatrix mJointOffset = vxIdentity();
        VxVector4 mAxisScale{1, 1, 1, 0};
        f32 mDirScale = 1.0f;
        f32 mOffset = 0.0f;
        f32 mScaleOffset = 1.0f;
        s32 mJntNo = -1;
        uCnsJoint mCnsJoint;
        uModel::Joint* mpJoint = nullptr;
        uCnsIK* mpCnsIK = nullptr;
        VxVector4 mLimitMemory{0, 0, 0, 0};
        s32 mIndex = 0;
        f32 mLen = 0.0f;
        bool mLimitHit = false;
        f32 mRotMin = -90.0f;
        f32 mRotMax = 90.0f;
        bool mReverse = false;

    private:
        s32 getJointNoProperty() const { return mJntNo; }
        void setJointNoProperty(s32 n) { setJointNo(n); }
    };

    uCnsIK();
    ~uCnsIK() override;
    uCnsIK(const uCnsIK&) = delete;
    uCnsIK& operator=(const uCnsIK&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    u32 getDependJointNum() const override;
    uModel::Joint* getDependJoint(u32 index) const override;
    void setPriority(u32 priority) override;
    // The solve.
    void apply(uModel::Joint* joint, uModel* model) override;
    // Re-attaches the chain; numbers after the first unused one are dropped.
    void update() override;
    // Detaches the IK and the later joints' constraints.
    void remove() override;
    // Takes the chain and the settings of an rCnsIK; a resource of another
    // class changes nothing.
    void setResource(cResource* resource) override;
    cResource* getResource() const override;
    // Both target models follow the bound model.
    void setModel(uModel* model) override;
    void setJoints(uModel::Joint* const* joints, u32 count) override;

    void setEffectorPos(const VxVector4& p);
    void setModelResource(uModel* model, cResource* resource);
    void setUpVectorPos(const VxVector4& p);
    // mJointNum := the leading run of used chain joints; mEffNo its last.
    void recount();

    // ---- Solver pieces ----
    bool captureChain(uModel* model, JointInfo* joints, u32 count, s32 dirCode, s32 upCode);
    void buildResultMatrices(uModel* model, JointInfo* joints, u32 count);
    void solveTwoBone(JointInfo& j0, JointInfo& j1, JointInfo& j2, const VxVector4& d, const VxMatrix& o,
                      const VxMatrix& l);
    void solveThreeBone(JointInfo& j0, JointInfo& j1, JointInfo& j2, JointInfo& j3, const VxVector4& d,
                        const VxMatrix& o, const VxMatrix& l);
    // Keeps F's bone axis inside [min, max] degrees in R's X-Y plane; true
    // when F changed. With memory a bone that leaves the range goes back
    // to the side where it last was inside.
    virtual bool limitJointRotation(VxMatrix* f, const VxMatrix& r, f32 minDeg, f32 maxDeg, VxVector4* memory);
    virtual bool limitEffector(VxMatrix* o, VxVector4* d, VxVector4* t, const VxVector4& up, VxVector4* memory,
                               const VxMatrix& l, f32 pitchMin, f32 pitchMax, f32 rotMin, f32 rotMax, f32 distMin,
                               f32 distMax);
    // 1 the sole is on the ground (p set onto it), 2 within the heel
    // height above it, 0 higher.
    virtual s32 checkGround(VxVector4* p, sCollision::TriangleInfo* hit);

    rCnsIK* mpCnsIKRes = nullptr;
    VxMatrix mEffectorRot = vxIdentity();
    VxVector4 mEffLimitMemory{0, 0, 0, 0};
    u32 mStatus = 0;
    s32 mJointNum = 3;
    s32 mEffNo = 2;
    s32 mGroundHit = 0;
    sCollision::TriangleInfo mGroundHitInfo;
    bool mEffectorLimited = false;
    s32 mDir = 4;
    s32 mUp = 2;
    s32 mFitUp = 2;
    s32 mFitDir = 1;
    JointInfo mJointInfo[kMaxJoints];
    bool mEffectorLimitEnable = false;
    f32 mEffPitchMin = -45.0f;
    f32 mEffPitchMax = 45.0f;
    f32 mEffDistMin = 20.0f;
    f32 mEffDistMax = 100.0f;
    f32 mEffRotMin = -90.0f;
    f32 mEffRotMax = 90.0f;
    bool mJointLimitEnable = false;
    bool mCollisionEnable = false;
    f32 mHeelOffset = 10.0f;
    f32 mHeelHeight = 10.0f;
    bool mFit = true;
    bool mGroundDistAdapt = false;
    f32 mCheckGroundLengthUpper = 100.0f;
    f32 mCheckGroundLengthLower = 50.0f;
    VxVector4 mGroundNormal{0, 1, 0, 0};
    f32 mGroundDistance = 200.0f;
    f32 mGroundLevel = -100000000.0f;
    s32 mEffLimitMode = 0;
    s32 mJointLimitMode = 1;
    s32 mCollisionMode = 0;
    s32 mEffectorBehavior = 0;
    s32 mLimitCoord = 0;
    VxVector4 mLimitCoordOffset{0, 0, 0, 0};
    u32 mEffectorControl = 0;
    VxMatrix mOffsetMat = vxIdentity();
    VxVector4 mTransScale{1, 1, 1, 0};
    VxVector4 mCenterPosOffset{0, 0, 0, 0};
    s32 mCenterRefJntNo = -1;
    sCollision::Param mCollisionParam{0x7fffffffu, 0x3fffffffu, 0, 0, 10, 0, 1, 1, 0, 1};
    f32 mRootBendWeightNear = 0.5f;
    f32 mRootBendWeightFar = 0.5f;
    f32 mRootBendDistNear = 0.0f;
    f32 mRootBendDistFar = 200.0f;
    bool mRootBendFixed = false;
    VxVector4 mEffectorPos{0, 0, 0, 0};
    VxVector4 mUpVectorPos{0, 0, 0, 0};
    uModel* mpEffectorTargetModel = nullptr;
    u32 mEffectorTargetJointNo = 0;
    uModel* mpUpVectorTargetModel = nullptr;
    u32 mUpVectorTargetJointNo = 0;
    f32 mLastGroundHeight = 0.0f;
    bool mLastGroundValid = false;
    bool mManipulateEffectorPos = false;
    bool mManipulateEffectorRot = false;
    bool mManipulateUpVector = false;
    bool mEffectorTargetModelEnable = false;
    bool mUpVectorTargetModelEnable = false;
    bool mUseScale = true;

private:
    // The chain's numbers are usable: 3 or 4 joints, all different.
    bool chainValid() const;
    uModel::Joint* effectorTarget() const;
    uModel::Joint* upVectorTarget() const;
    void effectorControl(uModel* model, const VxMatrix& w);
    u32 getStatusProperty() const { return mStatus; }
    uModel* getEffectorTargetModelProperty() const { return mpEffectorTargetModel; }
    void setEffectorTargetModelProperty(uModel* m) {
        mpEffectorTargetModel = m;
        mManipulateEffectorPos = false;
    }
    VxObject* getJointInfoProperty(u32 i) const {
        return i < kMaxJoints ? const_cast<JointInfo*>(&mJointInfo[i]) : nullptr;
    }
    void setJointInfoProperty(JointInfo* info, u32 i) {
        if (i < kMaxJoints && info) mJointInfo[i].setJointNo(info->mJntNo);
    }
    u32 getJointInfoCount() const { return kMaxJoints; }
};
