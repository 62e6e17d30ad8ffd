#include "engine/animation/cChainJob.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/core/VxRandom.h"
#include "engine/math/VxContact.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVectorOps.h"

static_assert(sizeof(cChainJob::Param) == 144 && offsetof(cChainJob::Param, mLooseRange) == 96 &&
              offsetof(cChainJob::Param, mModelMove) == 128);
static_assert(sizeof(cChainJob::ChainRecord) == 32 && offsetof(cChainJob::ChainRecord, mGravityScale) == 16);
static_assert(sizeof(cChainJob::NodeRecord) == 92 && offsetof(cChainJob::NodeRecord, mRadius) == 56 &&
              offsetof(cChainJob::NodeRecord, mBendFactor) == 76);
static_assert(sizeof(cChainJob::NodeState) == 320 && offsetof(cChainJob::NodeState, mRestDir) == 176 &&
              offsetof(cChainJob::NodeState, mPoseMode) == 304);
static_assert(sizeof(cChainJob::Collider) == 304 && offsetof(cChainJob::Collider, mRotA) == 160 &&
              offsetof(cChainJob::Collider, mPosition) == 224 && offsetof(cChainJob::Collider, mpShape) == 288);

namespace {

constexpr f32 kEps = kVxEpsilon;

VxVector4 v3(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }
VxVector4 pos3(const VxMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f}; }
VxVector4 load3(const u8* p) {
    f32 f[3];
    std::memcpy(f, p, sizeof f);
    return {f[0], f[1], f[2], 0.0f};
}
f32 loadF(const u8* p) {
    f32 f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

VxMatrix rotationOf(const VxVector4& q) {
    VxMatrix r = quaternionToMatrix(q);
    vxSetRow(r, 3, {0, 0, 0, 1});
    return r;
}

VxVector4 normalized(const VxVector4& v) {
    const f32 l = vxLength3(v);
    return l >= kEps ? vxScale(v3(v), 1.0f / l) : v3(v);
}

VxVector4 shortestArc(const VxVector4& a, const VxVector4& b) {
    const f32 c = vxDot3(a, b);
    if (c >= -0.999f) {
        const f32 s = std::sqrt(2.0f * (1.0f + c));
        const VxVector4 x = vxScale(vxCross3(a, b), 1.0f / s);
        return {x.x, x.y, x.z, s * 0.5f};
    }
    const VxVector4 aux = std::fabs(a.x) < 0.01f ? VxVector4{1, 0, 0, 0}
        : std::fabs(a.y) < 0.01f                 ? VxVector4{0, 1, 0, 0}
                                                 : VxVector4{0, 0, 1, 0};
    const VxVector4 n = normalized(vxCross3(a, aux));
    const f32 half = 1.5707964f;
    return {n.x * std::sin(half), n.y * std::sin(half), n.z * std::sin(half), std::cos(half)};
}

// A point through a matrix, divided by the resulting w.
VxVector4 project(const VxVector4& p, const VxMatrix& m) {
    VxVector4 r = vxTransformPoint(p, m);
    const f32 w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    if (w != 0.0f && w != 1.0f) r = vxScale(r, 1.0f / w);
    return v3(r);
}

u32 shapeBytes(u32 kind) {
    switch (kind) {
        case 0: return 32;
        case 1: return 64;
        case 2: return 48;
        case 3: return 96;
        default: return 0;
    }
}

}  // namespace

cChainJob::~cChainJob() { freeShapeCopies(); }

const cChainJob::NodeRecord& cChainJob::record(u32 i) const {
    const u8* base = reinterpret_cast<const u8*>(mpChain) + mpChain->mNodeOffset;
    return reinterpret_cast<const NodeRecord*>(base)[i];
}

VxMatrix cChainJob::getSourcePoseMatrix(u32 jointNo) const {
    const u8 i = mpJointTable && mpSource ? mpJointTable[jointNo & 0xffu] : 255;
    return i != 255 ? mpSource[i].mMatrix : vxIdentity();
}

void cChainJob::setResultPoseMatrix(u32 jointNo, const VxMatrix& m) {
    const u8 i = mpJointTable && mpResult ? mpJointTable[jointNo & 0xffu] : 255;
    if (i != 255) mpResult[i].mMatrix = m;
}

void cChainJob::begin() {
    freeShapeCopies();
    mppShapeCopies = nullptr;
}

void cChainJob::end() {
    if (mMode == 1 || mMode == 4) freeShapeCopies();
}

