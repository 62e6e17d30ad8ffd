// The soft-body simulation unit: properties, set-up from the weight map,
// the target interface, the resource and collider accessors, and the math
// the passes share.
#include "engine/animation/uSimSoftBody.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/animation/cSoftBodySoundPlayer.h"
#include "engine/animation/rDeformWeightMap.h"
#include "engine/collision/sCollisionNode.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShapeOps.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/sound/rSoundPhysics.h"

VX_DTI_DEFINE(uSimSoftBody, cUnit, 0);

namespace {

constexpr u32 kSoftBodyEventAttr = VxProperty::ATTR_NOSAVE | VxProperty::ATTR_NOBIND;
constexpr u32 kTextureUsage = nDraw::Buffer::USAGE_RENDER_TARGET;
constexpr u32 kShapeUsage = nDraw::Buffer::USAGE_READBACK;
constexpr u32 kShapeFormat = 1;

// Takes the pointer by reference so that the member itself is cleared: a second release of the
// same slot does nothing, and slots that setup left null pass through without a test at the call.
template <class T>
void releaseSoftBodyObject(T*& p) {
    if (p) p->release();
    p = nullptr;
}

// One reader serves all soft bodies, as the pointer belongs to the file and not to a unit. Until
// setIscReader has stored a function, readIsc fails for every unit.
uSimSoftBody::IscReader sIscReader = nullptr;

}  // namespace

void uSimSoftBody::setIscReader(IscReader reader) { sIscReader = reader; }

uSimSoftBody::uSimSoftBody() {
    // Drawn in the camera views' scene pass, where it records its chain.
    mDrawMode = 1;
    // The fourth component of the sphere vector is its radius, as getTargetBox reads it, so the
    // collider starts as a point until attachCollider or refreshColliderSphere copies the target's
    // sphere.
    mColliderSphere.mSphere.pos = {0.0f, 0.0f, 0.0f, 0.0f};
    mColliderSphere.mMargin = 0.04f;
}

// The textures, both resources, the collider node, the sound player and the readback memory belong
// to this unit. The target unit and mpISC are plain references and are left alone.
uSimSoftBody::~uSimSoftBody() {
    releaseBuffers();
    if (mpResWeightMap) mpResWeightMap->release();
    mpResWeightMap = nullptr;
    delete mpColliderNode;
    mpColliderNode = nullptr;
    if (mpResSPS) mpResSPS->release();
    mpResSPS = nullptr;
    delete mpSoundRequest;
    mpSoundRequest = nullptr;
    // This memory is returned with free and not delete, so whoever fills mpReadback has to
    // allocate it with malloc or one of its relatives.
    std::free(mpReadback);
    mpReadback = nullptr;
}

