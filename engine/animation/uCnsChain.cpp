// Index (its sections, in order):
//   The shared steps' view of one chain
//   The child
//   Life
//   Per frame
//   The step
//   Collision set-up
//   Moving the shapes over a step
//   The collision passes
//   The collider node

#include "engine/animation/uCnsChain.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/animation/ChainSettingAccess.h"
#include "engine/animation/cChainColliderSteps.h"
#include "engine/animation/cChainScrollSteps.h"
#include "engine/animation/cChainSteps.h"
#include "engine/animation/rConstraintChain.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionNode.h"
#include "engine/collision/sCollisionParam.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxContact.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVectorOps.h"
#include "engine/model/rModel.h"

// Simulates chains of linked particles hung on a model's joints and writes the resulting poses
// back to those joints. move() runs once a frame: it rebuilds whatever a changed resource or model
// has made stale, then marks a step as pending. The first child constraint applied after that runs
// the whole step through stepFrame(), and the children after it just fetch their joint's result.
// mpJointAnim holds the animated pose a step starts from and mpJointSim the pose it produces, both
// by joint index, while resources name joints by number and go through mJointNoTable. The stepping
// itself is in the nChainStep functions, which reach a chain through StepView.
VX_DTI_DEFINE(uCnsChain, uConstraint, 0);
VX_DTI_DEFINE(uCnsChain::cCnsChild, uConstraint, 2);

namespace {

using nChainStep::normalized;
using nChainStep::pos3;
using nChainStep::quatOf;
using nChainStep::rowLength;
using nChainStep::shortestArc;
using nChainStep::unscaledFrame;
using nChainStep::v3;

// v's x, y, z through the first three rows of m.
VxVector4 turn(const VxVector4& v, const VxMatrix& m) { return vxTransformVector(v3(v), m); }

// Spherical weights of two rotations whose dot product is c (already made
// positive); nearly equal rotations mix linearly.
void slerpWeights(f32 c, f32 t, f32 threshold, f32* a, f32* b) {
    // The weights need not add up to 1; they keep the mix at unit length. With c = 0.5 and t =
    // 0.5, th is 1.047 and s 0.866, so both weights are 0.577. As c nears 1, s nears 0 and the
    // division would blow up, hence the linear branch above the threshold.
    if (c < threshold) {
        const f32 th = std::acos(c), s = std::sin(th);
        *a = std::sin((1.0f - t) * th) / s;
        *b = std::sin(t * th) / s;
    } else {
        *a = 1.0f - t;
        *b = t;
    }
}

constexpr u32 kEventAttr = VxProperty::ATTR_NOSAVE | VxProperty::ATTR_NOBIND;

// A fixed node takes its place from the animated joint at every step instead of being carried or
// left behind, see stepChain().
bool isFixed(const rChainSetting::NodeInfo& n) { return (n.mNodeFlags & 1u) != 0; }
// The joint of such a node receives a position but keeps its own rotation: writeResult() leaves
// out the turn, and createChildren() passes the flag on to applyJoint().
bool translateOnly(const rChainSetting::NodeInfo& n) { return (n.mNodeFlags & 4u) != 0; }

}  // namespace

// ---- The shared steps' view of one chain ----

namespace {

// A bound shape moves from where the last step left it (rotation B) to its
// joint's place (rotation A) over the iterations of a step.
cChainColliderMotion motionOf(uCnsChain::ColWork& w) {
    // The result points into w, so it must not outlive the mpColWork array, which setCollision()
    // replaces.
    return {&w.mCurPos, &w.mPosStep, &w.mLerpRate, w.mLerpStep, &w.mTargetRot, &w.mStartRot, &w.mShapeMatrix};
}

}  // namespace

// Adapter between this unit's data and the shared step functions, built anew for each call on one
// chain. It owns nothing: info, parts and unit all refer to the live objects, so writes through
// node() and resultPose() land directly in the unit.
struct uCnsChain::StepView : ChainSettingAccess {
    using Node = ChainParticle;

    uCnsChain& unit;
    const rChainSetting::ChainInfo& info;
    ChainParticle* parts;
    u32 chain;
    // A copy of the settings taken at construction; a change to mCP while a view exists is not
    // seen by that view.
    cChainStepParam mParam;

    // Needs a chain index below mChainInfoNum, a resource and a particle table. None of them is
    // tested here, so the callers have to make sure of them.
    StepView(uCnsChain& u, u32 c) : unit(u), info(u.mpChain->mChains[c]), parts(u.mppParticle[c].get()), chain(c) {
        mParam.mStepTime = u.mCP.mStepDt;
        mParam.mGravity = u.mCP.mGravity;
        mParam.mSpeedDump = u.mCP.mSpeedDump;
        mParam.mSolve = u.mCP.mSolve;
        mParam.mTransApplyWorld = u.mCP.mTransApplyWorld;
        mParam.mRandomDumpingFlag = u.mCP.mRandomDumpingFlag;
        mParam.mMotionBlendRatio = u.mCP.mMotionBlendRatio;
        mParam.mLooseRange = u.mCP.mLooseRange;
        mParam.mBendRegistRatio = u.mCP.mBendRegistRatio;
        mParam.mModelMove = v3(u.mModelMove);
    }

    u32 nodeNum() const { return info.getNodeCount(); }
    u32 kind() const { return info.mChainMode; }
    f32 gravityScale() const { return info.mGravityRate; }
    f32 timeScale() const { return info.mTimeRate; }
    f32 dampScale() const { return info.mDumpFactor; }
    const cChainStepParam& param() const { return mParam; }
    Node& node(u32 i) { return parts[i]; }
    const Rec& rec(u32 i) const { return info.mNodes[i]; }
    u32 linkNum(u32 i) const { return parts[i].mLinkCount; }
    u32 jointNo(u32 i) const { return parts[i].mParticleJointNo; }

    static VxMatrix& matrix(Node& s) { return s.mFrameMatrix; }
    static const VxMatrix& matrix(const Node& s) { return s.mFrameMatrix; }
    static VxVector4& velocity(Node& s) { return s.mVelocity; }
    static const VxVector4& velocity(const Node& s) { return s.mVelocity; }
    static VxVector4& position(Node& s) { return s.mParticlePos; }
    static const VxVector4& position(const Node& s) { return s.mParticlePos; }
    static VxVector4& force(Node& s) { return s.mForce; }
    static const VxVector4& exForce(const Node& s) { return s.mExForce; }
    static const VxVector4* restDir(const Node& s) { return s.mLinkDir; }
    static const f32* restLength(const Node& s) { return s.mLinkLength; }
    static const f32* bendLength(const Node& s) { return s.mLinkBendLength; }
    static const u32* linkNode(const Node& s) { return s.mLinkParticle; }
    static const u32* linkKind(const Node& s) { return s.mLinkKind; }
    static u32 poseMode(const Node& s) { return s.mParticleKind; }

    // The collision resource's shapes move and are met under mStaticColEnable.
    bool colliderMotionOn() const { return unit.mpColModel && unit.mStaticColEnable && unit.mpColWork; }
    bool collisionOn() const { return unit.mStaticColEnable && unit.mpColWork && unit.mpCollision; }
    // The smaller of the two counts, so a resource that now has fewer shapes than were last
    // counted is not read past its end: 5 counted and 3 present gives 3.
    u32 colliderNum() const {
        if (!unit.mpColWork || !unit.mpCollision) return 0;
        return std::min(unit.mCP.mColInfoNum, unit.mpCollision->getInfoNum());
    }
    // Returns false, with out untouched, for a shape without flag bit 0: it follows no joint and
    // so has no motion over the step.
    bool colliderMotion(u32 i, cChainColliderMotion* out) {
        if ((unit.mpColWork[i].mWorkFlags & 1u) == 0) return false;
        *out = motionOf(unit.mpColWork[i]);
        return true;
    }
    // Fills just the fields its kind uses, so mP1 and mRadius may keep the caller's values.
    // mpWorld points at the live matrix, which means later movement of the shape shows through it.
    bool colliderShape(u32 i, cChainColliderShape* out) const {
        const ColWork& w = unit.mpColWork[i];
        if (!w.mHasShape) return false;
        out->mKind = w.mShapeKind;
        out->mScale = w.mShapeScale;
        out->mpWorld = &w.mShapeMatrix;
        // Kinds 2 and 3 share the default case. The extra angle of kind 3 is already part of
        // mShapeMatrix and needs no handling here.
        switch (w.mShapeKind) {
            case 0: out->mP0 = w.mSphere.pos, out->mRadius = w.mSphere.r; break;
            case 1: out->mP0 = w.mCapsule.p0, out->mP1 = w.mCapsule.p1, out->mRadius = w.mCapsule.r; break;
            default: out->mP0 = w.mBox.minpos, out->mP1 = w.mBox.maxpos; break;
        }
        return true;
    }
    void onHit(u32) {}
    // The shapes other units' collider nodes met, under mColliderOn.
    void extraCollision() {
        // Works on the shapes that onColliderHit() gathered since the last move().
        if (unit.mColliderOn) unit.collideColliders(chain);
    }
    // The scene's faces, under mScrCollision.
    void lateCollision() {
        if (unit.mScrCollision) unit.collideStatic(chain);
    }
    void onScrollHit() {}
    const VxMatrix* sourcePose(u32 jointNo) const {
        const JointState* a = unit.animOf(jointNo);
        return a ? &a->mWorld : nullptr;
    }
    // Gives direct access to the entry of mpJointSim that applyJoint() later reads, or null for a
    // joint number the model does not have.
    VxMatrix* resultPose(u32 jointNo) {
        JointState* s = unit.simOf(jointNo);
        return s ? &s->mWorld : nullptr;
    }
};

