/*
 * Places an effect in the world, turns game time into whole effect frames, and decides when the
 * effect is culled or ended. The place calls store a rotation, a position or offset and perhaps a
 * parent. updateWorldMatrix rebuilds the effect matrix from these and derives the world matrix by
 * applying mScale. advanceTime adds the rate last left by updateDeltaTimeRate, so the rate has to
 * be refreshed first. The effect list's option block supplies the view mask, boundary type and
 * culling data for the visibility tests, and the end type selects what follows when the parent or
 * the life ends.
 */
#include "engine/effect/uBaseEffect.h"

#include <cmath>
#include <cstring>

#include "engine/app/sMain.h"
#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShapeOps.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uCamera.h"

VX_DTI_DEFINE(uBaseEffect, uCoord, VxDTI::ATTR_ABSTRACT);

namespace {

f32 mainFps() {
    sMain* main = sMain::getInstance();
    return main ? main->mFps : 60.0f;
}

// Rejects NaN, infinity, zero and negative values, because one of the rates checked here is used
// as a divisor.
bool usableRate(f32 r) { return std::isfinite(r) && r > 0.0f; }

// The quaternion of rows 0-2 without normalising them.
VxVector4 quatFromRows(const VxMatrix& m) {
    VxMatrix r = m;
    // Clearing the translation leaves only the rotation rows for the conversion.
    r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
    return quaternionFromMatrix(r);
}

}  // namespace

uBaseEffect::uBaseEffect() {
    mBaseFps = mainFps();
    const sEffect* fx = sEffect::getInstance();
    const u32 volume = fx && fx->mEffectVolume < 2 ? fx->mEffectVolume : 2;
    // Read as nibbles: visibility 4, boundary type 0, life frame volume 2, filter volume 2,
    // culling group 8 and end type 0. The particle volume goes into bits 8 to 11 and is at most 2,
    // also when there is no effect system.
    mStateFlags = 0x40022080u | (volume << 8);
    for (f32& t : mTransparency) t = 1.0f;
    mWorldMatrix = mEffectMatrix;
}

uBaseEffect::~uBaseEffect() {
    if (mpEffectList) mpEffectList->release();
    mpEffectList = nullptr;
}

void uBaseEffect::setParent(uCoord* parent, s32 parentNo) {
    attachParent(parent);
    mParentNo = parentNo;
}

void uBaseEffect::attachParent(uCoord* unit) {
    uCoord::setParent(unit, mParentNo);
    // Records that a parent was given, apart from the link itself, so updateWorldMatrix can tell a
    // parent that has gone from one that was never set.
    mHasParent = unit != nullptr;
    mStateFlags &= ~STATE_DETACHED;
}

uCoord* uBaseEffect::getLiveParent() const {
    uCoord* p = getParent();
    return p && p->isActive() ? p : nullptr;
}