// Plain members are written directly through their address. Values whose change has consequences,
// such as the resources and the collider switch, go through accessors, so that a property edit
// takes the same path as a call from code.
void uSimSoftBody::registerProperties(VxPropertyList* list) {
    using P = VxProperty;
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTargetUnit", &mpTargetUnit, P::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "mRecalcNormal", &mRecalcNormal, P::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "mEnableVTF", &mEnableVTF, P::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "mEnableR2VB", &mEnableR2VB, P::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "mGrassWind", &mGrassWind);
    list->addMember<VX_TYPE_BOOL>(this, "mDetailedWind", &mDetailedWind);
    list->addMember<VX_TYPE_BOOL>(this, "mPseudoWind", &mPseudoWind);
    list->addMember<VX_TYPE_F32>(this, "mWindScalePoint", &mWindScalePoint);
    list->addMember<VX_TYPE_F32>(this, "mWindScaleDirection", &mWindScaleDirection);
    list->addMember<VX_TYPE_U32>(this, "mWindGroupMask", &mWindGroupMask);
    list->addMember<VX_TYPE_VECTOR3>(this, "mSbRayDirection0", &mSbRayDirection0);
    list->addMember<VX_TYPE_VECTOR3>(this, "mSbRayStartPos0", &mSbRayStartPos0);
    list->addMember<VX_TYPE_F32>(this, "mSbRayRadius0", &mSbRayRadius0);
    list->addMember<VX_TYPE_F32>(this, "mSbRayPower0", &mSbRayPower0);
    list->addMember<VX_TYPE_F32>(this, "mSbRayAttenuator0", &mSbRayAttenuator0);
    list->addMember<VX_TYPE_VECTOR3>(this, "mSbRayDirection1", &mSbRayDirection1);
    list->addMember<VX_TYPE_VECTOR3>(this, "mSbRayStartPos1", &mSbRayStartPos1);
    list->addMember<VX_TYPE_F32>(this, "mSbRayRadius1", &mSbRayRadius1);
    list->addMember<VX_TYPE_F32>(this, "mSbRayPower1", &mSbRayPower1);
    list->addMember<VX_TYPE_F32>(this, "mSbRayAttenuator1", &mSbRayAttenuator1);
    list->addMember<VX_TYPE_BOOL>(this, "mColTest", &mColTest);
    list->addMember<VX_TYPE_F32>(this, "mMaxForce", &mMaxForce);
    list->addMember<VX_TYPE_BOOL>(this, "mColMode", &mColMode);
    list->addMember<VX_TYPE_VECTOR3>(this, "mBlowSpPos", &mBlowSpPos);
    list->addMember<VX_TYPE_F32>(this, "mBlowSpRad", &mBlowSpRad);
    list->addMember<VX_TYPE_F32>(this, "mSphereFriction", &mSphereFriction);
    list->addMember<VX_TYPE_BOOL>(this, "mNCollision", &mNCollision);
    list->addMember<VX_TYPE_F32>(this, "mNCGlobalWeight", &mNCGlobalWeight);
    list->addMember<VX_TYPE_BOOL>(this, "mImageSpaceCollision", &mImageSpaceCollision);
    list->addAccessor<VX_TYPE_CLASSREF, &uSimSoftBody::getISCProperty, &uSimSoftBody::setISCProperty>(
        this, "mpISC", P::ATTR_REFERENCE);
    list->addMember<VX_TYPE_BOOL>(this, "mApproxScrCollision", &mApproxScrCollision);
    list->addMember<VX_TYPE_BOOL>(this, "mScrCollision", &mScrCollision);
    list->addMember<VX_TYPE_U32>(this, "mSbcType", &mSbcType);
    list->addMember<VX_TYPE_U32>(this, "mSbcFilter", &mSbcFilter);
    // Registered through accessors because the flag must agree with the node: setting it builds or
    // deletes mpColliderNode, which a direct write to the bool would not do.
    list->addAccessor<VX_TYPE_BOOL, &uSimSoftBody::getColliderCollision, &uSimSoftBody::setColliderCollision>(
        this, "mColliderCollision");
    list->addMember<VX_TYPE_CLASSREF>(this, "mpColliderNode", &mpColliderNode, P::ATTR_REFERENCE);
    list->addMember<VX_TYPE_U32>(this, "mColliderFilter", &mColliderFilter);
    list->addMember<VX_TYPE_U32>(this, "mColliderType", &mColliderType);
    list->addMember<VX_TYPE_F32>(this, "mVtxColSize", &mVtxColSize);
    list->addMember<VX_TYPE_F32>(this, "mAvoidZFight", &mAvoidZFight);
    list->addAccessorCustom<&uSimSoftBody::getResWeightMapProperty, &uSimSoftBody::setResWeightMapProperty>(
        this, "mpResWeightMap", "resource");
    list->addMember<VX_TYPE_BOOL>(this, "mSoundTrace", &mSoundTrace);
    list->addMember<VX_TYPE_F32>(this, "mDevelopDrawScale", &mDevelopDrawScale);
    list->addMember<VX_TYPE_U32>(this, "mDevelopDrawOffset", &mDevelopDrawOffset);
    list->addAccessorCustom<&uSimSoftBody::getResSPSProperty, &uSimSoftBody::setResSPSProperty>(this, "mpResSPS",
                                                                                                "resource");
    list->addMember<VX_TYPE_F32>(this, "mSoundThreashold", &mSoundThreashold);
    list->addEvent<&uSimSoftBody::stop>(this, "Stop", kSoftBodyEventAttr);
    list->addEvent<&uSimSoftBody::start>(this, "Start", kSoftBodyEventAttr);
    list->addMember<VX_TYPE_BOOL>(this, "Simulation", &Simulation, P::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "mResetRestart", &mResetRestart);
    list->addMember<VX_TYPE_BOOL>(this, "mSimCulling", &mSimCulling);
    list->addMember<VX_TYPE_F32>(this, "Sim TimeStep", &mSimTimeStep, P::ATTR_READONLY);
    list->addMember<VX_TYPE_F32>(this, "mAlpha", &mAlpha);
    list->addMember<VX_TYPE_U32>(this, "mMaxIterate", &mMaxIterate);
    list->addIndexedAccessor<VX_TYPE_F32, &uSimSoftBody::getGravity, &uSimSoftBody::setGravity,
                             &uSimSoftBody::getGravityCount>(this, "mGravity");
    list->addMember<VX_TYPE_F32>(this, "mWeightOffset", &mWeightOffset);
    list->addMember<VX_TYPE_BOOL>(this, "mIsDbDisp", &mIsDbDisp);
    list->addMember<VX_TYPE_U32>(this, "mSimState", &mSimState, P::ATTR_READONLY);
    list->addMember<VX_TYPE_F32>(this, "mWorldCoeffTrans", &mWorldCoeffTrans);
    list->addMember<VX_TYPE_F32>(this, "mWorldCoeffRot", &mWorldCoeffRot);
    list->addMember<VX_TYPE_S32>(this, "BaseJointNo", &BaseJointNo);
    list->addMember<VX_TYPE_BOOL>(this, "mLocalOnly", &mLocalOnly);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTexDepthNorm[0]", &mpTexDepthNorm[0], P::ATTR_READONLY | P::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTexDepthNorm[1]", &mpTexDepthNorm[1], P::ATTR_READONLY | P::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTexColTerrain[0]", &mpTexColTerrain[0],
                                      P::ATTR_READONLY | P::ATTR_NOSAVE);
    list->addMember<VX_TYPE_BOOL>(this, "mUseLOD", &mUseLOD);
    list->addMember<VX_TYPE_BOOL>(this, "mUse16bit", &mUse16bit, P::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "mUse8Weight", &mUse8Weight);
    cUnit::registerProperties(list);
}