bool cChainJob::bind(bool needPoses, bool needResult, bool needColliders) {
    mpParam = static_cast<const Param*>(input(0));
    mpChain = static_cast<const ChainRecord*>(input(1));
    mpJointTable = static_cast<const u8*>(input(2));
    mpHitSource = static_cast<const u32*>(input(3));
    mpColliders = static_cast<Collider*>(input(4));
    mpStates = static_cast<NodeState*>(input(5));
    mpSource = static_cast<const uJointAnimator::JointPose*>(output(0));
    mpResult = static_cast<uJointAnimator::JointPose*>(output(1));
    if (!mpParam || !mpChain || !mpStates) return false;
    if (needPoses && (!mpJointTable || !mpSource)) return false;
    if (needResult && !mpResult) return false;
    if (needColliders && mpParam->mColInfoNum != 0 && !mpColliders) return false;
    return true;
}

void cChainJob::run() {
    switch (mMode) {
        case 0:
            if (!bind(true, false, false)) return;
            if (mpChain->mKind == 1)
                accumulateChainForces();
            else if (mpChain->mKind == 2)
                accumulateShapeForces();
            return;
        case 1:
            if (!bind(false, false, true)) return;
            makeShapeCopies();
            collideNodes();
            return;
        case 2:
            if (!bind(true, false, false)) return;
            limitAngles();
            return;
        case 3:
            if (!bind(true, true, false)) return;
            buildPoses();
            return;
        case 4:
            if (!bind(true, true, true)) return;
            makeShapeCopies();
            fullStep();
            return;
        default: return;
    }
}

void cChainJob::freeShapeCopies() {
    if (!mppShapeCopies) return;
    for (u32 i = 0; i < mShapeCopyNum; ++i)
        if (mppShapeCopies[i]) vxObjectFree(&CoprocessorObject::DTI, mppShapeCopies[i]);
    vxObjectFree(&CoprocessorObject::DTI, mppShapeCopies);
    mppShapeCopies = nullptr;
    mShapeCopyNum = 0;
}

void cChainJob::makeShapeCopies() {
    freeShapeCopies();
    const u32 n = mpParam->mColInfoNum;
    if (n == 0 || !mpColliders) return;
    mppShapeCopies = static_cast<u8**>(vxObjectTryAlloc(&CoprocessorObject::DTI, sizeof(u8*) * n, 16));
    if (!mppShapeCopies) return;
    mShapeCopyNum = n;
    for (u32 i = 0; i < n; ++i) {
        const u32 bytes = shapeBytes(mpColliders[i].mKind);
        mppShapeCopies[i] = nullptr;
        if (bytes == 0 || !mpColliders[i].mpShape) continue;
        auto* copy = static_cast<u8*>(vxObjectTryAlloc(&CoprocessorObject::DTI, bytes, 16));
        if (copy) std::memcpy(copy, mpColliders[i].mpShape, bytes);
        mppShapeCopies[i] = copy;
    }
}

const u8* cChainJob::shapeOf(u32 collider) const {
    if (mppShapeCopies && collider < mShapeCopyNum) return mppShapeCopies[collider];
    return mpColliders[collider].mpShape;
}

void cChainJob::moveColliders() {
    if (!mColliderMotion || !mpColliders) return;
    for (u32 i = 0; i < mpParam->mColInfoNum; ++i) {
        Collider& c = mpColliders[i];
        if (!(c.mFlags & 1u)) continue;
        c.mPosition = v3(vxAdd(c.mPosition, c.mVelocity));
        c.mBlendRatio += c.mBlendSpeed;
        const f32 r = c.mBlendRatio;
        f32 dot = vxDot4(c.mRotA, c.mRotB), sign = 1.0f;
        if (dot < 0.0f) sign = -1.0f, dot = -dot;
        f32 ka = r, kb = 1.0f - r;
        if (dot < 0.9999999f) {
            const f32 t = std::acos(dot), s = std::sin(t);
            ka = std::sin(r * t) / s;
            kb = std::sin((1.0f - r) * t) / s;
        }
        const VxVector4 q = vxAdd(vxScale(c.mRotA, ka), vxScale(c.mRotB, kb * sign));
        c.mWorld = rotationOf(q);
        vxSetRow(c.mWorld, 3, {c.mPosition.x, c.mPosition.y, c.mPosition.z, 1.0f});
    }
}