// With a list, the result points into the list's path string, just past the last backslash, so it
// is valid no longer than that string.
const char* uBaseEffect::getName() {
    if (!mpEffectList) return cUnit::getName();
    const char* path = mpEffectList->getPath();
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

void uBaseEffect::setParticleVolume(u32 v) {
    if (v != 3) {
        const sEffect* fx = sEffect::getInstance();
        const u32 cap = fx ? fx->mEffectVolume : 2;
        if (v > cap) v = cap;
    }
    setNibble(8, v);
}

// Takes its own reference to the list and drops the one to the previous list. A null list is
// accepted but sets the refused error bit, falls back to the main frame rate and returns false.
bool uBaseEffect::setEffectList(rEffectList* list) {
    if (mpEffectList) mpEffectList->release();
    mpEffectList = list;
    readListOptions();
    if (list) {
        list->addRef();
        mUnitAttr = 0;
        mBaseFps = list->mBaseFps;
    } else {
        mModeFlags |= MODE_ERROR_REFUSED;
        mBaseFps = mainFps();
    }
    return list != nullptr;
}

void uBaseEffect::readListOptions() {
    // Cleared first so that a list without an option block does not inherit the culling state of
    // the previous one.
    mStateFlags &= ~STATE_CULLING_DATA;
    const u8* option = mpEffectList ? mpEffectList->getOptionBlock() : nullptr;
    if (!option) return;
    // Bits 0 to 13 hold the view mask, 16 to 19 the boundary type and 20 to 23 the culling kinds.
    // For example 0x00310FFF gives views 0xFFF, boundary type 1 and kinds 3. The first two apply
    // only if their bit in option[0] is set.
    const u32 word = readLE32(option + 4);
    if (option[0] & 1) setDrawView(word & 0x3FFF);
    if (option[0] & 2) setBoundaryType((word >> 16) & 0xF);
    if ((word >> 20) & 0xF) mStateFlags |= STATE_CULLING_DATA;
}

void uBaseEffect::clear() {
    if (mpEffectList) mpEffectList->release();
    mpEffectList = nullptr;
    mStateFlags &= ~(STATE_DETACHED | STATE_CULLING_DATA);
    mTimer = 0;
    mFrameSteps = 0;
}

void uBaseEffect::resetState() {
    mStateFlags &= ~STATE_DETACHED;
    // The mask 0x1F000000 covers the error bits and the work overflow bit, so a restart begins
    // without old errors.
    mModeFlags &= ~(MODE_SLEEP | MODE_RESTART | MODE_TERMINATE | 0x1F000000u);
    mModeFlags |= MODE_FIRST_FRAME;
    // A rate of 1 together with MODE_FIRST_FRAME makes the next advanceTime run exactly mLoopFrame
    // steps, up to the cap.
    mTimeInterpolationRate = 1.0f;
    mTimeInterpolationFix = 256;
    mTimer = 0;
    mFrameSteps = 0;
}

// Moves the position and the translation of both matrices together, so they agree without a
// rebuild. The second vector is ignored.
void uBaseEffect::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    mPos = vxAdd(mPos, vxVector(offset.x, offset.y, offset.z));
    for (int c = 0; c < 3; ++c) {
        (&mEffectMatrix.m[3][0])[c] += (&offset.x)[c];
        (&mWorldMatrix.m[3][0])[c] += (&offset.x)[c];
    }
}

const VxMatrix* uBaseEffect::parentMatrix(uCoord* parent, s32 jointNo) const {
    return parent->getWorldMatrix(jointNo >= 0 ? jointNo : -1);
}

void uBaseEffect::computeEffectMatrix(uCoord* parent) {
    const VxMatrix r = quaternionToMatrix(mQuat);
    // Relation type 3 ignores the parent's frame even while a parent is attached; rotation and
    // position are then the effect's own.
    if (!parent || getRelationType() == 3) {
        mEffectMatrix = r;
        mEffectMatrix.m[3][0] = mPos.x;
        mEffectMatrix.m[3][1] = mPos.y;
        mEffectMatrix.m[3][2] = mPos.z;
        mEffectMatrix.m[3][3] = 1.0f;
        return;
    }
    const VxMatrix* pm = parentMatrix(parent, mParentNo);
    const VxMatrix p = pm ? *pm : vxIdentity();
    VxMatrix rot = r;
    rot.m[3][0] = rot.m[3][1] = rot.m[3][2] = 0.0f;
    // With row 3 fully zero the product has no translation of its own; the position comes from
    // mOfs carried through the parent's matrix and is written in below.
    rot.m[3][3] = 0.0f;
    VxMatrix e = vxMul(rot, p);
    const VxVector4 pos = vxTransformPoint(mOfs, p);
    // Relation type 2 follows only the parent's position; the rotation stays that of mQuat.
    if (getRelationType() == 2) e = r;
    e.m[0][3] = e.m[1][3] = e.m[2][3] = 0.0f;
    e.m[3][0] = pos.x;
    e.m[3][1] = pos.y;
    e.m[3][2] = pos.z;
    e.m[3][3] = 1.0f;
    mEffectMatrix = e;
    // The world position is written back so that the culling tests and a later detach see where
    // the effect really is.
    mPos = vxVector(pos.x, pos.y, pos.z);
}

void uBaseEffect::applyEndRule() {
    switch (getEndType()) {
        case 0: finish(); break;
        // Only requests the end; terminate carries it out and clears the bit.
        case 1: mModeFlags |= MODE_TERMINATE; break;
        case 2: keepHoldOff(); break;
        default: break;
    }
}