// ---- Resources and set-up ----

cResource* uSimSoftBody::getResWeightMapProperty() const { return mpResWeightMap; }
void uSimSoftBody::setResWeightMapProperty(cResource* const* value) {
    cResource* res = value ? *value : nullptr;
    // A null pointer, a null resource and a resource of another class all end as null here, so
    // assigning the wrong kind of resource clears the weight map rather than keeping the old one.
    // The cast relies on the class test before it.
    setResWeightMap(res && res->isKindOf(&rDeformWeightMap::DTI) ? static_cast<rDeformWeightMap*>(res) : nullptr);
}
cResource* uSimSoftBody::getResSPSProperty() const { return mpResSPS; }
void uSimSoftBody::setResSPSProperty(cResource* const* value) {
    cResource* res = value ? *value : nullptr;
    setResSPS(res && res->isKindOf(&rSoundPhysicsSoftBody::DTI) ? static_cast<rSoundPhysicsSoftBody*>(res) : nullptr);
}

// Swaps the reference and, when a target model is already known, rebuilds everything through
// setup. Without a target the map is just held, and setTarget runs the set-up later. A null map
// drops the reference without running setup.
void uSimSoftBody::setResWeightMap(rDeformWeightMap* map) {
    // The new map first, so that the old one may be the same resource.
    if (map) map->addRef();
    if (mpResWeightMap) mpResWeightMap->release();
    mpResWeightMap = map;
    if (map && hasTargetModel() && (map->mAttr & 0x10)) setup();
}

// Takes its reference before dropping the old one, for the same reason as setResWeightMap. A new
// resource also gets a new sound player, so nothing of the previous player's state carries over.
void uSimSoftBody::setResSPS(rSoundPhysicsSoftBody* res) {
    if (res) res->addRef();
    if (mpResSPS) mpResSPS->release();
    mpResSPS = res;
    if (!res) return;
    delete mpSoundRequest;
    mpSoundRequest = new cSoftBodySoundPlayer();
    mpSoundRequest->setResource(res);
    // The resource's largest distance replaces the threshold copied from the weight map. setup
    // makes the same choice, so the result does not depend on whether map or sound resource was
    // set first.
    mSoundThreashold = res->getLargestDistance();
}