// ---- The child ----

u32 uCnsChain::cCnsChild::getDependJointNum() const { return mpOwner ? mpOwner->mDependJointNum : 0; }

// Each child answers with the owner's whole list, because whichever child is applied first runs
// the step for all chains and needs all those joints ready. The list holds joint indices, not
// joint numbers.
uModel::Joint* uCnsChain::cCnsChild::getDependJoint(u32 index) const {
    if (!mpOwner || !mpOwner->mpModel || index >= mpOwner->mDependJointNum) return nullptr;
    return mpOwner->mpModel->getJoint(mpOwner->mpDependJoint[index]);
}

// Both arguments are ignored: the joint index and flag were stored by createChildren(), and the
// owner knows the model.
void uCnsChain::cCnsChild::apply(uModel::Joint*, uModel*) {
    if (mpOwner) mpOwner->applyJoint(mJointIndex, mFlag);
}

// ---- Life ----

uCnsChain::uCnsChain() {
    // 255 means that the model has no joint of this number. Lookups reject it by comparing with
    // mJointNum, which works as long as the model has no more than 255 joints.
    std::fill(std::begin(mJointNoTable), std::end(mJointNoTable), static_cast<u8>(255));
    // The start-up operation is empty here, so the constructor marks the
    // unit as started.
    mUnitParam = 1;
    mChainJob.setBehavior(1);
}

// The children go first, while their pointers are still good: they sit on the model's joints and
// call back into this unit, so they must be detached before the tables they use disappear.
uCnsChain::~uCnsChain() {
    destroyChildren();
    releaseChain();
    releaseCollision();
    deleteColliderNode();
    mHitList.release();
}