void uBaseEffect::updateWorldMatrix() {
    uCoord* parent = getParent();
    if (!mHasParent) {
        computeEffectMatrix(nullptr);
    } else if (parent && parent->isActive()) {
        computeEffectMatrix(parent);
        if (!isParentValid()) applyEndRule();
    } else {
        // The parent ended: stay where the effect was.
        attachParent(nullptr);
        // With the parent gone, later updates rebuild the matrix from mQuat and mPos, so both are
        // taken from the last effect matrix here. Otherwise the effect would jump to its
        // parent-relative rotation.
        mQuat = quatFromRows(mEffectMatrix);
        mPos = vxVector(mEffectMatrix.m[3][0], mEffectMatrix.m[3][1], mEffectMatrix.m[3][2]);
        applyEndRule();
        // Set after attachParent, which clears this bit. mHasParent is now false, so this branch
        // and its end rule do not run again on the next update.
        mStateFlags |= STATE_DETACHED;
    }
    // Scaling rows 0 to 2 scales along the effect's own axes and leaves the translation alone.
    // mEffectMatrix stays without mScale.
    const f32 s[3] = {mScale.x, mScale.y, mScale.z};
    for (int rr = 0; rr < 3; ++rr)
        for (int c = 0; c < 4; ++c) mWorldMatrix.m[rr][c] = mEffectMatrix.m[rr][c] * s[rr];
    for (int c = 0; c < 4; ++c) mWorldMatrix.m[3][c] = mEffectMatrix.m[3][c];
}

// ---- Placement ----

void uBaseEffect::placeFree(const VxVector4& quat, const VxVector4& pos, u32 order) {
    mQuat = quat;
    // The parent must be dropped before updateWorldMatrix, which would otherwise place the effect
    // in the parent's frame.
    attachParent(nullptr);
    mParentNo = -1;
    mOfs = {0, 0, 0, 0};
    mPos = vxVector(pos.x, pos.y, pos.z);
    updateWorldMatrix();
    mOrder = static_cast<u16>(order);
}

void uBaseEffect::placeAttached(const VxVector4& quat, uCoord* parent, s32 jointNo, const VxVector4& offset,
                                u32 order) {
    mQuat = quat;
    attachParent(parent);
    mParentNo = jointNo;
    mOfs = vxVector(offset.x, offset.y, offset.z);
    if (parent && parent->isActive()) {
        updateWorldMatrix();
    } else {
        // Without an active parent the offset serves as the world position. If the parent was
        // given but is inactive, mHasParent stays true, so the next updateWorldMatrix detaches the
        // effect and applies the end rule.
        mPos = mOfs;
        computeEffectMatrix(nullptr);
        mWorldMatrix = mEffectMatrix;
    }
    mOrder = static_cast<u16>(order);
}

// Both matrices take the given matrix unchanged, without mScale, while mPos is the offset carried
// through it.
void uBaseEffect::placeByMatrix(const VxMatrix& matrix, const VxVector4& offset, u32 order) {
    mEffectMatrix = matrix;
    mWorldMatrix = matrix;
    mOfs = vxVector(offset.x, offset.y, offset.z);
    mQuat = quatFromRows(matrix);
    const VxVector4 p = vxTransformPoint(mOfs, matrix);
    mPos = vxVector(p.x, p.y, p.z);
    mOrder = static_cast<u16>(order);
}

void uBaseEffect::placeFreeWithDir(const VxVector4& dir, const VxVector4& pos, u32 order, u32 axisType) {
    placeFree({0, 0, 0, 1}, pos, order);
    // The axis type has to be stored before setDir, which reads it to choose the basis vector. A
    // zero direction leaves the identity rotation from the placement.
    mPacked = (mPacked & ~0x0F000000u) | ((axisType & 0xF) << 24);
    setDir(dir);
}

void uBaseEffect::placeAttachedWithDir(const VxVector4& dir, uCoord* parent, s32 jointNo, const VxVector4& offset,
                                       u32 order, u32 axisType) {
    placeAttached({0, 0, 0, 1}, parent, jointNo, offset, order);
    mPacked = (mPacked & ~0x0F000000u) | ((axisType & 0xF) << 24);
    setDir(dir);
}