// The pointer may outlast the unit's useful life, so it is handed out just while the unit is new
// or active. In any other state callers get null, though mpISC itself stays set.
cUnit* uSimSoftBody::getISC() const {
    if (!mpISC) return nullptr;
    const u32 state = mpISC->getState();
    return state == STATE_NEW || state == STATE_ACTIVE ? mpISC : nullptr;
}

// Succeeds when there is a usable unit, a reader is installed and that reader returns true. In the
// first two failures `out` is not touched, so the result must be tested before the view is used.
bool uSimSoftBody::readIsc(IscView* out) const {
    cUnit* unit = getISC();
    return unit && sIscReader && sIscReader(unit, out);
}

// The weight map has to be set before the target: if either the model or the map fails its test,
// the call returns without storing the model, and an earlier target stays in place. Null therefore
// does not detach a target.
void uSimSoftBody::setTarget(uModel* model) {
    if (!model || !model->getModel() || !(model->getModel()->mAttr & 0x10)) return;
    if (!mpResWeightMap || !(mpResWeightMap->mAttr & 0x10)) return;
    mpTargetUnit = model;
    setup();
}

// Shared by setup and the destructor, and harmless when repeated: released pointers become null
// and the record count becomes zero, so a second pass finds nothing to do.
void uSimSoftBody::releaseBuffers() {
    for (nDraw::Texture*& t : mpReadbackTex) releaseSoftBodyObject(t);
    for (u32 j = 0; j < mLodTargetNum; ++j) {
        LodTargets& l = mpLodTargets[j];
        releaseSoftBodyObject(l.mpSkinnedPosTex);
        releaseSoftBodyObject(l.mpSkinnedAuxTex);
        for (nDraw::Texture*& t : l.mpPosTex) releaseSoftBodyObject(t);
    }
    for (ColShapeList& list : mColShape)
        for (nDraw::Texture*& t : list.mpTex) releaseSoftBodyObject(t);
    releaseSoftBodyObject(mpTexDepthNorm[0]);
    releaseSoftBodyObject(mpTexDepthNorm[1]);
    releaseSoftBodyObject(mpTexColTerrain[0]);
    releaseSoftBodyObject(mpScrCamDepthTex);
    // The records go after their textures, since they hold the last pointers to them. The array
    // and its count must be cleared together, as the loop above trusts the count.
    delete[] mpLodTargets;
    mpLodTargets = nullptr;
    mLodTargetNum = 0;
}

