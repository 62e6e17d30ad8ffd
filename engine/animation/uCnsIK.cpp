// Index (its sections, in order):
//   JointInfo
//   uCnsIK: set-up
//   The solve
//   The per-joint constraint

#include "engine/animation/uCnsIK.h"

#include <cmath>

#include "engine/animation/rConstraint.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVectorOps.h"

// Bends a chain of three or four joints of one model so that its last joint reaches a target
// point, with optional rotation limits, ground contact and scaled bones. The unit itself hangs on
// the first joint, and its apply runs the whole solve there: it captures the chain as bone frames,
// picks target and bend plane, solves, and stores a result matrix per joint. The later joints
// carry child constraints that read those stored results, so the first joint must be applied
// before them. Joint numbers go through setJointNo, which keeps attachments and joint count in
// step.
VX_DTI_DEFINE(uCnsIK, uConstraint, 0);
VX_DTI_DEFINE_NAMED(uCnsIK::JointInfo, "uCnsIK::JointInfo", VxObject, 0);
VX_DTI_DEFINE_NAMED(uCnsIK::uCnsJoint, "uCnsIK::uCnsJoint", uConstraint, VxDTI::ATTR_HIDDEN);

namespace {

// Keeps rounding, or sides that form no triangle, from handing a cosine outside -1 to 1 to the
// sine and angle code.
f32 clampUnit(f32 v) { return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v); }

// The law of cosines for the angle between sides a and b opposite c; a
// degenerate triangle (a side of no length) counts as straight.
f32 cosineOf(f32 a, f32 b, f32 c) {
    // Written as a negated comparison so that a NaN side also takes the straight answer instead of
    // reaching the division.
    const f32 den = 2.0f * a * b;
    if (!(den > kVxEpsilon)) return 1.0f;
    // Sides 3 and 4 opposite 5 give (9 + 16 - 25) / 24 = 0, a right angle. Sides that cannot close
    // are clamped: a = 8, b = 3, c = 4 gives 57 / 48, which becomes 1, so an unreachable target
    // yields a straight chain and not a NaN.
    return clampUnit((a * a + b * b - c * c) / den);
}

// The root is the one for angles from 0 to 180 degrees, so the result is not negative; the callers
// put the sign on from mReverse. The fmax guards against a tiny negative value from rounding.
f32 sineOf(f32 c) { return std::sqrt(std::fmax(0.0f, 1.0f - c * c)); }

// A turn in the x-y plane with a shift of t along x. Multiplied in front of a frame, it turns the
// bone inside that frame's bend plane and starts it t units along the frame's x axis, which is
// where the previous bone ends.
VxMatrix bend(f32 c, f32 s, f32 t) {
    VxMatrix m = vxIdentity();
    m.m[0][0] = c, m.m[0][1] = s;
    m.m[1][0] = -s, m.m[1][1] = c;
    m.m[3][0] = t;
    return m;
}

// Clears the fourth value, so a position row taken this way can be added to or subtracted from
// directions without carrying its w along.
VxVector4 row3(const VxMatrix& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2], 0.0f}; }

// The row of an axis code (0-5), negated for 3-5.
VxVector4 axisRow(const VxMatrix& m, s32 code) {
    // Code 4 gives c = 4, row 1, negated. The modulo keeps the row index within 0-2 whatever the
    // code holds.
    const u32 c = static_cast<u32>(code) % 6u;
    const VxVector4 r = row3(m, static_cast<int>(c % 3u));
    return c >= 3 ? vxScale(r, -1.0f) : r;
}

// A vector shorter than kVxEpsilon comes back unchanged, so callers cannot count on length one for
// degenerate input.
VxVector4 unit3(const VxVector4& v) {
    const f32 len = vxLength3(v);
    return len >= kVxEpsilon ? vxScale(v, 1.0f / len) : v;
}

// Rows 0-2 divided by their four-value lengths (short rows stay); the
// lengths go to len.
VxMatrix normalised(const VxMatrix& m, f32 len[3] = nullptr) {
    // Starts from a full copy, so row 3 and rows too short to divide pass through; len still
    // receives the true length of a short row.
    VxMatrix r = m;
    for (int k = 0; k < 3; ++k) {
        const f32 l = vxLength4(vxRow(m, k));
        if (len) len[k] = l;
        if (l >= kVxEpsilon) vxSetRow(r, k, vxScale(vxRow(m, k), 1.0f / l));
    }
    return r;
}

// m x the rigid inverse of p (p's axis rows taken as they are). With
// `lengths`, row 3 is divided by them (p's rows were normalised from them).
VxMatrix rigidLocal(const VxMatrix& m, const VxMatrix& p, const f32* lengths = nullptr) {
    // For a row with w 1 the two dot products amount to (m's position - p's position) measured
    // along p's axes; for an axis row with w 0 the translation term drops out. With p unrotated at
    // x = 5 and m at x = 7 the local x is 2, and a length of 2 for that axis makes it 1.
    VxMatrix r;
    const VxVector4 t = row3(p, 3);
    for (int i = 0; i < 4; ++i) {
        const VxVector4 mi = vxRow(m, i);
        for (int c = 0; c < 3; ++c) {
            f32 v = vxDot3(mi, row3(p, c)) + mi.w * -vxDot3(t, row3(p, c));
            if (i == 3 && lengths && lengths[c] >= kVxEpsilon) v /= lengths[c];
            r.m[i][c] = v;
        }
        r.m[i][3] = mi.w;
    }
    r.m[3][3] = 1.0f;
    return r;
}

// The fourth column is cleared so that the rows count as directions: normalised measures four
// values and rigidLocal multiplies the translation by w.
VxMatrix rotationRows(const VxVector4& q) {
    VxMatrix m = quaternionToMatrix(q);
    for (int k = 0; k < 3; ++k) m.m[k][3] = 0.0f;
    return m;
}

// Rotation and translation without the joint's mScale; captureChain brings the scale in separately
// when mUseScale is on.
VxMatrix localMatrix(const uModel::Joint& j) {
    VxMatrix m = rotationRows(j.mQuat);
    m.m[3][0] = j.mTrans.x, m.m[3][1] = j.mTrans.y, m.m[3][2] = j.mTrans.z, m.m[3][3] = 1.0f;
    return m;
}

// A joint without a parent is measured against the model's own world matrix, so callers need no
// special case for the top of the skeleton. The result is a reference into live data; callers that
// change or normalise it copy it first.
const VxMatrix& parentOf(uModel::Joint* joint, uModel* model) {
    if (uModel::Joint* p = joint->getParentJoint()) return p->mWorld;
    return *model->getWorldMatrix(-1);
}

}  // namespace

// ---- JointInfo ----

uCnsIK::JointInfo::JointInfo() { mCnsJoint.mpJointInfo = this; }

// The joint number goes through an accessor so that a write also moves the attachment and recounts
// the chain. mLen is read-only because captureChain works it out again for a solve.
void uCnsIK::JointInfo::registerProperties(VxPropertyList* list) {
    list->addAccessor<VX_TYPE_S32, &JointInfo::getJointNoProperty, &JointInfo::setJointNoProperty>(this, "mJntNo");
    list->addMember<VX_TYPE_F32>(this, "mRotMin", &mRotMin);
    list->addMember<VX_TYPE_F32>(this, "mRotMax", &mRotMax);
    list->addMember<VX_TYPE_BOOL>(this, "mReverse", &mReverse);
    list->addMember<VX_TYPE_F32>(this, "mOffset", &mOffset);
    list->addMember<VX_TYPE_F32>(this, "mScaleOffset", &mScaleOffset);
    list->addMember<VX_TYPE_F32>(this, "mLen", &mLen, VxProperty::ATTR_READONLY);
}

bool uCnsIK::JointInfo::setJointNo(s32 n) {
    // Negative numbers are folded to -1 because recount and setPriority compare with exactly -1 to
    // find the end of the chain.
    mJntNo = n < 0 ? -1 : n;
    if (!mpCnsIK) return true;
    if (uModel* model = mpCnsIK->getModel()) {
        // Slot 0 hangs the unit itself on the joint, so reaching that joint starts the solve; the
        // other slots hang their own child constraint, which applies the stored result.
        uConstraint* c = mIndex == 0 ? static_cast<uConstraint*>(mpCnsIK) : &mCnsJoint;
        if (mJntNo < 0)
            c->detachJoint();
        else
            c->attachJointNo(model, static_cast<u32>(mJntNo));
    }
    // Runs with or without a model, so mJointNum and mEffNo follow the numbers even before
    // anything is attached.
    mpCnsIK->recount();
    return true;
}

// ---- uCnsIK: set-up ----