void uBaseEffect::setAxisType(u32 kind) {
    mPacked = (mPacked & ~0x0F000000u) | ((kind & 0xF) << 24);
    if (kind != kNoDirection) setDir(mDir);
}

// Turns the basis vector of the axis type onto the direction by the shortest arc and stores the
// result in mQuat. The matrices show it only after the next updateWorldMatrix. A direction used
// without a parent conversion should have unit length, as it is not normalised here.
void uBaseEffect::setDir(const VxVector4& dir) {
    mDir = vxVector(dir.x, dir.y, dir.z);
    if (mDir.x == 0.0f && mDir.y == 0.0f && mDir.z == 0.0f) return;
    VxVector4 d = mDir;
    uCoord* parent = getLiveParent();
    // Relation types 0 and 1 multiply the rotation by the parent's matrix later, so the direction
    // is first brought into the parent's space to cancel that.
    if (parent && getRelationType() <= 1) {
        const VxMatrix* pm = parentMatrix(parent, mParentNo);
        VxMatrix inv;
        vxInverseOrIdentity(pm ? *pm : vxIdentity(), &inv);
        d = vxNormalize3(vxTransformVector(d, inv));
    }
    const VxVector4 b = getBasisVector(getAxisType());
    const f32 c = vxDot3(b, d);
    if (c >= -0.999f) {
        // Here s is twice the cosine of half the angle, which gives the quaternion without
        // trigonometry. At 90 degrees c is 0, s is about 1.414, and both w and the length of the
        // vector part come to about 0.707.
        const f32 s = std::sqrt((c + 1.0f) * 2.0f);
        const VxVector4 x = vxCross3(b, d);
        mQuat = {x.x / s, x.y / s, x.z / s, s * 0.5f};
        return;
    }
    // Near opposite directions s approaches 0 and the cross product vanishes, so a half turn about
    // a perpendicular axis is used. The helper axis is one that b barely points along; for b = (1,
    // 0, 0) it is (0, 1, 0).
    VxVector4 a{0, 0, 1, 0};
    if (std::fabs(b.x) < 0.01f)
        a = {1, 0, 0, 0};
    else if (std::fabs(b.y) < 0.01f)
        a = {0, 1, 0, 0};
    const VxVector4 axis = vxNormalize3(vxCross3(b, a));
    const f32 half = kVxHalfPi;
    const f32 sn = std::sin(half);
    mQuat = {axis.x * sn, axis.y * sn, axis.z * sn, std::cos(half)};
}

// ---- Time ----

void uBaseEffect::updateDeltaTimeRate() {
    const sEffect* fx = sEffect::getInstance();
    const f32 fps = fx ? fx->getFps() : mainFps();
    // A rate that is not a positive number gives no frames at all.
    if (!usableRate(fps) || !usableRate(mBaseFps)) {
        mDeltaTimeRate = 0.0f;
        return;
    }
    // Effect frames per game frame: a 30 fps effect in a 60 fps game, with coefficient and delta
    // time 1, gives 0.5.
    const f32 rate = mBaseFps / fps * (mDeltaTimeCoef * mDeltaTime);
    mDeltaTimeRate = std::isfinite(rate) && rate > 0.0f ? rate : 0.0f;
}

void uBaseEffect::advanceTime() {
    f32 whole;
    if (mModeFlags & MODE_FIRST_FRAME) {
        mModeFlags &= ~MODE_FIRST_FRAME;
        // The first frame ignores the delta rate. From a rate of 1 it yields 1 - 1 + mLoopFrame
        // steps, so a larger mLoopFrame runs the effect ahead at once.
        whole = std::trunc(mTimeInterpolationRate) - 1.0f + static_cast<f32>(mLoopFrame);
    } else {
        mTimeInterpolationRate += mDeltaTimeRate;
        whole = std::trunc(mTimeInterpolationRate);
    }
    if (!std::isfinite(mTimeInterpolationRate)) mTimeInterpolationRate = 0.0f;
    // A frame never runs more than the cap, however far behind the rate is.
    mFrameSteps = static_cast<u16>(whole < 0.0f ? 0.0f : (whole > kMaxFrameSteps ? kMaxFrameSteps : whole));
    // Only the fraction is carried, so steps above the cap are dropped rather than made up later.
    // At a delta rate of 0.5 and no carry, one frame runs 0 steps with a fixed value of 128, and
    // the next runs 1 step with 0.
    mTimeInterpolationRate -= std::trunc(mTimeInterpolationRate);
    mTimeInterpolationFix = static_cast<s32>(mTimeInterpolationRate * 256.0f);
}

