// The sphere and capsule sweeps of the collision system: a collide-and-slide
// solver that casts the shape along its remaining motion, stops it short of
// the nearest contact, pushes it out of what it started inside, and turns
// the rest of the motion along the contact by the contact's class (ground,
// slope, wall, ceiling). Everything is in world space. Runs on any thread;
// writes only the calling thread's pass counter and its own stack records.
// The casts of each pass are the candidate walk's (sCollisionCastWalk.h).

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/collision/CollisionVectorOps.h"
#include "engine/collision/VxCapsuleSweep.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/sCollisionCastWalk.h"
#include "engine/collision/sCollisionQueryWork.h"
#include "engine/collision/sCollisionScrInfo.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxPointContact.h"
#include "engine/math/VxTriangleTriangle.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {

namespace {

// A sweep without a pass limit still ends: a slide that keeps finding
// contacts stops after this many passes.
constexpr s32 kUnlimitedPassCap = 256;

using namespace collisionvec;

VxVector4 flat(const VxVector4& a) { return v3(a.x, 0.0f, a.z); }

void growBox(VxAABB& box, const VxVector4& p) {
    box.minpos = vxXYZ(vxMin3(box.minpos, p));
    box.maxpos = vxXYZ(vxMax3(box.maxpos, p));
}

bool planesMeet(const VxVector4& n1, const VxVector4& n2, VxVector4* line) {
    const VxVector4 l = cross(n1, n2);
    if (lengthSq(l) < kVxEpsilon) return false;
    *line = unit(l);
    return true;
}

// The first pass's box also holds the probe: the segment, or the sphere at
// both its places.
void growBoxByProbe(VxAABB& box, const Param& copy) {
    if (copy.mHitMode == 1) {
        growBox(box, vxXYZ(copy.mSegmentStart));
        growBox(box, vxXYZ(copy.mSegmentEnd));
    } else if (copy.mHitMode == 2) {
        const VxVector4 c = v3(copy.mSphere[0], copy.mSphere[1], copy.mSphere[2]);
        const VxVector4 r = v3(copy.mSphere[3], copy.mSphere[3], copy.mSphere[3]);
        const VxVector4 e = add(c, vxXYZ(copy.mOffset));
        growBox(box, sub(c, r));
        growBox(box, add(c, r));
        growBox(box, sub(e, r));
        growBox(box, add(e, r));
    }
}

// The pass's contact into the record, for the motion m of the pass.
void recordCastHit(ScrCollisionInfoAdjustPosition& rec, const CastHit& hit, const VxVector4& m) {
    rec.mContactFound = 1;
    rec.mHit = hit.mPrimitive ? 1 : 0;
    rec.mHitInfo = hit.mFace;
    rec.mHitTime = hit.mTime;
    rec.mHitDistance = hit.mDistance;
    rec.mHitNormal = hit.mNormal;
    rec.mHitPos = hit.mPoint;
    rec.mSeparating = dot(m, hit.mNormal) >= 0.0f ? 1 : 0;
    // The contact keeps its time as the length travelled; the record's
    // hit time is the fraction of the pass's motion.
    rec.mContact.setHitResult(hit.mPoint, hit.mNormal, hit.mDistance, hit.mTime * std::sqrt(lengthSq(m)), 1);
}

// The small step: just short of the contact along the motion, or off the
// surface along its normal when the contact is at the start.
VxVector4 smallStep(const VxVector4& p, const VxVector4& m, const VxVector4& n, f32 t) {
    if (t == 0.0f) return add(p, mul(n, 0.01f));
    const f32 ml = std::sqrt(lengthSq(m));
    const VxVector4 mu = ml < kVxEpsilon ? m : mul(m, 1.0f / ml);
    return add(p, mul(mu, t - 0.01f));
}

// The layer step of a probing sweep: the judge kind for the next pass by
// the probe's first class; 0x400 into the result when the probe found none.
u32 layerStep(Param& copy, const ScrCollisionInfoAdjustPosition& rec, int c) {
    const u32 low = copy.mJudgeKind & 0xFFFFu;
    if (!(low == 0 || (low & 1u) || (low & 4u))) return 0;
    const u32 kind = copy.mJudgeKind;
    const s32 hit1 = rec.mAdjustHit[0].mClass;
    if (hit1 == 0) {
        if ((c & 1) && rec.mSeparating && copy.mAutoPushDown)
            copy.setJudgeKind((kind & 0xd0000002u) | 0x10000002u, true);
        else
            copy.setJudgeKind((kind & 0xc0000002u) | 2u, true);
        return 0x400u;
    }
    if (!(hit1 & 1)) {
        copy.setJudgeKind(kind | 2u, true);
    } else if ((kind & 0x40000000u) && rec.mSeparating && copy.mAutoPushDown) {
        copy.setJudgeKind((kind & 0xd0000002u) | 0x10000002u, true);
    }
    return 0;
}

// What the push-out of one pass leaves: the position before it, and
// whether the pass restarts, checks its depth or takes the common step.
struct PushOut {
    VxVector4 saved{0, 0, 0, 0};
    bool restart = false;
    bool depthCheck = false;
    bool common = true;
};

// The push-out of a pass's contact c (steps 9 and 10): a primitive hit
// moves the body or the small step off the surface, any other contact
// backs it out by its separation less the skin; a contact at zero
// separation only shortens the remaining motion.
PushOut pushOut(const ScrCollisionInfoAdjustPosition& rec, const Param& param, const VxVector4& n, const VxVector4& m0,
                int c, VxVector4& p, VxVector4& q, VxVector4& m, bool& first, s32& rePush, u32& result) {
    const f32 h = rec.mContact.separation;
    PushOut out;
    out.saved = p;
    auto shorten = [&]() {
        first = false;
        if (!(m0.x == 0.0f && m0.y == 0.0f && m0.z == 0.0f)) {
            const f32 ml = std::sqrt(lengthSq(m));
            if (ml >= kVxEpsilon) m = mul(m, std::max(ml - std::sqrt(lengthSq(sub(q, p))), 0.0f) / ml);
        }
    };
    if (rec.mHit) {
        result |= static_cast<u32>(c) | 0x20u;
        if (h == 0.0f) {
            shorten();
        } else {
            out.saved = p;
            if (first)
                p = sub(p, mul(n, h + 0.1f));
            else
                q = sub(q, mul(n, h));
            // The re-check cast's answer is not used: p moves off the
            // surface either way.
            if (param.mRecheckAfterPush) p = add(p, mul(n, 0.1f));
            if (first) {
                if (rePush > 0)
                    --rePush;
                else
                    first = false;
                out.restart = true;
                out.common = false;
            }
        }
    } else {
        result |= static_cast<u32>(c);
        out.depthCheck = true;
        if (h == 0.0f) {
            shorten();
        } else {
            p = sub(p, mul(n, first ? h - param.mSkinDistance - 0.1f : h - param.mSkinDistance));
            if (rePush > 0) {
                --rePush;
                out.restart = true;
                out.common = false;
            } else {
                first = false;
            }
        }
    }
    return out;
}

// The state one sweep carries from pass to pass.
struct Slide {
    System* mpSys = nullptr;
    const Param* mpCaller = nullptr;
    Param* mpCopy = nullptr;
    ScrCollisionInfoAdjustPosition* mpRec = nullptr;
    const CastBody* mpBody = nullptr;
    VxVector4 mStart{0, 0, 0, 0};
    VxVector4 mM0{0, 0, 0, 0};
    VxVector4 mT0{0, 0, 0, 0};