uCnsIK::uCnsIK() {
    // The back links must be in place before the numbers are set below: setJointNo stops early
    // without mpCnsIK and would leave the chain uncounted.
    for (u32 i = 0; i < kMaxJoints; ++i) {
        mJointInfo[i].mIndex = static_cast<s32>(i);
        mJointInfo[i].mpCnsIK = this;
        mJointInfo[i].mCnsJoint.mpCnsIK = this;
    }
    // The default chain is joints 1, 2 and 3, until a resource or the properties name others.
    for (s32 i = 0; i < 3; ++i) mJointInfo[i].setJointNo(i + 1);
}

// Detaches the unit and its children while the joint records still exist, then gives back the
// reference that setResource took.
uCnsIK::~uCnsIK() {
    if (getModel()) remove();
    cResource* held = mpCnsIKRes;
    releaseResource(&held);
}

cResource* uCnsIK::getResource() const { return mpCnsIKRes; }

// The order matters: setResource copies a ground level from the resource, and the line after it
// replaces that with a level far below. The fallback plane in checkGround then stays out of reach
// until a level is set again.
void uCnsIK::setModelResource(uModel* model, cResource* resource) {
    setModel(model);
    setResource(resource);
    mGroundLevel = -100000000.0f;
}

void uCnsIK::setResource(cResource* resource) {
    // A resource of another kind is ignored and the current one stays; null passes this test and
    // goes on to release it.
    if (resource && !resource->isKindOf(&rCnsIK::DTI)) return;
    cResource* held = mpCnsIKRes;
    releaseResource(&held);
    mpCnsIKRes = nullptr;
    // With null, or when addRef fails, the unit ends up holding no resource, while the settings
    // copied from the earlier one stay in force.
    if (!resource || !resource->addRef()) return;
    mpCnsIKRes = static_cast<rCnsIK*>(resource);
    uConstraint::setResource(resource);
    const rCnsIK& r = *mpCnsIKRes;
    // Clears every slot first, so a resource with three joints does not leave a fourth from the
    // previous chain. Each call also detaches that slot when a model is set.
    for (u32 i = 0; i < kMaxJoints; ++i) mJointInfo[i].setJointNo(-1);
    // The chain holds four joints; records past them are not read.
    for (s32 i = 0; i < r.mJointNum && i < static_cast<s32>(kMaxJoints); ++i) {
        JointInfo& ji = mJointInfo[i];
        const rCnsIK::JointInfo& src = r.mJoint[i];
        ji.setJointNo(src.mJntNo);
        ji.mRotMin = src.mRotMin, ji.mRotMax = src.mRotMax, ji.mReverse = src.mReverse;
        ji.mOffset = src.mOffset, ji.mScaleOffset = src.mScaleOffset;
    }
    mUseScale = r.mUseScale;
    mDir = r.mDir, mUp = r.mUp, mFitDir = r.mFitDir, mFitUp = r.mFitUp;
    mEffectorLimitEnable = r.mEffectorLimitEnable;
    mEffPitchMin = r.mEffPitchMin, mEffPitchMax = r.mEffPitchMax;
    mEffRotMin = r.mEffRotMin, mEffRotMax = r.mEffRotMax;
    mEffDistMin = r.mEffDistMin, mEffDistMax = r.mEffDistMax;
    mJointLimitEnable = r.mJointLimitEnable;
    mEffectorTargetModelEnable = r.mEffectorTargetModelEnable;
    mEffectorTargetJointNo = r.mEffectorTargetJointNo;
    // A resource that names its own target model drops the current target pointer, which setModel
    // had pointed at the unit's own model, and ends manual control of the position. The up vector
    // below follows the same rule.
    if (r.mEffectorTargetModel) {
        mpEffectorTargetModel = nullptr;
        mManipulateEffectorPos = false;
    }
    mUpVectorTargetModelEnable = r.mUpVectorTargetModelEnable;
    mUpVectorTargetJointNo = r.mUpVectorTargetJointNo;
    if (r.mUpVectorTargetModel) {
        mpUpVectorTargetModel = nullptr;
        mManipulateUpVector = false;
    }
    mCollisionEnable = r.mCollisionEnable;
    mHeelOffset = r.mHeelOffset;
    // A negative height becomes 0. applyEffector then takes its all-or-nothing branch, since it
    // divides by this height only above 0.1.
    mHeelHeight = r.mHeelHeight > 0.0f ? r.mHeelHeight : 0.0f;
    mFit = r.mFit;
    mCheckGroundLengthUpper = r.mCheckGroundLengthUpper, mCheckGroundLengthLower = r.mCheckGroundLengthLower;
    mGroundLevel = r.mGroundLevel, mGroundDistAdapt = r.mGroundDistAdapt;
    // The remembered ground height belongs to the previous settings, so checkGround must find a
    // hit before it uses that height again.
    mLastGroundValid = false;
    mEffLimitMode = r.mEffLimitMode, mJointLimitMode = r.mJointLimitMode;
    mCollisionMode = r.mCollisionMode, mEffectorBehavior = r.mEffectorBehavior;
    mRootBendFixed = r.mRootBend;
    mLimitCoord = r.mLimitCoord;
    mLimitCoordOffset = {r.mLimitCoordOffset.x, r.mLimitCoordOffset.y, r.mLimitCoordOffset.z, 0.0f};
    mEffectorControl = r.mEffectorControl, mOffsetMat = r.mOffsetMat, mCenterRefJntNo = r.mCenterRefJntNo;
    mCenterPosOffset = {r.mCenterPosOffset.x, r.mCenterPosOffset.y, r.mCenterPosOffset.z, 0.0f};
    mTransScale = {r.mTransScale.x, r.mTransScale.y, r.mTransScale.z, 0.0f};
}

// Members that code derives are listed read-only: mJointNum and mEffNo come from recount and
// mGroundDistance from checkGround.
void uCnsIK::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addAccessorCustom<&uConstraint::getResourceProperty, &uConstraint::setResourceProperty>(this, "mpCnsIKRes",
                                                                                                  "resource");
    list->addMember<VX_TYPE_S32>(this, "Dir", &mDir);
    list->addMember<VX_TYPE_S32>(this, "Up", &mUp);
    list->addMember<VX_TYPE_BOOL>(this, "mUseScale", &mUseScale);
    list->addMember<VX_TYPE_S32>(this, "mJointNum", &mJointNum, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_S32>(this, "mEffNo", &mEffNo, VxProperty::ATTR_READONLY);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &uCnsIK::getJointInfoProperty, &uCnsIK::setJointInfoProperty,
                             &uCnsIK::getJointInfoCount>(this, "mJointInfo");
    // The status is not saved because apply clears it to 0 and builds it up again for a solve.
    list->addAccessor<VX_TYPE_U32, &uCnsIK::getStatusProperty>(this, "IK Status",
                                                               VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_U32>(this, "mEffectorControl", &mEffectorControl);
    list->addMember<VX_TYPE_MATRIX44>(this, "mOffsetMat", &mOffsetMat);
    list->addMember<VX_TYPE_S32>(this, "mCenterRefJntNo", &mCenterRefJntNo);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCenterPosOffset", &mCenterPosOffset);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTransScale", &mTransScale);
    list->addMember<VX_TYPE_BOOL>(this, "Manipulate EffectorPos", &mManipulateEffectorPos);
    list->addMember<VX_TYPE_BOOL>(this, "Manipulate Up Vector", &mManipulateUpVector);
    list->addMember<VX_TYPE_VECTOR3>(this, "mEffectorPos", &mEffectorPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mUpVectorPos", &mUpVectorPos);
    list->addMember<VX_TYPE_BOOL>(this, "Manipulate EffectorRot", &mManipulateEffectorRot);
    list->addMember<VX_TYPE_BOOL>(this, "mEffectorTargetModelEnable", &mEffectorTargetModelEnable);
    list->addMember<VX_TYPE_BOOL>(this, "mUpVectorTargetModelEnable", &mUpVectorTargetModelEnable);
    list->addAccessor<VX_TYPE_CLASSREF, &uCnsIK::getEffectorTargetModelProperty,
                      &uCnsIK::setEffectorTargetModelProperty>(this, "mpEffectorTargetModel",
                                                               VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_U32>(this, "mEffectorTargetJointNo", &mEffectorTargetJointNo);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpUpVectorTargetModel", &mpUpVectorTargetModel,
                                      VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_U32>(this, "mUpVectorTargetJointNo", &mUpVectorTargetJointNo);
    list->addMember<VX_TYPE_BOOL>(this, "Effector Limit", &mEffectorLimitEnable);
    list->addMember<VX_TYPE_F32>(this, "mEffPitchMin", &mEffPitchMin);
    list->addMember<VX_TYPE_F32>(this, "mEffPitchMax", &mEffPitchMax);
    list->addMember<VX_TYPE_F32>(this, "mEffRotMin", &mEffRotMin);
    list->addMember<VX_TYPE_F32>(this, "mEffRotMax", &mEffRotMax);
    list->addMember<VX_TYPE_F32>(this, "mEffDistMin", &mEffDistMin);
    list->addMember<VX_TYPE_F32>(this, "mEffDistMax", &mEffDistMax);
    list->addMember<VX_TYPE_S32>(this, "Effector Limit Mode", &mEffLimitMode);
    list->addMember<VX_TYPE_BOOL>(this, "Joint Limit", &mJointLimitEnable);
    list->addMember<VX_TYPE_S32>(this, "Joint Limit Mode", &mJointLimitMode);
    list->addMember<VX_TYPE_S32>(this, "Limit Coordinate", &mLimitCoord);
    list->addMember<VX_TYPE_VECTOR3>(this, "Limit Coordinate Offset", &mLimitCoordOffset);
    list->addMember<VX_TYPE_S32>(this, "Effector Behavior", &mEffectorBehavior);
    list->addMember<VX_TYPE_BOOL>(this, "mCollisionEnable", &mCollisionEnable);
    list->addMember<VX_TYPE_S32>(this, "Collision Mode", &mCollisionMode);
    list->addMember<VX_TYPE_F32>(this, "mHeelOffset", &mHeelOffset);
    list->addMember<VX_TYPE_F32>(this, "mHeelHeight", &mHeelHeight);
    list->addMember<VX_TYPE_BOOL>(this, "Fit Heel", &mFit);
    list->addMember<VX_TYPE_BOOL>(this, "Ground Distance Adapt", &mGroundDistAdapt);
    list->addMember<VX_TYPE_S32>(this, "mFitDir", &mFitDir);
    list->addMember<VX_TYPE_S32>(this, "mFitUp", &mFitUp);
    list->addMember<VX_TYPE_F32>(this, "Check Upper", &mCheckGroundLengthUpper);
    list->addMember<VX_TYPE_F32>(this, "Check Lower", &mCheckGroundLengthLower);
    list->addMember<VX_TYPE_F32>(this, "Ground Level", &mGroundLevel);
    list->addMember<VX_TYPE_VECTOR3>(this, "Ground Normal", &mGroundNormal);
    list->addMember<VX_TYPE_F32>(this, "mGroundDistance", &mGroundDistance, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "CollisionType", &mCollisionParam.mScrTypeMask);
    list->addMember<VX_TYPE_U32>(this, "CollisionFilter", &mCollisionParam.mAttributeMask);
    list->addMember<VX_TYPE_U32>(this, "CollisionCheckGroupBit", &mCollisionParam.mScrGroupMask);
}

// captureChain overwrites mIsEffector on a solve, so a value written through this property lasts
// until the next capture.
void uCnsIK::uCnsJoint::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mIsEffector", &mIsEffector);
}

// Counts the leading slots in use, so a gap ends the chain: numbers 5, 6, -1, 8 count as two
// joints. An empty chain leaves mEffNo as it was, which keeps it from becoming -1 and indexing
// before the array.
void uCnsIK::recount() {
    s32 n = 0;
    while (n < static_cast<s32>(kMaxJoints) && mJointInfo[n].mJntNo != -1) ++n;
    mJointNum = n;
    if (n != 0) mEffNo = n - 1;
}

// Both stored points are world positions and must move with the world origin. The offset's own w
// is left out so that theirs does not change.
void uCnsIK::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    mEffectorPos = vxAdd(mEffectorPos, {offset.x, offset.y, offset.z, 0.0f});
    mUpVectorPos = vxAdd(mUpVectorPos, {offset.x, offset.y, offset.z, 0.0f});
}