// ---- Visibility ----

u32 uBaseEffect::updateVisibility() {
    // Visibility 4 is the default and stays when there is nothing to test.
    setVisibility(4);
    const u32 boundary = getBoundaryType();
    if (!(mStateFlags & STATE_CULLING_DATA) || boundary == 0 || !mpEffectList || !mpEffectList->getOptionBlock())
        return 4;
    bool visible = false;
    const sCamera* cameras = sCamera::getInstance();
    for (u32 i = 0; i < kViewports && !visible && cameras; ++i) {
        if (!(getDrawView() & (1u << i)) || !cameras->getViewportCamera(i)) continue;
        // One selected viewport with a camera that does not cull the effect is enough.
        if (!testViewportCulling(i)) visible = true;
    }
    u32 v = 4;
    // When no viewport sees the effect, the result is the boundary type itself, 1 to 3. Types
    // above 3 give 0 whatever the tests found.
    if (boundary >= 1 && boundary <= 3)
        v = visible ? 4 : boundary;
    else
        v = 0;
    setVisibility(v);
    return v;
}

bool uBaseEffect::testViewportCulling(u32 viewport) {
    const u8* option = mpEffectList ? mpEffectList->getOptionBlock() : nullptr;
    const u8* record = mpEffectList ? mpEffectList->getCullingRecord() : nullptr;
    if (!option || !record) return false;
    const u32 kinds = (readLE32(option + 4) >> 20) & 0xF;
    f32 s;
    // The record's bounds are unscaled. Option bit 0x20 scales them by the largest component of
    // mScale, otherwise by the longest row of the effect matrix, which can include the parent's
    // scale.
    if (option[0] & 0x20) {
        s = maxComponent(mScale);
    } else {
        s = 0.0f;
        for (int r = 0; r < 3; ++r) {
            const f32 len = std::sqrt(vxDot4(vxRow(mEffectMatrix, r), vxRow(mEffectMatrix, r)));
            if (len > s) s = len;
        }
    }
    const sCamera* cameras = sCamera::getInstance();
    uCamera* camera = cameras ? cameras->getViewportCamera(viewport) : nullptr;
    if ((kinds & 4) && camera) {
        const VxVector4 d = vxSub(mPos, camera->getWorldEye());
        // The limit in the record is compared with a squared distance and is not scaled. Exceeding
        // it culls at once, before the shape tests.
        if (vxLengthSq3(d) > readLEF32(record + 36)) return true;
    }
    if (kinds & 1) {
        if (cameras && cameras->isSphereVisible(viewport, mPos, readLEF32(record + 32) * s)) return false;
    }
    if (kinds & 2) {
        const VxVector4 a{readLEF32(record), readLEF32(record + 4), readLEF32(record + 8), 0};
        const VxVector4 b{readLEF32(record + 16), readLEF32(record + 20), readLEF32(record + 24), 0};
        const VxVector4 lo = vxAdd(mPos, vxScale(a, s)), hi = vxAdd(mPos, vxScale(b, s));
        if (cameras && cameras->isAabbVisible(viewport, lo, hi)) return false;
    }
    // Reached when no requested shape was visible. With only the distance kind set, the effect is
    // not culled here.
    return (kinds & 3) != 0;
}

