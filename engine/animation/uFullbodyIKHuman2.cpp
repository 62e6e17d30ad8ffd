/*
 * Builds the rig and its constraints, links the rig to a target model, and runs each frame. Setup
 * loads the skeleton, hangs the constraints on the rig's joints and then takes the target and the
 * settings resource, which together decide which nodes are assigned to target joints. Each move
 * steps the constraints, solves the trunk into the node matrices, feeds those to the constraints,
 * lets one joint update pose the rig and reads the result back into the nodes. A second joint
 * update, on the target, copies the pose across. The nodes are the shared state: assignment,
 * effector settings and solved matrices all pass through them.
 */
#include "engine/animation/uFullbodyIKHuman2.h"

#include "engine/animation/rFullbodyIK.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"

VX_DTI_DEFINE(uFullbodyIKHuman2, uModel, 0);

namespace {

// Rig joint number of each node; node 26 stands for no joint.
constexpr u8 kNodeJoint[uFullbodyIKHuman2::kNodeNum] = {0,  11, 12, 13, 21, 22, 23, 30, 31, 32, 40, 41, 42, 51,
                                                        50, 10, 20, 60, 61, 62, 63, 64, 1,  3,  2,  70, 255};

// The matrix constraints: rig joint and priority, by index.
struct JointMatrixSetup {
    u8 joint;
    // Lower numbers act first on a joint: the up-vector constraints use 800, the limb IK 1000 and
    // the wrist and ankle matrices 1200, so an end rotation lands on a limb that is already bent.
    u16 priority;
};
constexpr JointMatrixSetup kJointMatrix[uFullbodyIKHuman2::kJointMatrixNum] = {
    {2, 1000},  {0, 1000},  {1, 1000},  {3, 1000},  {60, 1000}, {61, 1000}, {62, 1000}, {63, 1000},
    {64, 1000}, {13, 1200}, {23, 1200}, {32, 1200}, {42, 1200}, {10, 1000}, {20, 1000}};
// Set-up order as indices into kJointMatrix; it starts with rig joints 2, 1, 3 and 0, then follows
// the table.
constexpr u8 kJointMatrixSetupOrder[uFullbodyIKHuman2::kJointMatrixNum] = {0, 2, 3,  1,  4,  5,  6, 7,
                                                                           8, 9, 10, 11, 12, 13, 14};

}  // namespace

uFullbodyIKHuman2::uFullbodyIKHuman2() {
    for (u32 i = 0; i < kNodeNum; ++i) {
        // Both arrays share the node index, so node n and FBIK constraint n stand for the same rig
        // joint.
        mNode[i].mFBIKJntNo = kNodeJoint[i];
        mFBIKMatrix[i].mFBIKJntNo = kNodeJoint[i];
    }
}

uFullbodyIKHuman2::~uFullbodyIKHuman2() {
    // Gives back the one reference taken by setResource. The target model is not reference counted
    // here.
    if (mpResource) mpResource->release();
    mpResource = nullptr;
    // The members go in reverse order: the FBIK matrix constraints leave
    // the target's joints first (their destructor detaches), then the rig
    // constraints, then the nodes.
}