// Null when the target is switched off, has no model, or the joint is not found; apply then keeps
// the position it already has. Just the low byte of the number is used for the lookup.
uModel::Joint* uCnsIK::effectorTarget() const {
    if (!mEffectorTargetModelEnable || !mpEffectorTargetModel) return nullptr;
    return mpEffectorTargetModel->findJoint(mEffectorTargetJointNo & 0xFFu);
}

uModel::Joint* uCnsIK::upVectorTarget() const {
    if (!mUpVectorTargetModelEnable || !mpUpVectorTargetModel) return nullptr;
    return mpUpVectorTargetModel->findJoint(mUpVectorTargetJointNo & 0xFFu);
}

// Counts targets that were really found, which has to agree with the order getDependJoint hands
// them out.
u32 uCnsIK::getDependJointNum() const { return (effectorTarget() ? 1u : 0u) + (upVectorTarget() ? 1u : 0u); }

uModel::Joint* uCnsIK::getDependJoint(u32 index) const {
    uModel::Joint* e = effectorTarget();
    uModel::Joint* u = upVectorTarget();
    if (mEffectorTargetModelEnable && mUpVectorTargetModelEnable) {
        // With both targets on but the effector's joint not found, the count is 1, so index 0 must
        // yield the up vector joint instead of null.
        if (index == 0) return e ? e : u;
        return index == 1 ? u : nullptr;
    }
    // With one target switched on the index is not looked at; the count is at most 1 here.
    if (mEffectorTargetModelEnable) return e;
    if (mUpVectorTargetModelEnable) return u;
    return nullptr;
}

void uCnsIK::setPriority(u32 priority) {
    uConstraint::setPriority(priority);
    // Slot 0 is skipped because the unit stands in for its child. The children copy mPriority
    // after the base call, so they hold whatever value the unit ended up with.
    for (u32 i = 1; i < kMaxJoints && mJointInfo[i].mJntNo != -1; ++i) mJointInfo[i].mCnsJoint.setPriority(mPriority);
}

// Detaches the unit and the children of slots 1 and up; the joint numbers stay, so update can
// attach again. Manual positioning ends here, so a caller must give its position again after
// remove or update.
void uCnsIK::remove() {
    detachJoint();
    for (u32 i = 1; i < kMaxJoints; ++i) mJointInfo[i].mCnsJoint.detachJoint();
    mManipulateEffectorPos = false;
}

void uCnsIK::update() {
    remove();
    recount();
    // The count is taken before the loops because setJointNo recounts on each call. Slots behind a
    // gap are then cleared: with 5, 6, -1, 8 the 8 becomes -1 and its child stays detached.
    const s32 used = mJointNum;
    for (s32 i = 0; i < used; ++i) mJointInfo[i].setJointNo(mJointInfo[i].mJntNo);
    for (s32 i = used; i < static_cast<s32>(kMaxJoints); ++i) mJointInfo[i].setJointNo(-1);
}

// Both targets start out on the unit's own model, so a target joint number alone is enough to
// follow another joint of it. Assign a different target model after this call, or it is
// overwritten.
void uCnsIK::setModel(uModel* model) {
    uConstraint::setModel(model);
    mpEffectorTargetModel = model;
    mpUpVectorTargetModel = model;
}

// A null entry leaves its slot as it was rather than ending the chain, and entries past kMaxJoints
// are ignored.
void uCnsIK::setJoints(uModel::Joint* const* joints, u32 count) {
    for (u32 i = 0; i < count && i < kMaxJoints; ++i)
        if (joints && joints[i]) mJointInfo[i].setJointNo(joints[i]->mNo);
}

// The flag gives this position the last word in apply, over a target joint and effectorControl. It
// stays set until remove, or a resource that names its own effector target model, clears it.
void uCnsIK::setEffectorPos(const VxVector4& p) {
    mEffectorPos = {p.x, p.y, p.z, 0.0f};
    mManipulateEffectorPos = true;
}

// Used to orient the bend plane in apply unless an active up vector target takes over; remove does
// not clear this flag.
void uCnsIK::setUpVectorPos(const VxVector4& p) {
    mUpVectorPos = {p.x, p.y, p.z, 0.0f};
    mManipulateUpVector = true;
}

// The solvers exist for three and four joints. Two slots with the same joint would give a bone no
// length, so joints 1, 2, 2 are refused before anything is written.
bool uCnsIK::chainValid() const {
    if (mJointNum != 3 && mJointNum != 4) return false;
    for (s32 i = 0; i < mJointNum; ++i)
        for (s32 j = i + 1; j < mJointNum; ++j)
            if (mJointInfo[i].mJntNo == mJointInfo[j].mJntNo) return false;
    return true;
}

// ---- The solve ----

