// Pose decoding of the animated model unit: the joints' local poses from
// the bound tracks of every playing slot, layered slot over slot, and the
// root motion that moves the unit itself.

#include <xmmintrin.h>

#include "engine/math/VxQuaternion.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/model/uModelMath.h"

using namespace nModelMath;

namespace {

using JointTracks = uModel::Motion::JointTracks;

bool movesAnchor(u8 type) {
    return type == 5 || type == 6 || (type >= 15 && type <= 18) || type == 21 || type == 22 ||
        (type >= 44 && type <= 51);
}

// normalise(a + (b - a) t) after the sign flip; a blend that comes out of
// no length keeps a. Kept in line: called apart, the quaternion crossed in
// two halves and was read again whole from memory.
[[gnu::always_inline]] inline void blendRotation(VxVector4* a, const VxVector4& b, f32 t) {
    VxVector4 q = b;
    if (vxDot4(*a, q) < 0.0f) q = vxScale(q, -1.0f);
    const VxVector4 r = lerp4(*a, q, t);
    if (vxDot4(r, r) >= kVxEpsilon * kVxEpsilon) *a = normalize4(r);
}

// Rotation blends gathered across joints and worked four at a time, each
// lane with the operations of blendRotation in the same order, so that every
// joint's result is the one blendRotation gives it.
class RotationBatch {
public:
    static constexpr u32 kLanes = 4;

    // Blends q into *target by t, now or with the next three.
    void add(VxVector4* target, const VxVector4& q, f32 t) {
        mpTarget[mCount] = target;
        mQuat[mCount] = q;
        mWeight[mCount] = t;
        if (++mCount == kLanes) flush();
    }

    void flush() {
        if (mCount == 0) return;
        // Lanes past the count blend the identity with itself and are not stored.
        VxVector4 a[kLanes];
        for (u32 i = 0; i < kLanes; ++i) a[i] = i < mCount ? *mpTarget[i] : kIdentityQuat;
        for (u32 i = mCount; i < kLanes; ++i) {
            mQuat[i] = kIdentityQuat;
            mWeight[i] = 0.0f;
        }
        __m128 ax = _mm_load_ps(&a[0].x), ay = _mm_load_ps(&a[1].x), az = _mm_load_ps(&a[2].x),
               aw = _mm_load_ps(&a[3].x);
        _MM_TRANSPOSE4_PS(ax, ay, az, aw);
        __m128 bx = _mm_load_ps(&mQuat[0].x), by = _mm_load_ps(&mQuat[1].x), bz = _mm_load_ps(&mQuat[2].x),
               bw = _mm_load_ps(&mQuat[3].x);
        _MM_TRANSPOSE4_PS(bx, by, bz, bw);
        const __m128 t = _mm_load_ps(mWeight);
        const __m128 zero = _mm_setzero_ps();
        // b turned to a's side (times -1 where the dot product is negative).
        const __m128 d = dot(ax, ay, az, aw, bx, by, bz, bw);
        const __m128 sign = _mm_or_ps(_mm_and_ps(_mm_cmplt_ps(d, zero), _mm_set1_ps(-1.0f)),
                                      _mm_andnot_ps(_mm_cmplt_ps(d, zero), _mm_set1_ps(1.0f)));
        bx = _mm_mul_ps(bx, sign);
        by = _mm_mul_ps(by, sign);
        bz = _mm_mul_ps(bz, sign);
        bw = _mm_mul_ps(bw, sign);
        const __m128 rx = _mm_add_ps(ax, _mm_mul_ps(_mm_sub_ps(bx, ax), t));
        const __m128 ry = _mm_add_ps(ay, _mm_mul_ps(_mm_sub_ps(by, ay), t));
        const __m128 rz = _mm_add_ps(az, _mm_mul_ps(_mm_sub_ps(bz, az), t));
        const __m128 rw = _mm_add_ps(aw, _mm_mul_ps(_mm_sub_ps(bw, aw), t));
        const __m128 len2 = dot(rx, ry, rz, rw, rx, ry, rz, rw);
        const __m128 n = _mm_sqrt_ps(len2);
        const __m128 k = _mm_div_ps(_mm_set1_ps(1.0f), n);
        // Kept: a where the blend has no length; r itself where its length is below the guard.
        const __m128 keepA = _mm_cmpnge_ps(len2, _mm_set1_ps(kVxEpsilon * kVxEpsilon));
        const __m128 keepR = _mm_cmplt_ps(n, _mm_set1_ps(kVxEpsilon));
        auto pick = [&](__m128 av, __m128 r) {
            const __m128 scaled = select(keepR, r, _mm_mul_ps(r, k));
            return select(keepA, av, scaled);
        };
        __m128 ox = pick(ax, rx), oy = pick(ay, ry), oz = pick(az, rz), ow = pick(aw, rw);
        _MM_TRANSPOSE4_PS(ox, oy, oz, ow);
        const __m128 out[kLanes] = {ox, oy, oz, ow};
        for (u32 i = 0; i < mCount; ++i) _mm_store_ps(&mpTarget[i]->x, out[i]);
        mCount = 0;
    }

private:
    // ((ax bx + ay by) + az bz) + aw bw, as vxDot4 sums.
    static __m128 dot(__m128 ax, __m128 ay, __m128 az, __m128 aw, __m128 bx, __m128 by, __m128 bz, __m128 bw) {
        __m128 s = _mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by));
        s = _mm_add_ps(s, _mm_mul_ps(az, bz));
        return _mm_add_ps(s, _mm_mul_ps(aw, bw));
    }
    static __m128 select(__m128 mask, __m128 yes, __m128 no) {
        return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
    }

    alignas(16) VxVector4 mQuat[kLanes];
    alignas(16) f32 mWeight[kLanes];
    VxVector4* mpTarget[kLanes];
    u32 mCount = 0;
};