void uCnsChain::registerProperties(VxPropertyList* list) {
    uConstraint::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mForcedInvalid", &mForcedInvalid, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_F32>(this, "mCP.mGravity", &mCP.mGravity);
    list->addMember<VX_TYPE_F32>(this, "mCP.mSpeedDump", &mCP.mSpeedDump);
    list->addMember<VX_TYPE_U32>(this, "mCP.mChainInfoNum", &mCP.mChainInfoNum, VxProperty::ATTR_READONLY);
    // An accessor rather than a plain member, so that assigning the property goes through
    // setChain() with its reference count, particle arrays and restart. mpCollision is registered
    // the same way for the same reason.
    list->addAccessorCustom<&uCnsChain::getChainProperty, &uCnsChain::setChainProperty>(this, "mpChain", "resource");
    list->addEvent<&uCnsChain::restart>(this, "Restart", kEventAttr);
    list->addEvent32<&uCnsChain::mStabilizeEvent>(this, "Stabilize", 64, kEventAttr);
    list->addEvent32<&uCnsChain::setStabilizeCount>(this, "StabilizeForDemo", 16, kEventAttr);
    list->addMember<VX_TYPE_BOOL>(this, "mCP.mTransApplyWorld", &mCP.mTransApplyWorld);
    list->addMember<VX_TYPE_BOOL>(this, "mCP.mExforceFlag", &mCP.mExforceFlag);
    list->addMember<VX_TYPE_BOOL>(this, "mCP.mExforceApplyWorld", &mCP.mExforceApplyWorld);
    list->addMember<VX_TYPE_BOOL>(this, "mCP.mRandomDumpingFlag", &mCP.mRandomDumpingFlag);
    list->addMember<VX_TYPE_U32>(this, "mCP.mSolve", &mCP.mSolve);
    list->addMember<VX_TYPE_F32>(this, "mCP.mMotionBlendRatio", &mCP.mMotionBlendRatio);
    list->addMember<VX_TYPE_F32>(this, "mCP.mTimeScale", &mCP.mTimeScale);
    list->addMember<VX_TYPE_F32>(this, "mCP.mLooseRange", &mCP.mLooseRange);
    list->addMember<VX_TYPE_F32>(this, "mCP.mBendRegistRatio", &mCP.mBendRegistRatio);
    list->addMember<VX_TYPE_F32>(this, "mCP.mRandomForceStep", &mCP.mRandomForceStep);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCP.mRandomExforce", &mCP.mRandomExforce);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCP.mConstantExforce", &mCP.mConstantExforce);
    list->addMember<VX_TYPE_BOOL>(this, "mScrCollision", &mScrCollision);
    // Setting this has to create or delete the collider node, which a plain write to mColliderOn
    // would not do.
    list->addAccessor<VX_TYPE_BOOL, &uCnsChain::isColliderCollision, &uCnsChain::setColliderCollision>(
        this, "mColliderCollision");
    list->addMember<VX_TYPE_U32>(this, "mColliderType", &mColliderType);
    list->addMember<VX_TYPE_U32>(this, "mColliderFilter", &mColliderFilter);
    list->addMember<VX_TYPE_U32>(this, "mSbcType", &mSbcType);
    list->addMember<VX_TYPE_U32>(this, "mSbcFilter", &mSbcFilter);
    list->addMember<VX_TYPE_BOOL>(this, "mStaticColEnable", &mStaticColEnable, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpColModel", &mpColModel, VxProperty::ATTR_REFERENCE);
    list->addAccessorCustom<&uCnsChain::getCollisionProperty, &uCnsChain::setCollisionProperty>(this, "mpCollision",
                                                                                                "resource");
    list->addMember<VX_TYPE_U32>(this, "mCP.mColInfoNum", &mCP.mColInfoNum, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_CLASS>(this, "mChainJob", &mChainJob);
}

cResource* uCnsChain::getCollisionProperty() const { return mpCollision; }

// A null r and a null resource both clear the collision. A resource of another type is ignored and
// the current one stays in place.
void uCnsChain::setCollisionProperty(cResource* const* r) {
    cResource* res = r ? *r : nullptr;
    if (res && !res->isKindOf(&rChainCollision::DTI)) return;
    setCollision(static_cast<rChainCollision*>(res));
}

cResource* uCnsChain::getChainProperty() const { return mpChain; }

// Follows the same rule as the collision property: null clears, a wrong type changes nothing.
void uCnsChain::setChainProperty(cResource* const* r) {
    cResource* res = r ? *r : nullptr;
    if (res && !res->isKindOf(&rChainSetting::DTI)) return;
    setChain(static_cast<rChainSetting*>(res));
}

// Clearing mChainsUsable and the chain count together keeps stepChains() and the loops over
// particles off the freed arrays.
void uCnsChain::releaseChain() {
    if (mpChain) mpChain->release();
    mpChain = nullptr;
    mppParticle.reset();
    mCP.mChainInfoNum = 0;
    mChainsUsable = false;
}

// The old resource is released before the new one gets its reference. A caller passing the
// resource already held must therefore own a reference of its own, as move() does, or the object
// could be gone before addRef().
void uCnsChain::setChain(rChainSetting* resource) {
    if (mpChain) releaseChain();
    if (!resource) return;
    mpChain = resource;
    resource->addRef();
    mCP.mChainInfoNum = resource->getChainNum();
    mppParticle.reset(new (std::nothrow) std::unique_ptr<ChainParticle[]>[mCP.mChainInfoNum + 1]);
    if (!mppParticle) {
        // A failed allocation switches the whole unit off: move(), restart() and stepFrame()
        // return at once when this is set, and no method below sets it back to false.
        mForcedInvalid = true;
        return;
    }
    for (u32 c = 0; c < mCP.mChainInfoNum; ++c) {
        mppParticle[c].reset(new (std::nothrow) ChainParticle[resource->mChains[c].getNodeCount() + 1]);
        if (!mppParticle[c]) {
            mForcedInvalid = true;
            return;
        }
    }
    // move() compares this with the resource's version to notice a reload.
    mChainVersion = resource->getVersion();
    restart();
}

// Measures the chains with all joint rotations at identity, then puts the pose back and starts the
// simulation from it. The order matters: joint tables first, since the particle set-up looks
// joints up in them, then the particles while the rest pose is in force, and the capture after the
// pose is restored.
void uCnsChain::restart() {
    uModel* model = mpModel;
    if (mForcedInvalid || !model) return;
    // applyJoint() returns at once while mEnable is off, so children already attached cannot write
    // simulated poses into the matrices being measured.
    const bool enable = mEnable;
    mEnable = false;
    // saved has 256 entries, so joints beyond that keep their rotation during the measurement.
    const u32 n = model->getJointNum() < 256 ? model->getJointNum() : 256;
    VxVector4 saved[256];
    for (u32 i = 0; i < n; ++i) {
        uModel::Joint* j = model->getJoint(i);
        saved[i] = j->mQuat;
        j->mQuat = {0, 0, 0, 1};
    }
    model->updateJointMatrices(model->getCalcOrder(), model->getJointNum(), 2);
    setupJointTables(model);
    setupParticles();
    // The matrices must be recomputed after the rotations are restored, or captureJoints() would
    // take the rest pose for the animated one.
    for (u32 i = 0; i < n; ++i) model->getJoint(i)->mQuat = saved[i];
    model->updateJointMatrices(model->getCalcOrder(), model->getJointNum(), 2);
    mEnable = enable;
    captureJoints();
    // With no movement and the present position as reference, the first step does not see the
    // model's whole distance from its former place as one jump.
    mModelMove = {0, 0, 0, 0};
    mModelRot = quaternionFrame(model->mQuat);
    mModelPos = pos3((*model->getJointMatrix(-1)));
    createChildren();
    // setupCollision() reads joint scales and positions from world matrices, so these are brought
    // up to date first. The collision model may be a different one from mpModel.
    if (mpColModel) {
        mpColModel->updateJointMatrices(mpColModel->getCalcOrder(), mpColModel->getJointNum(), 2);
        if (mpColModel->mModelStatus & 1u) setupCollision();
    }
}

// mJointReady goes false with the tables, which stops stepping and blending until a new capture.
void uCnsChain::freeJointTables() {
    mpJointAnim.reset();
    mpJointSim.reset();
    mpBaseLocal.reset();
    mpBaseMatrix.reset();
    mJointReady = false;
}

// Takes over the model and rebuilds each table sized by its joints. A null model leaves the tables
// empty and the joint count at 0.
void uCnsChain::setupJointTables(uModel* model) {
    mpModel = model;
    freeJointTables();
    if (!model) {
        mJointNum = 0;
        return;
    }
    mJointNum = model->getJointNum();
    const u32 n = mJointNum + 1;
    mpJointAnim.reset(new (std::nothrow) JointState[n]);
    mpJointSim.reset(new (std::nothrow) JointState[n]);
    mpBaseLocal.reset(new (std::nothrow) VxMatrix[n]);
    mpBaseMatrix.reset(new (std::nothrow) VxMatrix[n]);
    // All four tables or none: the others are dropped if one is missing, so no reader meets a
    // half-built set.
    if (!mpJointAnim || !mpJointSim || !mpBaseLocal || !mpBaseMatrix) {
        freeJointTables();
        mForcedInvalid = true;
        return;
    }
    // Inverts joint numbers to indices in advance, so the per-frame lookups need no search in the
    // model.
    for (u32 no = 0; no < 256; ++no) {
        const uModel::Joint* j = model->findJoint(no);
        mJointNoTable[no] = j ? static_cast<u8>(j - model->getJoints()) : static_cast<u8>(255);
    }
    const rModel* resource = model->getModel();
    const VxMatrix* bind = resource ? resource->getBindMatrices() : nullptr;
    // Without a model resource the bind matrix is identity, and applyBasePose() then works from
    // the joint's world matrix and scale alone.
    for (u32 i = 0; i < mJointNum; ++i) {
        getBaseLocalMatrix(&mpBaseLocal[i], model, model->getJoint(i)->mNo);
        mpBaseMatrix[i] = bind ? bind[i] : vxIdentity();
    }
}

// Builds each particle from the resource and the joints' present world matrices: its place, its
// links sorted from shallow to deep, and their rest lengths and directions. Run outside restart(),
// the lengths and directions come from whatever pose the model is in.
void uCnsChain::setupParticles() {
    uModel* model = mpModel;
    mChainsUsable = false;
    if (mForcedInvalid || !model || !mpChain || (model->mModelStatus & 1u) == 0 || !mppParticle) return;
    mCP.mChainInfoNum = mpChain->getChainNum();
    if (mCP.mChainInfoNum == 0) return;
    mJointNum = model->getJointNum();
    // Number of ancestors of each joint, stored by joint number, not index. A top joint gets 0,
    // its child 1 and its grandchild 2. The walk ends at a parent index outside the model, and the
    // limit of 256 stops a circular parent list.
    u8 depth[256] = {};
    for (u32 i = 0; i < mJointNum; ++i) {
        u32 count = 0;
        for (u32 p = model->getJoint(i)->mParent; p < mJointNum && count < 256; p = model->getJoint(p)->mParent)
            ++count;
        const u8 no = model->getJoint(i)->mNo;
        depth[no] = static_cast<u8>(depth[no] + count);
    }
    bool usable = true;
    const auto worldOf = [&](u32 no) -> const VxMatrix* {
        const u8 index = mJointNoTable[no & 0xFFu];
        return index < mJointNum ? &model->getJoint(index)->mWorld : nullptr;
    };
    for (u32 c = 0; c < mCP.mChainInfoNum; ++c) {
        const rChainSetting::ChainInfo& info = mpChain->mChains[c];
        ChainParticle* parts = mppParticle[c].get();
        for (u32 k = 0; k < info.getNodeCount(); ++k) {
            const rChainSetting::NodeInfo& node = info.mNodes[k];
            ChainParticle& p = parts[k];
            // Starts from a fresh particle, so velocity and forces of an earlier run do not carry
            // over.
            p = ChainParticle{};
            p.mParticleJointNo = node.mNodeJointNo;
            const VxMatrix* jw = worldOf(node.mNodeJointNo);
            if (!jw) {
                // A node on a joint the model lacks: nothing can be simulated.
                usable = false;
                continue;
            }
            p.mParticlePos = pos3(*jw);
            const u32 jd = depth[node.mNodeJointNo & 0xFFu];
            u8 links[kMaxLinks] = {};
            // A record with more links than kMaxLinks is cut off here, since the particle's link
            // arrays hold no more.
            const u32 ln = node.mLinkCount < kMaxLinks ? node.mLinkCount : kMaxLinks;
            for (u32 o = 0; o < ln; ++o) links[o] = node.mLinkJointNo[o];
            // Bubble sort by depth: afterwards links[0] is nearest the top of the hierarchy and
            // the last one deepest. The choice of kind just below depends on it.
            for (u32 pass = 0; pass + 1 < ln; ++pass)
                for (u32 o = 0; o + 1 < ln - pass; ++o)
                    if (depth[links[o]] > depth[links[o + 1]]) std::swap(links[o], links[o + 1]);
            p.mLinkCount = ln;
            // Take three nodes in a row at depths 3, 4 and 5. The one at 5 has its deepest link at
            // 4, not below itself, so it is a tip. The one at 3 has its shallowest link at 4,
            // below itself, so it is a root. The one at 4 has links at 3 and 5, matches neither
            // test and keeps the default kind. A node without links counts as a root.
            if (ln == 0)
                p.mParticleKind = KIND_ROOT;
            else if (depth[links[ln - 1]] <= jd)
                p.mParticleKind = KIND_TIP;
            else if (depth[links[0]] > jd)
                p.mParticleKind = KIND_ROOT;
            for (u32 o = 0; o < ln; ++o) {
                const VxMatrix* lw = worldOf(links[o]);
                if (!lw) {
                    usable = false;
                    continue;
                }
                // Translates the linked joint into a particle index of this chain. When no other
                // node sits on that joint, the default index of a fresh particle remains.
                for (u32 m = 0; m < info.getNodeCount(); ++m)
                    if (m != k && (info.mNodes[m].mNodeJointNo & 0xFFu) == links[o]) {
                        p.mLinkParticle[o] = m;
                        break;
                    }
                const VxVector4 d = vxSub(pos3(*lw), pos3(*jw));
                p.mLinkLength[o] = vxLength3(d);
                // The same distance with the linked joint's scale taken out. With d = (0, 4, 0)
                // and rows of length 2, mLinkLength is 4 and this is 2. writeResult() sends it
                // through that joint's scaled matrix, which brings back the 4. An axis scaled to
                // nearly zero adds nothing, to avoid dividing by it.
                VxVector4 bend{0, 0, 0, 0};
                for (int r = 0; r < 3; ++r) {
                    const f32 len = rowLength(*lw, r);
                    (&bend.x)[r] = len >= kVxEpsilon ? (&d.x)[r] / len : 0.0f;
                }
                p.mLinkBendLength[o] = vxLength3(bend);
                // Direction from the node to its link, in the axes of the node's joint. In the
                // rest pose of restart() the joints all share one orientation, and this is why
                // writeResult() can turn the same direction through the upper joint's matrix.
                p.mLinkDir[o] =
                    normalized({vxDot3(d, vxRow(*jw, 0)), vxDot3(d, vxRow(*jw, 1)), vxDot3(d, vxRow(*jw, 2)), 0});
                const u32 ld = depth[links[o]];
                p.mLinkKind[o] = jd > ld ? LINK_UP : jd == ld ? LINK_SAME : LINK_DOWN;
            }
        }
    }
    // One flag for the whole unit: a single missing joint in one chain keeps all chains from
    // stepping.
    mChainsUsable = usable;
    updateBounds();
}

// Each child is detached before it is deleted, so no joint keeps a pointer to it. The dependency
// list goes too, as it exists just for the children to report.
void uCnsChain::destroyChildren() {
    for (u32 i = 0; i < mChildNum; ++i) {
        if (!mppChild[i]) continue;
        mppChild[i]->detachJoint();
        mppChild[i]->mpModel = nullptr;
        delete mppChild[i];
    }
    mppChild.reset();
    mChildNum = 0;
    mpDependJoint.reset();
    mDependJointNum = 0;
}

// Keeps one child per node, over all chains in resource order, and works out which joints the step
// reads. Needs particles from setupParticles(), whose kinds decide what is marked below.
void uCnsChain::createChildren() {
    uModel* model = mpModel;
    if (!model || !mpChain) return;
    u32 n = 0;
    for (const auto& c : mpChain->mChains) n += c.getNodeCount();
    // With an unchanged node count the child objects are reused and merely given new joints, which
    // covers a restart on the same resource.
    if (n != mChildNum) {
        destroyChildren();
        if (n == 0) return;
        mppChild.reset(new (std::nothrow) cCnsChild*[n]());
        if (!mppChild) {
            mForcedInvalid = true;
            return;
        }
        mChildNum = n;
        for (u32 i = 0; i < n; ++i) {
            mppChild[i] = new cCnsChild;
            if (!mppChild[i]) {
                destroyChildren();
                mForcedInvalid = true;
                return;
            }
        }
    }
    u32 c = 0;
    for (const auto& info : mpChain->mChains)
        for (const auto& node : info.mNodes) {
            const u32 j = mJointNoTable[node.mNodeJointNo & 0xFFu];
            // A node on a joint the model lacks leaves the unit without children, so nothing is
            // applied. It also means that the lookups further down can use the table's index
            // unchecked.
            if (j >= mJointNum) {
                destroyChildren();
                return;
            }
            cCnsChild* child = mppChild[c++];
            child->mJointIndex = j;
            child->mpOwner = this;
            child->mFlag = translateOnly(node) ? 1u : 0u;
            child->mpModel = model;
            child->attachJoint(model->getJoint(j));
        }
    // mJointUsed marks the joints whose animated pose captureAnimPose() rebuilds at each step;
    // depend marks those the model must have ready before a child is applied.
    std::fill(std::begin(mJointUsed), std::end(mJointUsed), static_cast<u8>(0));
    u8 depend[256] = {};
    mDependJointNum = 0;
    mpDependJoint.reset();
    for (u32 ci = 0; ci < mpChain->getChainNum(); ++ci) {
        const auto& info = mpChain->mChains[ci];
        const ChainParticle* parts = mppParticle ? mppParticle[ci].get() : nullptr;
        if (!parts) continue;
        // The first root of each chain is enough here: its joint is captured, and its parent has
        // to be ready, since the capture multiplies by the parent's world matrix.
        for (u32 k = 0; k < info.getNodeCount(); ++k)
            if (parts[k].mParticleKind == KIND_ROOT) {
                const u32 j = mJointNoTable[info.mNodes[k].mNodeJointNo & 0xFFu];
                mJointUsed[j] = 1;
                const u32 parent = model->getJoint(j)->mParent;
                if (parent < mJointNum) depend[parent] = 1;
                break;
            }
        // Mode 1 also captures the joint of each fixed node and the joints above it, up to one
        // already marked or joint 0. A fixed node is placed from its animated joint, whose world
        // matrix is built on those of its ancestors.
        if (info.mChainMode == 1) {
            for (const auto& node : info.mNodes) {
                u32 j = mJointNoTable[node.mNodeJointNo & 0xFFu];
                if (mJointUsed[j] || !isFixed(node)) continue;
                mJointUsed[j] = 1;
                for (u32 guard = 0; guard < 256; ++guard) {
                    j = model->getJoint(j)->mParent;
                    if (j >= mJointNum || j == 0 || mJointUsed[j]) break;
                    mJointUsed[j] = 1;
                }
            }
        } else if (info.mChainMode == 2) {
            // Mode 2 captures the joint of every node in the chain.
            for (const auto& node : info.mNodes) mJointUsed[mJointNoTable[node.mNodeJointNo & 0xFFu]] = 1;
        }
    }
    // The joints that carry the collision shapes, when they are this
    // model's (another model's indices name other joints here).
    if (mpCollision && mpColModel == model) {
        for (const auto& info : mpCollision->mInfo) {
            const u32 a = mJointNoTable[info.mColJointNo & 0xFFu];
            if (a < mJointNum) depend[a] = 1;
            // Just a capsule can reach to a second joint. The marker for none is compared in 12
            // bits, the joint number itself uses the low 8.
            if (info.mColShape == 1 && (info.mColEndJointNo & 0xFFFu) != rChainCollision::kNoEndJoint) {
                const u32 b = mJointNoTable[info.mColEndJointNo & 0xFFu];
                if (b < mJointNum) depend[b] = 1;
            }
        }
    }
    // Clears the ancestors of each marked joint, leaving the deepest marked joint of every branch.
    // If 0 is the parent of 1 and 1 of 2, with 1 and 2 marked, joint 2 clears both others and is
    // the one entry left.
    for (u32 j = mJointNum; j-- > 1;) {
        if (!depend[j]) continue;
        for (u32 p = model->getJoint(j)->mParent, guard = 0; p < mJointNum && guard < 256;
             p = model->getJoint(p)->mParent, ++guard)
            depend[p] = 0;
    }
    for (u32 j = 0; j < mJointNum; ++j) mDependJointNum += depend[j];
    if (mDependJointNum != 0) {
        mpDependJoint.reset(new (std::nothrow) u8[mDependJointNum]);
        if (!mpDependJoint) {
            mDependJointNum = 0;
            mForcedInvalid = true;
            return;
        }
        u32 k = 0;
        for (u32 j = 0; j < mJointNum; ++j)
            if (depend[j]) mpDependJoint[k++] = static_cast<u8>(j);
    }
    // Comes last because the children answer the model's questions about dependencies from the
    // list just completed.
    model->requestJointDependencyUpdate();
}

// Copies the world matrices of all joints as they stand into both tables, so the simulated pose
// starts out equal to the animated one. If it returns early, mJointReady stays false and the
// chains are not stepped.
void uCnsChain::captureJoints() {
    if (mForcedInvalid) return;
    mJointReady = false;
    uModel* model = mpModel;
    if (!model || !model->isActive() || !mpJointAnim) return;
    bool scaled = false;
    // Scale is measured when a playing motion carries attribute 0x40; otherwise it is taken as 1
    // on each axis.
    for (u32 s = 0; s < model->getBlendNum() && s < uModel::kSlotNum; ++s) {
        const uModel::Motion& m = model->getMotionSlot(s);
        if (m.mMotionNo != uModel::kNoMotion && (m.mAttr & 0x40u) != 0) scaled = true;
    }
    for (u32 i = 0; i < mJointNum && i < model->getJointNum(); ++i) {
        const uModel::Joint* j = model->getJoint(i);
        mpJointSim[i].mWorld = j->mWorld;
        JointState& a = mpJointAnim[i];
        a.mWorld = j->mWorld;
        a.mScale = scaled ? VxVector4{rowLength(j->mWorld, 0), rowLength(j->mWorld, 1), rowLength(j->mWorld, 2), 0}
                          : VxVector4{1, 1, 1, 0};
        a.mQuat = j->mQuat;
        a.mPos = pos3(j->mWorld);
    }
    mJointReady = true;
}

// Takes a joint number, not an index; a number the model does not have is ignored.
void uCnsChain::setJointMatrix(u32 jointNo, const VxMatrix& m) {
    const u8 index = mJointNoTable[jointNo & 0xFFu];
    if (mpJointSim && index < mJointNum) mpJointSim[index].mWorld = m;
}

const uCnsChain::JointState* uCnsChain::animOf(u32 jointNo) const {
    const u8 index = mJointNoTable[jointNo & 0xFFu];
    return mpJointAnim && index < mJointNum ? &mpJointAnim[index] : nullptr;
}

uCnsChain::JointState* uCnsChain::simOf(u32 jointNo) {
    const u8 index = mJointNoTable[jointNo & 0xFFu];
    return mpJointSim && index < mJointNum ? &mpJointSim[index] : nullptr;
}

VxMatrix uCnsChain::getAnimJointMatrix(u32 jointNo) const {
    const JointState* a = animOf(jointNo);
    return a ? a->mWorld : vxIdentity();
}

// ---- Per frame ----

void uCnsChain::move() {
    if (mForcedInvalid) return;
    // setChain() releases the held resource before it takes the new reference. The extra reference
    // here keeps the object alive while the same resource is set again; the collision below is
    // handled alike.
    if (mpChain && mpChain->getVersion() != mChainVersion) {
        rChainSetting* held = mpChain;
        held->addRef();
        setChain(held);
        held->release();
    }
    if (mpCollision && mpCollision->getVersion() != mCollisionVersion) {
        rChainCollision* held = mpCollision;
        held->addRef();
        setCollision(held);
        held->release();
    }
    if (mpModel && !mpModel->isActive()) mpModel = nullptr;
    // A new model means new joints: the children leave the old ones first, and restart() then
    // builds everything for the new one. With the model gone, restart() returns at once and the
    // children stay detached.
    if (mpModel != mpBuiltModel) {
        remove();
        restart();
        mpBuiltModel = mpModel;
    }
    if (!mpCollision) mStaticColEnable = false;
    if (mpColModel && !mpColModel->isActive()) mpColModel = nullptr;
    // A full restart, since the dependency list in createChildren() depends on whether the
    // collision model is this model.
    if (mpColModel != mpBuiltColModel) {
        restart();
        mpBuiltColModel = mpColModel;
    }
    // Must come before the node is handed to the collision system below, as the node refers to the
    // bounds refreshed here.
    updateBounds();
    if (mColliderOn && mpColliderNode) {
        // Hits are gathered anew for each frame; onColliderHit() fills the list again.
        mColliderHitNum = 0;
        if (sCollision::System* system = sCollision::getInstance())
            system->mCollider.addActiveNode(mpColliderNode, mColliderType, this,
                                            static_cast<sCollision::ColliderEventCallback>(&uCnsChain::onColliderHit),
                                            0, 1);
    }
    // Allows one step, however many children are applied before the next move().
    mStepPending = true;
}

void uCnsChain::kill() {
    destroyChildren();
    uConstraint::kill();
}

// Puts the existing children back on their joints after remove(), using the indices they have
// kept.
void uCnsChain::update() {
    if (!mpModel) return;
    for (u32 i = 0; i < mChildNum; ++i)
        if (mppChild[i]) mppChild[i]->attachJoint(mpModel->getJoint(mppChild[i]->mJointIndex));
}

// Detaches the children without deleting them, so that update() can attach them again.
void uCnsChain::remove() {
    for (u32 i = 0; i < mChildNum; ++i)
        if (mppChild[i]) mppChild[i]->detachJoint();
}

void uCnsChain::setModel(uModel* model) {
    if (model == mpModel) return;
    // Remembering the old model makes the next move() see a difference and run the full restart(),
    // which measures the rest pose and attaches the children. The set-up below is enough to fill
    // the tables until then.
    mpBuiltModel = mpModel;
    uConstraint::setModel(model);
    if (model) {
        setupJointTables(model);
        setupParticles();
    }
}

// Adds the offset to the stored world positions of joints, particles and shapes. Velocities, link
// lengths and directions are differences and stay as they are. Without this the next step would
// take the shift for real movement and throw the chains about.
void uCnsChain::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    if (!mpModel) return;
    const VxVector4 d{offset.x, offset.y, offset.z, 0.0f};
    const auto shift = [&](JointState* s) {
        for (u32 i = 0; s && i < mJointNum; ++i) {
            s[i].mWorld.m[3][0] += d.x, s[i].mWorld.m[3][1] += d.y, s[i].mWorld.m[3][2] += d.z;
            s[i].mPos = vxAdd(s[i].mPos, d);
        }
    };
    shift(mpJointAnim.get());
    shift(mpJointSim.get());
    for (u32 c = 0; c < mCP.mChainInfoNum && mppParticle && mpChain; ++c)
        for (u32 k = 0; k < mpChain->mChains[c].getNodeCount(); ++k) {
            ChainParticle& p = mppParticle[c][k];
            p.mFrameMatrix.m[3][0] += d.x, p.mFrameMatrix.m[3][1] += d.y, p.mFrameMatrix.m[3][2] += d.z;
            p.mParticlePos = vxAdd(p.mParticlePos, d);
        }
    for (u32 i = 0; mpCollision && mpColWork && i < mCP.mColInfoNum; ++i) {
        ColWork& w = mpColWork[i];
        w.mTargetPos = vxAdd(w.mTargetPos, d);
        w.mCurPos = vxAdd(w.mCurPos, d);
        w.mFrameStartPos = vxAdd(w.mFrameStartPos, d);
    }
    // Read back from the model, so that the next mModelMove does not contain the shift.
    mModelPos = pos3((*mpModel->getJointMatrix(-1)));
}

