#pragma once
// The small analytic IK: a chain of three joints (two bones) or four (three
// bones), named by joint number root first, hooked on the effector joint.
// When the model has computed the effector it moves the chain so that the
// effector reaches its target (its animated position or mEffPos),
// optionally lifted onto the ground found below it, and optionally fits
// the effector to the ground normal. The solved world positions are left
// in mSolvePos; poseJoints writes them into the joints.
//
// Axis codes are 3 bits: bits 0-1 the axis (1 X, 2 Y, 3 Z, 0 none), bit 2
// the negative. Threads as uConstraint; no allocation per solve.

#include "engine/animation/uConstraint.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionParam.h"
#include "engine/collision/sCollisionQuery.h"

class rCnsTinyIK;

class uCnsTinyIK : public uConstraint {
    VX_DTI_DECLARE(uCnsTinyIK)

public:
    // mAttr bits.
    static constexpr u32 ATTR_EFF_POS = 0x001;
    static constexpr u32 ATTR_MEASURE_BONES = 0x002;
    static constexpr u32 ATTR_FLIP_KNEE = 0x004;
    static constexpr u32 ATTR_FLIP_SECOND = 0x008;
    static constexpr u32 ATTR_NO_RESIST = 0x010;
    static constexpr u32 ATTR_GROUND_CHECK = 0x100;
    static constexpr u32 ATTR_GROUND_FIT = 0x200;
    // mSolveFlags status bits.
    static constexpr u32 SOLVE_PUSH = 0x40;
    static constexpr u32 SOLVE_PULL = 0x80;
    static constexpr u32 SOLVE_ATTACHED = 0x100;
    static constexpr u32 SOLVE_RAN = 0x200;
    static constexpr u32 SOLVE_CACHE = 0x400;

    using Callback = void (*)(VxObject* object, uCnsTinyIK* ik);

    uCnsTinyIK();
    ~uCnsTinyIK() override;
    uCnsTinyIK(const uCnsTinyIK&) = delete;
    uCnsTinyIK& operator=(const uCnsTinyIK&) = delete;

    void registerProperties(VxPropertyList* list) override;
    void apply(uModel::Joint* joint, uModel* model) override;
    // Re-attaches to the effector and captures the bone lengths.
    void update() override;
    void remove() override;
    // An rCnsTinyIK is taken through bindResource; null or another class
    // changes nothing.
    void setResource(cResource* resource) override;
    cResource* getResource() const override;
    // Takes the settings and re-attaches; null detaches and keeps them.
    void bindResource(cResource* resource);

    // The axis code of cross(up, dir); 0 when they share an axis or one
    // names none.
    static u32 calcSideAxis(u32 dir, u32 up);
    // The world axis of a code in a matrix (zero for no axis).
    static VxVector4 axisOf(const VxMatrix& m, u32 code);
    u32 getIKSideAxis() const { return mSolveFlags & 7u; }
    u32 getFitSideAxis() const { return (mSolveFlags >> 3) & 7u; }
    void setIKDir(u32 code);
    void setIKUp(u32 code);
    void setFitDir(u32 code);
    void setFitUp(u32 code);
    void setJointNo(u32 index, u32 number);
    // Called after the positions are solved and before the joints are posed.
    void setCallback(VxObject* object, Callback callback) {
        mpCallbackObj = object;
        mCallback = callback;
    }

    void solve2Bone();
    void solve3Bone();
    // 2 on or below the ground (t lifted), 1 within the fade band, 0 else.
    u32 checkGround(VxVector4* t);
    void poseJoints(u32 n, uModel::Joint* const* joints, const VxVector4& u);
    void blendAnimation(u32 n, uModel::Joint* const* joints);

    u32 mAttr = 0;
    u8 mIKDir = 6;
    u8 mIKUp = 3;
    u8 mFitDir = 2;
    u8 mFitUp = 7;
    u8 mBlendMode = 1;
    u8 mJntRotMode = 1;
    u8 mEffRotMode = 1;
    u8 mFitMode = 1;
    u8 mFitBlendMode = 0;
    u8 mJointNo[4] = {255, 255, 255, 255};
    f32 m3BonePullResist = 1.0f;
    f32 m3BonePushResist = 1.0f;
    u32 mCollisionMode = 0;
    f32 mGroundOffset = 10.0f;
    f32 mGroundBlendDist = 10.0f;
    f32 mCheckGroundLengthUpper = 100.0f;
    f32 mCheckGroundLengthLower = 100.0f;
    sCollision::Param mColParam{0x7fffffffu, 0x3fffffffu, 0, 0, 10, 0, 1, 1, 0, 1};
    u32 mCashTargetJntNo = 255;
    f32 mCashRange = 100.0f;
    VxVector4 mEffPos{0, 0, 0, 0};
    VxVector4 mSolvePos[4] = {};
    VxVector4 mGroundNormal{0, 1, 0, 0};
    sCollision::TriangleInfo mGroundHit;
    u32 mSolveJointNum = 0;
    f32 mBoneLength[3] = {};
    f32 mGroundDist = 0.0f;
    u32 mGroundState = 0;
    f32 mGroundLevel = 0.0f;
    f32 mFitBlendRate = 0.0f;
    uCnsTinyIK* mpCashShareIK = nullptr;
    VxObject* mpCallbackObj = nullptr;
    Callback mCallback = nullptr;
    u32 mSolveFlags = 0;
    rCnsTinyIK* mpResource = nullptr;

private:
    struct Frame;
    // The joints of the chain in a model: their count (stops at 255, an
    // unmapped number or a missing joint).
    u32 countChain(uModel* model, uModel::Joint** joints) const;
    bool prepare(u32 n, Frame* f);
    f32 modelScale() const;
    u8 getJointNoProperty(u32 i) const { return i < 4 ? mJointNo[i] : static_cast<u8>(255); }
    void setJointNoProperty(u8 v, u32 i) { setJointNo(i, v); }
    u32 getJointNoCount() const { return 4; }
    void setResourcePointer(cResource* const* r) { bindResource(r ? *r : nullptr); }
    u32 getIKDir() const { return mIKDir; }
    u32 getIKUp() const { return mIKUp; }
    u32 getFitDir() const { return mFitDir; }
    u32 getFitUp() const { return mFitUp; }
    u32 getAttrProperty() const { return mAttr; }
    void setAttrProperty(u32 v) { mAttr = v & 0xFFFu; }
    u32 getBlendMode() const { return mBlendMode; }
    void setBlendMode(u32 v) { mBlendMode = static_cast<u8>(v & 1u); }
    u32 getJntRotMode() const { return mJntRotMode; }
    void setJntRotMode(u32 v) { mJntRotMode = static_cast<u8>(v & 1u); }
    u32 getEffRotMode() const { return mEffRotMode; }
    void setEffRotMode(u32 v) { mEffRotMode = static_cast<u8>(v & 3u); }
    u32 getFitMode() const { return mFitMode; }
    void setFitMode(u32 v) { mFitMode = static_cast<u8>(v & 3u); }
    u32 getFitBlendMode() const { return mFitBlendMode; }
    void setFitBlendMode(u32 v) { mFitBlendMode = static_cast<u8>(v & 3u); }
};
