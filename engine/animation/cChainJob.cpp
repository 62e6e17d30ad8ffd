/*
 * Runs one step of the chain or cloth solver over buffers owned by the caller. run() has bind()
 * turn the job's descriptors into typed pointers, then StepView lends these to the shared
 * nChainStep templates, which write straight into node states, colliders and result poses. The
 * colliding modes first copy the collider shapes, and end(), the next begin() or the destructor
 * frees them. The step methods don't bind, so their pointers must already be set.
 */
#include "engine/animation/cChainJob.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/animation/cChainSteps.h"
#include "engine/base/VxBytes.h"

// The buffers are cast to these structs as they come, so sizes and offsets are a contract with
// whoever fills them.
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

// The sizes cover the last byte colliderShape() reads, such as a sphere's radius at bytes 28 to 31
// of 32. An unknown kind gives 0 and so gets no copy.
u32 shapeBytes(u32 kind) {
    switch (kind) {
        case 0: return 32;
        case 1: return 64;
        case 2: return 48;
        case 3: return 96;
        default: return 0;
    }
}

VxVector4 load3(const u8* p) {
    f32 f[3];
    std::memcpy(f, p, sizeof f);
    return {f[0], f[1], f[2], 0.0f};
}

}  // namespace

struct cChainJob::StepView {
    using Node = NodeState;
    using Rec = NodeRecord;

    cChainJob& job;
    cChainStepParam mParam;

    explicit StepView(cChainJob& j) : job(j) {
        if (!j.mpParam) return;
        const Param& p = *j.mpParam;
        mParam.mStepTime = p.mStepTime;
        mParam.mGravity = p.mGravity;
        mParam.mSpeedDump = p.mSpeedDump;
        mParam.mSolve = p.mSolve;
        mParam.mTransApplyWorld = p.mTransApplyWorld != 0;
        mParam.mRandomDumpingFlag = p.mRandomDumpingFlag != 0;
        mParam.mMotionBlendRatio = p.mMotionBlendRatio;
        mParam.mLooseRange = p.mLooseRange;
        mParam.mBendRegistRatio = p.mBendRegistRatio;
        mParam.mModelMove = {p.mModelMove[0], p.mModelMove[1], p.mModelMove[2], 0.0f};
    }

    u32 nodeNum() const { return job.mpChain->mNodeNum; }
    u32 kind() const { return job.mpChain->mKind; }
    f32 gravityScale() const { return job.mpChain->mGravityScale; }
    f32 timeScale() const { return job.mpChain->mTimeScale; }
    f32 dampScale() const { return job.mpChain->mDampScale; }
    const cChainStepParam& param() const { return mParam; }
    Node& node(u32 i) { return job.mpStates[i]; }
    const Rec& rec(u32 i) const { return job.record(i); }
    u32 linkNum(u32 i) const { return rec(i).mLinkNum; }
    u32 jointNo(u32 i) const { return rec(i).mJointNo; }

    static VxMatrix& matrix(Node& s) { return s.mMatrix; }
    static const VxMatrix& matrix(const Node& s) { return s.mMatrix; }
    static VxVector4& rot(Node& s) { return s.mRot; }
    static VxVector4& velocity(Node& s) { return s.mVelocity; }
    static const VxVector4& velocity(const Node& s) { return s.mVelocity; }
    static VxVector4& position(Node& s) { return s.mPosition; }
    static const VxVector4& position(const Node& s) { return s.mPosition; }
    static VxVector4& prevPosition(Node& s) { return s.mPrevPosition; }
    static VxVector4& force(Node& s) { return s.mForce; }
    static const VxVector4& exForce(const Node& s) { return s.mExForce; }
    static const VxVector4* restDir(const Node& s) { return s.mRestDir; }
    static const f32* restLength(const Node& s) { return s.mRestLength; }
    static const f32* bendLength(const Node& s) { return s.mBendLength; }
    static const u32* linkNode(const Node& s) { return s.mLinkNode; }
    static const u32* linkKind(const Node& s) { return s.mLinkKind; }
    static u32 poseMode(const Node& s) { return s.mPoseMode; }

    static u32 flags(const Rec& r) { return r.mFlags; }
    // Radians: limitAngles() clamps Euler angles to these limits and passes the result to sin and
    // cos.
    static f32 minAngle(const Rec& r, int a) { return r.mMin[a]; }
    static f32 maxAngle(const Rec& r, int a) { return r.mMax[a]; }
    static f32 spring(const Rec& r) { return r.mSpring; }
    static f32 relDamp(const Rec& r) { return r.mRelDamp; }
    static f32 mass(const Rec& r) { return r.mMass; }
    static bool limitOn(const Rec& r) { return r.mLimitOn != 0; }
    static u32 colKind(const Rec& r) { return r.mColKind; }
    static f32 radius(const Rec& r) { return r.mRadius; }
    static f32 airDamp(const Rec& r) { return r.mAirDamp; }
    static f32 friction(const Rec& r) { return r.mFriction; }
    static f32 shapeStiffness(const Rec& r) { return r.mShapeStiffness; }
    static f32 bendFactor(const Rec& r) { return r.mBendFactor; }