bool uBaseEffect::testViewCulling(cDraw* draw) {
    // Boundary type 2 is exempt from culling at draw time.
    if (!(mStateFlags & STATE_CULLING_DATA) || getBoundaryType() == 2) return false;
    const u8* option = mpEffectList ? mpEffectList->getOptionBlock() : nullptr;
    const u8* record = mpEffectList ? mpEffectList->getCullingRecord() : nullptr;
    if (!option || !record) return false;
    const u32 kinds = (readLE32(option + 4) >> 20) & 0xF;
    f32 s = 0.0f;
    if (option[0] & 0x20) {
        s = maxComponent(mScale);
    } else {
        for (int r = 0; r < 3; ++r) {
            const f32 len = std::sqrt(vxDot4(vxRow(mEffectMatrix, r), vxRow(mEffectMatrix, r)));
            if (len > s) s = len;
        }
    }
    if (kinds & 4) {
        if (const VxMatrix* inv = draw->getInverseViewMatrix()) {
            // The translation row of the inverse view matrix is the eye position.
            const VxVector4 eye{inv->m[3][0], inv->m[3][1], inv->m[3][2], 0};
            if (vxLengthSq3(vxSub(mPos, eye)) > readLEF32(record + 36)) return true;
        }
    }
    if (kinds & 1) {
        const VxVector4 sphere{mPos.x, mPos.y, mPos.z, readLEF32(record + 32) * s};
        // A result of -1 is taken as outside the view. As in the viewport test, either shape being
        // inside keeps the effect.
        if (draw->cullSphere(sphere) != -1) return false;
    }
    if (kinds & 2) {
        const VxVector4 a{readLEF32(record), readLEF32(record + 4), readLEF32(record + 8), 0};
        const VxVector4 b{readLEF32(record + 16), readLEF32(record + 20), readLEF32(record + 24), 0};
        const VxVector4 box[2] = {vxAdd(mPos, vxScale(a, s)), vxAdd(mPos, vxScale(b, s))};
        if (draw->cullAABB(box) != -1) return false;
    }
    return (kinds & 3) != 0;
}

// ---- Ending ----

void uBaseEffect::terminate() {
    // Clears the request set by applyEndRule, so a unit that only goes to sleep does not keep a
    // stale one.
    mModeFlags &= ~MODE_TERMINATE;
    if (mModeFlags & MODE_SCHEDULER)
        setSleep(true);
    else
        kill();
}

// Follows the same end types as applyEndRule, but type 1 is handed back to the caller as true
// instead of setting the mode bit.
bool uBaseEffect::handleLifeEnd() {
    switch (getEndType()) {
        case 0: finish(); return false;
        case 1: return true;
        case 2: keepHoldOff(); return false;
        default: return false;
    }
}

u32 uBaseEffect::computeDrawStateFlags(u32 f, u8 optionByte, u8 count0, u8 count1, const u16* switchWord) const {
    u32 r = (f & 0xC00000u) ? 0x20000u : 0u;
    if ((mModeFlags & MODE_NO_FOG) || (f & 0x1000)) r |= 0x1000;
    if (f & 0x4000000) r |= 0x10;
    if (f & 0x4) r |= 0x100;
    if (f & 0x20) r |= 0x2;
    if (f & 0x80) r |= 0x8;
    if (f & 0x2000) r |= 0x40000;
    if (f & 0x8000000) r |= 0x4000000;
    if (f & 0x80000000u) r |= 0x4;
    const bool counted = (count0 != 0 || count1 != 0) && !(mModeFlags & MODE_VB_INVALID);
    // The branches below are exclusive and their order is the priority. For example, block flags
    // 0x20000004 with count0 = 1, and no option bit, mode bits or switch word, give 0x100 + 0x1 +
    // 0x1000000 + 0x200 = 0x1000301.
    if (optionByte & 2) {
        r |= 0x20;
    } else if (f & (0x10 | 0x20000000 | 0x40000000)) {
        r |= 1;
        if (f & 0x20000000)
            r |= 0x1000000;
        else if (f & 0x40000000)
            r |= 0x2000000;
        if (counted) r |= 0x200;
    } else if (f & 0x4000) {
        r |= 0x200000;
        if (counted) r |= 0x200;
    } else if (f & 0x1000000) {
        r |= 0x1000000;
        if (counted) r |= 0x200;
    } else if (f & 0x2000000) {
        r |= 0x2000000;
        if (counted) r |= 0x200;
    } else if (f & 0x10000000) {
        r |= 0x200001;
    } else if (counted) {
        if (f & 0x400)
            r |= 0x800;
        else if (f & 0x800)
            r |= 0x400;
        else if (f & 0x8)
            r |= 0x100000;
        else
            r |= 0x200;
    }
    // A null switch word adds neither bit; otherwise exactly one is added, depending on whether
    // the value is 1.
    if (switchWord) r |= (*switchWord == 1) ? 0x20000000u : 0x40000000u;
    return r;
}