[[gnu::always_inline]] inline void additiveRotation(VxVector4* a, const VxVector4& b, f32 t) {
    const VxVector4 w = weightedQuat(b, t);
    *a = quatMul(w, *a);
}

// The lines of a joint and of its tracks the pose step reads, and for the
// full decoder the joint's scale cursor.
inline void prefetchJoint(const uModel::Joint* joint, const JointTracks* tracks,
                          const nMotion::Cursor* scale = nullptr) {
    const auto* j = reinterpret_cast<const char*>(joint);
    const auto* t = reinterpret_cast<const char*>(tracks);
    __builtin_prefetch(j);
    __builtin_prefetch(j + sizeof(uModel::Joint) - 1);
    __builtin_prefetch(t);
    __builtin_prefetch(t + 64);
    if (scale) __builtin_prefetch(scale);
}

// A slot's place in the layering: overwrite or blend, and whether every
// joint is written.
struct SlotMode {
    bool overwrite;
    bool writeAll;
    bool noDefault;
    bool additive;
};

// The first slot played overwrites every joint; a replacing slot overwrites
// the joints it has tracks for; the others blend.
SlotMode slotMode(u32 attr, bool first, u32 calcFlag) {
    const bool replace = (attr & uModel::ATTR_REPLACE) != 0, additive = (attr & uModel::ATTR_ADDITIVE) != 0;
    return {first || replace, first && !replace, (calcFlag & uModel::CALC_IDENTITY_REST) != 0 || additive, additive};
}

}  // namespace