    bool colliderMotionOn() const { return job.mColliderMotion && job.mpColliders; }
    bool collisionOn() const { return job.mCollision && job.mpColliders; }
    u32 colliderNum() const { return job.mpParam->mColInfoNum; }
    // The pointers lead into the collider record itself, so moveCollider() updates the caller's
    // data and the collision pass after it sees the moved world matrix.
    bool colliderMotion(u32 i, cChainColliderMotion* out) {
        Collider& c = job.mpColliders[i];
        if (!(c.mFlags & 1u)) return false;
        *out = {&c.mPosition, &c.mVelocity, &c.mBlendRatio, c.mBlendSpeed, &c.mRotA, &c.mRotB, &c.mWorld};
        return true;
    }
    // Points and radius come from the shape block, scale and world matrix from the live record. A
    // null shape means no contact. The kind test still matters when shapeOf() returns an original
    // block, which shapeBytes() has not filtered.
    bool colliderShape(u32 i, cChainColliderShape* out) const {
        const Collider& c = job.mpColliders[i];
        const u8* shape = job.shapeOf(i);
        if (!shape || c.mKind > 3) return false;
        out->mKind = c.mKind;
        out->mScale = c.mScale;
        out->mpWorld = &c.mWorld;
        out->mP0 = load3(shape + 16);
        if (c.mKind == 0) out->mRadius = readLEF32(shape + 28);
        if (c.mKind != 0) out->mP1 = load3(shape + 32);
        if (c.mKind == 1) out->mRadius = readLEF32(shape + 48);
        return true;
    }
    // A hit on any collider stores the same word. run() doesn't reset mHitWord, so without a hit
    // it keeps its earlier value.
    void onHit(u32) {
        if (job.mpHitSource) job.mHitWord = job.mpHitSource[7];
    }
    void extraCollision() {}
    void lateCollision() {}
    const VxMatrix* sourcePose(u32 jointNo) const {
        // The mask keeps the index inside the 256-byte table, so joint 261 reads entry 5. Entry
        // 255 means no pose, and a missing buffer is treated alike.
        const u8 i = job.mpJointTable && job.mpSource ? job.mpJointTable[jointNo & 0xffu] : 255;
        return i != 255 ? &job.mpSource[i].mMatrix : nullptr;
    }
    VxMatrix* resultPose(u32 jointNo) {
        const u8 i = job.mpJointTable && job.mpResult ? job.mpJointTable[jointNo & 0xffu] : 255;
        return i != 255 ? &job.mpResult[i].mMatrix : nullptr;
    }
};

cChainJob::~cChainJob() { freeShapeCopies(); }

// The offset counts bytes from the chain record. With an offset of 32, node 3 starts at 32 + 3 *
// 92 = 308.
const cChainJob::NodeRecord& cChainJob::record(u32 i) const {
    const u8* base = reinterpret_cast<const u8*>(mpChain) + mpChain->mNodeOffset;
    return reinterpret_cast<const NodeRecord*>(base)[i];
}

VxMatrix cChainJob::getSourcePoseMatrix(u32 jointNo) const {
    return nChainStep::getSourcePoseMatrix(StepView(const_cast<cChainJob&>(*this)), jointNo);
}

void cChainJob::setResultPoseMatrix(u32 jointNo, const VxMatrix& m) {
    StepView v(*this);
    nChainStep::setResultPoseMatrix(v, jointNo, m);
}

void cChainJob::begin() {
    freeShapeCopies();
    mppShapeCopies = nullptr;
}

// Only these modes make copies, so mMode should stay the same between run() and end().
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
    // This test must come before the collider count is read through mpParam. The hit source stays
    // optional, as onHit() checks it.
    if (!mpParam || !mpChain || !mpStates) return false;
    if (needPoses && (!mpJointTable || !mpSource)) return false;
    if (needResult && !mpResult) return false;
    if (needColliders && mpParam->mColInfoNum != 0 && !mpColliders) return false;
    return true;
}

void cChainJob::run() {
    switch (mMode) {
        case 0:
            // Poses are required for both kinds, though only the cloth forces read them. Any other
            // kind leaves the forces untouched.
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
    // If the array can't be allocated, shapeOf() falls back to the original shapes. If a single
    // copy fails, its slot is null and that collider is skipped.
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
    StepView v(*this);
    nChainStep::moveColliders(v);
}

// Overwrites the force of each free node rather than adding to it. Loose links have slack: at rest
// length 2 and loose range 0.2 it is 0.4, so a length of 2.5 pulls with 0.5 - 0.4 = 0.1 times the
// spring.
void cChainJob::accumulateChainForces() {
    StepView v(*this);
    nChainStep::accumulateChainForces(v);
}

// The pull towards the animated pose fades with distance from the centre of the fixed nodes. The
// reach is 1.1 times the largest distance, so the furthest node keeps 1 - 1 / 1.1, about 0.09.
void cChainJob::accumulateShapeForces() {
    StepView v(*this);
    nChainStep::accumulateShapeForces(v);
}

// Belongs after the force step, because friction trims mForce. The push out of a collider goes
// into velocity as well as position, and later colliders test the moved node.
void cChainJob::collideNodes() {
    StepView v(*this);
    nChainStep::collideNodes(v);
}

// Nodes go in index order, so a child sees its parent's corrected place only if the parent has the
// lower index. The distance to the parent is kept while the direction is clamped.
void cChainJob::limitAngles() {
    StepView v(*this);
    nChainStep::limitAngles(v);
}

// Each of the mSolve iterations has one sub-step per node: 2 iterations with 5 nodes make 10, each
// over a tenth of the scaled step time. With mSolve at 0, damping and poses still run.
void cChainJob::fullStep() {
    StepView v(*this);
    nChainStep::fullStep(v);
}

// Turns the poses already in the result buffer, so these must be filled beforehand. At a blend
// ratio of 0.25 the turn keeps three quarters of its angle.
void cChainJob::buildPoses() {
    StepView v(*this);
    nChainStep::buildPoses(v);
}