// Takes each joint's rotation from its base matrix, with the animated scale on its rows,
// multiplied by the simulated world matrix. blendResult() then weakens that rotation and applies
// it to the animated pose.
void uCnsChain::applyBasePose() {
    if (!mJointReady || !mpJointSim) return;
    for (u32 i = 0; i < mJointNum; ++i) {
        VxMatrix s = mpBaseMatrix[i];
        for (int r = 0; r < 3; ++r) vxSetRow(s, r, vxScale(vxRow(s, r), (&mpJointAnim[i].mScale.x)[r]));
        mpJointSim[i].mQuat = quatOf(vxMul(s, mpJointSim[i].mWorld));
    }
    blendResult();
}

void uCnsChain::blendResult() {
    if (!mJointReady || !mpJointSim) return;
    // The share of the animated pose: at 0 the rotation r below is the full one, at 1 it is
    // identity and the animated pose remains.
    const f32 w = mResultBlend;
    for (u32 i = 0; i < mJointNum; ++i) {
        const VxVector4 q = mpJointSim[i].mQuat;
        // The mix is between q and the identity rotation (0, 0, 0, 1), so their dot product is
        // just q.w. A negative one means the long way round, and flipping the sign takes the short
        // one.
        f32 c = q.w, sign = 1.0f;
        if (c < 0.0f) sign = -1.0f, c = -c;
        f32 a, b;
        slerpWeights(c, w, 0.99999988f, &a, &b);
        // Identity has nothing but a w part, so its weight b appears in that component alone.
        const VxVector4 r{sign * a * q.x, sign * a * q.y, sign * a * q.z, b + sign * a * q.w};
        mpJointSim[i].mQuat = quaternionMultiply(r, mpJointAnim[i].mQuat);
        VxMatrix m = mpJointAnim[i].mWorld;
        const VxMatrix rm = quaternionFrame(r);
        // Row 3 is turned as well, so the joint's position swings about the world origin along
        // with its axes. The fourth column is kept as it was.
        for (int row = 0; row < 4; ++row) {
            const VxVector4 t = vxTransformVector(vxRow(m, row), rm);
            vxSetRow(m, row, {t.x, t.y, t.z, m.m[row][3]});
        }
        mpJointSim[i].mWorld = m;
    }
}