// Runs again whenever the map or the target changes: old textures are released, the settings are
// copied from the map, the counters restart and new textures are made. Values edited through
// properties since the last set-up are overwritten by the map's.
void uSimSoftBody::setup() {
    rDeformWeightMap* w = mpResWeightMap;
    if (!w) return;
    releaseBuffers();
    mSimState = 0;
    for (s32& c : mViewCull) c = -1;
    // LOD 0 may be missing; the simulated count and the readback rows then fall to zero and the
    // textures sized by it stay null.
    const rDeformWeightMap::Lod* lod0 = w->getLod(0);
    mSimCount = lod0 ? lod0->mSimCount : 0;

    mGrassWind = w->mGrassWind;
    mDetailedWind = w->mDetailedWind;
    mPseudoWind = w->mPseudoWind;
    mWorldCoeffTrans = w->mWorldCoeffTrans;
    mWorldCoeffRot = w->mWorldCoeffRot;
    BaseJointNo = w->BaseJointNo;
    mLocalOnly = w->mLocalOnly;
    mWindScalePoint = w->mWindScalePoint;
    mWindScaleDirection = w->mWindScaleDirection;
    mNCollision = w->mNCollision;
    mNCGlobalWeight = w->mNCGlobalWeight;
    mImageSpaceCollision = w->mImageSpaceCollision;
    mScrCollision = w->mScrCollision;
    mSbcType = w->mSbcType;
    mSbcFilter = w->mSbcFilter;
    mWindGroupMask = w->mWindGroupMask;
    mColliderCollision = w->mColliderCollision;
    if (mColliderCollision) attachCollider();
    mColliderType = w->mColliderType;
    mColliderFilter = w->mColliderFilter;
    mVtxColSize = w->mVtxColSize;
    mResetRestart = w->mResetRestart;
    mSimCulling = w->mSimCulling;
    mAlpha = w->mAlpha;
    mMaxIterate = w->mMaxIterate;
    mGravity = {w->mGravity.x, w->mGravity.y, w->mGravity.z, 0.0f};
    mWeightOffset = w->mWeightOffset;
    mAvoidZFight = w->mAvoidZFight;
    mSoundThreashold = mpResSPS ? mpResSPS->getLargestDistance() : w->mSoundThreashold;

    // Parities, frame counters and accumulated time restart together, because the textures they
    // refer to have just been released and hold no earlier frames.
    mCollisionParity = mReadbackParity = mCollisionFrame = mReadbackFrame = mRunFrames = 0;
    mTimeAccum = 0.0f;
    mIterNum = 1;
    mLodNum = static_cast<u8>(w->mLodNum);

    // The format is chosen once for all the targets made below. A later change of mUse16bit has no
    // effect on them until setup runs again.
    const u32 format = mUse16bit ? 2u : 1u;
    auto target = [format](u32 rows) -> nDraw::Texture* {
        // A size of zero rows gives null instead of an empty texture, which releaseSoftBodyObject
        // accepts later.
        if (rows == 0) return nullptr;
        return new nDraw::Texture(kWidth, rows, 1, 1, format, kTextureUsage, 0, nullptr, nullptr);
    };
    const u32 rows0 = lod0 ? lod0->mRowNum : 0;
    mpReadbackTex[0] = target(rows0);
    mpReadbackTex[1] = target(rows0);

    // One record per LOD record of the map (at least one).
    mLodTargetNum = w->getLodRecordNum() ? w->getLodRecordNum() : 1;
    mpLodTargets = new LodTargets[mLodTargetNum];
    // Because at least one record is made, a map without LOD records still gets a record, whose
    // textures are null if getLod finds nothing. Each LOD has its own sizes, taken from its own
    // row count.
    for (u32 j = 0; j < mLodTargetNum; ++j) {
        const rDeformWeightMap::Lod* lod = w->getLod(j);
        const u32 rows = lod ? lod->mRowNum : 0;
        LodTargets& l = mpLodTargets[j];
        // The three indices begin on different values and are reset along with the textures, so a
        // rotation left by an earlier run does not carry over.
        l.mPrevIndex = 0;
        l.mCurIndex = 1;
        l.mNextIndex = 2;
        l.mpSkinnedPosTex = target(rows);
        l.mpSkinnedAuxTex = target(rows);
        for (nDraw::Texture*& t : l.mpPosTex) t = target(rows);
    }
    // The shape textures have a fixed width of kShapeTexels and a single row, independent of the
    // LOD sizes, so this loop needs nothing from the map.
    for (u32 list : {LIST_SPHERE, LIST_TRIANGLE, LIST_BOX, LIST_CAPSULE})
        for (nDraw::Texture*& t : mColShape[list].mpTex)
            t = new nDraw::Texture(kShapeTexels, 1, 1, kShapeFormat, kShapeUsage, 0, nullptr, nullptr);
    mpScrCamDepthTex = new nDraw::Texture(32, 32, 1, 1, 15, nDraw::Buffer::USAGE_DEPTH_STENCIL, 0, nullptr, nullptr);
}

// ---- Collider ----

void uSimSoftBody::setColliderCollision(bool on) {
    // Switching on always goes through attachCollider, even when already on, which renews the
    // node. Without a target model that call returns early and the flag keeps its value.
    if (on) {
        attachCollider();
        return;
    }
    if (!mColliderCollision) return;
    delete mpColliderNode;
    mpColliderNode = nullptr;
    mColliderCollision = false;
}

// Copies the target's centre and radius into the member sphere before the node is built on it. The
// old node is deleted first, so repeated calls leave a single node, and the flag is raised last,
// once the node exists.
void uSimSoftBody::attachCollider() {
    if (!hasTargetModel()) return;
    mColliderSphere.mMargin = 0.04f;
    mColliderSphere.mSphere.pos = *getTargetSphere();
    delete mpColliderNode;
    mpColliderNode = new sCollision::Node(&mColliderSphere, mColliderFilter, 0xFFFFFFFFu, nullptr);
    mColliderCollision = true;
}