    // The face's own normal in the world.
    VxVector4 faceNormal(const SbcInfo& face) const {
        VxVector4 f;
        face.getHitNormal(&f);
        if (face.mHasMatrix && face.mCurMatrix) f = vxXYZ(vxTransformVector(f, *face.mCurMatrix));
        return f;
    }

    int classByMasks(u32 a, f32 y) const {
        const System& s = *mpSys;
        if (a & s.mGroundAttrMask) return System::CONTACT_FORCED_GROUND;
        if (a & s.mSlopeAttrMask) return System::CONTACT_FORCED_SLOPE;
        if (a & s.mWallAttrMask) return System::CONTACT_FORCED_WALL;
        return s.judgeSlope(mpCaller->mJudgeKind, y);
    }

    void flatGround(VxVector4& p, const VxVector4& m, const VxVector4& n) const {
        const ScrCollisionInfoAdjustPosition& rec = *mpRec;
        if (!rec.mGroundFit || !(m.x == 0.0f && m.z == 0.0f && m.y < 0.0f)) return;
        if (!(n.x == 0.0f && n.z == 0.0f && n.y > 0.0f)) return;
        const SbcInfo& face = rec.mHitInfo;
        VxVector4 f = face.mDynamicObject && !face.mGeometryHit ? v3(1, 0, 0) : faceNormal(face);
        if (std::fabs(f.x - n.x) > 0.0001f || std::fabs(f.y - n.y) > 0.0001f || std::fabs(f.z - n.z) > 0.0001f)
            p = add(p, add(n, f));
    }