// ---- The step ----

void uCnsChain::applyJoint(u32 jointIndex, u32 flag) {
    uModel* model = mpModel;
    if (!model || !mEnable) return;
    // The flag is cleared before the step, so a step that returns early is not tried again by the
    // remaining children of this frame.
    if (mStepPending) {
        mStepPending = false;
        stepFrame();
    }
    uModel::Joint* joint = model->getJoint(jointIndex);
    if (!mpJointSim || !joint || jointIndex >= mJointNum) return;
    const f32 ratio = mCP.mMotionBlendRatio;
    VxMatrix w = mpJointSim[jointIndex].mWorld;
    if (ratio != 0.0f) {
        const uModel::Joint* parent = joint->getParentJoint();
        const VxMatrix& p = parent ? parent->mWorld : (*model->getJointMatrix(-1));
        // The blend is done relative to the parent as it stands now, because the joint's animated
        // rotation and translation are local values too.
        const VxMatrix local = vxMul(w, cnsInverse(p));
        const VxVector4 qs = quatOf(local), qa = joint->mQuat;
        f32 c = vxDot4(qs, qa), sign = 1.0f;
        if (c < 0.0f) sign = -1.0f, c = -c;
        f32 a, b;
        // a belongs to the simulated rotation and b to the animated one. For nearly equal
        // rotations a ratio of 0.25 gives 0.75 and 0.25.
        slerpWeights(c, ratio, 0.9999999f, &a, &b);
        const VxVector4 q = vxAdd(vxScale(qs, a * sign), vxScale(qa, b));
        const VxVector4 lt = vxRow(local, 3);
        // The translation is blended by mResultBlend, not by the ratio used for the rotation.
        const VxVector4 t = vxAdd(lt, vxScale(vxSub(joint->mTrans, lt), mResultBlend));
        VxMatrix m = quaternionFrame(q);
        vxSetRow(m, 3, {t.x, t.y, t.z, 1.0f});
        w = vxMul(m, p);
    }
    if (flag & 1u)
        joint->setWorldPosition(vxRow(w, 3));
    else
        joint->mWorld = w;
}