void cChainJob::accumulateChainForces() {
    const u32 n = mpChain->mNodeNum;
    for (u32 i = 0; i < n; ++i) {
        const NodeRecord& r = record(i);
        if (r.mFlags & 1u) continue;
        NodeState& s = mpStates[i];
        VxVector4 f{0, -mpParam->mGravity * r.mMass * mpChain->mGravityScale, 0, 0};
        for (u32 j = 0; j < r.mLinkNum && j < kMaxLinks; ++j) {
            const u32 k = s.mLinkNode[j];
            if (k >= n) continue;
            const NodeState& o = mpStates[k];
            const VxVector4 d = v3(vxSub(o.mPosition, s.mPosition));
            VxVector4 u = s.mRestDir[j];
            f32 e = 0.0f;
            if (vxLengthSq3(d) > kEps) {
                const f32 len = vxLength3(d);
                u = vxScale(d, 1.0f / len);
                e = len - s.mRestLength[j];
            }
            if (s.mLinkKind[j] == 8) {
                f32 b = mpParam->mLooseRange;
                if (b > kEps) {
                    b *= s.mRestLength[j];
                    e = std::fabs(e) < b ? 0.0f : e > 0.0f ? e - b : e + b;
                }
            }
            f = vxAdd(f, vxScale(v3(u), e * r.mSpring));
            if (s.mLinkKind[j] == 4) {
                const VxVector4 w = vxTransformVector(v3(s.mRestDir[j]), o.mMatrix);
                const VxVector4 goal = vxSub(o.mPosition, vxScale(w, s.mBendLength[j]));
                f = vxAdd(f, vxScale(v3(vxSub(goal, s.mPosition)), mpParam->mBendRegistRatio * r.mBendFactor));
            }
            f = vxSub(f, vxScale(v3(vxSub(s.mVelocity, o.mVelocity)), r.mRelDamp));
        }
        s.mForce = v3(vxAdd(s.mExForce, f));
    }
}

void cChainJob::accumulateShapeForces() {
    const u32 n = mpChain->mNodeNum;
    // The centre of the fixed nodes' animated positions (of every node
    // when none is fixed).
    VxVector4 c{0, 0, 0, 0};
    u32 count = 0;
    for (u32 pass = 0; pass < 2 && count == 0; ++pass)
        for (u32 i = 0; i < n; ++i)
            if (pass == 1 || (record(i).mFlags & 1u)) {
                c = vxAdd(c, pos3(getSourcePoseMatrix(record(i).mJointNo)));
                ++count;
            }
    if (count) c = vxScale(c, 1.0f / static_cast<f32>(count));
    f32 r2 = 0.0f;
    for (u32 i = 0; i < n; ++i)
        r2 = std::fmax(r2, vxLengthSq3(vxSub(pos3(getSourcePoseMatrix(record(i).mJointNo)), c)));
    const f32 reach = 1.1f * std::sqrt(r2);
    const VxVector4 move{mpParam->mModelMove[0], mpParam->mModelMove[1], mpParam->mModelMove[2], 0};
    for (u32 i = 0; i < n; ++i) {
        const NodeRecord& r = record(i);
        if (r.mFlags & 1u) continue;
        NodeState& s = mpStates[i];
        const VxVector4 a = pos3(getSourcePoseMatrix(r.mJointNo));
        const f32 l = reach >= kEps ? 1.0f - vxLength3(vxSub(a, c)) / reach : 1.0f;
        const VxVector4 w = mpParam->mTransApplyWorld ? vxScale(move, r.mMass * r.mSpring) : VxVector4{0, 0, 0, 0};
        VxVector4 f = vxScale(v3(vxSub(a, s.mPosition)), (1.0f - r.mShapeStiffness) * l);
        f = vxAdd(f, vxScale(w, l));
        f.y -= mpParam->mGravity * r.mMass * mpChain->mGravityScale;
        s.mForce = v3(vxAdd(s.mExForce, f));
    }
}