// The sphere is needed by the screen collision too, not just by the node, so either flag keeps it
// up to date. A target must be set when one of them is on, since its sphere is read without a
// test.
void uSimSoftBody::refreshColliderSphere() {
    if (!mScrCollision && !mColliderCollision) return;
    mColliderSphere.mSphere.pos = *getTargetSphere();
    mColliderSphere.mMargin = 0.04f;
}

// Collects the shapes reported with flag 0. The pointers are stored without taking ownership. Once
// the table is full the count stops at kMaxColliderHits and each further hit overwrites the last
// entry, so the write never leaves the array.
void uSimSoftBody::onColliderHit(u32 flag, VxGeometry* shape) {
    if (flag != 0) return;
    const u32 at = mColliderHitNum < kMaxColliderHits ? mColliderHitNum : kMaxColliderHits - 1;
    mColliderHits[at] = shape;
    if (mColliderHitNum < kMaxColliderHits) ++mColliderHitNum;
}

// ---- Target interface ----

bool uSimSoftBody::hasTargetModel() const { return mpTargetUnit && mpTargetUnit->getModel(); }

// Expects a target: the pointer is read without a test, here and in the accessors below. Those
// that go through getModel also need the model, which hasTargetModel checks.
bool uSimSoftBody::isTargetAlive() const {
    const u32 s = mpTargetUnit->getState();
    return s == STATE_NEW || s == STATE_ACTIVE;
}

nDraw::VertexBuffer* uSimSoftBody::getTargetVertexBuffer() const { return mpTargetUnit->getModel()->getVertexBuffer(); }
nDraw::IndexBuffer* uSimSoftBody::getTargetIndexBuffer() const { return mpTargetUnit->getModel()->getIndexBuffer(); }
const void* uSimSoftBody::getTargetPrimitives() const { return mpTargetUnit->getModel()->getPrimitives(); }
u32 uSimSoftBody::getTargetPrimitiveNum() const { return mpTargetUnit->getModel()->getPrimitiveNum(); }
u32 uSimSoftBody::getTargetJointNum() const { return mpTargetUnit->getJointNum(); }
bool uSimSoftBody::isTargetPartDisplayed(u32 part) const { return mpTargetUnit->getPartDisp(part); }
const VxVector4* uSimSoftBody::getTargetPos() const { return &mpTargetUnit->mPos; }

// Climbs to the topmost parent, so that units attached to the same root share one centre. The
// target's own sphere is the answer when it has no parent or the root gives no bounding sphere.
// The radius is dropped and w is zero.
void uSimSoftBody::getTargetCenter(VxVector4* out) const {
    const VxVector4& s = mpTargetUnit->getWorldSphere();
    *out = {s.x, s.y, s.z, 0.0f};
    uCoord* top = mpTargetUnit->getParent();
    if (!top) return;
    while (uCoord* up = top->getParent()) top = up;
    VxVector4 sphere;
    if (top->getBoundingSphere(&sphere)) *out = {sphere.x, sphere.y, sphere.z, 0.0f};
}

// A fixed LOD type of zero or more wins over distance. Otherwise the far limit is tested first and
// both tests are strict: with limits of 1000 and 2000, a distance of 1000 gives 1, 1500 gives 2
// and 2001 gives 4.
u32 uSimSoftBody::getTargetLodLevel(s32 distance) const {
    const s32 fixed = mpTargetUnit->getLODType();
    if (fixed >= 0) return static_cast<u32>(fixed);
    const f32 x = static_cast<f32>(distance);
    if (x > mpTargetUnit->mLODLowDist) return 4;
    if (x > mpTargetUnit->mLODMidDist) return 2;
    return 1;
}

// Never returns null: a negative or unknown index falls back to the unit's world matrix, so the -1
// of getTargetJointIndex can be passed straight in. The pointer leads into the model's own data.
const VxMatrix* uSimSoftBody::getTargetJointMatrix(s32 index) const {
    if (index >= 0)
        if (uModel::Joint* j = mpTargetUnit->getJoint(static_cast<u32>(index))) return &j->mWorld;
    return &mpTargetUnit->getWorldMatrixRef();
}