// Runs one frame for all chains. The pose is captured first, the collision targets are set before
// the chains move, and the shapes are committed after the last chain, since each chain replays the
// same shape movement.
void uCnsChain::stepFrame() {
    uModel* model = mpModel;
    if (mForcedInvalid || !model || !mpChain) return;
    captureAnimPose();
    // How far the model has travelled since the last step: from x = 10 to x = 12 gives 2.
    // stepChain() carries free particles by this amount when mTransApplyWorld is off.
    mModelMove = vxSub(pos3((*model->getJointMatrix(-1))), mModelPos);
    mModelRot = quaternionFrame(model->mQuat);
    // The settling steps are used up once, and the normal step for this frame still follows.
    if (mCP.mStabilizeCount != 0) {
        stabilize(mCP.mStabilizeCount);
        mCP.mStabilizeCount = 0;
    }
    // The cap keeps a long frame from becoming one huge step: a delta of 5 at time scale 1 counts
    // as 2.
    mCP.mStepDt = mCP.mTimeScale * std::fmin(mDeltaTime, 2.0f);
    updateCollisionTargets();
    stepChains();
    commitCollisionShapes();
    mModelPos = pos3((*model->getJointMatrix(-1)));
}

// Runs count whole steps against the one pose captured here, each of length 1 whatever the frame
// time and mTimeScale are, to let the chains settle.
void uCnsChain::stabilize(u32 count) {
    uModel* model = mpModel;
    if (mForcedInvalid || !model) return;
    captureAnimPose();
    mModelMove = vxSub(pos3((*model->getJointMatrix(-1))), mModelPos);
    mModelRot = quaternionFrame(model->mQuat);
    for (u32 i = 0; i < count; ++i) {
        mCP.mStepDt = 1.0f;
        updateCollisionTargets();
        stepChains();
        commitCollisionShapes();
    }
    mModelPos = pos3((*model->getJointMatrix(-1)));
}

void uCnsChain::stepChains() {
    // Chains whose joints the model lacks, or a pose not captured, are
    // not stepped (their records would index outside the tables).
    if (!mChainsUsable || !mJointReady || !mpChain || !mppParticle) return;
    // Both limits are needed: one is the number of particle arrays, the other the number of
    // records in the resource.
    for (u32 c = 0; c < mCP.mChainInfoNum && c < mpChain->getChainNum(); ++c) stepChain(c);
}

// Rebuilds the world matrices of the marked joints from their local rotation, scale and
// translation. Their mWorld may still hold a result written by applyJoint(), so it cannot serve as
// the animated pose. Joints that are not marked keep their earlier entries in both tables.
void uCnsChain::captureAnimPose() {
    if (mForcedInvalid) return;
    mJointReady = false;
    uModel* model = mpModel;
    if (!model || !mpJointAnim) return;
    u32 attrs = 0;
    for (u32 s = 0; s < model->getBlendNum() && s < uModel::kSlotNum; ++s) {
        const uModel::Motion& m = model->getMotionSlot(s);
        if (m.mMotionNo != uModel::kNoMotion) attrs |= m.mAttr;
    }
    const u32 n = mJointNum < model->getJointNum() ? mJointNum : model->getJointNum();
    for (u32 i = 0; i < n; ++i) {
        if (!mJointUsed[i]) continue;
        uModel::Joint* j = model->getJoint(i);
        VxMatrix local = quaternionFrame(j->mQuat);
        for (int r = 0; r < 3; ++r) vxSetRow(local, r, vxScale(vxRow(local, r), (&j->mScale.x)[r]));
        vxSetRow(local, 3, {j->mTrans.x, j->mTrans.y, j->mTrans.z, 1.0f});
        const uModel::Joint* parent = j->getParentJoint();
        const VxMatrix world = vxMul(local, parent ? parent->mWorld : (*model->getJointMatrix(-1)));
        // Stored back at once, so a child joint later in this loop multiplies by its parent's
        // fresh matrix.
        j->mWorld = world;
        // The simulated pose starts each step from the animated one; writeResult() then turns it
        // towards the particles.
        mpJointSim[i].mWorld = world;
        JointState& a = mpJointAnim[i];
        a.mWorld = world;
        a.mScale = (attrs & 0x40u) ? VxVector4{rowLength(world, 0), rowLength(world, 1), rowLength(world, 2), 0}
                                   : VxVector4{1, 1, 1, 0};
        a.mQuat = j->mQuat;
        a.mPos = pos3(world);
    }
    mJointReady = true;
}

void uCnsChain::stepChain(u32 chain) {
    const rChainSetting::ChainInfo& info = mpChain->mChains[chain];
    ChainParticle* parts = mppParticle[chain].get();
    const u32 n = info.getNodeCount();
    if (!parts || n == 0) return;
    const f32 rt = mCP.mTimeScale * info.mTimeRate;
    // With the external force off, the countdown and phase stand still, as the call is not
    // reached. Both are kept in mCP and thus shared by all chains, while the drawn force goes into
    // the chain's first particle.
    const bool redraw = mCP.mExforceFlag &&
        nChainStep::advanceRandomPulse(mCP.mRandomExforce, mCP.mRandomForceStep, rt, &mCP.mRandomCountdown,
                                       &mCP.mRandomPhase, &parts[0].mRandomForce);
    for (u32 i = 0; i < n; ++i) {
        ChainParticle& p = parts[i];
        const rChainSetting::NodeInfo& node = info.mNodes[i];
        if (isFixed(node)) {
            if (const JointState* a = animOf(node.mNodeJointNo)) p.mParticlePos = v3(a->mPos);
        } else if (!mCP.mTransApplyWorld) {
            // Carried along with the model, a particle does not feel its movement. With
            // mTransApplyWorld on it stays behind in the world and has to be pulled after.
            p.mParticlePos = vxAdd(p.mParticlePos, mModelMove);
        }
        if (mCP.mExforceFlag) {
            // Each particle draws its own direction under mRandomDumpingFlag; otherwise the whole
            // chain shares the force drawn for its first particle.
            if (redraw)
                p.mRandomForce =
                    mCP.mRandomDumpingFlag ? nChainStep::randomDir(mCP.mRandomExforce) : v3(parts[0].mRandomForce);
            p.mExForce = nChainStep::externalForce(mCP.mConstantExforce, p.mRandomForce, mCP.mRandomPhase,
                                                   mCP.mExforceApplyWorld, mModelRot);
        } else {
            p.mExForce = {0, 0, 0, 0};
        }
    }
    // The iterations for the chain before this one have moved the shapes on. Each chain must meet
    // them from the start of the frame again.
    rewindCollisionShapes();
    StepView v(*this, chain);
    nChainStep::integrateAndDamp(v);
    writeResult(chain);
}

// This and the two methods after it run a single part of the step on one chain. They do not check
// the chain index or the tables, so the resource and particles must be in place.
void uCnsChain::addSpringForces(u32 chain) {
    StepView v(*this, chain);
    nChainStep::accumulateChainForces(v);
}

void uCnsChain::addFollowForces(u32 chain) {
    StepView v(*this, chain);
    nChainStep::accumulateShapeForces(v);
}