bool uCnsIK::captureChain(uModel* model, JointInfo* joints, u32 count, s32 dirCode, s32 upCode) {
    // Works from the root outwards, since each world matrix and frame below builds on the one
    // before. A false return can leave world matrices of later joints already rewritten.
    const VxMatrix& w = *model->getWorldMatrix(-1);
    for (u32 i = 0; i < count; ++i) {
        JointInfo& ji = joints[i];
        ji.mpJoint = model->findJoint(static_cast<u32>(ji.mJntNo) & 0xFFu);
        if (!ji.mpJoint) return false;
        // The last joint in use is marked here, and the mark sends its child to applyEffector
        // instead of applyChainJoint.
        ji.mCnsJoint.mIsEffector = i + 1 == count;
        uModel::Joint& j = *ji.mpJoint;
        if (i > 0) {
            // The model has not reached this joint yet this frame.
            uModel::Joint* parentJoint = j.getParentJoint();
            const VxMatrix& p = parentJoint ? parentJoint->mWorld : w;
            const VxMatrix q = rotationRows(j.mQuat);
            if (!mUseScale) {
                j.mWorld = vxMul(localMatrix(j), p);
            } else {
                f32 l[3];
                // The parent is split into unit axes and lengths. The joint's rotation is turned
                // by the unit axes and the lengths are multiplied back afterwards, so uneven
                // parent scale stretches the joint's own axes and does not shear them.
                const VxMatrix pn = normalised(p, l);
                const VxVector4 s = parentJoint ? j.mScale : VxVector4{1, 1, 1, 0};
                for (int k = 0; k < 3; ++k) {
                    const VxVector4 qk = row3(q, k);
                    VxVector4 r = vxAdd(vxAdd(vxScale(vxRow(pn, 0), qk.x), vxScale(vxRow(pn, 1), qk.y)),
                                        vxScale(vxRow(pn, 2), qk.z));
                    vxSetRow(j.mWorld, k, vxScale(r, (&s.x)[k] * l[k]));
                }
                // The offset is stretched by the parent's axis lengths before it is laid along the
                // unit axes: an offset of 10 along an axis of length 2 lands 20 units away.
                const VxVector4 t =
                    vxAdd(vxAdd(vxScale(vxRow(pn, 0), j.mTrans.x * l[0]), vxScale(vxRow(pn, 1), j.mTrans.y * l[1])),
                          vxAdd(vxScale(vxRow(pn, 2), j.mTrans.z * l[2]), vxRow(p, 3)));
                vxSetRow(j.mWorld, 3, t);
            }
        }
        const VxVector4 dir = axisRow(j.mWorld, dirCode);
        const VxVector4 up = axisRow(j.mWorld, upCode);
        VxMatrix k = j.mWorld;
        if (!mUseScale) {
            // Without scaling the lengths are taken as 1, so the later multiplications by
            // mDirScale and mAxisScale change nothing.
            ji.mDirScale = 1.0f;
            ji.mAxisScale = {1, 1, 1, 0};
        } else {
            ji.mDirScale = vxLength3(dir);
            f32 l[3];
            // The lengths are kept aside in mAxisScale and the solve goes on with unit rows;
            // applyChainJoint and applyEffector multiply them back.
            k = normalised(j.mWorld, l);
            ji.mAxisScale = {l[0], l[1], l[2], ji.mAxisScale.w};
        }
        VxVector4 pos = vxRow(j.mWorld, 3);
        pos.w = 1.0f;
        if (i > 0) {
            // Moves the frame's origin onto the previous bone's x axis, because the solvers treat
            // a bone as a straight line along x. With that frame at the origin and a joint at (10,
            // 2, 0), the origin becomes (10, 0, 0) and the 2 units go into mJointOffset.
            const VxMatrix& f = joints[i - 1].mFrame;
            const f32 t = vxDot3(row3(f, 0), vxSub(pos, vxRow(f, 3)));
            pos = vxAdd(vxRow(f, 3), vxScale(row3(f, 0), t));
            pos.w = 1.0f;
        }
        makeAxisMatrixXY(&ji.mFrame, dir, up, pos);
        vxSetRow(k, 3, vxRow(j.mWorld, 3));
        // Stores the joint relative to its bone frame. buildResultMatrices multiplies it by the
        // solved frame, so a solve that leaves the frame unchanged gives back the captured pose,
        // sideways offset included.
        ji.mJointOffset = rigidLocal(k, ji.mFrame);
        // rigidLocal gives row 3 w 1; the world row 3 keeps its own w.
        ji.mJointOffset.m[3][3] = k.m[3][3];
    }
    for (u32 i = 0; i + 1 < count; ++i) {
        const VxVector4 a = vxRow(joints[i + 1].mFrame, 3), b = vxRow(joints[i].mFrame, 3);
        // The frame distance is adjusted before it is used: 40 with mOffset 2 and mScaleOffset 1.5
        // gives 63. A length that is not above kVxEpsilon fails the capture, as the solvers need
        // real bones.
        joints[i].mLen = (vxLength4(vxSub(a, b)) + joints[i].mOffset) * joints[i].mScaleOffset;
        if (!(joints[i].mLen > kVxEpsilon)) return false;
    }
    // The effector has no bone behind it; 0 lets it be included in the length sum of
    // solveThreeBone without effect.
    joints[count - 1].mLen = 0.0f;
    return true;
}

void uCnsIK::buildResultMatrices(uModel* model, JointInfo* joints, u32 count) {
    // A copy that steps down the chain: after the first joint, the result of the previous slot
    // serves as the parent for the next local matrix.
    VxMatrix p = parentOf(joints[0].mpJoint, model);
    for (u32 i = 0; i < count; ++i) {
        JointInfo& ji = joints[i];
        // Needs mSolveFrame filled in for every slot. The solvers do not write the effector's;
        // apply sets it to the captured frame beforehand.
        ji.mResultMat = vxMul(ji.mJointOffset, ji.mSolveFrame);
        if (!mUseScale) {
            ji.mResultLocal = rigidLocal(ji.mResultMat, p);
        } else {
            f32 l[3];
            ji.mResultLocal = rigidLocal(ji.mResultMat, normalised(p, l), l);
        }
        p = ji.mResultMat;
    }
}

void uCnsIK::solveTwoBone(JointInfo& j0, JointInfo& j1, JointInfo& j2, const VxVector4& dv, const VxMatrix& o,
                          const VxMatrix& l) {
    (void)j2;
    // l0 and l1 with the distance d form a triangle: A is the angle at the root and B the inner
    // angle between the bones. With l0 = 3, l1 = 4, d = 5, cA is 0.6 and cB is 0.
    const f32 d = vxLength3(dv), l0 = j0.mLen, l1 = j1.mLen;
    // An exactly stretched chain is flagged as well. The clamped cosines then make both bones lie
    // along the line to the target.
    if (l0 + l1 <= d) mStatus |= STATUS_OUT_OF_REACH;
    const f32 cA = cosineOf(d, l0, l1), sA = sineOf(cA);
    const f32 cB = cosineOf(l1, l0, d), sB = sineOf(cB);
    j0.mBendMat = bend(cA, j1.mReverse ? -sA : sA, 0.0f);
    // Relative to bone 0, bone 1 turns by 180 degrees minus B, hence -cB. In the 3, 4, 5 case
    // joint 1 sits at (1.8, 2.4), the bone turns back by 90 degrees and ends at (5, 0), on the
    // target. mReverse mirrors the bend to the other side of the line.
    j1.mBendMat = bend(-cB, j1.mReverse ? sB : -sB, l0);
    j0.mSolveFrame = vxMul(j0.mBendMat, o);
    if (!mJointLimitEnable) {
        j1.mSolveFrame = vxMul(j1.mBendMat, j0.mSolveFrame);
        return;
    }
    j0.mLimitHit = limitJointRotation(&j0.mSolveFrame, mLimitCoord == 1 ? l : j0.mFrame, j0.mRotMin, j0.mRotMax,
                                      mJointLimitMode == 0 ? &j0.mLimitMemory : nullptr);
    // Bone 1 must be built again here, because the limit may have turned the frame it hangs from.
    j1.mSolveFrame = vxMul(j1.mBendMat, j0.mSolveFrame);
    // Confines the joint to the half turn on its bending side whatever the settings say: -150 to
    // 20 becomes -150 to 0, and with mReverse it becomes 0 to 20.
    f32 lo = j1.mRotMin, hi = j1.mRotMax;
    if (!j1.mReverse && hi >= 0.0f) hi = 0.0f;
    if (j1.mReverse && lo <= 0.0f) lo = 0.0f;
    // A limited root or target no longer fits the triangle, so bone 1 is aimed straight at the
    // target from where it now starts, turning about the bend plane's normal.
    if (j0.mLimitHit || mEffectorLimited) {
        const VxVector4 target = vxAdd(vxRow(j0.mSolveFrame, 3), dv);
        const VxVector4 t = unit3(vxSub(target, vxRow(j1.mSolveFrame, 3)));
        const VxVector4 z = row3(j0.mSolveFrame, 2);
        // A direction along the normal has no part in the bend plane to aim at, so the bent frame
        // is kept as it is.
        if (1.0f - std::fabs(vxDot3(z, t)) <= kVxEpsilon) return;
        makeAxisMatrixZX(&j1.mSolveFrame, z, t, vxRow(j1.mSolveFrame, 3));
    }
    j1.mLimitHit =
        limitJointRotation(&j1.mSolveFrame, j0.mSolveFrame, lo, hi, mJointLimitMode == 0 ? &j1.mLimitMemory : nullptr);
}