// Composes the joint's local rotations and translations up to its root, without the unit's world
// matrix. A negative index gives the world matrix instead, and an index without a joint gives the
// identity.
void uSimSoftBody::getTargetJointModelMatrix(VxMatrix* out, s32 index) const {
    if (index < 0) {
        *out = mpTargetUnit->getWorldMatrixRef();
        return;
    }
    VxMatrix m = vxIdentity();
    u32 i = static_cast<u32>(index);
    // A parent chain is at most as long as the joint table.
    for (u32 guard = 0; guard <= mpTargetUnit->getJointNum(); ++guard) {
        const uModel::Joint* j = mpTargetUnit->getJoint(i);
        if (!j) break;
        VxMatrix local = matrixFromQuat(j->mQuat);
        local.m[3][0] = j->mTrans.x;
        local.m[3][1] = j->mTrans.y;
        local.m[3][2] = j->mTrans.z;
        // Vectors are rows, so each parent multiplies on the right. Without rotation, a child at
        // (1, 0, 0) under a parent at (0, 2, 0) comes out at (1, 2, 0).
        m = vxMul(m, local);
        if (j->mParent == uModel::kNoJoint) break;
        i = j->mParent;
    }
    *out = m;
}

// Turns a joint number into its position in the joint table. Just the low eight bits of the number
// count, so 256 finds joint number 0. The subtraction works because findJoint's result lies in the
// array of getJoints.
s32 uSimSoftBody::getTargetJointIndex(s32 number) const {
    if (number < 0) return -1;
    const uModel::Joint* j = mpTargetUnit->findJoint(static_cast<u32>(number) & 0xFFu);
    return j ? static_cast<s32>(j - mpTargetUnit->getJoints()) : -1;
}

s32 uSimSoftBody::getTargetCull(cDraw* context) { return mpTargetUnit->cullModel(context); }
void uSimSoftBody::prepareTargetDraw(cDraw* context) { mpTargetUnit->setupDraw(context); }
void uSimSoftBody::setTargetPrimitiveShadowParams(cDraw* context, const void* primitive) {
    mpTargetUnit->bindPrimitiveSwitches(context, primitive);
}
void uSimSoftBody::updateTargetBounds() { mpTargetUnit->updateBoundsFromJoints(); }
const VxVector4* uSimSoftBody::getTargetSphere() const { return &mpTargetUnit->getWorldSphere(); }

// The cube around the bounding sphere: centre (1, 2, 3) with radius 2 gives (-1, 0, 1) to (3, 4,
// 5). It ignores the model's orientation, unlike getTargetWorldBox.
void uSimSoftBody::getTargetBox(VxAABB* out) const {
    const VxVector4& s = *getTargetSphere();
    out->minpos = {s.x - s.w, s.y - s.w, s.z - s.w, 0.0f};
    out->maxpos = {s.x + s.w, s.y + s.w, s.z + s.w, 0.0f};
}

void uSimSoftBody::getTargetWorldBox(VxAABB* out) const {
    const VxMatrix& b = mpTargetUnit->getWorldBox();
    const VxVector4& e = mpTargetUnit->getWorldBoxExtent();
    // The bounds start inverted, at the largest and smallest floats, so that the first corner
    // replaces both whatever its position.
    VxVector4 lo{kVxFloatMax, kVxFloatMax, kVxFloatMax, 0.0f};
    VxVector4 hi{-kVxFloatMax, -kVxFloatMax, -kVxFloatMax, 0.0f};
    for (u32 c = 0; c < 8; ++c) {
        // The three low bits of c choose the signs, which visits all eight corners once: c = 5 is
        // +x, -y, +z. The extents are half sizes, measured from the box centre in row 3 of the
        // matrix.
        const f32 sx = (c & 1) ? e.x : -e.x, sy = (c & 2) ? e.y : -e.y, sz = (c & 4) ? e.z : -e.z;
        f32 p[3];
        for (u32 k = 0; k < 3; ++k) p[k] = b.m[3][k] + sx * b.m[0][k] + sy * b.m[1][k] + sz * b.m[2][k];
        lo = {std::fmin(lo.x, p[0]), std::fmin(lo.y, p[1]), std::fmin(lo.z, p[2]), 0.0f};
        hi = {std::fmax(hi.x, p[0]), std::fmax(hi.y, p[1]), std::fmax(hi.z, p[2]), 0.0f};
    }
    out->minpos = lo;
    out->maxpos = hi;
}