void uCnsChain::limitAngles(u32 chain) {
    StepView v(*this, chain);
    nChainStep::limitAngles(v);
}

// Turns each joint so that it points at the particles below it, and stores the matrices in
// mpJointSim. Each node works on the joint above it, so a joint with several nodes below is turned
// once for each, starting from the matrix the previous turn left.
void uCnsChain::writeResult(u32 chain) {
    const rChainSetting::ChainInfo& info = mpChain->mChains[chain];
    ChainParticle* parts = mppParticle[chain].get();
    const u32 n = info.getNodeCount();
    const bool blended = mCP.mMotionBlendRatio > kVxEpsilon;
    for (u32 i = 0; i < n; ++i) {
        ChainParticle& p = parts[i];
        // A root has nothing above it to turn; its own joint is turned by the nodes linked below
        // it.
        if (p.mParticleKind == KIND_ROOT) continue;
        JointState* ji = simOf(p.mParticleJointNo);
        if (!ji) continue;
        VxVector4 q{0, 0, 0, 1};
        VxMatrix t = ji->mWorld;
        for (u32 k = 0; k < p.mLinkCount; ++k) {
            const u32 j = p.mLinkParticle[k];
            if (p.mLinkKind[k] != LINK_UP || j >= n) continue;
            ChainParticle& pj = parts[j];
            JointState* jj = simOf(pj.mParticleJointNo);
            if (!jj) continue;
            t = jj->mWorld;
            // Both a and d run from the node up to its upper link: a is the rest direction seen
            // from the upper joint's present pose, d is where the particles are now. The arc
            // between them is the turn that is needed.
            const VxVector4 a = normalized(turn(p.mLinkDir[k], t));
            const VxVector4 d = v3(vxSub(pj.mParticlePos, p.mParticlePos));
            // Two particles at the same spot give no direction, so the stored link direction
            // stands in rather than a vector of zero length being normalized.
            const VxVector4 b = vxLengthSq3(d) < kVxEpsilon ? v3(p.mLinkDir[k]) : normalized(d);
            const VxVector4 arc = shortestArc(a, b);
            VxMatrix r = vxIdentity();
            if (!translateOnly(info.mNodes[j])) {
                q = arc;
                r = quaternionFrame(q);
            }
            VxMatrix turned = vxMul(t, r);
            // The translation is the particle's, whatever the turn did to it.
            vxSetRow(turned, 3, {pj.mParticlePos.x, pj.mParticlePos.y, pj.mParticlePos.z, 1.0f});
            jj->mWorld = turned;
            pj.mFrameMatrix = turned;
        }
        // No deeper node gives a tip a direction of its own, so it takes on the orientation of its
        // upper joint: t is that joint's matrix before the turn, and q the turn just found.
        if (p.mParticleKind == KIND_TIP) {
            VxMatrix m = vxMul(t, quaternionFrame(q));
            if (!blended) {
                vxSetRow(m, 3, {p.mParticlePos.x, p.mParticlePos.y, p.mParticlePos.z, 1.0f});
            } else {
                // All four rows turned: the translation too.
                const VxVector4 tr = vxTransformVector(v3(vxRow(t, 3)), quaternionFrame(q));
                vxSetRow(m, 3, {tr.x, tr.y, tr.z, 1.0f});
            }
            p.mFrameMatrix = m;
            if (!translateOnly(info.mNodes[i]))
                ji->mWorld = m;
            else
                vxSetRow(ji->mWorld, 3, {p.mParticlePos.x, p.mParticlePos.y, p.mParticlePos.z, 1.0f});
        }
        // Puts the joint at its rest distance from the upper joint instead of at the particle, so
        // that mixing in the animation does not stretch the link. The first usable upper link
        // decides.
        if (blended) {
            for (u32 k = 0; k < p.mLinkCount; ++k) {
                const u32 j = p.mLinkParticle[k];
                if (p.mLinkKind[k] != LINK_UP || j >= n) continue;
                const JointState* jj = simOf(parts[j].mParticleJointNo);
                if (!jj) break;
                const VxVector4 o = turn(vxScale(p.mLinkDir[k], -p.mLinkBendLength[k]), jj->mWorld);
                const VxVector4 at = vxAdd(o, pos3(jj->mWorld));
                vxSetRow(ji->mWorld, 3, {at.x, at.y, at.z, 1.0f});
                break;
            }
        }
    }
}

// ---- Collision set-up ----

void uCnsChain::releaseCollision() {
    if (mpCollision) mpCollision->release();
    mpCollision = nullptr;
    mpColWork.reset();
    mCP.mColInfoNum = 0;
}

// Has the same ordering rule as setChain(): the caller needs its own reference when it passes the
// resource already held. Null just drops the collision.
void uCnsChain::setCollision(rChainCollision* resource) {
    if (mpCollision) releaseCollision();
    mpCollision = resource;
    if (!resource) return;
    resource->addRef();
    mCP.mColInfoNum = resource->getInfoNum();
    mCollisionVersion = resource->getVersion();
    if (mCP.mColInfoNum == 0) return;
    mpColWork.reset(new (std::nothrow) ColWork[mCP.mColInfoNum]);
    if (!mpColWork) {
        mForcedInvalid = true;
        return;
    }
    setupCollision();
}

// Turns the resource's shapes into geometry in the joint's space and puts their motion back to
// rest. Does nothing until resource, work array and collision model are all there, so it is called
// both when the collision is set and on restart.
void uCnsChain::setupCollision() {
    uModel* cm = mpColModel;
    if (!mpCollision || !cm || cm->getJointNum() == 0 || !mpColWork) return;
    mCP.mColInfoNum = mpCollision->getInfoNum();
    mStaticColEnable = mCP.mColInfoNum != 0;
    for (u32 i = 0; i < mCP.mColInfoNum; ++i) {
        const rChainCollision::ColInfo& info = mpCollision->mInfo[i];
        ColWork& w = mpColWork[i];
        w.mWorkFlags = info.mColFlags;
        w.mShapeKind = info.mColShape;
        // A shape bound to no joint stays with this matrix, so its points are used as the resource
        // gives them, apart from the angle of kind 3.
        w.mShapeMatrix = vxIdentity();
        if (info.mColShape == 3) w.mShapeMatrix = matrixRotationXYZ(info.mColAngle);
        w.mTargetRot = w.mStartRot = w.mFrameStartRot = {0, 0, 0, 1};
        w.mTargetPos = w.mCurPos = w.mFrameStartPos = w.mPosStep = {0, 0, 0, 0};
        w.mLerpRate = 0.0f;
        w.mLerpStep = 1.0f;
        const uModel::Joint* a = cm->findJoint(info.mColJointNo & 0xFFu);
        // Being bound takes both the flag and a joint the collision model really has.
        const bool bound = (info.mColFlags & 1u) != 0 && a;
        const VxVector4 s = a ? VxVector4{rowLength(a->mWorld, 0), rowLength(a->mWorld, 1), rowLength(a->mWorld, 2), 0}
                              : VxVector4{1, 1, 1, 0};
        // Removes the joint's scale from a point, so that the scaled joint matrix gives the
        // original distance back: 4 under a scale of 2 is stored as 2. An axis with almost no
        // scale is left alone to avoid dividing by it.
        const auto divide = [&](const VxVector4& p) {
            return VxVector4{s.x >= kVxEpsilon ? p.x / s.x : p.x, s.y >= kVxEpsilon ? p.y / s.y : p.y,
                             s.z >= kVxEpsilon ? p.z / s.z : p.z, 0.0f};
        };
        switch (info.mColShape) {
            case 0:
                w.mSphere.pos = v3(info.mColPoint0);
                // The length of the joint's second row alone scales the radius: 3 with a length of
                // 2 becomes 6.
                w.mSphere.r = bound ? info.mColRadius * s.y : info.mColRadius;
                break;
            case 1: {
                w.mCapsule.p0 = v3(info.mColPoint0);
                w.mCapsule.p1 = v3(info.mColPoint1);
                w.mCapsule.r = info.mColRadius;
                if (!bound) break;
                w.mCapsule.r = info.mColRadius * s.y;
                w.mCapsule.p0 = divide(info.mColPoint0);
                w.mCapsule.p1 = divide(info.mColPoint1);
                const uModel::Joint* b = (info.mColEndJointNo & 0xFFFu) != rChainCollision::kNoEndJoint
                    ? cm->findJoint(info.mColEndJointNo & 0xFFu)
                    : nullptr;
                // The second end is placed from joint B as it stands at set-up. B moving against A
                // later on does not change the capsule's length.
                if (b) {
                    // B's position in A's frame, in A's unscaled units.
                    const VxVector4 d = v3(vxSub(pos3(b->mWorld), pos3(a->mWorld)));
                    VxVector4 local{0, 0, 0, 0};
                    // A row of length 2 enters the dot product once and the stored units once
                    // more, hence the squared length. With B 6 units along x, the row (2, 0, 0)
                    // gives 12, and 12 / 4 = 3, which A's matrix scales back to 6.
                    for (int k = 0; k < 3; ++k) {
                        const f32 l2 = (&s.x)[k] * (&s.x)[k];
                        (&local.x)[k] = l2 >= kVxEpsilon ? vxDot3(d, vxRow(a->mWorld, k)) / l2 : 0.0f;
                    }
                    w.mCapsule.p0 = v3(info.mColPoint0);
                    w.mCapsule.p1 = v3(vxAdd(info.mColPoint1, local));
                }
                break;
            }
            case 2:
            case 3:
                // The resource gives centre and full size: a centre of 0 and a size of 4 make a
                // box from -2 to 2.
                w.mBox.minpos = v3(vxSub(info.mColPoint0, vxScale(info.mColPoint1, 0.5f)));
                w.mBox.maxpos = v3(vxAdd(info.mColPoint0, vxScale(info.mColPoint1, 0.5f)));
                break;
            default: continue;  // no shape for other kinds
        }
        w.mHasShape = true;
    }
    commitCollisionShapes();
}

