// Index (its sections, in order):
//   The shared steps' view of one group
//   Construction and properties
//   Binding
//   Frame
//   The step of one group
//   Static colliders
//   Collider hits
//   Bounds and scroll collision

#include "engine/world/uChain.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "engine/animation/ChainSettingAccess.h"
#include "engine/animation/cChainColliderSteps.h"
#include "engine/animation/cChainScrollSteps.h"
#include "engine/animation/cChainSteps.h"
#include "engine/animation/rConstraintChain.h"
#include "engine/collision/sCollisionNode.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/core/cResource.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxContact.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVectorOps.h"

VX_DTI_DEFINE(uChain, uJointAnimator, 0);

namespace {
constexpr u32 kEventAttr = VxProperty::ATTR_NOSAVE | VxProperty::ATTR_NOBIND;

using nChainStep::normalized;
using nChainStep::pos3;
using nChainStep::quatOf;
using nChainStep::randomDir;
using nChainStep::rowLength;
using nChainStep::unscaledFrame;
using nChainStep::v3;

// Bit 0 marks a node that stepGroup places from the source pose each step instead of letting it
// keep its simulated position.
bool isFixed(const rChainSetting::NodeInfo& n) { return (n.mNodeFlags & 1u) != 0; }
bool modelReady(const uModel* m) { return m && (m->mModelStatus & 1u) != 0; }
bool unitAlive(const uModel* m) { return m && m->isActive(); }

}  // namespace

// ---- The shared steps' view of one group ----

namespace {

// A static collider moves from its last place (rotation B) to its target
// (rotation A) over the iterations of a step.
cChainColliderMotion motionOf(uChain::ChainCollider& c) {
    // The result points into the collider, so moving it writes the collider's own fields. It must
    // not outlive the collider array.
    return {&c.mCurPos, &c.mPosStep, &c.mT, c.mTStep, &c.mTargetRot, &c.mStartRot, &c.mCurMatrix};
}

}  // namespace

// Adapter through which the shared step functions read and write one group. Settings are copied
// into mParam when the view is built, while nodes and colliders are reached by reference, so node
// changes land in the unit at once but a later change to mCP needs a new view.
struct uChain::StepView : ChainSettingAccess {
    using Node = ChainNode;

    uChain& unit;
    const rChainSetting::ChainInfo& info;
    ChainNode* nodes;
    u32 group;
    cChainStepParam mParam;