void cChainJob::collideNodes() {
    if (!mCollision || !mpColliders) return;
    const u32 n = mpChain->mNodeNum;
    for (u32 i = 0; i < n; ++i) {
        const NodeRecord& r = record(i);
        if (r.mFlags & 1u) continue;
        NodeState& s = mpStates[i];
        const bool segments = r.mColKind == 2;
        const u32 volumes = segments ? r.mLinkNum : 1u;
        for (u32 l = 0; l < volumes && l < kMaxLinks; ++l) {
            NodeState* other = nullptr;
            if (segments) {
                const u32 k = s.mLinkNode[l];
                if (k >= n || record(k).mJointNo > r.mJointNo) continue;
                other = &mpStates[k];
            }
            for (u32 c = 0; c < mpParam->mColInfoNum; ++c) {
                const Collider& col = mpColliders[c];
                const u8* shape = shapeOf(c);
                if (!shape || col.mKind > 3) continue;
                VxSphere sph{};
                sph.pos = v3(s.mPosition);
                sph.r = r.mRadius;
                const VxCapsule cap{v3(s.mPosition), other ? v3(other->mPosition) : VxVector4{}, r.mRadius};
                const VxVector4 t = pos3(col.mWorld);
                const VxVector4& sc = col.mScale;
                VxContact hit;
                bool touched = false, byVelocity = false;
                switch (col.mKind) {
                    case 0: {
                        VxSphere o{};
                        o.pos = project(load3(shape + 16), col.mWorld);
                        o.r = loadF(shape + 28) * sc.y;
                        touched = other ? collideCapsuleSphere(cap, o, &hit) : collideSphereSphere(sph, o, &hit);
                        byVelocity = !other;
                        break;
                    }
                    case 1: {
                        const VxCapsule o{project(load3(shape + 16), col.mWorld),
                                          project(load3(shape + 32), col.mWorld),
                                          other ? loadF(shape + 48) * sc.y : loadF(shape + 48)};
                        touched = other ? collideCapsuleCapsule(cap, o, &hit) : collideSphereCapsule(sph, o, &hit);
                        byVelocity = !other;
                        break;
                    }
                    case 2: {
                        const VxVector4 lo = load3(shape + 16), hi = load3(shape + 32);
                        VxAABB box{};
                        if (other) {
                            box.minpos = {(lo.x + t.x) * sc.x, (lo.y + t.y) * sc.y, (lo.z + t.z) * sc.z, 0};
                            box.maxpos = {(hi.x + t.x) * sc.x, (hi.y + t.y) * sc.y, (hi.z + t.z) * sc.z, 0};
                        } else {
                            box.minpos = {lo.x * sc.x + t.x, lo.y * sc.y + t.y, lo.z * sc.z + t.z, 0};
                            box.maxpos = {hi.x * sc.x + t.x, hi.y * sc.y + t.y, hi.z * sc.z + t.z, 0};
                        }
                        touched = other ? collideCapsuleAABB(cap, box, &hit) : collideSphereAABB(sph, box, &hit);
                        break;
                    }
                    case 3: {
                        const VxVector4 a = load3(shape + 16), b = load3(shape + 32);
                        const VxVector4 mid = vxScale(vxAdd(a, b), 0.5f);
                        VxOBB box{};
                        box.coord = col.mWorld;
                        const VxVector4 centre = project(mid, col.mWorld);
                        vxSetRow(box.coord, 3, {centre.x, centre.y, centre.z, 1.0f});
                        const VxVector4 half = vxSub(b, mid);
                        box.extent = {std::fabs(half.x * sc.x), std::fabs(half.y * sc.y), std::fabs(half.z * sc.z), 0};
                        touched = other ? collideCapsuleOBB(cap, box, &hit) : collideSphereOBB(sph, box, &hit);
                        byVelocity = other != nullptr;
                        break;
                    }
                    default: break;
                }
                if (!touched) continue;
                const f32 fr = r.mFriction;
                if (fr > 0.0f) {
                    const f32 cn = vxDot3(byVelocity ? s.mVelocity : s.mForce, hit.normal);
                    if (cn > 0.0f) {
                        const VxVector4 d = vxScale(v3(vxSub(s.mForce, vxScale(hit.normal, cn))), fr);
                        s.mForce = v3(vxSub(s.mForce, d));
                        if (other) other->mForce = v3(vxSub(other->mForce, d));
                    }
                }
                const VxVector4 moved = v3(vxAdd(s.mPosition, vxScale(hit.normal, hit.depth)));
                s.mVelocity = v3(vxAdd(s.mVelocity, vxSub(moved, s.mPosition)));
                s.mPosition = moved;
                if (mpHitSource) mHitWord = mpHitSource[7];
            }
        }
    }
}