void uCnsIK::solveThreeBone(JointInfo& j0, JointInfo& j1, JointInfo& j2, JointInfo& j3, const VxVector4& dv,
                            const VxMatrix& o, const VxMatrix& l) {
    const f32 d = vxLength3(dv), l0 = j0.mLen, l1 = j1.mLen, l2 = j2.mLen;
    if (l0 + l1 + l2 <= d) mStatus |= STATUS_OUT_OF_REACH;
    const VxVector4 target = vxAdd(vxRow(o, 3), dv);
    // How far the effector has to travel from its captured place; it decides below how much of the
    // captured bend survives.
    const f32 e = vxLength3(vxSub(vxRow(j3.mFrame, 3), target));
    // The first bone has a range of possible angles. a1 treats bones 1 and 2 as one straight piece
    // and a2 treats bones 0 and 1 as one; the final angle is a mix of the two.
    const f32 c1 = cosineOf(l0, d, l1 + l2);
    f32 a1 = std::atan2(sineOf(c1), c1);
    const f32 c2 = cosineOf(l0 + l1, d, l2);
    f32 a2 = std::atan2(sineOf(c2), c2);
    if (j1.mReverse) a1 = -a1;
    if (j2.mReverse) a2 = -a2;

    f32 w = mRootBendWeightNear;
    // Ramps the configured weight with target distance: near 10, far 30 and d 15 give u = 0.25. A
    // span that is not positive leaves the near weight and avoids the division.
    const f32 span = mRootBendDistFar - mRootBendDistNear;
    if (span > 0.0f) {
        const f32 x = std::fmin(std::fmax(d, mRootBendDistNear), mRootBendDistFar);
        const f32 u = (x - mRootBendDistNear) / span;
        w = (1.0f - u) * mRootBendWeightNear + u * mRootBendWeightFar;
    }
    VxMatrix k = vxIdentity();
    makeAxisMatrixZX(&k, row3(o, 2), vxSub(vxRow(j3.mFrame, 3), vxRow(j0.mFrame, 3)), {0, 0, 0, 1});
    // The captured angle of bone 0, measured from the captured root-to-effector line in the bend
    // plane. rho expresses it as a place between a1 and a2; when they are equal, rho stays 1 and
    // nothing is divided by zero.
    const f32 phi = std::atan2(vxDot3(row3(j0.mFrame, 0), row3(k, 1)), vxDot3(row3(j0.mFrame, 0), row3(k, 0)));
    f32 rho = 1.0f;
    if (a2 != a1) rho = std::fmin(std::fmax((phi - a1) / (a2 - a1), 0.0f), 1.0f);
    const f32 h = (l0 + l1 + l2 + j3.mLen) * 0.5f;
    const f32 q = h > 0.0f ? std::fmin(std::fmax(e / h, 0.0f), 1.0f) : 1.0f;
    // A target near the captured effector keeps the captured bend, a distant one goes to the
    // configured weight. Lengths 4, 3, 3 give h = 5; e = 2 gives q = 0.4, so rho = 0.5 and w = 1
    // blend to 0.3 + 0.4 = 0.7. mRootBendFixed uses w alone.
    const f32 blend = mRootBendFixed ? w : (1.0f - q) * rho + q * w;
    const f32 theta = (1.0f - blend) * a1 + blend * a2;
    j0.mBendMat = bend(std::cos(theta), std::sin(theta), 0.0f);
    j0.mSolveFrame = vxMul(j0.mBendMat, o);
    if (mJointLimitEnable)
        j0.mLimitHit = limitJointRotation(&j0.mSolveFrame, mLimitCoord == 1 ? l : j0.mFrame, j0.mRotMin, j0.mRotMax,
                                          mJointLimitMode == 0 ? &j0.mLimitMemory : nullptr);

    // With bone 0 settled, its end becomes the root of a plain two-bone solve towards the same
    // target. This uses the limited frame, so a clamped bone 0 is made up for by the other two.
    VxVector4 p1 = vxAdd(vxRow(j0.mSolveFrame, 3), vxScale(row3(j0.mSolveFrame, 0), l0));
    p1.w = 1.0f;
    VxVector4 v = vxSub(target, p1);
    v.w = 0.0f;
    VxMatrix f1 = o;
    makeAxisMatrixZX(&f1, row3(o, 2), v, p1);
    const f32 d1 = vxLength3(v);
    const f32 cA = cosineOf(d1, l1, l2), sA = sineOf(cA);
    const f32 cB = cosineOf(l2, l1, d1), sB = sineOf(cB);
    // Both bends take their sign from j2, the joint in the middle of this remaining pair.
    j1.mBendMat = bend(cA, j2.mReverse ? -sA : sA, 0.0f);
    j2.mBendMat = bend(-cB, j2.mReverse ? sB : -sB, l1);
    j1.mSolveFrame = vxMul(j1.mBendMat, f1);
    j2.mSolveFrame = vxMul(j2.mBendMat, j1.mSolveFrame);

    // These half-turn ranges hold even with joint limits off: -180 to 0 normally, 0 to 180 with
    // mReverse. Configured limits can narrow them but not widen them.
    const auto range = [&](const JointInfo& ji, f32* lo, f32* hi) {
        *lo = mJointLimitEnable ? ji.mRotMin : -180.0f;
        *hi = mJointLimitEnable ? ji.mRotMax : 180.0f;
        if (!ji.mReverse) {
            if (*lo <= -180.0f) *lo = -180.0f;
            if (*hi >= 0.0f) *hi = 0.0f;
        } else {
            if (*lo <= 0.0f) *lo = 0.0f;
            if (*hi >= 180.0f) *hi = 180.0f;
        }
    };
    f32 lo, hi;
    range(j1, &lo, &hi);
    j1.mLimitHit = limitJointRotation(&j1.mSolveFrame, j0.mSolveFrame, lo, hi, nullptr);
    // Rebuilt from the limited j1; if j1 was clamped, the bone is then aimed at the target, which
    // is the unclamped bone 1 start plus v.
    j2.mSolveFrame = vxMul(j2.mBendMat, j1.mSolveFrame);
    if (j1.mLimitHit)
        makeAxisMatrixZX(&j2.mSolveFrame, row3(j1.mSolveFrame, 2),
                         vxSub(vxAdd(vxRow(j1.mSolveFrame, 3), v), vxRow(j2.mSolveFrame, 3)), vxRow(j2.mSolveFrame, 3));
    range(j2, &lo, &hi);
    j2.mLimitHit = limitJointRotation(&j2.mSolveFrame, j1.mSolveFrame, lo, hi, nullptr);
}

bool uCnsIK::limitJointRotation(VxMatrix* f, const VxMatrix& r, f32 minDeg, f32 maxDeg, VxVector4* memory) {
    const VxVector4 axis = row3(*f, 0);
    // The bone axis expressed along r's axes. x and y give the angle to limit, n is the length of
    // that part, and z is the tilt out of the plane, which the limit keeps.
    const VxVector4 l{vxDot3(axis, row3(r, 0)), vxDot3(axis, row3(r, 1)), vxDot3(axis, row3(r, 2)), 0.0f};
    const f32 n = std::sqrt(l.x * l.x + l.y * l.y);
    // A bone along the plane normal has no angle in the plane.
    if (!(n >= kVxEpsilon)) return false;
    const f32 cx = l.x / n, cy = l.y / n;
    const f32 mx = std::cos(minDeg * kVxDegToRad), my = std::sin(minDeg * kVxDegToRad);
    const f32 Mx = std::cos(maxDeg * kVxDegToRad), My = std::sin(maxDeg * kVxDegToRad);
    f32 bx, by;
    const f32 k = mx * Mx + my * My;
    if (k > 0.9999f) {
        // Both limits pointing the same way means either a whole turn, such as -180 to 180, with
        // nothing to limit, or equal limits, which pin the bone to one angle.
        if (minDeg != maxDeg) return false;  // a full turn
        bx = mx, by = my;
    } else if (k < -0.9999f) {
        // For a half turn the two limit directions cancel, so the middle is the maximum turned
        // back by 90 degrees: -180 to 0 gives -90.
        bx = My, by = -Mx;
    } else {
        bx = mx + Mx, by = my + My;
        const f32 len = std::sqrt(bx * bx + by * by);
        bx /= len, by /= len;
        // The sum of the limits points to the middle of the smaller arc. For a range over a half
        // turn that is the forbidden side, so it is flipped: -135 to 135 sums to 180 degrees and
        // becomes 0.
        if (!(mx * My - my * Mx > 0.0f)) bx = -bx, by = -by;
    }
    // An all-zero memory means nothing was remembered yet and starts out at the maximum limit.
    if (memory && memory->x == 0.0f && memory->y == 0.0f && memory->z == 0.0f) *memory = {Mx, My, 0.0f, 0.0f};
    // Compares cosines to the middle direction, so no angle has to be wrapped. For -30 to 90 the
    // middle is 30 degrees and the threshold 0.5; a bone at 120 degrees scores 0 and is outside.
    const bool outside = bx * mx + by * my > bx * cx + by * cy;
    const bool nearMin = cx * mx + cy * my > cx * Mx + cy * My;
    if (!outside) {
        // While inside, the nearer limit is remembered. Once outside, the bone is held at that
        // side, so a target passing behind the joint does not make it jump to the other limit.
        if (memory) *memory = nearMin ? VxVector4{mx, my, 0, 0} : VxVector4{Mx, My, 0, 0};
        return false;
    }
    VxVector4 t = memory ? VxVector4{memory->x, memory->y, memory->z, 0.0f}
                         : (nearMin ? VxVector4{mx, my, 0, 0} : VxVector4{Mx, My, 0, 0});
    t = unit3(t);
    // The limit direction takes over the in-plane length n and the old z is added back, so the
    // bone swings within the plane and keeps its tilt.
    const VxVector4 local{t.x * n, t.y * n, t.z * n + l.z, 0.0f};
    const VxVector4 world =
        vxAdd(vxAdd(vxScale(row3(r, 0), local.x), vxScale(row3(r, 1), local.y)), vxScale(row3(r, 2), local.z));
    makeAxisMatrixXZ(f, world, row3(*f, 2), vxRow(*f, 3));
    return true;
}