    // Needs a bound chain, allocated nodes and a group in range: the initialisers index both
    // arrays without a test.
    StepView(uChain& u, u32 g) : unit(u), info(u.mpChain->mChains[g]), nodes(u.mppNodes[g].get()), group(g) {
        mParam.mStepTime = u.mStepTime;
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
    Node& node(u32 i) { return nodes[i]; }
    const Rec& rec(u32 i) const { return info.mNodes[i]; }
    u32 linkNum(u32 i) const { return nodes[i].mLinkNum; }
    u32 jointNo(u32 i) const { return nodes[i].mJointNo; }

    static VxMatrix& matrix(Node& s) { return s.mMatrix; }
    static const VxMatrix& matrix(const Node& s) { return s.mMatrix; }
    static VxVector4& rot(Node& s) { return s.mSwing; }
    static VxVector4& velocity(Node& s) { return s.mVelocity; }
    static const VxVector4& velocity(const Node& s) { return s.mVelocity; }
    static VxVector4& position(Node& s) { return s.mPosition; }
    static const VxVector4& position(const Node& s) { return s.mPosition; }
    static VxVector4& prevPosition(Node& s) { return s.mLastPosition; }
    static VxVector4& force(Node& s) { return s.mForce; }
    static const VxVector4& exForce(const Node& s) { return s.mExForce; }
    static const VxVector4* restDir(const Node& s) { return s.mRestDir; }
    static const f32* restLength(const Node& s) { return s.mRestLength; }
    static const f32* bendLength(const Node& s) { return s.mFreeLength; }
    static const u32* linkNode(const Node& s) { return s.mLinkNode; }
    static const u32* linkKind(const Node& s) { return s.mLinkKind; }
    static u32 poseMode(const Node& s) { return s.mRole; }

    // The static colliders move and are met under mStaticColEnable.
    bool colliderMotionOn() const { return unit.mpColModel && unit.mStaticColEnable && unit.mpColliders; }
    // mpCollision is required as well as the collider array because onHit reads the attribute from
    // the description's entry with the same index.
    bool collisionOn() const { return unit.mStaticColEnable && unit.mpColliders && unit.mpCollision; }
    u32 colliderNum() const { return unit.mpColliders ? unit.mCP.mColInfoNum : 0; }
    bool colliderMotion(u32 i, cChainColliderMotion* out) {
        // Only colliders with flag bit 0, those carried by a joint, have a motion; the others stay
        // where buildColliders put them.
        if (!(unit.mpColliders[i].mFlags & 1u)) return false;
        *out = motionOf(unit.mpColliders[i]);
        return true;
    }
    bool colliderShape(u32 i, cChainColliderShape* out) const {
        const ChainCollider& c = unit.mpColliders[i];
        // An entry whose shape kind buildColliders did not know never gets mHasShape and is left
        // out here.
        if (!c.mHasShape) return false;
        out->mKind = c.mKind;
        out->mScale = c.mScale;
        out->mpWorld = &c.mCurMatrix;
        switch (c.mKind) {
            case 0: out->mP0 = c.mSphere.pos, out->mRadius = c.mSphere.r; break;
            case 1: out->mP0 = c.mCapsule.p0, out->mP1 = c.mCapsule.p1, out->mRadius = c.mCapsule.r; break;
            // Kinds 2 and 3 share the box extents. The extra rotation of kind 3 is not in the
            // extents but in the matrix passed as mpWorld.
            default: out->mP0 = c.mBox.minpos, out->mP1 = c.mBox.maxpos; break;
        }
        return true;
    }
    void onHit(u32 i) { unit.mLastContactAttr = unit.mpCollision->mInfo[i].mColAttribute; }
    // The shapes other units' collider nodes met, under mColliderActive.
    void extraCollision() {
        if (unit.mColliderActive) unit.collideColliderHits(group);
    }
    // The scene's faces, under mScrCollision.
    void lateCollision() {
        if (unit.mScrCollision) unit.collideScroll(group);
    }
    void onScrollHit() { unit.mLastContactAttr = kScrollHitAttr; }
    const VxMatrix* sourcePose(u32 jointNo) const {
        const JointPose* p = unit.getSourcePose(unit.jointIndexOf(jointNo));
        return p ? &p->mMatrix : nullptr;
    }
    VxMatrix* resultPose(u32 jointNo) {
        JointPose* p = unit.getResultPose(unit.jointIndexOf(jointNo));
        return p ? &p->mMatrix : nullptr;
    }
};

// ---- Construction and properties ----

uChain::uChain() {
    mDrawMode = 1;
    mChainJob.setBehavior(1);
}

uChain::~uChain() {
    mHitList.release();
    releaseChain();
    releaseCollision();
    deleteColliderNode();
}

void uChain::registerProperties(VxPropertyList* list) {
    uJointAnimator::registerProperties(list);
    constexpr u32 kInternal = VxProperty::ATTR_NOSAVE;
    list->addMember<VX_TYPE_BOOL>(this, "mForcedInvalid", &mForcedInvalid, kInternal);
    // Written straight into the field, without a setter. isReady notices the new model by
    // comparing it with mpSeenTargetModel and restarts the chain; mpColModel below works the same
    // way.
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTargetModel", &mpTargetModel, VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_F32>(this, "mCP.mGravity", &mCP.mGravity);
    list->addMember<VX_TYPE_F32>(this, "mCP.mSpeedDump", &mCP.mSpeedDump);
    // Goes through the setter because a change of resource must also move the reference count and
    // rebuild the node arrays.
    list->addAccessorCustom<&uChain::getChainProperty, &uChain::setChainProperty>(this, "mpChain", "resource");
    list->addMember<VX_TYPE_U32>(this, "mCP.mChainInfoNum", &mCP.mChainInfoNum, kInternal);
    list->addEvent<&uChain::restartEvent>(this, "Restart", kEventAttr);
    list->addEvent32<&uChain::stabilizeEvent>(this, "Stabilize", kStabilizeSteps, kEventAttr);
    list->addEvent32<&uChain::requestStabilizeEvent>(this, "StabilizeForDemo", kDemoStabilizeSteps, kEventAttr);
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
    list->addMember<VX_TYPE_BOOL>(this, "mStaticColEnable", &mStaticColEnable, kInternal);
    list->addMember<VX_TYPE_BOOL>(this, "mScrCollision", &mScrCollision);
    list->addMember<VX_TYPE_U32>(this, "mSbcType", &mSbcType);
    list->addMember<VX_TYPE_U32>(this, "mSbcFilter", &mSbcFilter);
    list->addAccessor<VX_TYPE_BOOL, &uChain::getColliderCollision, &uChain::setColliderCollision>(this,
                                                                                                  "mColliderCollision");
    list->addMember<VX_TYPE_CLASSREF>(this, "mpColliderNode", &mpColliderNode,
                                      VxProperty::ATTR_NOSAVE | VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_U32>(this, "mColliderFilter", &mColliderFilter);
    list->addMember<VX_TYPE_U32>(this, "mColliderType", &mColliderType);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpColModel", &mpColModel, VxProperty::ATTR_REFERENCE);
    list->addAccessorCustom<&uChain::getCollisionProperty, &uChain::setCollisionProperty>(this, "mpCollision",
                                                                                          "resource");
    list->addMember<VX_TYPE_U32>(this, "mCP.mColInfoNum", &mCP.mColInfoNum, kInternal);
    list->addMember<VX_TYPE_CLASS>(this, "mChainJob", &mChainJob);
}

cResource* uChain::getChainProperty() const { return mpChain; }

void uChain::setChainProperty(cResource* const* r) {
    cResource* res = r ? *r : nullptr;
    // A resource of another type is ignored and the present binding stays. Null passes the test
    // and unbinds the chain.
    if (res && !res->isKindOf(&rChainSetting::DTI)) return;
    setChain(static_cast<rChainSetting*>(res));
}

cResource* uChain::getCollisionProperty() const { return mpCollision; }

void uChain::setCollisionProperty(cResource* const* r) {
    cResource* res = r ? *r : nullptr;
    if (res && !res->isKindOf(&rChainCollision::DTI)) return;
    setCollision(static_cast<rChainCollision*>(res));
}

// ---- Binding ----

void uChain::releaseChain() {
    mppNodes.reset();
    // The count goes to zero together with the node array because the loops over groups are
    // bounded by it.
    mCP.mChainInfoNum = 0;
    mNodesUsable = false;
    if (mpChain) mpChain->release();
    mpChain = nullptr;
}

// Allocates one node array per group. A group without nodes keeps a null pointer, so node counts
// 4, 0 and 3 fill slots 0 and 2 only. On failure the arrays may be partly filled and mNodesUsable
// is not touched; the callers set mForcedInvalid, which stops the unit from stepping.
bool uChain::allocNodes() {
    const u32 groups = mpChain->getChainNum();
    mCP.mChainInfoNum = groups;
    mppNodes.reset();
    // No groups counts as success with mppNodes null, which is why the other methods test mppNodes
    // before indexing it.
    if (groups == 0) return true;
    mppNodes.reset(new (std::nothrow) std::unique_ptr<ChainNode[]>[groups]);
    if (!mppNodes) return false;
    for (u32 g = 0; g < groups; ++g) {
        const u32 n = mpChain->mChains[g].getNodeCount();
        if (n == 0) continue;
        mppNodes[g].reset(new (std::nothrow) ChainNode[n]);
        if (!mppNodes[g]) return false;
    }
    return true;
}

void uChain::setChain(rChainSetting* resource) {
    // Setting the same chain again keeps the simulation running. Since that case returns here, the
    // old reference can be released below before the new one is taken; if addRef refuses, the unit
    // stays unbound.
    if (resource == mpChain && resource) return;
    releaseChain();
    if (!resource || !resource->addRef()) return;
    mpChain = resource;
    if (!allocNodes()) {
        mForcedInvalid = true;
        return;
    }
    // isReady compares this stamp with the resource's version to notice a reload.
    mChainStamp = resource->getVersion();
    restart();
}

void uChain::releaseCollision() {
    mpColliders.reset();
    mCP.mColInfoNum = 0;
    if (mpCollision) mpCollision->release();
    mpCollision = nullptr;
}

void uChain::setCollision(rChainCollision* resource) {
    if (resource == mpCollision && resource) return;
    releaseCollision();
    if (!resource || !resource->addRef()) return;
    mpCollision = resource;
    mCP.mColInfoNum = resource->getInfoNum();
    mCollisionStamp = resource->getVersion();
    // An empty description stays bound without a collider array; the collider methods test the
    // array and return.
    if (mCP.mColInfoNum == 0) return;
    mpColliders.reset(new (std::nothrow) ChainCollider[mCP.mColInfoNum]);
    if (!mpColliders) {
        mForcedInvalid = true;
        return;
    }
    buildColliders();
}

// More than a query: it rebuilds arrays after a reload, drops models that are no longer active and
// restarts the chain when a model changes. It must therefore run before a frame touches nodes or
// colliders, as movePassB and stabilize do. A failed allocation sets mForcedInvalid, and later
// calls return false at the first test.
bool uChain::isReady() {
    if (mForcedInvalid) return false;
    // A description changed since it was bound: rebuilt, the reference kept.
    if (mpChain && (mpChain->getVersion() != mChainStamp || (mpChain->getState() & 0x22u) != 0)) {
        // The reload may have changed the group or node counts, so the arrays are allocated again
        // before restart fills them.
        if (!allocNodes()) {
            mForcedInvalid = true;
            return false;
        }
        mChainStamp = mpChain->getVersion();
        restart();
    }
    if (mpCollision && (mpCollision->getVersion() != mCollisionStamp || (mpCollision->getState() & 0x22u) != 0)) {
        mCP.mColInfoNum = mpCollision->getInfoNum();
        mCollisionStamp = mpCollision->getVersion();
        mpColliders.reset(mCP.mColInfoNum ? new (std::nothrow) ChainCollider[mCP.mColInfoNum] : nullptr);
        if (mCP.mColInfoNum && !mpColliders) {
            mForcedInvalid = true;
            return false;
        }
        buildColliders();
    }
    // The dead pointer is cleared before the comparison below, so losing a model counts as a
    // change just like setting another one.
    if (mpTargetModel && !unitAlive(mpTargetModel)) mpTargetModel = nullptr;
    if (mpTargetModel != mpSeenTargetModel) {
        restart();
        mpSeenTargetModel = mpTargetModel;
    }
    if (!mpCollision) mStaticColEnable = false;
    if (mpColModel && !unitAlive(mpColModel)) mpColModel = nullptr;
    if (mpColModel != mpSeenColModel) {
        restart();
        mpSeenColModel = mpColModel;
    }
    // The collision description and its model are optional; only the target model and the chain
    // decide whether the unit can step.
    return mpTargetModel && mpChain && modelReady(mpTargetModel);
}

// Puts the nodes back on the model's present pose. It does nothing without a ready target model,
// which lets setChain call it before a model is set. mForcedInvalid is tested again after
// setTargetModel so that a failure there ends the restart.
void uChain::restart() {
    uModel* model = mpTargetModel;
    if (mForcedInvalid || !model || !modelReady(model)) return;
    setTargetModel(model);
    if (mForcedInvalid) return;
    buildNodes();
    captureJoints();
    // A zero move keeps the first step from seeing the jump between the old model position and the
    // new one.
    mModelMove = {0, 0, 0, 0};
    mModelRot = quaternionFrame(model->mQuat);
    mLastContactAttr = 0xffffffffu;
    mModelPos = pos3(*model->getWorldMatrix(-1));
    if (mpColModel && modelReady(mpColModel)) buildColliders();
}

// Derives each node's start position, links, rest lengths and role from the model's current joint
// matrices, so the pose at this moment becomes the rest shape. The nodes must already be allocated
// for the chain's present counts.
void uChain::buildNodes() {
    uModel* model = mpTargetModel;
    mNodesUsable = false;
    if (mForcedInvalid || !model || !mpChain || !modelReady(model) || !mppNodes) return;
    mCP.mChainInfoNum = mpChain->getChainNum();
    if (mCP.mChainInfoNum == 0) return;
    const u32 jointNum = model->getJointNum();
    // Indexed by joint number, which is masked to eight bits wherever a node or link looks it up,
    // hence 256 entries.
    u32 depth[256] = {};
    for (u32 i = 0; i < jointNum; ++i) {
        u32 count = 0;
        // Counts a joint's ancestors: a root gets 0, its child 1, its grandchild 2. The walk ends
        // when the parent index is not a joint index, and the limit of 256 ends it if the parents
        // form a loop.
        for (u32 p = model->getJoint(i)->mParent; p < jointNum && count < 256; p = model->getJoint(p)->mParent) ++count;
        depth[model->getJoint(i)->mNo] += count;
    }
    const auto worldOf = [&](u32 no) -> const VxMatrix* {
        const uModel::Joint* j = model->findJoint(no & 0xffu);
        return j ? &j->mWorld : nullptr;
    };
    // One missing joint, on a node or on a link, disables stepping for the whole unit through
    // mNodesUsable. The loop still goes on and fills in the other nodes.
    bool usable = true;
    for (u32 g = 0; g < mCP.mChainInfoNum; ++g) {
        const rChainSetting::ChainInfo& info = mpChain->mChains[g];
        ChainNode* nodes = mppNodes[g].get();
        for (u32 k = 0; k < info.getNodeCount(); ++k) {
            const rChainSetting::NodeInfo& ni = info.mNodes[k];
            ChainNode& node = nodes[k];
            node = ChainNode{};
            node.mJointNo = ni.mNodeJointNo & 0xffu;
            const VxMatrix* jw = worldOf(ni.mNodeJointNo);
            if (!jw) {
                usable = false;  // a node on a joint the model lacks
                continue;
            }
            // Equal current and last positions start the node at rest.
            node.mPosition = node.mLastPosition = pos3(*jw);
            const u32 jd = depth[node.mJointNo];
            u8 links[kMaxLinks] = {};
            // Links beyond kMaxLinks are dropped, since the node's link arrays have that fixed
            // size.
            const u32 ln = std::min<u32>(ni.mLinkCount, kMaxLinks);
            for (u32 o = 0; o < ln; ++o) links[o] = ni.mLinkJointNo[o];
            // Bubble sort of the links by depth, shallowest first. The strict comparison keeps
            // links of equal depth in the resource's order: depths 5, 3, 3 become 3, 3, 5. The
            // role test below relies on the first link being the shallowest and the last the
            // deepest.
            for (u32 pass = 0; pass + 1 < ln; ++pass)
                for (u32 o = 0; o + 1 < ln - pass; ++o)
                    if (depth[links[o + 1]] < depth[links[o]]) std::swap(links[o], links[o + 1]);
            node.mLinkNum = ln;
            // The role follows from the sorted ends. A node at depth 4 with links at 3 and 4 is a
            // tip, as no link is deeper; with a single link at 5 it is a root. With links at 3 and
            // 5 neither test holds and the node keeps its default role.
            if (ln == 0)
                node.mRole = ROLE_ROOT;
            else if (jd >= depth[links[ln - 1]])
                node.mRole = ROLE_TIP;
            else if (jd < depth[links[0]])
                node.mRole = ROLE_ROOT;
            for (u32 o = 0; o < ln; ++o) {
                const VxMatrix* lw = worldOf(links[o]);
                if (!lw) {
                    usable = false;
                    continue;
                }
                // Finds the node of this group that sits on the linked joint; the first match
                // wins. Without a match mLinkNode keeps its default, so its users have to check
                // the index, as collideColliderHits does.
                for (u32 m = 0; m < info.getNodeCount(); ++m)
                    if (m != k && (info.mNodes[m].mNodeJointNo & 0xffu) == links[o]) {
                        node.mLinkNode[o] = m;
                        break;
                    }
                const VxVector4 d = v3(vxSub(pos3(*lw), pos3(*jw)));
                node.mRestLength[o] = vxLength3(d);
                // The offset with the linked joint's scale divided out, component by component: an
                // offset of (6, 0, 0) and a first row of length 2 give a free length of 3. A row
                // shorter than kVxEpsilon contributes 0 instead of a huge quotient.
                VxVector4 free{0, 0, 0, 0};
                for (int r = 0; r < 3; ++r) {
                    const f32 len = rowLength(*lw, r);
                    (&free.x)[r] = len >= kVxEpsilon ? (&d.x)[r] / len : 0.0f;
                }
                node.mFreeLength[o] = vxLength3(free);
                // The dot products with the rows express the world offset in the node joint's own
                // axes, so the rest direction can turn with the joint.
                node.mRestDir[o] =
                    normalized({vxDot3(vxRow(*jw, 0), d), vxDot3(vxRow(*jw, 1), d), vxDot3(vxRow(*jw, 2), d), 0});
                const u32 ld = depth[links[o]];
                // Compares depths, not actual parentage: a link at depth 2 from a node at depth 3
                // is a parent link, one at 3 a sibling and one at 4 a child.
                node.mLinkKind[o] = ld < jd ? LINK_PARENT : ld == jd ? LINK_SIBLING : LINK_CHILD;
            }
        }
    }
    // Set only after every group is done; stepChains does nothing while it is false.
    mNodesUsable = usable;
}

// ---- Frame ----

void uChain::beginFrame() {
    // Callers must have passed isReady, because the target model is used below without a null
    // test.
    captureJoints();
    uModel* model = mpTargetModel;
    // mModelPos was stored at the end of the previous frame, so this is the model's travel since
    // then: from x = 10 to x = 12 gives 2.
    mModelMove = v3(vxSub(pos3(*model->getWorldMatrix(-1)), mModelPos));
    mModelRot = quaternionFrame(model->mQuat);
    mLastContactAttr = 0xffffffffu;
}

// The order matters. Collider targets must be known before the chains step, because the colliders
// travel towards them during the step. The joints are written once the chains are done, and the
// commit then makes the targets the starting places of the next frame.
void uChain::movePassB() {
    if (mForcedInvalid || !isReady()) return;
    beginFrame();
    if (mPendingStabilize != 0) {
        stabilize(mPendingStabilize);
        mPendingStabilize = 0;
    }
    // The cap comes before the time scale: a delta of 5 at scale 0.5 gives a step of 1, not 2.5.
    // It keeps one long frame from becoming one very large step.
    mStepTime = std::fmin(mDeltaTime, 2.0f) * mCP.mTimeScale;
    updateColliderTargets();
    stepChains();
    writeJoints();
    commitColliders();
    mModelPos = pos3(*mpTargetModel->getWorldMatrix(-1));
}

// Runs the given number of steps at once to let the chain settle. Each uses a step time of 1
// whatever the frame's delta and time scale. Colliders are committed after each round, so from the
// second round on they already stand at their targets. Only the final pose reaches the model.
void uChain::stabilize(u32 count) {
    if (!isReady()) return;
    beginFrame();
    for (u32 i = 0; i < count; ++i) {
        mStepTime = 1.0f;
        updateColliderTargets();
        stepChains();
        commitColliders();
    }
    writeJoints();
    mModelPos = pos3(*mpTargetModel->getWorldMatrix(-1));
}

void uChain::writeJoints() {
    uModel* model = mpTargetModel;
    if (!mJointsReady || !model || !mppNodes || !mpChain) return;
    for (u32 g = 0; g < mCP.mChainInfoNum; ++g)
        for (u32 k = 0; k < mpChain->mChains[g].getNodeCount(); ++k) {
            const u8 index = jointIndexOf(mppNodes[g][k].mJointNo);
            // The index must fit both the animator's pose array and the model's present joint
            // count; a joint that fails either test is left as it is.
            if (index < mJointNum && index < model->getJointNum())
                model->getJoint(index)->mWorld = mpResultPose[index].mMatrix;
        }
}

void uChain::stepChains() {
    if (!mNodesUsable || !mJointsReady || !mpChain || !mppNodes) return;
    // Bounded by both counts, so the smaller one holds if the resource's group count differs from
    // the one the arrays were allocated for.
    for (u32 g = 0; g < mCP.mChainInfoNum && g < mpChain->getChainNum(); ++g) stepGroup(g);
}

VxMatrix uChain::getSourceJointMatrix(u32 jointNo) const {
    const JointPose* p = getSourcePose(jointIndexOf(jointNo));
    // A joint without a source pose yields the identity, which puts a fixed node on it at the
    // origin.
    return p ? p->mMatrix : vxIdentity();
}

void uChain::setOutputJointMatrix(u32 jointNo, const VxMatrix& m) {
    if (JointPose* p = getResultPose(jointIndexOf(jointNo))) p->mMatrix = m;
}

// Moves the stored positions along with the world so that the shift is not taken for movement. A
// node at 1000 with last position 998 goes to 0 and -2 under an offset of -1000, and the
// difference of 2 survives. Velocities and mPosStep are differences already and need no change.
void uChain::shiftOrigin(const VxVector4& offset, const VxVector4& second) {
    uJointAnimator::shiftOrigin(offset, second);
    // Read back from the model instead of offset, so the next beginFrame measures the model's
    // travel from the position it has now.
    if (mpTargetModel) mModelPos = pos3(*mpTargetModel->getWorldMatrix(-1));
    const VxVector4 o = v3(offset);
    for (u32 g = 0; mppNodes && mpChain && g < mCP.mChainInfoNum; ++g)
        for (u32 k = 0; k < mpChain->mChains[g].getNodeCount(); ++k) {
            ChainNode& n = mppNodes[g][k];
            n.mMatrix.m[3][0] += o.x, n.mMatrix.m[3][1] += o.y, n.mMatrix.m[3][2] += o.z;
            n.mPosition = v3(vxAdd(n.mPosition, o));
            n.mLastPosition = v3(vxAdd(n.mLastPosition, o));
        }
    for (u32 i = 0; mpCollision && mpColliders && i < mCP.mColInfoNum; ++i) {
        ChainCollider& c = mpColliders[i];
        c.mTargetPos = v3(vxAdd(c.mTargetPos, o));
        c.mCurPos = v3(vxAdd(c.mCurPos, o));
        c.mLastPos = v3(vxAdd(c.mLastPos, o));
    }
}

// ---- The step of one group ----

void uChain::stepGroup(u32 group) {
    const rChainSetting::ChainInfo& info = mpChain->mChains[group];
    ChainNode* nodes = mppNodes[group].get();
    const u32 n = info.getNodeCount();
    // allocNodes leaves the pointer null for a group without nodes.
    if (!nodes || n == 0) return;
    const f32 tr = mCP.mTimeScale * info.mTimeRate;
    // With mExforceFlag off the short circuit leaves the random timer and phase standing still.
    // The timer and phase belong to the unit, while the drawn direction goes to the group's first
    // node.
    const bool drew = mCP.mExforceFlag &&
        nChainStep::advanceRandomPulse(mCP.mRandomExforce, mCP.mRandomForceStep, tr, &mRandomTimer, &mRandomPhase,
                                       &nodes[0].mRandomDir);
    for (u32 i = 0; i < n; ++i) {
        ChainNode& p = nodes[i];
        // Fixed nodes take their place from the source pose. The others are carried along by the
        // model's move unless mTransApplyWorld is set: when the model moves 2 along x, a free node
        // at 5 goes to 7, and with the flag it stays at 5 here.
        if (isFixed(info.mNodes[i]))
            p.mPosition = pos3(getSourceJointMatrix(p.mJointNo));
        else if (!mCP.mTransApplyWorld)
            p.mPosition = v3(vxAdd(p.mPosition, mModelMove));
        if (mCP.mExforceFlag) {
            // Node 0 already got its direction from advanceRandomPulse. The other nodes draw their
            // own under mRandomDumpingFlag and otherwise copy node 0, so the group sways as one.
            if (drew && i != 0)
                p.mRandomDir = mCP.mRandomDumpingFlag ? randomDir(mCP.mRandomExforce) : nodes[0].mRandomDir;
            p.mExForce = nChainStep::externalForce(mCP.mConstantExforce, p.mRandomDir, mRandomPhase,
                                                   mCP.mExforceApplyWorld, mModelRot);
        } else {
            // Cleared each step so that a force set before the flag was turned off does not go on
            // acting.
            p.mExForce = {0, 0, 0, 0};
        }
    }
    // Each group steps the same colliders, so they go back to their starting places first.
    // Otherwise the second group would meet them where the first had left them.
    resetColliders();
    StepView v(*this, group);
    nChainStep::integrateAndDamp(v);
    // Needs the final node positions, so it follows the integration.
    writeBackGroup(group);
}

// This and the similar methods below run a single stage on a fresh view. They check neither the
// group index nor the arrays, which the caller must guarantee.
void uChain::computeLinkForces(u32 group) {
    StepView v(*this, group);
    nChainStep::accumulateChainForces(v);
}

void uChain::computeFollowForces(u32 group) {
    StepView v(*this, group);
    nChainStep::accumulateShapeForces(v);
}

void uChain::applyAngleLimits(u32 group) {
    StepView v(*this, group);
    nChainStep::limitAngles(v);
}

void uChain::writeBackGroup(u32 group) {
    StepView v(*this, group);
    nChainStep::buildPoses(v);
}

// ---- Static colliders ----

void uChain::buildColliders() {
    // Creates the node again so that it takes the current mColliderFilter, which is read only when
    // a node is made.
    if (mpColliderNode) createColliderNode();
    if (!mpCollision || !mpColliders) return;
    // The count can shrink here but not grow, so it stays within the allocated array.
    mCP.mColInfoNum = std::min<u32>(mCP.mColInfoNum, mpCollision->getInfoNum());
    mStaticColEnable = mCP.mColInfoNum != 0;
    uModel* cm = mpColModel;
    for (u32 i = 0; i < mCP.mColInfoNum; ++i) {
        const rChainCollision::ColInfo& e = mpCollision->mInfo[i];
        ChainCollider& c = mpColliders[i];
        c = ChainCollider{};
        c.mFlags = e.mColFlags;
        c.mKind = e.mColShape;
        // For a collider without flag bit 0 this rotation remains its matrix, as the update, reset
        // and commit steps skip such entries. One on a joint gets its rotation again in
        // updateColliderTargets.
        if (e.mColShape == 3) c.mCurMatrix = matrixRotationXYZ(e.mColAngle);
        // Without the joint flag, a collision model or a matching joint, j is null and the shape
        // keeps the sizes and points of the description.
        const uModel::Joint* j = (e.mColFlags & 1u) && cm ? cm->findJoint(e.mColJointNo & 0xffu) : nullptr;
        const VxVector4 s = j ? VxVector4{rowLength(j->mWorld, 0), rowLength(j->mWorld, 1), rowLength(j->mWorld, 2), 0}
                              : VxVector4{1, 1, 1, 0};
        // Takes the joint's scale out of a point, axis by axis: (4, 2, 2) with scale (2, 1, 1)
        // gives (2, 2, 2). An axis shorter than kVxEpsilon is left undivided.
        const auto divide = [&](const VxVector4& p) {
            return VxVector4{s.x >= kVxEpsilon ? p.x / s.x : p.x, s.y >= kVxEpsilon ? p.y / s.y : p.y,
                             s.z >= kVxEpsilon ? p.z / s.z : p.z, 0.0f};
        };
        switch (e.mColShape) {
            case 0:
                c.mSphere.pos = v3(e.mColPoint0);
                // A radius is a single number, so only the y axis scales it: radius 0.5 with a y
                // length of 2 becomes 1.
                c.mSphere.r = j ? e.mColRadius * s.y : e.mColRadius;
                break;
            case 1: {
                c.mCapsule = {v3(e.mColPoint0), v3(e.mColPoint1), e.mColRadius};
                if (!j) break;
                c.mCapsule.r = e.mColRadius * s.y;
                c.mCapsule.p0 = divide(e.mColPoint0);
                c.mCapsule.p1 = divide(e.mColPoint1);
                // The no-joint marker is compared in twelve bits but the joint number takes only
                // eight, so the marker must be ruled out before the number is masked.
                const uModel::Joint* k = (e.mColEndJointNo & 0xfffu) != rChainCollision::kNoEndJoint
                    ? cm->findJoint(e.mColEndJointNo & 0xffu)
                    : nullptr;
                // With an end joint the capsule spans two joints. The second point is then an
                // offset from that joint, whose distance is turned into the first joint's unscaled
                // axes. If the axes match the world's, the scale is 1 and the end joint lies 3
                // along x, p1 becomes mColPoint1 + (3, 0, 0).
                if (k) {
                    const VxMatrix nm = unscaledFrame(j->mWorld);
                    const VxVector4 d = divide(v3(vxSub(pos3(k->mWorld), pos3(j->mWorld))));
                    c.mCapsule.p0 = v3(e.mColPoint0);
                    c.mCapsule.p1 = v3(vxAdd(
                        e.mColPoint1, {vxDot3(vxRow(nm, 0), d), vxDot3(vxRow(nm, 1), d), vxDot3(vxRow(nm, 2), d), 0}));
                }
                break;
            }
            case 2:
            case 3:
                // mColPoint0 is the centre and mColPoint1 the full size: centre (0, 1, 0) and size
                // (2, 2, 2) give a box from (-1, 0, -1) to (1, 2, 1).
                c.mBox.minpos = v3(vxSub(e.mColPoint0, vxScale(e.mColPoint1, 0.5f)));
                c.mBox.maxpos = v3(vxAdd(e.mColPoint0, vxScale(e.mColPoint1, 0.5f)));
                break;
            // This continues the outer loop, so mHasShape stays unset and the entry never
            // collides.
            default: continue;  // no shape
        }
        c.mHasShape = true;
    }
    commitColliders();
}

void uChain::updateColliderTargets() {
    if (!mpColModel || !mStaticColEnable || !mpColliders || !mpCollision) return;
    // An iteration count of 0 is taken as 1 to keep the divisions below defined.
    const f32 solve = mCP.mSolve != 0 ? static_cast<f32>(mCP.mSolve) : 1.0f;
    for (u32 i = 0; i < mCP.mColInfoNum; ++i) {
        ChainCollider& c = mpColliders[i];
        const rChainCollision::ColInfo& e = mpCollision->mInfo[i];
        const uModel::Joint* j = mpColModel->findJoint(e.mColJointNo & 0xffu);
        if (!(c.mFlags & 1u) || !j) {
            // Neutral scale for a collider that no joint carries, so its shape is used at its own
            // size.
            c.mScale = {1, 1, 1, 0};
            continue;
        }
        VxMatrix w = j->mWorld;
        // The collider's own rotation is applied first and the joint's matrix after it, so the box
        // turns in the joint's space.
        if (e.mColShape == 3) w = vxMul(matrixRotationXYZ(e.mColAngle), w);
        c.mTargetMatrix = w;
        c.mScale = {rowLength(w, 0), rowLength(w, 1), rowLength(w, 2), 0};
        c.mTargetPos = pos3(w);
        c.mTargetRot = quatOf(unscaledFrame(w));
        // Splits the way from the current place into equal parts, one per iteration: 8 units with
        // mSolve 4 give 2 per iteration and an mTStep of 0.25. It relies on the previous commit
        // having left mCurPos at the last target.
        c.mPosStep = vxScale(v3(vxSub(c.mTargetPos, c.mCurPos)), 1.0f / solve);
        c.mT = 0.0f;
        c.mTStep = 1.0f / solve;
    }
}

// Rewinds place, start rotation and progress only. mPosStep and mTStep stay, because each group
// repeats the same travel towards the same target.
void uChain::resetColliders() {
    if (mForcedInvalid || !mpColModel || !mStaticColEnable || !mpColliders) return;
    for (u32 i = 0; i < mCP.mColInfoNum; ++i) {
        ChainCollider& c = mpColliders[i];
        if (!(c.mFlags & 1u)) continue;
        c.mCurPos = c.mLastPos;
        c.mStartRot = c.mLastRot;
        c.mT = 0.0f;
    }
}

void uChain::advanceColliders() {
    if (!mpColModel || !mStaticColEnable || !mpColliders) return;
    for (u32 i = 0; i < mCP.mColInfoNum; ++i)
        if (mpColliders[i].mFlags & 1u) nChainStep::moveCollider(motionOf(mpColliders[i]));
}

// Copies the target itself instead of trusting the summed steps, so rounding does not build up
// from frame to frame. The next travel starts exactly here.
void uChain::commitColliders() {
    if (mForcedInvalid || !mpColModel || !mStaticColEnable || !mpColliders) return;
    for (u32 i = 0; i < mCP.mColInfoNum; ++i) {
        ChainCollider& c = mpColliders[i];
        if (!(c.mFlags & 1u)) continue;
        c.mLastRot = c.mStartRot = c.mTargetRot;
        c.mLastPos = c.mCurPos = c.mTargetPos;
        c.mCurMatrix = c.mTargetMatrix;
    }
}

// A non-null cap makes the node's volume a capsule, otherwise sph is used. Only the shape argument
// that matches kind is read, so callers may leave the others zeroed. An unknown kind reports no
// contact.
bool uChain::testShape(u32 kind, const VxSphere& sph, const VxCapsule* cap, const VxSphere& s, const VxCapsule& c,
                       const VxAABB& b, const VxOBB& o, VxContact* hit) {
    switch (kind) {
        case 0: return cap ? collideCapsuleSphere(*cap, s, hit) : collideSphereSphere(sph, s, hit);
        case 1: return cap ? collideCapsuleCapsule(*cap, c, hit) : collideSphereCapsule(sph, c, hit);
        case 2: return cap ? collideCapsuleAABB(*cap, b, hit) : collideSphereAABB(sph, b, hit);
        case 3: return cap ? collideCapsuleOBB(*cap, o, hit) : collideSphereOBB(sph, o, hit);
        default: return false;
    }
}

// Pushes the node out along the normal and, when the description sets friction, first reduces its
// sideways force. With another node given, the removed force is taken from both ends of the link,
// but only p is moved.
void uChain::answerContact(ChainNode& p, ChainNode* other, const rChainSetting::NodeInfo& info, const VxVector4& normal,
                           f32 depth, u32 attribute) {
    const f32 fr = info.mHitFriction;
    if (fr > 0.0f) {
        if (!other) {
            const f32 vn = vxDot3(p.mVelocity, normal);
            // Weighs the normal by the velocity along it and removes a share of what remains of
            // the force. With normal (0, 1, 0), vn = 2, force (4, 2, 0) and friction 0.5, the
            // remainder is (4, 0, 0) and the force becomes (2, 2, 0).
            if (vn > 0.0f) p.mForce = v3(vxSub(p.mForce, vxScale(vxSub(p.mForce, vxScale(normal, vn)), fr)));
        } else {
            const f32 fn = vxDot3(p.mForce, normal);
            if (fn > 0.0f) {
                const VxVector4 t = vxScale(v3(vxSub(p.mForce, vxScale(normal, fn))), fr);
                p.mForce = v3(vxSub(p.mForce, t));
                other->mForce = v3(vxSub(other->mForce, t));
            }
        }
    }
    // The latest contact wins; beginFrame puts the value back to 0xffffffff.
    mLastContactAttr = attribute;
    const VxVector4 moved = v3(vxAdd(p.mPosition, vxScale(normal, depth)));
    // The velocity gains the same displacement as the position: a depth of 0.2 along +y adds 0.2
    // to both.
    p.mVelocity = v3(vxAdd(p.mVelocity, vxSub(moved, p.mPosition)));
    p.mPosition = moved;
}

void uChain::collideStaticColliders(u32 group) {
    StepView v(*this, group);
    nChainStep::collideNodes(v);
}

// ---- Collider hits ----

void uChain::deleteColliderNode() {
    delete mpColliderNode;
    mpColliderNode = nullptr;
}

void uChain::createColliderNode() {
    deleteColliderNode();
    // The node is given the address of mBounds, so the box updateBounds writes later is the one it
    // refers to. The unit must delete the node before its own members go away, as the destructor
    // does.
    mpColliderNode = nChainStep::newColliderNode(mColliderFilter, &mBounds);
    mColliderActive = mpColliderNode != nullptr;
    if (!mpColliderNode) mForcedInvalid = true;
}

void uChain::setColliderCollision(bool on) {
    if (on) {
        createColliderNode();
        return;
    }
    deleteColliderNode();
    mColliderActive = false;
    // Forgets the kept shapes too, so collideColliderHits has nothing left to test.
    mHitNum = 0;
}

// Bounds are refreshed before the node is handed to the collision system. The hit list is emptied
// first because onColliderHit fills it again, and the kept shapes are then used by the chain step.
void uChain::move() {
    if (mForcedInvalid) return;
    updateBounds();
    if (!mColliderActive || !mpColliderNode) return;
    mHitNum = 0;
    if (sCollision::System* system = sCollision::getInstance())
        system->mCollider.addActiveNode(mpColliderNode, mColliderType, this,
                                        static_cast<sCollision::ColliderEventCallback>(&uChain::onColliderHit), 0, 1);
}

void uChain::onColliderHit(u32 code, nCollision::cCollisionNodeObject*, nCollision::cCollisionNodeObject* other,
                           VxHitResult*, u32, s32, s32, s32 otherGeometry, s32) {
    // Only events with code 0 that name another node are kept.
    if (mForcedInvalid || code != 0 || !other) return;
    VxGeometry* shape = other->getGeometryShape(otherGeometry);
    if (!shape) return;
    // Keeps pointers to the other units' shapes, at most kMaxHits of them, so collideColliderHits
    // reads each shape as it stands when the chain steps.
    nChainStep::keepColliderHit(mpHits, &mHitNum, kMaxHits, shape);
}

void uChain::collideColliderHits(u32 group) {
    const rChainSetting::ChainInfo& info = mpChain->mChains[group];
    ChainNode* nodes = mppNodes[group].get();
    const u32 n = info.getNodeCount();
    for (u32 i = 0; i < n; ++i) {
        const rChainSetting::NodeInfo& ni = info.mNodes[i];
        if (isFixed(ni)) continue;
        ChainNode& p = nodes[i];
        const bool capsule = ni.mHitShape == 2;
        // A capsule node has one volume per link, so without links it has none and is not tested;
        // another node is a single sphere.
        const u32 volumes = capsule ? p.mLinkNum : 1;
        for (u32 l = 0; l < volumes; ++l) {
            ChainNode* other = nullptr;
            if (capsule) {
                const u32 j = p.mLinkNode[l];
                // Skips links that lead outside the group. The joint number test keeps a link
                // stored by both its nodes from being handled twice: between joints 5 and 6 only
                // the node on 6 tests it.
                if (j >= n || nodes[j].mJointNo > p.mJointNo) continue;
                other = &nodes[j];
            }
            for (u32 h = 0; h < mHitNum; ++h) {
                // Built again for each hit, because answerContact may have moved the node for the
                // one before.
                VxSphere sph{};
                sph.pos = p.mPosition;
                sph.r = ni.mHitRadius;
                VxCapsule cap{};
                if (other) cap = {p.mPosition, v3(other->mPosition), ni.mHitRadius};
                VxSphere ws{};
                VxCapsule wc{};
                VxAABB wb{};
                VxOBB wo{};
                u32 kind = 0;
                // The kind numbers set here are those testShape switches on. A geometry of another
                // type is skipped and the loop goes on with the next hit.
                switch (mpHits[h]->getType()) {
                    case VxGeometry::TYPE_SPHERE:
                        ws = static_cast<const VxGeomSphere*>(mpHits[h])->mSphere;
                        kind = 0;
                        break;
                    case VxGeometry::TYPE_CAPSULE:
                        wc = static_cast<const VxGeomCapsule*>(mpHits[h])->mCapsule;
                        kind = 1;
                        break;
                    case VxGeometry::TYPE_AABB:
                        wb = static_cast<const VxGeomAABB*>(mpHits[h])->mAABB;
                        kind = 2;
                        break;
                    case VxGeometry::TYPE_OBB:
                        wo = static_cast<const VxGeomOBB*>(mpHits[h])->mOBB;
                        kind = 3;
                        break;
                    default: continue;
                }
                VxContact hit;
                if (!testShape(kind, sph, other ? &cap : nullptr, ws, wc, wb, wo, &hit)) continue;
                answerContact(p, other, ni, hit.normal, hit.depth, kHitAttr);
            }
        }
    }
}

// ---- Bounds and scroll collision ----

void uChain::updateBounds() {
    // The box serves only collider hits and the scene's faces, so the work is skipped when both
    // are off.
    if ((!mColliderActive && !mScrCollision) || !mpChain || !mppNodes) return;
    nChainStep::cChainReach reach;
    // Each node adds its velocity as well as its hit radius, so the reach takes account of its
    // motion.
    for (u32 g = 0; g < mCP.mChainInfoNum && g < mpChain->getChainNum(); ++g)
        for (u32 k = 0; k < mpChain->mChains[g].getNodeCount(); ++k)
            reach.add(mppNodes[g][k].mPosition, mpChain->mChains[g].mNodes[k].mHitRadius, mppNodes[g][k].mVelocity);
    mBounds.mAABB.minpos = v3(reach.mLo);
    mBounds.mAABB.maxpos = v3(reach.mHi);
    // The query runs once here for the whole unit, and collideScroll then uses the same candidates
    // for each group.
    if (mScrCollision) nChainStep::queryScrollCandidates(&mHitList, mSbcType, mSbcFilter, reach);
}

void uChain::collideScroll(u32 group) {
    sCollision::System* system = sCollision::getInstance();
    // Without a collision system or with a group out of range the chain simply steps without scene
    // contacts.
    if (!system || !mpChain || !mppNodes || group >= mCP.mChainInfoNum) return;
    StepView v(*this, group);
    nChainStep::collideScroll(v, *system, &mHitList);
}