    // The response of the remaining motion to the pass's contact: 0 go on,
    // 1 finish, 2 finish at the saved position, 4 slid along a crease.
    int slideOnContact(VxVector4& p, VxVector4& m, const VxVector4& pm, const VxVector4& passStart, const VxVector4& q,
                       const VxVector4& n) {
        ScrCollisionInfoAdjustPosition& rec = *mpRec;
        const Param& copy = *mpCopy;
        const System& sys = *mpSys;
        const SbcInfo& hit = rec.mHitInfo;
        const u32 a = hit.getHitAttribute();
        int code;
        if (m.y < 0.0f && (copy.mJudgeKind & 0x40000000u)) {
            const bool faceKnown = hit.mPartRecord || hit.mHeightFieldIndex != -1 || hit.mGeometryHit;
            if (!faceKnown) {
                code = sys.judgeContact(copy.mJudgeKind, n, a);
            } else {
                const VxVector4 f = hit.mGeometryHit ? n : faceNormal(hit);
                code = classByMasks(a, f.y);
            }
        } else {
            code = classByMasks(a, n.y);
        }
        const int v = code & 0x1f;
        int result = 0;
        const s32 hit1 = rec.mAdjustHit[0].mClass;
        const s32 hit2 = rec.mAdjustHit[1].mClass;
        const bool bit30 = (copy.mJudgeKind & 0x40000000u) != 0;
        const VxVector4 up = v3(0, 1, 0);
        const VxVector4 entering = m;
        int kind = v;
        if ((v == 2 || v == 8) && copy.mSlopesAsWalls && hit1 == 0) kind = 4;
        switch (kind) {
            case 1: {
                if (rec.mStop) {
                    m = v3(0, 0, 0);
                    break;
                }
                const VxVector4 u = unit(m);
                if (std::fabs(u.x) <= 0.001f && std::fabs(u.z) <= 0.001f && u.y <= kVxEpsilon) {
                    m = v3(0, 0, 0);
                    rec.mPlaneStored = 0;
                    const f32 settle = hit.mHasMatrix && !hit.mMatrixStill ? sys.mSettleTimeMoving : sys.mSettleTime;
                    result = rec.mHitTime <= settle ? 2 : 1;
                } else {
                    const f32 g = n.x * m.x + n.z * m.z;
                    m.x -= n.x * g;
                    m.z -= n.z * g;
                    m.y = -n.y * g;
                    rec.mPlaneStored = 0;
                }
                break;
            }
            case 2:
            case 8:
                flatGround(p, m, n);
                m = sub(m, mul(n, dot(n, m)));
                rec.mPlaneStored = 0;
                break;
            case 4: {
                bool guard;
                if (copy.mSlopesAsWalls && copy.mHitMode == 1 && hit1 == 0 && rec.mSeparating)
                    guard = false;
                else if (copy.mClimbGuard == 0)
                    guard = true;
                else if (copy.mClimbGuardByAttribute == 0)
                    guard = false;
                else
                    guard = (a & sys.mWallAttrMask) == 0;
                flatGround(p, m, n);
                m = sub(m, mul(n, dot(n, m)));
                if (!guard && !bit30) {
                    if (hit2 != 0 && !(hit2 & 4)) {
                        const f32* pl = rec.mAdjustHit[1].mPlane;
                        VxVector4 line;
                        if (planesMeet(n, v3(pl[0], pl[1], pl[2]), &line)) {
                            m = mul(line, line.x * pm.x + line.z * pm.z);
                            result = 4;
                        }
                    } else if (m.y > 0.0f) {
                        const VxVector4 w = cross(up, n);
                        m = mul(w, dot(w, m));
                    }
                }
                const bool skipTurn = !bit30 && std::fabs(mM0.x) <= 0.001f && std::fabs(mM0.z) <= 0.001f;
                if ((copy.mJudgeKind & 0x80000000u) && !skipTurn) {
                    const VxVector4 hm = unit(flat(m));
                    const VxVector4 h0 = unit(flat(mM0));
                    const VxVector4 he = unit(flat(entering));
                    const f32 c0 = dot(h0, hm), c1 = dot(he, hm);
                    const u8 hadPlane = rec.mPlaneStored;
                    const f32 prev[4] = {rec.mStoredPlane[0], rec.mStoredPlane[1], rec.mStoredPlane[2],
                                         rec.mStoredPlane[3]};
                    rec.mStoredPlane[0] = n.x;
                    rec.mStoredPlane[1] = n.y;
                    rec.mStoredPlane[2] = n.z;
                    rec.mStoredPlane[3] = -dot(q, n);
                    rec.mPlaneStored = 1;
                    if (copy.mTurnLimit > c0 || copy.mTurnLimit > c1) {
                        if (!bit30 && hit2 == 1) rec.mStop = 1;
                        const f32 dy = mT0.y - passStart.y;
                        VxVector4 line;
                        if (hadPlane && rec.mHitTime < 0.1f && planesMeet(n, v3(prev[0], prev[1], prev[2]), &line)) {
                            m = mul(line, line.y * dy);
                            result = 4;
                        } else {
                            const VxVector4 w = unit(cross(n, cross(n, up)));
                            m = mul(w, dy * dot(up, w));
                        }
                    }
                }
                break;
            }
            case 16:
                flatGround(p, m, n);
                m = sub(m, mul(n, dot(n, m)));
                if (dot(unit(m), unit(mM0)) < 0.0f) {
                    m = v3(0, 0, 0);
                    result = 1;
                }
                rec.mPlaneStored = 0;
                break;
            default: return 0;
        }
        // Push-off from the contact point.
        if (((copy.mJudgeKind & 0x10000000u) && m.y < 0.0f) || (v == 4 && copy.mWallPush)) {
            VxVector4 c = rec.mHitPos;
            if (hit.mHasMatrix && hit.mCurMatrix && hit.mGeometryHit == 0)
                c = vxXYZ(vxTransformPoint(c, *hit.mCurMatrix));
            const CastBody& b = *mpBody;
            VxVector4 axis;
            if (!b.isCapsule()) {
                axis = v3(p.x + b.mA.x, c.y, p.z + b.mA.z);
            } else {
                axis = segmentPoint(add(p, b.mA), add(p, b.mB), c);
            }
            const VxVector4 d = sub(axis, c);
            const f32 dl = std::sqrt(lengthSq(d));
            const f32 push = b.mR - dl + 0.01f;
            if (dl >= kVxEpsilon) m = mul(mul(d, 1.0f / dl), std::min(push, std::sqrt(lengthSq(pm))));
            result = 0;
        }
        return result;
    }
};

}  // namespace