bool uCnsIK::limitEffector(VxMatrix* o, VxVector4* d, VxVector4* t, const VxVector4& up, VxVector4* memory,
                           const VxMatrix& l, f32 pitchMin, f32 pitchMax, f32 rotMin, f32 rotMax, f32 distMin,
                           f32 distMax) {
    // The direction to the target in the axes of the limit frame, where the pitch test needs just
    // z.
    VxVector4 n = unit3({vxDot3(*d, row3(l, 0)), vxDot3(*d, row3(l, 1)), vxDot3(*d, row3(l, 2)), 0.0f});
    // Sets z to the sine of the wanted pitch and rescales x and y to its cosine, so the heading
    // stays and the length remains one.
    const auto pitchTo = [&n](f32 pitchDeg) {
        const f32 a = -pitchDeg * kVxDegToRad;
        const f32 planar = n.x * n.x + n.y * n.y;
        if (planar > kVxEpsilon) {
            const f32 k = std::cos(a) / std::sqrt(planar);
            n = {n.x * k, n.y * k, std::sin(a), 0.0f};
        } else {
            n = {n.x, n.y, 0.0f, 0.0f};
        }
    };
    // Pitch counts downwards, so the minimum pitch bounds z from above: a range of -30 to 60 lets
    // z run from -0.866 to 0.5.
    if (n.z > std::sin(-pitchMin * kVxDegToRad))
        pitchTo(pitchMin);
    else if (n.z < std::sin(-pitchMax * kVxDegToRad))
        pitchTo(pitchMax);
    const VxVector4 dir = vxAdd(vxAdd(vxScale(row3(l, 0), n.x), vxScale(row3(l, 1), n.y)), vxScale(row3(l, 2), n.z));
    makeAxisMatrixXZ(o, dir, up, vxRow(l, 3));
    const bool r = limitJointRotation(o, l, rotMin, rotMax, memory);
    // The rotation limit rebuilt the frame around its own z axis; this puts z back towards the up
    // direction the caller asked for.
    makeAxisMatrixXZ(o, row3(*o, 0), up, vxRow(*o, 3));
    // Measures the target along the limited axis, not its full distance: a target 10 units away
    // and 60 degrees off that axis gives 5, which is then held within distMin and distMax. d and t
    // are rewritten to match.
    f32 k = vxDot3(vxSub(*t, vxRow(*o, 3)), row3(*o, 0));
    if (k < distMin)
        k = distMin;
    else if (k > distMax)
        k = distMax;
    *d = vxScale(row3(*o, 0), k);
    *t = vxAdd(row3(*o, 3), *d);
    // Reports a hit of the rotation range; clamping by pitch or distance alone still returns
    // false.
    return r;
}

s32 uCnsIK::checkGround(VxVector4* p, sCollision::TriangleInfo* hit) {
    // The ground lengths are set for an unscaled model, so they are multiplied by the scale of the
    // first bone.
    const f32 s = mJointInfo[0].mDirScale;
    const f32 heel = mHeelOffset * s, touch = mHeelHeight * s;
    const f32 modelY = mpModel ? mpModel->mPos.y : 0.0f;
    const VxVector4 segment[2] = {{p->x, p->y + mCheckGroundLengthUpper * s, p->z, 1.0f},
                                  {p->x, p->y - mCheckGroundLengthLower * s, p->z, 1.0f}};
    mGroundDistance = mCheckGroundLengthLower * s;
    mGroundHit = sCollision::checkLineSegment(segment, 0, hit, mCollisionParam);
    if (mGroundHit != 0) {
        const f32 hy = hit->mHitPos.y;
        if (mGroundDistAdapt && !mManipulateEffectorPos) {
            // Carries the heel's height above the model's base over to the ground that was hit.
            // With the model at y 0, heel 10, p at 25 and ground at 5, the distance is 15 and p
            // moves to 5 + 15 + 10 = 30.
            mGroundDistance = std::fmax(0.0f, p->y - heel - modelY);
            p->y = hy + mGroundDistance + heel;
            mLastGroundHeight = hy;
            mLastGroundValid = true;
        } else {
            mGroundDistance = std::fmax(0.0f, p->y - heel - hy);
        }
        // 0 means out of range, 1 touching, 2 within the heel height. The result decides the
        // status bits in apply, and those switch the heel fit in applyEffector.
        if (touch < mGroundDistance) return 0;
        mGroundNormal = unit3({hit->mPlane.x, hit->mPlane.y, hit->mPlane.z, 0.0f});
        // The exact comparison works because fmax turned a heel at or below the ground into
        // exactly 0; p is then lifted to stand on it.
        if (mGroundDistance == 0.0f) {
            p->y = hy + heel;
            return 1;
        }
        return 2;
    }
    // Without a hit, a level plane at mGroundLevel stands in for the ground.
    mGroundDistance = std::fmax(0.0f, p->y - heel - mGroundLevel);
    if (mGroundDistAdapt && !mManipulateEffectorPos && mLastGroundValid) {
        const f32 g = std::fmax(0.0f, p->y - heel - modelY);
        const f32 base = mCheckGroundLengthLower > mGroundDistance ? mGroundDistance : mLastGroundHeight;
        p->y = base + g + heel;
    }
    if (touch < mGroundDistance) return 0;
    // Fills in the hit data as if the plane had been struck, reusing the stored ground normal, so
    // later readers need not tell the two cases apart.
    mGroundHit = 1;
    hit->mPlane = mGroundNormal;
    hit->mHitPos = {p->x, mGroundLevel, p->z, 0.0f};
    if (mGroundDistance == 0.0f) {
        p->y = mGroundLevel + heel;
        return 1;
    }
    return 2;
}

void uCnsIK::effectorControl(uModel* model, const VxMatrix& w) {
    JointInfo& eff = mJointInfo[mEffNo];
    VxMatrix fe = eff.mFrame;
    if (mEffectorControl & 0x8u) {
        // Bit 8 works the effector's frame out again from the local rotations and translations up
        // to the topmost joint, then the model's world matrix. The guard ends the walk if the
        // parent links should form a loop.
        fe = vxIdentity();
        u32 guard = 0;
        for (uModel::Joint* j = eff.mpJoint; j && guard <= 256; j = j->getParentJoint(), ++guard)
            fe = vxMul(fe, localMatrix(*j));
        fe = vxMul(fe, w);
    }
    mEffectorPos = row3(fe, 3);
    if (mEffectorControl & 0x4u) {
        const VxVector4 o =
            vxAdd(vxAdd(vxScale(row3(w, 0), mCenterPosOffset.x), vxScale(row3(w, 1), mCenterPosOffset.y)),
                  vxScale(row3(w, 2), mCenterPosOffset.z));
        VxVector4 c = vxAdd(o, {model->mPos.x, model->mPos.y, model->mPos.z, 0.0f});
        if (mCenterRefJntNo != -1)
            if (uModel::Joint* j = model->findJoint(static_cast<u32>(mCenterRefJntNo) & 0xFFu))
                c = vxAdd(o, {j->mTrans.x, j->mTrans.y, j->mTrans.z, 0.0f});
        // Bit 4 scales the position about a centre along the model's axes: an effector 20 units
        // out along x with mTransScale.x of 0.5 ends up 10 units out.
        const VxVector4 dd = vxSub(mEffectorPos, c);
        const VxVector4 s{vxDot3(dd, row3(w, 0)) * mTransScale.x, vxDot3(dd, row3(w, 1)) * mTransScale.y,
                          vxDot3(dd, row3(w, 2)) * mTransScale.z, 0.0f};
        mEffectorPos =
            vxAdd(c, vxAdd(vxAdd(vxScale(row3(w, 0), s.x), vxScale(row3(w, 1), s.y)), vxScale(row3(w, 2), s.z)));
    }
    if (mEffectorControl & 0x1u) {
        // Bit 1 uses just the height of this sum, so rows 0 and 2 of mOffsetMat act as a slope
        // over the x and z distance from the model; row 3 is then added as a plain shift.
        const VxVector4 v = vxAdd(vxScale(vxRow(mOffsetMat, 0), mEffectorPos.x - model->mPos.x),
                                  vxScale(vxRow(mOffsetMat, 2), mEffectorPos.z - model->mPos.z));
        mEffectorPos.y += v.y;
        mEffectorPos = vxAdd(mEffectorPos, row3(mOffsetMat, 3));
    }
    // With bit 2 the offset rotation goes into the joint's world matrix, from which apply later
    // takes mEffectorRot unless the rotation is set by hand.
    if (mEffectorControl & 0x2u)
        eff.mpJoint->mWorld = vxMul(fe, mOffsetMat);
    else
        mEffectorRot = fe;
}