void uFullbodyIKHuman2::registerProperties(VxPropertyList* list) {
    list->addAccessor<VX_TYPE_CLASSREF, &uFullbodyIKHuman2::getTargetModel, &uFullbodyIKHuman2::setTargetModel>(
        this, "mpTargetModel", VxProperty::ATTR_REFERENCE);
    list->addAccessorCustom<&uFullbodyIKHuman2::getResourceProperty, &uFullbodyIKHuman2::setResourceProperty>(
        this, "mpResource", "resource");
    // Tuning values of the solver (attribute bit 0x800).
    constexpr u32 kConfig = 0x0800;
    list->addMember<VX_TYPE_U32>(this, "mPri", &mPri, kConfig);
    list->addMember<VX_TYPE_U32>(this, "mIteration", &mIteration, kConfig);
    const struct {
        const char* name;
        f32* field;
    } rates[] = {{"mUpperBodyRotRate", &mUpperBodyRotRate},       {"mUpperBodyTransRate", &mUpperBodyTransRate},
                 {"mUpperBodySyncRate", &mUpperBodySyncRate},     {"mLowerBodyRotRate", &mLowerBodyRotRate},
                 {"mLowerBodyTransRate", &mLowerBodyTransRate},   {"mLowerBodySyncRate", &mLowerBodySyncRate},
                 {"mHeadLookAtRate", &mHeadLookAtRate},           {"mUpperBodyLookAtRate", &mUpperBodyLookAtRate},
                 {"mLowerBodyLookAtRate", &mLowerBodyLookAtRate}, {"mWaistHeightLimit", &mWaistHeightLimit},
                 {"mSpineHandleLength", &mSpineHandleLength}};
    // The table is local, but the list receives only string literals and the addresses of members,
    // which outlive it.
    for (const auto& r : rates) list->addMember<VX_TYPE_F32>(this, r.name, r.field, kConfig);
    const struct {
        const char* name;
        f32* field;
    } collars[] = {{"mRCollarRotBlend", &mRCollarRotBlend},     {"mLCollarRotBlend", &mLCollarRotBlend},
                   {"mRCollarUpBlend", &mRCollarUpBlend},       {"mRCollarDownBlend", &mRCollarDownBlend},
                   {"mRCollarFrontBlend", &mRCollarFrontBlend}, {"mRCollarBackBlend", &mRCollarBackBlend},
                   {"mLCollarUpBlend", &mLCollarUpBlend},       {"mLCollarDownBlend", &mLCollarDownBlend},
                   {"mLCollarFrontBlend", &mLCollarFrontBlend}, {"mLCollarBackBlend", &mLCollarBackBlend}};
    for (const auto& c : collars) list->addMember<VX_TYPE_F32>(this, c.name, c.field);
    list->addMember<VX_TYPE_BOOL>(this, "mUseSpineRot", &mUseSpineRot);
    const struct {
        const char* name;
        f32* field;
    } spine[] = {{"mSpineUpperRotRate", &mSpineUpperRotRate}, {"mSpine0RotRate", &mSpine0RotRate},
                 {"mSpine1RotRate", &mSpine1RotRate},         {"mSpine2RotRate", &mSpine2RotRate},
                 {"mSpine3RotRate", &mSpine3RotRate},         {"mSpine4RotRate", &mSpine4RotRate}};
    for (const auto& s : spine) list->addMember<VX_TYPE_F32>(this, s.name, s.field);
    list->addMember<VX_TYPE_BOOL>(this, "mLookAtWorldCoordRot", &mLookAtWorldCoordRot);
    list->addMember<VX_TYPE_BOOL>(this, "mUpdateTargetModel", &mUpdateTargetModel, kConfig);
    // The setter does nothing, so an effector node can be edited through this list but not
    // replaced.
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &uFullbodyIKHuman2::getEffectorJoint,
                             &uFullbodyIKHuman2::setEffectorJoint, &uFullbodyIKHuman2::getEffectorJointCount>(
        this, "EffectorJoint");
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &uFullbodyIKHuman2::getJointAssign, &uFullbodyIKHuman2::setJointAssign,
                             &uFullbodyIKHuman2::getJointAssignCount>(this, "JointAssign", VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_CLASS>(this, "mRArm", &mRArm, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASS>(this, "mLArm", &mLArm, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASS>(this, "mRLeg", &mRLeg, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASS>(this, "mLLeg", &mLLeg, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASS>(this, "mLookAt", &mLookAt, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_U32>(this, "mState", &mState, VxProperty::ATTR_READONLY);
    uModel::registerProperties(list);
}

VxObject* uFullbodyIKHuman2::getEffectorJoint(u32 index) const {
    // Both wrists, both ankles, the root and the look-at target, in that order; index 2 gives node
    // 9, the right ankle.
    static constexpr u8 kEffectorNode[6] = {3, 6, 9, 12, 0, 25};
    return index < 6 ? const_cast<Node*>(&mNode[kEffectorNode[index]]) : nullptr;
}

VxObject* uFullbodyIKHuman2::getJointAssign(u32 index) const {
    // Covers nodes 0 to 23 only; the chest, the look-at target and the model node are left out.
    return index < kAssignNum ? const_cast<Node*>(&mNode[index]) : nullptr;
}

// Gives 255 for the model node and for any index past it, so callers test for 255 before looking
// up a joint.
u32 uFullbodyIKHuman2::jointOfNode(u32 node) { return node < kModelNode ? kNodeJoint[node] : 255u; }

// Searches the table from the front: joint 13 gives node 3. The model node is not searched, so
// 255, like any unknown number, falls through to node 26.
u32 uFullbodyIKHuman2::nodeOfJoint(u32 joint) {
    for (u32 n = 0; n < kModelNode; ++n)
        if (kNodeJoint[n] == joint) return n;
    return kModelNode;
}

// ---- Set-up ----

void uFullbodyIKHuman2::startup() {
    uModel::startup();
    // Hands the unit its own current target and resource, so values set before startup are applied
    // once the constraints exist.
    setupRig(mpTargetModel, mpResource);
}

void uFullbodyIKHuman2::setupRig(uModel* target, cResource* resource) {
    if (sResource* manager = sResource::getInstance()) {
        cResource* rig = manager->getResource(&rModel::DTI, kRigPath, sResource::REQ_LOAD_NOW);
        setModel(static_cast<rModel*>(rig));
        // Drops the reference obtained from the manager; by then the rig has been handed to
        // setModel.
        if (rig) rig->release();
    }
    mPos = {0, 0, 0, 0};
    mQuat = {0, 0, 0, 1};

    // The order right arm, left arm, right leg, left leg is shared by all the tables below and by
    // mLimb.
    uCnsIK* limbs[4] = {&mRArm, &mLArm, &mRLeg, &mLLeg};
    static constexpr u8 kChain[4][3] = {{11, 12, 13}, {21, 22, 23}, {30, 31, 32}, {40, 41, 42}};
    static constexpr s32 kDir[4] = {3, 0, 4, 4};
    static constexpr s32 kUp[4] = {5, 5, 2, 2};
    for (u32 l = 0; l < 4; ++l) {
        uCnsIK& ik = *limbs[l];
        ik.setModelResource(this, nullptr);
        for (u32 j = 0; j < 3; ++j) ik.mJointInfo[j].setJointNo(kChain[l][j]);
        ik.mDir = kDir[l];
        ik.mUp = kUp[l];
        ik.setPriority(1000);
        uCnsUpVectorCalc& up = mLimbUpVector[l];
        up.setModel(this);
        up.mpOwner = this;
        up.mpLimbIK = &ik;
        up.mLimb = static_cast<s32>(l);
        // Must stay below the IK's 1000: this constraint computes the goal and bend point that the
        // IK then uses in the same joint update.
        up.setPriority(800);
        up.mJoint = kChain[l][0];
        if (up.getModel()) up.attachJointNo(up.getModel(), up.mJoint);
    }
    for (u32 i : kJointMatrixSetupOrder) {
        uCnsMatrix& m = mJointMatrix[i];
        m.setup(this, kJointMatrix[i].joint, kJointMatrix[i].priority);
        // Indices 9 to 12 are the wrists and ankles, 13 and 14 the collars. All six take rotation
        // only, leaving their positions to the joint chain and the limb IK.
        if (i >= 9) {
            m.mApplyTrans = false;
            m.mApplyRot = true;
        }
    }
    mLookAt.setup(this, nullptr, nullptr);
    mLookAt.setJointNo(51);
    mLookAt.setDir(2);
    mLookAt.setUp(1);
    // Clears old assignments before the target and resource are applied, so that move cannot run
    // on joints that the new pair does not assign.
    for (Node& n : mNode) n.mAssigned = false;
    setTargetModel(target);
    setResource(resource);
}

bool uFullbodyIKHuman2::isEarlierLine(const uModel* model) const {
    return model && model->getMoveLine() < getMoveLine();
}

void uFullbodyIKHuman2::setTargetModel(uModel* model) {
    // A null or refused model leaves the previous target in place.
    if (!isEarlierLine(model)) return;
    mpTargetModel = model;
    // Runs the assignment again for the new target's joints. Target and resource can therefore be
    // set in either order.
    if (mpResource) setResource(mpResource);
}

cResource* uFullbodyIKHuman2::getResource() const { return mpResource; }

// Swaps the reference, copies the tuning values and assigns the joints. Without a target the
// values are still copied, but assignJoint does nothing until setTargetModel calls back here.
void uFullbodyIKHuman2::setResource(cResource* resource) {
    if (mpTargetModel && !isEarlierLine(mpTargetModel)) return;
    // A resource of another class cannot give the settings.
    rFullbodyIK* settings =
        resource && resource->isKindOf(&rFullbodyIK::DTI) ? static_cast<rFullbodyIK*>(resource) : nullptr;
    // Passing the resource already held leaves its reference count alone but still copies and
    // assigns everything again, which setTargetModel relies on.
    if (settings != mpResource) {
        if (mpResource) mpResource->release();
        mpResource = nullptr;
        if (settings && settings->addRef()) mpResource = settings;
    }
    // With no usable resource the tuning values and assignments from before stay as they are.
    if (!mpResource) return;
    const rFullbodyIK& r = *mpResource;
    // mPri, mSpineHandleLength, mUseSpineRot and mLookAtWorldCoordRot are not taken from the
    // resource and keep their property values.
    mIteration = r.mIteration;
    mUpperBodyRotRate = r.mUpperBodyRotRate;
    mUpperBodyTransRate = r.mUpperBodyTransRate;
    mUpperBodySyncRate = r.mUpperBodySyncRate;
    mLowerBodyRotRate = r.mLowerBodyRotRate;
    mLowerBodyTransRate = r.mLowerBodyTransRate;
    mLowerBodySyncRate = r.mLowerBodySyncRate;
    mHeadLookAtRate = r.mHeadLookAtRate;
    mUpperBodyLookAtRate = r.mUpperBodyLookAtRate;
    mLowerBodyLookAtRate = r.mLowerBodyLookAtRate;
    mWaistHeightLimit = r.mWaistHeightLimit;
    mRCollarRotBlend = r.mRCollarRotBlend;
    mLCollarRotBlend = r.mLCollarRotBlend;
    mRCollarUpBlend = r.mRCollarUpBlend;
    mRCollarDownBlend = r.mRCollarDownBlend;
    mRCollarFrontBlend = r.mRCollarFrontBlend;
    mRCollarBackBlend = r.mRCollarBackBlend;
    mLCollarUpBlend = r.mLCollarUpBlend;
    mLCollarDownBlend = r.mLCollarDownBlend;
    mLCollarFrontBlend = r.mLCollarFrontBlend;
    mLCollarBackBlend = r.mLCollarBackBlend;
    mSpineUpperRotRate = r.mSpineUpperRotRate;
    mSpine0RotRate = r.mSpine0RotRate;
    mSpine1RotRate = r.mSpine1RotRate;
    mSpine2RotRate = r.mSpine2RotRate;
    mSpine3RotRate = r.mSpine3RotRate;
    mSpine4RotRate = r.mSpine4RotRate;
    for (u32 k = 0; k < rFullbodyIK::kEntryNum; ++k) {
        const rFullbodyIK::Entry& e = r.mEntry[k];
        // 255 on either side marks an entry without a joint pair; its node keeps its earlier
        // offset and rotate flag.
        if (e.mTargetJntNo == 255 || e.mFBIKJntNo == 255) continue;
        assignJoint(e.mTargetJntNo, e.mFBIKJntNo);
        mNode[k].mEffOffset = {e.mEffOffset.x, e.mEffOffset.y, e.mEffOffset.z, 0.0f};
        mNode[k].mRotate = e.mRotate;
    }
    // The look-at node is a point to aim at, so it keeps no target joint number whatever the
    // entries say.
    mNode[kLookAtNode].mJntNo = 0xFFFFFFFFu;
}

void uFullbodyIKHuman2::assignJoint(u32 targetJointNo, u32 rigJointNo) {
    // A joint that the target lacks changes nothing, so an earlier assignment of that node
    // survives.
    if (!mpTargetModel || !mpTargetModel->findJoint(targetJointNo & 0xFFu)) return;
    const u32 n = nodeOfJoint(rigJointNo);
    mNode[n].mJntNo = targetJointNo;
    mNode[n].mAssigned = true;
    uCnsFBIKMatrix& c = mFBIKMatrix[n];
    c.setup(mpTargetModel, targetJointNo, this, rigJointNo, 1000);
    // Stays off until applyToTarget, so the target's own joint updates are not overwritten by an
    // old rig pose.
    c.mEnable = false;
    c.setPriority(mPri);
}

// ---- The frame ----

void uFullbodyIKHuman2::move() {
    if (!mpTargetModel || !mpTargetModel->isActive()) return;
    // Nodes 0 to 12 are the root and the four limbs. If one is unassigned the whole frame is
    // skipped; the spine, collars, neck and head may be missing.
    for (u32 n = 0; n <= 12; ++n)
        if (!mNode[n].mAssigned) return;
    // The chest matrix (index 0) and the spine matrices (4 to 8) are not stepped here, though
    // solve still gives them their matrices.
    uConstraint* const stepped[] = {&mJointMatrix[2],
                                    &mJointMatrix[3],
                                    &mJointMatrix[1],
                                    &mRArm,
                                    &mLArm,
                                    &mRLeg,
                                    &mLLeg,
                                    &mJointMatrix[9],
                                    &mJointMatrix[10],
                                    &mJointMatrix[11],
                                    &mJointMatrix[12],
                                    &mLookAt,
                                    &mJointMatrix[13],
                                    &mJointMatrix[14]};
    for (uConstraint* c : stepped) c->move();
    solve();
    applyToTarget(mUpdateTargetModel);
}

void uFullbodyIKHuman2::solve() {
    prepareSolve();
    solveBody();
    // Pairs of matrix constraint and node for the same rig joint: {0, 24} links the constraint on
    // joint 2 to the chest node. A change in kJointMatrix or kNodeJoint must be matched here.
    static constexpr u8 kTrunk[][2] = {{0, 24}, {1, 0},  {2, 22}, {3, 23}, {13, 15}, {14, 16},
                                       {4, 17}, {5, 18}, {6, 19}, {7, 20}, {8, 21}};
    for (const auto& t : kTrunk) mJointMatrix[t[0]].setMatrix(mNode[t[1]].mWMat);
    // Only enabling is needed, as the up-vector constraints supply each limb's goal during the
    // joint update below.
    for (uCnsIK* ik : {&mRArm, &mLArm, &mRLeg, &mLLeg}) ik->mEnable = true;
    static constexpr u8 kEnd[][2] = {{9, 3}, {10, 6}, {11, 9}, {12, 12}};
    for (const auto& e : kEnd) {
        uCnsMatrix& m = mJointMatrix[e[0]];
        const Node& n = mNode[e[1]];
        m.setMatrix(n.mWMat);
        // Replaces the value from setupRig on each solve: an end whose node does not ask for
        // rotation keeps the one the limb gives it.
        m.mApplyRot = n.mRotate;
        m.mBlend = n.mBlend;
        m.mBlendSpeed = 1.0f;
        m.mEnable = true;
    }
    const Node& look = mNode[kLookAtNode];
    if (look.mActive) {
        // Row 3 is the translation, so only the position of the look-at node matters, not its
        // rotation.
        mLookAt.setTargetWorldPos(vxRow(look.mWMat, 3));
        mLookAt.mBlend = mHeadLookAtRate;
        mLookAt.mBlendSpeed = 1.0f;
        mLookAt.mEnable = true;
    } else {
        mLookAt.mEnable = false;
    }
    // Poses the rig by running the constraints, so every matrix, blend and enable flag above must
    // be set before it.
    updateJoints(0);
    for (u32 n = 0; n < kNodeNum; ++n) {
        if (n == kLookAtNode) continue;
        const u32 j = jointOfNode(n);
        if (j == 255) continue;
        // The nodes now hold the pose actually reached, which can differ from the one requested,
        // for example when a goal is out of reach. The look-at node is skipped because its matrix
        // is the aim point.
        if (const Joint* joint = findJoint(j)) mNode[n].mWMat = joint->mWorld;
    }
}

void uFullbodyIKHuman2::applyToTarget(bool apply) {
    if (apply && mpTargetModel) {
        // Enabled just for this one update, which overwrites the assigned target joints with the
        // rig's matrices.
        for (uCnsFBIKMatrix& c : mFBIKMatrix) c.mEnable = true;
        mpTargetModel->updateJoints(0);
    }
    for (uCnsFBIKMatrix& c : mFBIKMatrix) c.mEnable = false;
}

void uFullbodyIKHuman2::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    mPos.x += offset.x, mPos.y += offset.y, mPos.z += offset.z;
    mWorldMatrix.m[3][0] += offset.x, mWorldMatrix.m[3][1] += offset.y, mWorldMatrix.m[3][2] += offset.z;
    // Effectors are world positions and must move with the origin: an offset of 100 in x takes one
    // at x 5 to 105. Rotations are unaffected, and the second vector is unused.
    for (Node& n : mNode) n.mEff.m[3][0] += offset.x, n.mEff.m[3][1] += offset.y, n.mEff.m[3][2] += offset.z;
}

void uFullbodyIKHuman2::kill() {
    // The constraints hang on another model's joints and point back to this rig, so they are
    // detached before the unit goes away.
    for (uCnsFBIKMatrix& c : mFBIKMatrix) c.remove();
    uModel::kill();
}

void uFullbodyIKHuman2::writeRigJoint(u32 rigJoint, const VxMatrix& m) {
    // Writes the world matrix only; the local pose follows when rebuildLocalPose derives it. A
    // number without a joint is ignored.
    if (Joint* j = findJoint(rigJoint & 0xFFu)) j->mWorld = m;
}