u32 System::sweepSphere(VxVector4& target, const VxVector4& start, const VxSphere& sphere, const Param& param) {
    VxGeomSphere shape;
    shape.mSphere = sphere;
    return sweepShape(target, start, shape, nullptr, false, param);
}

u32 System::sweepCapsule(VxVector4& target, const VxVector4& start, const VxCapsule& segment, const Param& param) {
    VxGeomCapsule shape;
    shape.mCapsule = segment;
    return sweepShape(target, start, shape, nullptr, false, param);
}

u32 System::sweepSphereInList(VxVector4& target, const VxVector4& start, const VxSphere& sphere,
                              const SbcInfoList* faceList, const Param& param) {
    VxGeomSphere shape;
    shape.mSphere = sphere;
    // A list that overflowed stands for the whole world.
    const bool inList = faceList && !faceList->mOverflow;
    return sweepShape(target, start, shape, faceList, inList, param);
}

u32 System::sweepCapsuleInList(VxVector4& target, const VxVector4& start, const VxCapsule& segment,
                               const SbcInfoList* faceList, const Param& param) {
    VxGeomCapsule shape;
    shape.mCapsule = segment;
    const bool inList = faceList && !faceList->mOverflow;
    return sweepShape(target, start, shape, faceList, inList, param);
}