void uCnsIK::apply(uModel::Joint* joint, uModel* model) {
    if (!mEnable || mBlendWeight <= kVxEpsilon || !chainValid() || !model) return;
    // Cleared before the capture, so a failed capture leaves no ground or reach bits from an
    // earlier solve for the children to act on.
    mStatus = 0;
    const u32 count = static_cast<u32>(mJointNum);
    if (!captureChain(model, mJointInfo, count, mDir, mUp)) return;
    JointInfo& root = mJointInfo[0];
    JointInfo& eff = mJointInfo[mEffNo];
    const VxMatrix& w = *model->getWorldMatrix(-1);
    const VxVector4 r = vxRow(root.mFrame, 3);

    // The default bend plane: x from the root to the captured effector, z as close as possible to
    // the root bone's own z. It stays in use when no up vector is given.
    VxMatrix g = vxIdentity();
    VxVector4 a = vxSub(vxRow(eff.mFrame, 3), r);
    a.w = 0.0f;
    makeAxisMatrixXZ(&g, a, row3(root.mFrame, 2), r);

    bool useEffTarget = true, useUpTarget = true;
    // One joint number for both targets cannot span a plane, so neither target is followed then.
    if (mEffectorTargetModelEnable && mUpVectorTargetModelEnable && mEffectorTargetJointNo == mUpVectorTargetJointNo)
        useEffTarget = useUpTarget = false;
    // effectorControl overwrites mEffectorPos, so the manual value is set aside and put back at
    // the end. The order of these lines is the precedence: captured position, control, target
    // joint, manual.
    const VxVector4 saved = mEffectorPos;
    if (!mManipulateEffectorPos && !mEffectorTargetModelEnable) mEffectorPos = row3(eff.mFrame, 3);
    if (mEffectorControl != 0) effectorControl(model, w);
    if (useEffTarget)
        if (uModel::Joint* t = effectorTarget()) mEffectorPos = row3(t->mWorld, 3);
    if (mManipulateEffectorPos) mEffectorPos = saved;

    const VxVector4 e = {mEffectorPos.x, mEffectorPos.y, mEffectorPos.z, 0.0f};
    const VxVector4 er = vxSub(e, {r.x, r.y, r.z, 0.0f});
    const auto upFromRoot = [&] {
        return VxVector4{mUpVectorPos.x - r.x, mUpVectorPos.y - r.y, mUpVectorPos.z - r.z, 0.0f};
    };
    if (!mManipulateUpVector && !mUpVectorTargetModelEnable) {
        const VxVector4 n = vxCross3(row3(root.mFrame, 2), er);
        const f32 len = vxLength3(n);
        const VxVector4 mid = vxScale(vxAdd(row3(root.mFrame, 3), e), 0.5f);
        // Nothing steers the up vector here, so a point is worked out for those who read it:
        // halfway to the target and 100 units to the side. The frame g is left alone.
        mUpVectorPos = len > 0.0f ? vxAdd(mid, vxScale(n, 100.0f / len)) : mid;
    } else if (mUpVectorTargetModelEnable && useUpTarget) {
        if (uModel::Joint* u = upVectorTarget()) mUpVectorPos = row3(u->mWorld, 3);
        // An up vector point replaces the default plane: x towards the target, y towards that
        // point. If the target joint is missing, the last known point is used.
        g = vxIdentity();
        makeAxisMatrixXY(&g, er, upFromRoot(), r);
    } else if (mManipulateUpVector) {
        g = vxIdentity();
        makeAxisMatrixXY(&g, er, upFromRoot(), r);
    }

    // The limits are measured in the bend frame, unless mLimitCoord is 1. Then they use the root
    // joint's base matrix, turned by the Euler offset and rearranged so that x is the bone axis.
    VxMatrix lim = g;
    if (mLimitCoord == 1) {
        VxMatrix b;
        getBaseWorldMatrix(&b, model, static_cast<u32>(root.mJntNo));
        const VxMatrix rot = matrixFromEuler(mLimitCoordOffset, {0, 0, 0, 0});
        VxMatrix m = b;
        for (int k = 0; k < 3; ++k) {
            const VxVector4 rk = row3(rot, k);
            vxSetRow(m, k,
                     vxAdd(vxAdd(vxScale(vxRow(b, 0), rk.x), vxScale(vxRow(b, 1), rk.y)), vxScale(vxRow(b, 2), rk.z)));
        }
        lim = m;
        makeAxisMatrixXY(&lim, axisRow(m, mDir), axisRow(m, mUp), vxRow(m, 3));
    }
    // Must come after effectorControl, which may have changed the joint's world matrix.
    if (!mManipulateEffectorRot) mEffectorRot = eff.mpJoint->mWorld;
    eff.mSolveFrame = eff.mFrame;

    if (mCollisionEnable && mCollisionMode == 0) {
        // Runs before the effector limit, so a foot raised to the ground is still subject to the
        // distance and angle ranges.
        const s32 k = checkGround(&mEffectorPos, &mGroundHitInfo);
        if (k == 1) mStatus |= STATUS_GROUND | STATUS_NEAR_GROUND;
        if (k == 2) mStatus |= STATUS_NEAR_GROUND;
    }
    VxVector4 t = {mEffectorPos.x, mEffectorPos.y, mEffectorPos.z, 0.0f};
    VxVector4 d = vxSub(t, row3(g, 3));
    mEffectorLimited = false;
    VxMatrix o = vxIdentity();
    if (mEffectorLimitEnable) {
        mEffectorLimited = limitEffector(&o, &d, &t, row3(g, 2), mEffLimitMode == 0 ? &mEffLimitMemory : nullptr, lim,
                                         mEffPitchMin, mEffPitchMax, mEffRotMin, mEffRotMax,
                                         mEffDistMin * root.mDirScale, mEffDistMax * root.mDirScale);
    } else {
        makeAxisMatrixXZ(&o, d, row3(g, 2), vxRow(g, 3));
    }
    // Stores the limited target so that readers see the point really solved for; a manually set
    // position is not replaced by it.
    if (!mManipulateEffectorPos) mEffectorPos = t;

    if (count == 3)
        solveTwoBone(mJointInfo[0], mJointInfo[1], mJointInfo[2], d, o, lim);
    else
        solveThreeBone(mJointInfo[0], mJointInfo[1], mJointInfo[2], mJointInfo[3], d, o, lim);
    buildResultMatrices(model, mJointInfo, count);
    // The first joint carries the unit and not a child, so its result has to be applied here; the
    // other joints follow when their own constraints run.
    root.mCnsJoint.apply(joint, model);
}

// ---- The per-joint constraint ----

VxVector4 uCnsIK::uCnsJoint::boneOffset(const VxMatrix& local) const {
    // Keeps the direction of the offset and gives it the solved length of the bone before it, so
    // mOffset and mScaleOffset show up in the pose. A joint 40 units out with mLen 63 moves to 63.
    // Slot 0 and offsets near zero stay unchanged.
    VxVector4 v = row3(local, 3);
    const f32 sq = vxLengthSq3(v);
    if (sq > kVxEpsilon && mpJointInfo->mIndex > 0)
        v = vxScale(v, mpCnsIK->mJointInfo[mpJointInfo->mIndex - 1].mLen / std::sqrt(sq));
    return v;
}

void uCnsIK::uCnsJoint::apply(uModel::Joint* joint, uModel* model) {
    if (!mpCnsIK || !mpJointInfo || !joint || !model) return;
    const uCnsIK& ik = *mpCnsIK;
    // The same conditions as the solve, so a disabled or invalid chain does not apply stored
    // results; the child's own mEnable can also switch off a single joint.
    if (!(ik.mBlendWeight > kVxEpsilon) || !ik.mEnable || !mEnable || !ik.chainValid()) return;
    if (mIsEffector)
        applyEffector(joint, model);
    else
        applyChainJoint(joint, model);
}