// Encloses all particles of all chains from their positions, hit radii and velocities. The work is
// skipped when neither scene nor collider collision uses the box.
void uCnsChain::updateBounds() {
    if (!mScrCollision && !mColliderOn) return;
    nChainStep::cChainReach reach;
    for (u32 c = 0; mpChain && mppParticle && c < mCP.mChainInfoNum && c < mpChain->getChainNum(); ++c)
        for (u32 k = 0; k < mpChain->mChains[c].getNodeCount(); ++k)
            reach.add(mppParticle[c][k].mParticlePos, mpChain->mChains[c].mNodes[k].mHitRadius,
                      mppParticle[c][k].mVelocity);
    mBounds.minpos = v3(reach.mLo);
    mBounds.maxpos = v3(reach.mHi);
    // The collider node was created with a pointer to mColliderBounds, so writing here is enough
    // to update it.
    mColliderBounds.mAABB = mBounds;
    // Collects the scene faces near the box into mHitList, the list that collideStatic() later
    // tests the chains against.
    if (mScrCollision) nChainStep::queryScrollCandidates(&mHitList, mSbcType, mSbcFilter, reach);
}

// ---- Moving the shapes over a step ----

void uCnsChain::rewindCollisionShapes() {
    // Takes the bound shapes back to where the last commit left them, without touching the targets
    // or step sizes, so that one set of targets serves all chains.
    if (mForcedInvalid || !mpColModel || !mStaticColEnable || !mpColWork) return;
    for (u32 i = 0; i < mCP.mColInfoNum; ++i) {
        ColWork& w = mpColWork[i];
        if ((w.mWorkFlags & 1u) == 0) continue;
        w.mCurPos = v3(w.mFrameStartPos);
        w.mStartRot = w.mFrameStartRot;
        w.mLerpRate = 0.0f;
    }
}

void uCnsChain::updateCollisionTargets() {
    if (!mpColModel || !mStaticColEnable || !mpColWork || !mpCollision) return;
    // A count of 0 is treated as 1, so that the divisions below stay valid.
    const f32 solve = mCP.mSolve != 0 ? static_cast<f32>(mCP.mSolve) : 1.0f;
    for (u32 i = 0; i < mCP.mColInfoNum; ++i) {
        ColWork& w = mpColWork[i];
        const rChainCollision::ColInfo& info = mpCollision->mInfo[i];
        const uModel::Joint* j = mpColModel->findJoint(info.mColJointNo & 0xFFu);
        if ((w.mWorkFlags & 1u) == 0 || !j) {
            // Unbound, or bound to a joint the model lacks: kept where the
            // set-up placed it.
            w.mShapeScale = {1, 1, 1, 0};
            continue;
        }
        VxMatrix m = j->mWorld;
        // The shape's own angle is applied first and the joint's matrix after it.
        if (info.mColShape == 3) m = vxMul(matrixRotationXYZ(info.mColAngle), m);
        w.mTargetMatrix = m;
        w.mShapeScale = {rowLength(m, 0), rowLength(m, 1), rowLength(m, 2), 0};
        w.mTargetPos = pos3(m);
        // The quaternion is taken from a frame without scale, as scaled rows do not form a
        // rotation.
        w.mTargetRot = quatOf(unscaledFrame(m));
        // Equal shares for the iterations: a shape 10 units from its target with mSolve at 4 moves
        // 2.5 at a time while its turn goes on by 0.25. mCurPos must still be the place committed
        // after the last step.
        w.mPosStep = vxScale(v3(vxSub(w.mTargetPos, w.mCurPos)), 1.0f / solve);
        w.mLerpStep = 1.0f / solve;
        w.mLerpRate = 0.0f;
    }
}

// Moves the bound shapes on by one iteration's share; shapes without flag bit 0 stay where they
// are.
void uCnsChain::advanceCollisionShapes() {
    if (!mpColModel || !mStaticColEnable || !mpColWork) return;
    for (u32 i = 0; i < mCP.mColInfoNum; ++i)
        if (mpColWork[i].mWorkFlags & 1u) nChainStep::moveCollider(motionOf(mpColWork[i]));
}

// Sets the bound shapes exactly on their targets and makes that the start of the next step, so
// rounding from the small moves does not build up.
void uCnsChain::commitCollisionShapes() {
    if (mForcedInvalid || !mpColModel || !mStaticColEnable || !mpColWork) return;
    for (u32 i = 0; i < mCP.mColInfoNum; ++i) {
        ColWork& w = mpColWork[i];
        if ((w.mWorkFlags & 1u) == 0) continue;
        w.mFrameStartRot = w.mStartRot = w.mTargetRot;
        w.mFrameStartPos = w.mCurPos = v3(w.mTargetPos);
        w.mShapeMatrix = w.mTargetMatrix;
    }
}

// ---- The collision passes ----

void uCnsChain::collideShapes(u32 chain) {
    StepView v(*this, chain);
    nChainStep::collideNodes(v);
}

// Pushes the chain out of the shapes listed by onColliderHit(). The checks are needed because the
// view reads the resource and particles without testing them.
void uCnsChain::collideColliders(u32 chain) {
    if (!mpChain || !mppParticle || chain >= mCP.mChainInfoNum) return;
    StepView v(*this, chain);
    nChainStep::collideHitShapes(v, mColliderHit, mColliderHitNum);
}

// Needs the candidates that updateBounds() gathered with mScrCollision on, and does nothing when
// there is no collision system.
void uCnsChain::collideStatic(u32 chain) {
    sCollision::System* system = sCollision::getInstance();
    if (!system || !mpChain || !mppParticle || chain >= mCP.mChainInfoNum) return;
    StepView v(*this, chain);
    nChainStep::collideScroll(v, *system, &mHitList);
}

// ---- The collider node ----

void uCnsChain::deleteColliderNode() {
    delete mpColliderNode;
    mpColliderNode = nullptr;
}

// Replaces any node that exists. The node gets mColliderFilter here and nowhere else, while move()
// passes mColliderType again each frame. Failing to create it switches off the whole unit, not
// just the collider collision.
void uCnsChain::createColliderNode() {
    deleteColliderNode();
    mpColliderNode = nChainStep::newColliderNode(mColliderFilter, &mColliderBounds);
    mColliderOn = mpColliderNode != nullptr;
    if (!mpColliderNode) mForcedInvalid = true;
}

void uCnsChain::setColliderCollision(bool on) {
    if (on) {
        createColliderNode();
        return;
    }
    deleteColliderNode();
    mColliderOn = false;
    // Drops the hits already listed, so none of them is left over when the collision is switched
    // on again.
    mColliderHitNum = 0;
}

// Called by the collision system for the node that move() registered. It just collects: the
// response comes during the step, in collideColliders(). Events with a code other than 0 are
// ignored, as are partners without a shape at the given index.
void uCnsChain::onColliderHit(u32 code, nCollision::cCollisionNodeObject*, nCollision::cCollisionNodeObject* other,
                              VxHitResult*, u32, s32, s32, s32 otherGeometry, s32) {
    if (mForcedInvalid || code != 0 || !other) return;
    VxGeometry* shape = other->getGeometryShape(otherGeometry);
    if (!shape) return;
    // The list is limited to kMaxColliderHits entries, the bound passed along here.
    nChainStep::keepColliderHit(mColliderHit, &mColliderHitNum, kMaxColliderHits, shape);
}