void uModel::blendJointsFast() {
    bool first = true;
    RotationBatch rotations;
    for (u32 si = 0; si < mBlendNum; ++si) {
        Motion& s = mMotion[si];
        if (s.mMotionNo == kNoMotion || !s.mpJointTracks) continue;
        const SlotMode mode = slotMode(s.mAttr, first, mMotionCalcFlag);
        first = false;
        const f32 t = s.mEvalFrame;
        for (u32 j = 0; j < mJointNum; ++j) {
            Joint& jt = mpJoints[j];
            JointTracks& tr = s.mpJointTracks[j];
            // A crowd's joints and tracks are far out of the caches: the
            // joint after next is fetched while this one is worked on.
            if (j + 2 < mJointNum) prefetchJoint(&mpJoints[j + 2], &s.mpJointTracks[j + 2]);
            if (jt.mAttr & Joint::ATTR_NO_MOTION) continue;
            if (!mode.writeAll && (tr.mFlags & 0xFu) == 0) continue;
            VxVector4 q, v;
            if (tr.mRot.mpTrack)
                nMotion::evalTrack(&tr.mRot, t, &q);
            else
                q = mode.noDefault ? kIdentityQuat : mpRestQuat[j];
            if (tr.mTrans.mpTrack)
                nMotion::evalTrack(&tr.mTrans, t, &v);
            else
                v = mode.noDefault ? kZero : jt.mOffset;
            v.w = 0.0f;
            if (mode.overwrite) {
                jt.mQuat = q;
                jt.mTrans = v;
                jt.mScale = {1.0f, 1.0f, 1.0f, 0.0f};
                continue;
            }
            const f32 wr = tr.mRot.mWeight * s.mBlend, wt = tr.mTrans.mWeight * s.mBlend;
            if (mode.additive) {
                additiveRotation(&jt.mQuat, q, wr);
                jt.mTrans = vxAdd(jt.mTrans, vxScale(v, wt));
            } else {
                rotations.add(&jt.mQuat, q, wr);
                jt.mTrans = lerp4(jt.mTrans, v, wt);
            }
            jt.mTrans.w = 0.0f;
        }
        // The next slot reads what this one wrote.
        rotations.flush();
    }
}

void uModel::mirrorJointPose(const Joint* /*joint*/, VxVector4* trans, VxVector4* quat) const {
    // The mirror image about the model's YZ plane, as the root is mirrored.
    trans->x = -trans->x;
    quat->y = -quat->y;
    quat->z = -quat->z;
}