void uCnsIK::uCnsJoint::applyChainJoint(uModel::Joint* joint, uModel* model) {
    const uCnsIK& ik = *mpCnsIK;
    const JointInfo& ji = *mpJointInfo;
    const f32 t = ik.mBlendWeight;
    if (t == 1.0f) {
        joint->mWorld = ji.mResultMat;
    } else {
        // The parent has already been moved by this chain, so blending local rotations under it
        // keeps the bones joined, where blending world matrices would pull them apart.
        VxMatrix p = parentOf(joint, model);
        VxMatrix j = joint->mWorld;
        if (ik.mUseScale) {
            p = normalised(p);
            j = normalised(j);
        }
        const VxMatrix lc = rigidLocal(j, p);
        const VxMatrix lr = rigidLocal(ji.mResultMat, p);
        const VxVector4 v = boneOffset(lc);
        const VxVector4 qc = quaternionFromMatrix(lc), qr = quaternionFromMatrix(lr);
        f32 dq = vxDot4(qc, qr), s = 1.0f;
        // q and -q are the same rotation; flipping the sign makes the blend take the shorter way
        // round.
        if (dq < 0.0f) s = -1.0f, dq = -dq;
        f32 w0 = 1.0f - t, w1 = t;
        // Nearly equal rotations keep the linear weights, because sn would be close to 0.
        // Otherwise these are slerp weights: theta 60 degrees and t 0.5 give 0.577 for both.
        if (dq < 0.999999881f) {
            const f32 theta = std::acos(dq), sn = std::sin(theta);
            w0 = std::sin((1.0f - t) * theta) / sn;
            w1 = std::sin(t * theta) / sn;
        }
        const VxVector4 q = vxAdd(vxScale(qc, s * w0), vxScale(qr, w1));
        VxMatrix local = rotationRows(q);
        local.m[3][0] = v.x, local.m[3][1] = v.y, local.m[3][2] = v.z, local.m[3][3] = 1.0f;
        joint->mWorld = vxMul(local, p);
    }
    if (ik.mUseScale) {
        // Code 4 picks row 1; a code outside 0-5 gives 3, which matches no row, so mScaleOffset is
        // left out.
        const u32 dirRow = ik.mDir >= 0 && ik.mDir <= 5 ? static_cast<u32>(ik.mDir) % 3u : 3u;
        for (u32 r = 0; r < 3; ++r) {
            f32 k = (&ji.mAxisScale.x)[r];
            // The row along the bone is stretched by the same factor as the bone length, so the
            // mesh fills the longer or shorter bone.
            if (r == dirRow) k *= ji.mScaleOffset;
            vxSetRow(joint->mWorld, static_cast<int>(r), vxScale(vxRow(joint->mWorld, static_cast<int>(r)), k));
        }
    }
}

void uCnsIK::uCnsJoint::applyEffector(uModel::Joint* joint, uModel* model) {
    uCnsIK& ik = *mpCnsIK;
    const JointInfo& ji = *mpJointInfo;
    const f32 t = ik.mBlendWeight;
    // A rotation set by hand or behaviour 1 turns the effector to mEffectorRot; otherwise it keeps
    // the rotation it has.
    const bool towardRot = ik.mManipulateEffectorRot || ik.mEffectorBehavior == 1;
    if (ik.mFit && (ik.mStatus & STATUS_NEAR_GROUND) != 0) {
        const VxVector4 q0 = towardRot ? quaternionFromMatrix(ik.mEffectorRot)
                                       : quaternionFromMatrix(ik.mUseScale ? normalised(joint->mWorld) : joint->mWorld);
        const u32 fd = static_cast<u32>(ik.mFitDir) % 6u, fu = static_cast<u32>(ik.mFitUp) % 6u;
        const VxVector4 primary = fd >= 3 ? vxScale(ik.mGroundNormal, -1.0f) : ik.mGroundNormal;
        const VxVector4 secondary = axisRow(joint->mWorld, static_cast<s32>(fu));
        using Builder = void (*)(VxMatrix*, const VxVector4&, const VxVector4&, const VxVector4&);
        // Row is the axis laid along the ground normal, column the axis that keeps its heading.
        // The same axis for both defines no frame, hence the empty diagonal.
        static constexpr Builder kTable[3][3] = {{nullptr, &makeAxisMatrixXY, &makeAxisMatrixXZ},
                                                 {&makeAxisMatrixYX, nullptr, &makeAxisMatrixYZ},
                                                 {&makeAxisMatrixZX, &makeAxisMatrixZY, nullptr}};
        VxVector4 q1 = q0;  // no builder for the pair: the start rotation
        if (Builder build = kTable[fd % 3][fu % 3]) {
            VxMatrix f = normalised(joint->mWorld);
            build(&f, primary, secondary, vxRow(joint->mWorld, 3));
            q1 = quaternionFromMatrix(f);
        }
        const f32 h = ik.mHeelHeight * ik.mJointInfo[0].mDirScale;
        // Holding the distance to the heel height keeps the blend factor within 0 to 1.
        const f32 g = ik.mGroundDistance > h ? h : ik.mGroundDistance;
        VxVector4 q;
        if (h > 0.1f) {
            // The fit grows as the heel comes down: height 8 and distance 2 give 0.75, and contact
            // gives 1. The sign flip that follows keeps the blend on the shorter way.
            const f32 u = (h - g) / h;
            if (vxDot4(q1, q0) < 0.0f) q1 = vxScale(q1, -1.0f);
            q = vxNormalize4(vxAdd(q0, vxScale(vxSub(q1, q0), u)));
            ik.mStatus |= STATUS_FIT_BLENDED;
        } else {
            // With hardly any heel height there is no room to blend, so the fit is complete on
            // contact and absent otherwise.
            q = (ik.mStatus & STATUS_GROUND) ? q1 : q0;
        }
        const VxMatrix r = rotationRows(q);
        for (int k = 0; k < 3; ++k) vxSetRow(joint->mWorld, k, vxRow(r, k));
    } else if (towardRot) {
        const VxVector4 qj = quaternionFromMatrix(joint->mWorld), qe = quaternionFromMatrix(ik.mEffectorRot);
        f32 k = vxDot4(qj, qe), s = 1.0f;
        if (k < 0.0f) s = -1.0f, k = -k;
        const f32 c1 = ((0.0058487062f * k - 0.015671898f) * k + 0.014189627f) * k - 0.004354103f;
        const f32 c2 = ((0.10792796f - 0.014393978f * k) * k - 0.1730437f) * k + 0.07949824f;
        const f32 c3 = ((0.08610324f - 0.03465123f * k) * k + 0.5945658f) * k - 0.6461396f;
        const f32 c4 = ((0.043199494f * k - 0.17836577f) * k + 0.56429297f) * k + 1.5709944f;
        // Approximates the slerp weight sin(f * theta) / sin(theta) by a polynomial, with k the
        // cosine of theta. For k = 0 and f = 0.5 it gives about 0.707. Since k is not negative
        // here, the divisor is at least 1, so equal rotations need no special case.
        const auto weight = [&](f32 f) {
            const f32 f2 = f * f;
            return (((c1 * f2 + c2) * f2 + c3) * f2 + c4) * f / (1.0f + k);
        };
        const VxVector4 q = vxAdd(vxScale(qj, weight(1.0f - t)), vxScale(qe, s * weight(t)));
        const VxMatrix r = rotationRows(q);
        for (int row = 0; row < 3; ++row) {
            // The new rows have length one, so with scaling on they take over the lengths of the
            // rows they replace.
            const f32 len = ik.mUseScale ? vxLength4(vxRow(joint->mWorld, row)) : 1.0f;
            vxSetRow(joint->mWorld, row, vxScale(vxRow(r, row), len));
        }
    }
    // Without scaling just the rotation rows were changed, and the position stays as the model
    // computed it from the moved parent.
    if (!ik.mUseScale) return;
    const VxMatrix p = normalised(parentOf(joint, model));
    VxMatrix l = rigidLocal(normalised(joint->mWorld), p);
    // Normalised axes make this local offset a world length, which is the unit mLen is in.
    const VxVector4 v = boneOffset(l);
    // Puts back the axis lengths captured before the solve, in the joint's own space. Whatever
    // lengths the steps above left are dropped by the normalising before it, so scale is not
    // applied twice.
    for (int r = 0; r < 3; ++r) vxSetRow(l, r, vxScale(vxRow(l, r), (&ji.mAxisScale.x)[r]));
    VxMatrix out;
    for (int r = 0; r < 3; ++r)
        vxSetRow(out, r,
                 vxAdd(vxAdd(vxScale(vxRow(p, 0), l.m[r][0]), vxScale(vxRow(p, 1), l.m[r][1])),
                       vxAdd(vxScale(vxRow(p, 2), l.m[r][2]), vxScale(vxRow(p, 3), l.m[r][3]))));
    // The position comes from the adjusted offset v and not from l, whose row 3 still holds the
    // unadjusted one.
    vxSetRow(out, 3,
             vxAdd(vxAdd(vxScale(vxRow(p, 0), v.x), vxScale(vxRow(p, 1), v.y)),
                   vxAdd(vxScale(vxRow(p, 2), v.z), vxRow(p, 3))));
    joint->mWorld = out;
}