u32 System::sweepShape(VxVector4& target, const VxVector4& start, const VxGeomConvex& shape, const SbcInfoList* list,
                       bool inList, const Param& param) {
    CastBody body;
    if (!castBodyOf(shape, &body)) return 0;

    // Set-up: the record, the private copy of the parameters and the layers.
    Param copy(param);
    VxGeomConvex* worldShape = const_cast<VxGeomConvex*>(&shape);
    ScrCollisionInfoAdjustPosition rec(start, sub(target, start), worldShape, worldShape, nullptr, param.mSkinDistance,
                                       0.0f, param.mFlagFromCtor);
    rec.mpParam = &copy;
    rec.mpCurShape = &shape;
    const bool probe = copy.mHitMode == 1 || copy.mHitMode == 2;
    if (copy.mHitMode == 1) rec.prepareWorldSegment(nullptr);
    if (copy.mHitMode == 2) rec.prepareWorldSphere(nullptr);
    u32 layer = 0;
    const u32 layerCount = probe ? 1u : 0u;
    CastWalk walk(*this, body, list, inList);

    VxVector4 p = vxXYZ(rec.mStart);
    VxVector4 m = vxXYZ(rec.mMove);
    const VxVector4 S = p, m0 = m, T0 = add(S, m0);
    const f32 w = std::sqrt(m0.x * m0.x + m0.z * m0.z);
    const f32 dl = w - mLongMoveLength >= 0.0f ? mDirectionLimitLong : mDirectionLimit;
    const VxVector4 h0 = w < kVxEpsilon ? v3(0, 0, 0) : mul(flat(m0), 1.0f / w);
    s32 passesLeft = copy.mPassLimit;
    const bool limited = copy.mPassLimit != 0;
    s32 safety = limited ? 0 : kUnlimitedPassCap;
    s32 rePush = copy.mRePushBudget;
    rec.mCastFlag = copy.mClearCastFlag == 0 ? 1 : 0;
    const s32 slot = getThreadSlot();
    mSlotWord[slot] = 0;
    bool first = true;
    bool extensionDue = true;
    u32 result = 0;

    Slide slide;
    slide.mpSys = this;
    slide.mpCaller = &param;
    slide.mpCopy = &copy;
    slide.mpRec = &rec;
    slide.mpBody = &body;
    slide.mStart = S;
    slide.mM0 = m0;
    slide.mT0 = T0;

    for (;;) {
        // Pass: 1 to 3, the walk.
        rec.mHit = 0;
        rec.resetResults();
        rec.mContactFound = 0;
        const VxVector4 passStart = p;
        const VxVector4 pm = m;
        VxGeomAABB area;
        VxAABB& box = area.mAABB;
        box = body.sweptBox(p, m);
        if (extensionDue) {
            growBoxByProbe(box, copy);
            extensionDue = false;
        }
        rec.mDir = add(p, m);
        rec.mStart = p;
        rec.mMove = m;
        walk.mpProbe = probe && layer < layerCount ? &rec : nullptr;
        CastHit hit;
        walk.run(area, p, m, copy, hit);
        if (!hit.mFound) break;
        recordCastHit(rec, hit, m);

        // 5: the pending surface hits, the listener and the normal (the
        // walk's normal is already in the world).
        rec.finishHits();
        copy.callHitCallback(&rec, &rec.mHitInfo);
        const VxVector4 n = vxXYZ(rec.mHitNormal);
        // 6: the small step.
        VxVector4 q = smallStep(p, m, n, rec.mContact.param);
        // 7: the contact code.
        const u32 attribute = rec.mHitInfo.getHitAttribute();
        const int c = slide.classByMasks(attribute, n.y);
        // 8: the layer step.
        if (layer < layerCount && probe) {
            result |= layerStep(copy, rec, c);
            ++layer;
        }
        // 9 and 10: push-out.
        const PushOut push = pushOut(rec, param, n, m0, c, p, q, m, first, rePush, result);
        VxVector4 saved = push.saved;
        const bool restart = push.restart, depthCheck = push.depthCheck, common = push.common;
        if (restart) continue;
        if (common) {
            // 11: the common step.
            saved = p;
            p = q;
            if (!(rec.mHitInfo.mHasMatrix && !rec.mHitInfo.mMatrixStill)) p = add(p, mul(n, param.mSkinDistance));
        }
        // 12: the depth check.
        if (depthCheck && rec.mHitDistance != kVxFloatMax && rec.mHitDistance <= -0.5f &&
            castWalkHits(walk, p, saved, copy)) {
            p = saved;
            m = v3(0, 0, 0);
            break;
        }
        // 13: the direction rule.
        if (!(param.mJudgeKind & 0x40000000u) && (c & 0xc) && lengthSq(m) < mDirectionCheckSq) {
            const VxVector4 d = unit(flat(sub(p, S)));
            if (dot(h0, d) < dl) m.x = m.z = 0.0f;
        }
        // 14: the pass limit.
        if (limited && --passesLeft == 0) {
            m = v3(0, 0, 0);
            if (attribute & mWallAttrMask) p.y = saved.y;
            break;
        }
        if (!limited && --safety == 0) {
            m = v3(0, 0, 0);
            break;
        }
        // 15: the slide response.
        const int r = slide.slideOnContact(p, m, pm, passStart, q, n);
        if (r == 1) break;
        if (r == 2) {
            p = saved;
            break;
        }
        // 16.
        ++mSlotWord[slot];
        if (lengthSq(m) < 0.00001f) break;
    }

    // Finish.
    VxVector4 r = add(p, m);
    if (param.mStepDown &&
        (((result & 4u) && param.mWallPush) || ((copy.mJudgeKind & 0x10000000u) && m0.y < 0.0f && r.y > T0.y))) {
        Param down(param);
        down.mStepDown = 0;
        VxVector4 to = v3(r.x, T0.y, r.z);
        result |= sweepShape(to, r, shape, list, inList, down);
        r = to;
    }
    VxVector4 out = r;
    if ((param.mJudgeKind & 0x20000000u) && (std::fabs(m0.x) > kVxEpsilon || std::fabs(m0.z) > kVxEpsilon)) {
        const VxVector4 d = sub(r, S);
        if (lengthSq(d) < param.mHoldRadiusSq && dot(unit(flat(m0)), unit(flat(d))) < param.mHoldCosine) out = S;
    }
    target = v3(out.x, out.y, out.z);
    const u32 classes =
        (static_cast<u32>(rec.mAdjustHit[1].mClass) << 4 | static_cast<u32>(rec.mAdjustHit[0].mClass)) & 0xFFFu;
    return result | classes << 20;
}

}  // namespace sCollision