void uModel::blendJoints() {
    struct Local {
        VxVector4 q, v;
    };
    Local table[256];
    for (Local& l : table) l = {kIdentityQuat, kZero};
    mSolverJoints = 0;
    VxMatrix model = quaternionToMatrix(mQuat);
    model.m[3][0] = mPos.x, model.m[3][1] = mPos.y, model.m[3][2] = mPos.z, model.m[3][3] = 1.0f;
    VxVector4 anchor{mPos.x, mPos.y, mPos.z, 0.0f};

    bool first = true;
    for (u32 si = 0; si < mBlendNum; ++si) {
        Motion& s = mMotion[si];
        if (s.mMotionNo == kNoMotion || !s.mpJointTracks) continue;
        const SlotMode mode = slotMode(s.mAttr, first, mMotionCalcFlag);
        first = false;
        const bool mirrored = (s.mAttr & ATTR_MIRROR) != 0;
        const f32 t = s.mEvalFrame;
        for (u32 j = 0; j < mJointNum; ++j) {
            Joint& jt = mpJoints[j];
            if (j + 2 < mJointNum) prefetchJoint(&mpJoints[j + 2], &s.mpJointTracks[j + 2], &s.mpScaleCursors[j + 2]);
            if (jt.mAttr & Joint::ATTR_NO_MOTION) continue;
            const bool mirror = mirrored && jt.mSymmetry < mJointNum;
            const u32 src = mirror ? jt.mSymmetry : j;
            JointTracks& tr = s.mpJointTracks[src];
            if (!mode.writeAll && (tr.mFlags & 0xFu) == 0) continue;
            VxVector4 q, v, sc;
            if (tr.mRot.mpTrack)
                nMotion::evalTrack(&tr.mRot, t, &q);
            else
                q = mode.noDefault ? kIdentityQuat : mpRestQuat[src];
            if (tr.mTrans.mpTrack)
                nMotion::evalTrack(&tr.mTrans, t, &v);
            else
                v = mode.noDefault ? kZero : mpJoints[src].mOffset;
            nMotion::Cursor& scale = s.mpScaleCursors[src];
            if (scale.mpTrack)
                nMotion::evalTrack(&scale, t, &sc);
            else
                sc = {1.0f, 1.0f, 1.0f, 0.0f};
            v.w = 0.0f;
            sc.w = 0.0f;
            if (mirror) mirrorJointPose(&jt, &v, &q);
            if (jt.mType != 0) mSolverJoints = 1;
            table[j] = {q, v};
            if (movesAnchor(jt.mType)) {
                // The world position of the parent: the kept local poses from
                // the parent up to the root, then the model matrix.
                VxVector4 p{0.0f, 0.0f, 0.0f, 0.0f};
                u32 k = jt.mParent;
                for (u32 steps = 0; k < mJointNum && steps < mJointNum; ++steps, k = mpJoints[k].mParent)
                    p = vxAdd(quatRotate(table[k].q, p), table[k].v);
                anchor = vxTransformPoint(p, model);
                anchor.w = 0.0f;
            }
            const f32 wr = tr.mRot.mWeight * s.mBlend, wt = tr.mTrans.mWeight * s.mBlend, ws = scale.mWeight * s.mBlend;
            if (jt.mType == 20) {
                VxVector4 d = vxSub(vxTransformPoint(v, model), anchor);
                d.w = 0.0f;
                const f32 len = vxLength3(d);
                v = len >= kVxEpsilon ? vxScale(d, 1.0f / len) : d;
                jt.mLength = mode.overwrite ? len : (1.0f - wt) * jt.mLength + wt * len;
            }
            if (mode.overwrite) {
                jt.mQuat = q;
                jt.mTrans = v;
                jt.mScale = sc;
                continue;
            }
            if (mode.additive) {
                additiveRotation(&jt.mQuat, q, wr);
                jt.mTrans = vxAdd(jt.mTrans, vxScale(v, wt));
                for (int c = 0; c < 3; ++c) (&jt.mScale.x)[c] *= ((&sc.x)[c] - 1.0f) * ws + 1.0f;
            } else {
                blendRotation(&jt.mQuat, q, wr);
                jt.mTrans = lerp4(jt.mTrans, v, wt);
                jt.mScale = lerp4(jt.mScale, sc, ws);
            }
            jt.mTrans.w = 0.0f;
            jt.mScale.w = 0.0f;
            if (jt.mType == 20) jt.mTrans = vxNormalize3(jt.mTrans);
        }
    }
}