void cChainJob::limitAngles() {
    const u32 n = mpChain->mNodeNum;
    for (u32 i = 0; i < n; ++i) {
        const NodeRecord& r = record(i);
        NodeState& s = mpStates[i];
        if ((r.mFlags & 5u) != 0 || !r.mLimitOn || r.mLinkNum == 0 || s.mLinkKind[0] != 4) continue;
        const u32 p = s.mLinkNode[0];
        if (p >= n) continue;
        const NodeState& ps = mpStates[p];
        VxMatrix f =
            (record(p).mFlags & 4u) || (ps.mPoseMode & 1u) ? getSourcePoseMatrix(record(p).mJointNo) : ps.mMatrix;
        for (int row = 0; row < 3; ++row) vxSetRow(f, row, normalized(vxRow(f, row)));
        const VxVector4 diff = v3(vxSub(ps.mPosition, s.mPosition));
        const f32 l2 = vxLengthSq3(diff);
        if (l2 <= kEps) continue;
        const f32 len = std::sqrt(l2);
        const VxVector4 u = vxScale(diff, 1.0f / len);
        const VxVector4 d{vxDot3(vxRow(f, 0), u), vxDot3(vxRow(f, 1), u), vxDot3(vxRow(f, 2), u), 0};
        const VxVector4 r0 = v3(s.mRestDir[0]);
        const VxVector4 e = matrixToEulerOrder4(rotationOf(shortestArc(r0, d)));
        const f32 x = std::fmin(std::fmax(e.x, r.mMin[0]), r.mMax[0]);
        const f32 y = std::fmin(std::fmax(e.y, r.mMin[1]), r.mMax[1]);
        const f32 z = std::fmin(std::fmax(e.z, r.mMin[2]), r.mMax[2]);
        const f32 sx = std::sin(x), cx = std::cos(x), sy = std::sin(y), cy = std::cos(y), sz = std::sin(z),
                  cz = std::cos(z);
        VxMatrix lim = vxIdentity();
        vxSetRow(lim, 0, {sy * sx * sz + cz * cy, sz * cx, sz * sx * cy - cz * sy, 0});
        vxSetRow(lim, 1, {cz * sx * sy - sz * cy, cz * cx, cy * sx * cz + sz * sy, 0});
        vxSetRow(lim, 2, {sy * cx, -sx, cy * cx, 0});
        const VxVector4 clamped = vxTransformVector(r0, lim);
        const VxVector4 world = vxTransformVector(clamped, f);
        const VxVector4 old = s.mPosition;
        s.mPosition = v3(vxSub(ps.mPosition, vxScale(world, len)));
        VxMatrix top = f;
        vxSetRow(top, 3, {0, 0, 0, 1});
        s.mMatrix = vxMul(rotationOf(shortestArc(r0, normalized(clamped))), top);
        vxSetRow(s.mMatrix, 3, {s.mPosition.x, s.mPosition.y, s.mPosition.z, 1.0f});
        const VxVector4 c = vxSub(s.mPosition, old);
        if (vxLengthSq3(c) > kEps && vxDot3(s.mForce, c) < 0.0f) {
            const VxVector4 cn = normalized(c);
            s.mForce = v3(vxSub(s.mForce, vxScale(cn, vxDot3(s.mForce, cn))));
        }
    }
}

void cChainJob::fullStep() {
    const u32 n = mpChain->mNodeNum;
    const f32 t = mpParam->mStepTime * mpChain->mTimeScale;
    const u32 solve = mpParam->mSolve;
    const f32 h = solve != 0 && n != 0 ? t / (static_cast<f32>(solve) * static_cast<f32>(n)) : 0.0f;
    for (u32 it = 0; it < solve; ++it) {
        moveColliders();
        for (u32 sub = 0; sub < n; ++sub) {
            if (mpChain->mKind == 1)
                accumulateChainForces();
            else if (mpChain->mKind == 2)
                accumulateShapeForces();
            collideNodes();
            limitAngles();
            for (u32 i = 0; i < n; ++i) {
                const NodeRecord& r = record(i);
                if (r.mFlags & 1u) continue;
                NodeState& s = mpStates[i];
                s.mVelocity = v3(vxAdd(s.mVelocity, vxScale(s.mForce, r.mMass > 0.0f ? h / r.mMass : h)));
                s.mPosition = v3(vxAdd(s.mPosition, vxScale(s.mVelocity, h)));
            }
        }
    }
    const f32 k = mpParam->mSpeedDump * mpChain->mDampScale;
    for (u32 i = 0; i < n; ++i) {
        NodeState& s = mpStates[i];
        s.mVelocity = vxScale(s.mVelocity, 1.0f - record(i).mAirDamp * t);
        if (mpParam->mRandomDumpingFlag) {
            const f32 rnd = static_cast<f32>(gRandom.next() & 0xffffu);
            s.mVelocity = vxScale(s.mVelocity, 1.0f - rnd * k * 1.5258789e-5f * t);
        } else {
            s.mVelocity = vxScale(s.mVelocity, 1.0f - k * t);
        }
    }
    buildPoses();
}