// Writes three vectors per joint, so `out` needs room for 3 * jointNum entries, or for 3 when
// jointNum is zero and the unit's world matrix stands in for a model without joints.
void uSimSoftBody::getSkinMatrices(VxVector4* out, u32 jointNum) const {
    auto rows = [out](u32 slot, const VxMatrix& m) {
        // Each output vector is a column of the matrix, with the translation part in w. The fourth
        // column is left out, as it is constant for such transforms.
        for (u32 r = 0; r < 3; ++r) out[slot * 3 + r] = {m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]};
    };
    if (jointNum == 0) {
        rows(0, mpTargetUnit->getWorldMatrixRef());
        return;
    }
    const rModel* model = mpTargetUnit->getModel();
    const VxMatrix* bind = model ? model->getFurtherMatrices() : nullptr;
    for (u32 i = 0; i < jointNum; ++i) {
        const VxMatrix& w = *getTargetJointMatrix(static_cast<s32>(i));
        // The model's matrix comes first, taking the vertex to the joint's space before the
        // joint's world matrix moves it. Joints beyond the model's own count have no such matrix
        // and use the world matrix alone.
        rows(i, bind && i < model->getJointNum() ? vxMul(bind[i], w) : w);
    }
}

bool uSimSoftBody::isTargetOrParent(const cUnit* unit) const {
    // The null test matters for a target without a parent: its getParent is null too, and a null
    // unit would otherwise count as a match. Ancestors above the direct parent are not considered.
    return unit && (unit == mpTargetUnit || unit == mpTargetUnit->getParent());
}

// ---- Math ----

VxMatrix uSimSoftBody::inverse(const VxMatrix& src) {
    VxMatrix out;
    vxInverseOrIdentity(src, &out);
    return out;
}

VxVector4 uSimSoftBody::quatFromMatrix(const VxMatrix& x) { return quaternionFromRows(x); }

VxMatrix uSimSoftBody::matrixFromQuat(const VxVector4& q) { return quaternionFrame(q); }

// Blends from the identity to d by the share a and normalises. A quarter turn about Z, (0, 0,
// 0.7071, 0.7071), with a = 0.5 becomes (0, 0, 0.3536, 0.8536) and then (0, 0, 0.3827, 0.9239), an
// eighth turn. Other shares give the angle approximately.
VxVector4 uSimSoftBody::shareRotation(VxVector4 d, f32 a) {
    // A quaternion and its negative are the same rotation; choosing w >= 0 makes the blend take
    // the shorter way. It also keeps the length above zero for a unit d and a share from 0 to 1.
    if (d.w < 0.0f) d = {-d.x, -d.y, -d.z, -d.w};
    const VxVector4 v{a * d.x, a * d.y, a * d.z, 1.0f + a * (d.w - 1.0f)};
    const f32 len = std::sqrt(vxDot4(v, v));
    return {v.x / len, v.y / len, v.z / len, v.w / len};
}

VxVector4 uSimSoftBody::transformPointProjective(const VxVector4& p, const VxMatrix& m) {
    const f32 h = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    // A point with a homogeneous coordinate of zero has no finite image. It returns the zero
    // vector, which callers cannot tell from a point that really lands on the origin.
    if (h == 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
    const VxVector4 t = vxTransformPoint(p, m);
    return {t.x / h, t.y / h, t.z / h, 0.0f};
}

// Fills twelve floats with the transposed matrix less its fourth column, the layout
// getSkinMatrices uses too. The translation lands in elements 3, 7 and 11.
void uSimSoftBody::writeRows(f32* out, const VxMatrix& m) {
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 4; ++c) out[r * 4 + c] = m.m[c][r];
}

// Packs a direction with components from -1 to 1 into one float: eight bits each for x and y,
// seven for z. The largest result is 255 + 256 * 255 + 65536 * 127 = 8388607, which a 32-bit float
// holds exactly; an eighth bit for z would exceed 2^24 - 1 only with a ninth.
f32 uSimSoftBody::packNormal(const VxVector4& d) {
    const f32 x = std::floor(((d.x + 1.0f) * 0.5f) * 255.0f);
    const f32 y = std::floor(((d.y + 1.0f) * 0.5f) * 255.0f);
    const f32 z = std::floor(((d.z + 1.0f) * 0.5f) * 127.0f);
    return x + 256.0f * y + 65536.0f * z;
}