void uModel::updateRootMotion() {
    bool any = false;
    VxVector4 accT = kZero, accQ = kIdentityQuat;
    const VxVector4 qm = mQuat;
    for (u32 si = 0; si < mBlendNum; ++si) {
        Motion& s = mMotion[si];
        if (s.mMotionNo == kNoMotion) continue;
        const bool mirror = (s.mAttr & (ATTR_MIRROR | ATTR_ROOT_MIRROR)) != 0;
        const VxVector4 T = evalRoot(&s.mRootTransCursor, s.mEvalFrame, mirror, false);
        const VxVector4 Q = evalRoot(&s.mRootRotCursor, s.mEvalFrame, mirror, true);
        s.mRootTrans = T;
        s.mRootQuat = Q;
        if (!(s.mAttr & ATTR_ROOT_STILL)) {
            const f32 wT = s.mRootTransCursor.mWeight * s.mBlend, wQ = s.mRootRotCursor.mWeight * s.mBlend;
            VxVector4 vT, vQ;
            if (s.mAttr & (ATTR_ROOT_ABSOLUTE | ATTR_ROOT_ABSOLUTE_SCALED)) {
                vT = T;
                vQ = Q;
            } else {
                const VxVector4 inv = quatInverse(s.mPrevQuat);
                const bool degenerate = vxDot4(inv, inv) == 0.0f;
                // Without a previous rotation the change turns nothing.
                vT = quatRotate(degenerate ? qm : quatMul(qm, inv), vxSub(T, s.mPrevTrans));
                vQ = degenerate ? kIdentityQuat : quatMul(inv, Q);
            }
            if (!any) {
                accT = vT;
                accQ = vQ;
                any = true;
            } else if (s.mAttr & ATTR_ADDITIVE) {
                accT = vxAdd(accT, vxScale(vT, wT));
                accQ = quatMul(weightedQuat(vQ, wQ), accQ);
            } else {
                accT = lerp4(accT, vT, wT);
                blendRotation(&accQ, vQ, wQ);
            }
            accT.w = 0.0f;
        }
        // The change the coming step will bring, for a motion that continues
        // from this one.
        const VxVector4 qInv = quatInverse(Q);
        if (s.mState & STATE_END_NEXT) {
            const VxVector4 te = evalRoot(&s.mRootTransCursor, s.mFrameMax, mirror, false);
            const VxVector4 qe = evalRoot(&s.mRootRotCursor, s.mFrameMax, mirror, true);
            s.mStepTrans = quatRotate(qInv, vxSub(te, T));
            s.mStepQuat = quatMul(qInv, qe);
        } else if ((s.mState & STATE_END) && !(s.mPrevState & STATE_END_NEXT)) {
            const VxVector4 tf = evalRoot(&s.mRootTransCursor, s.mPrevFrame, mirror, false);
            const VxVector4 qf = evalRoot(&s.mRootRotCursor, s.mPrevFrame, mirror, true);
            const VxVector4 te = evalRoot(&s.mRootTransCursor, s.mFrameMax, mirror, false);
            const VxVector4 qe = evalRoot(&s.mRootRotCursor, s.mFrameMax, mirror, true);
            const VxVector4 qfInv = quatInverse(qf);
            s.mStepTrans = quatRotate(qfInv, vxSub(te, tf));
            s.mStepQuat = quatMul(qfInv, qe);
        } else if (!(s.mState & STATE_END)) {
            const VxVector4 tn = evalRoot(&s.mRootTransCursor, s.mNextFrame, mirror, false);
            const VxVector4 qn = evalRoot(&s.mRootRotCursor, s.mNextFrame, mirror, true);
            s.mStepTrans = quatRotate(qInv, vxSub(tn, T));
            s.mStepQuat = quatMul(qInv, qn);
        }
        s.mPrevTrans = {T.x, T.y, T.z, 0.0f};
        s.mPrevQuat = Q;
    }
    if (!any) {
        mDeltaPos = kZero;
        mDeltaQuat = kIdentityQuat;
        return;
    }
    const u32 attr0 = mMotion[0].mAttr;
    if (attr0 & ATTR_ROOT_ABSOLUTE_SCALED) {
        mPos = {accT.x * mScale.x, accT.y * mScale.y, accT.z * mScale.z, 0.0f};
        mDeltaPos = kZero;
    } else if (attr0 & ATTR_ROOT_ABSOLUTE) {
        mPos = {accT.x, accT.y, accT.z, 0.0f};
        mDeltaPos = kZero;
    } else {
        VxVector4 local = quatRotate(quatInverse(qm), accT);
        local = {local.x * mNullTransScale.x * mScale.x, local.y * mNullTransScale.y * mScale.y,
                 local.z * mNullTransScale.z * mScale.z, 0.0f};
        const VxVector4 d = quatRotate(qm, local);
        mPos = {mPos.x + d.x, mPos.y + d.y, mPos.z + d.z, 0.0f};
        mDeltaPos = d;
    }
    if (attr0 & ATTR_ROOT_SET_QUAT) {
        mQuat = accQ;
        mDeltaQuat = kIdentityQuat;
    } else {
        const VxVector4 q = quatMul(qm, accQ);
        if (vxDot4(q, q) >= kVxEpsilon * kVxEpsilon) mQuat = normalize4(q);
        mDeltaQuat = accQ;
    }
}