void cChainJob::buildPoses() {
    const u32 n = mpChain->mNodeNum;
    const f32 w = mpParam->mMotionBlendRatio;
    const bool blended = w > kEps;
    for (u32 i = 0; i < n; ++i) {
        const NodeRecord& r = record(i);
        NodeState& s = mpStates[i];
        if (s.mPoseMode == 1) continue;
        VxVector4 last{0, 0, 0, 1};
        u32 firstBend = kMaxLinks;
        for (u32 j = 0; j < r.mLinkNum && j < kMaxLinks; ++j) {
            const u32 k = s.mLinkNode[j];
            if (s.mLinkKind[j] != 4 || k >= n) continue;
            if (firstBend == kMaxLinks) firstBend = j;
            NodeState& ks = mpStates[k];
            const NodeRecord& kr = record(k);
            const u8 ki = mpJointTable[kr.mJointNo & 0xffu];
            if (ki == 255) continue;
            VxMatrix m = mpResult[ki].mMatrix;
            const VxVector4 hdir = normalized(vxTransformVector(v3(s.mRestDir[j]), m));
            const VxVector4 d0 = v3(vxSub(ks.mPosition, s.mPosition));
            const VxVector4 d = vxLengthSq3(d0) <= kEps ? v3(s.mRestDir[j]) : normalized(d0);
            VxVector4 q = shortestArc(hdir, d);
            ks.mRot = q;
            if (blended) {
                f32 c = q.w;
                const f32 sign = c < 0.0f ? -1.0f : 1.0f;
                c = std::fabs(c);
                f32 ki2 = w, kq = 1.0f - w;
                if (c < 0.9999999f) {
                    const f32 t = std::acos(c), st = std::sin(t);
                    ki2 = std::sin(w * t) / st;
                    kq = std::sin((1.0f - w) * t) / st;
                }
                q = {q.x * sign * kq, q.y * sign * kq, q.z * sign * kq, q.w * sign * kq + ki2};
            }
            last = q;
            const VxMatrix rm = (kr.mFlags & 4u) ? vxIdentity() : rotationOf(q);
            for (int row = 0; row < 3; ++row) vxSetRow(m, row, vxTransformVector(vxRow(m, row), rm));
            VxVector4 at = ks.mPosition;
            if (blended) at = vxAdd(at, vxScale(vxSub(pos3(mpSource[ki].mMatrix), ks.mPosition), w));
            vxSetRow(m, 3, {at.x, at.y, at.z, 1.0f});
            mpResult[ki].mMatrix = m;
            ks.mMatrix = m;
        }
        const u8 ii = mpJointTable[r.mJointNo & 0xffu];
        if (ii != 255) {
            if (r.mFlags & 4u) {
                vxSetRow(mpResult[ii].mMatrix, 3, {s.mPosition.x, s.mPosition.y, s.mPosition.z, 1.0f});
            } else if (s.mPoseMode == 2) {
                const VxMatrix rm = rotationOf(last);
                VxMatrix m = mpResult[ii].mMatrix;
                const int rows = blended ? 4 : 3;
                for (int row = 0; row < rows; ++row) {
                    VxVector4 v = vxTransformVector(vxRow(m, row), rm);
                    v.w = m.m[row][3];
                    vxSetRow(m, row, v);
                }
                if (!blended) vxSetRow(m, 3, {s.mPosition.x, s.mPosition.y, s.mPosition.z, 1.0f});
                s.mMatrix = m;
                mpResult[ii].mMatrix = m;
            }
            if (blended && firstBend != kMaxLinks) {
                const u8 ki = mpJointTable[record(s.mLinkNode[firstBend]).mJointNo & 0xffu];
                if (ki != 255) {
                    const VxMatrix& km = mpResult[ki].mMatrix;
                    const VxVector4 at = vxSub(
                        pos3(km), vxScale(vxTransformVector(v3(s.mRestDir[firstBend]), km), s.mBendLength[firstBend]));
                    vxSetRow(mpResult[ii].mMatrix, 3, {at.x, at.y, at.z, 1.0f});
                }
            }
        }
        s.mPrevPosition = v3(s.mPosition);
    }
}
