/*
 * Sets up and tears down a model unit's joints and runs the fixed sequence of steps that poses
 * them on each move. setModel() builds the joint arrays for a model resource, or keeps them when
 * the new model has the same joint count, and freeJoints() is the common way out, also after a
 * failed allocation. move() then takes the motion, solver and cross-fade results through to the
 * joints' world matrices and the bounds. The arrays, mJointNum and the palette handle belong
 * together and must change together.
 */
#include "engine/model/uModel.h"

#include <cstring>
#include <new>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxQuaternion.h"
#include "engine/model/rModel.h"
#include "engine/model/uModelMath.h"
#include "engine/render/scene/sScene.h"

using namespace nModelMath;

VX_DTI_DEFINE(uModel, uBaseModel, 0);

namespace {

// The number table of a model without joints: no number names a joint.
const u8* noJointTable() {
    // Built on the first call and shared by all units without a model, so mpNumberTable points at
    // 256 valid entries from construction on and is not owned by the unit.
    static const struct Table {
        u8 v[256];
        Table() { std::memset(v, uModel::kNoJoint, sizeof v); }
    } table;
    return table.v;
}

// The joint array with its 16-byte count header before it.
constexpr size_t kJointHeader = 16;

}  // namespace

uModel::uModel() : mpNumberTable(noJointTable()) { mDrawMode = kModelDrawPassMask; }

uModel::~uModel() {
    releaseJointAttributeTextures();
    releaseVertexTextures();
    freeJoints();
    // The unit gives back one reference for each list it still holds.
    for (rMotionList*& l : mpMotionList) {
        if (l) l->release();
        l = nullptr;
    }
    if (mpKeyFrameBlock) vxObjectFree(&Motion::DTI, mpKeyFrameBlock);
    mpKeyFrameBlock = nullptr;
}

void uModel::registerProperties(VxPropertyList* list) {
    uBaseModel::registerProperties(list);
    const u32 ro = VxProperty::ATTR_READONLY;
    list->addMember<VX_TYPE_U32>(this, "mModelStatus", &mModelStatus, ro);
    list->addMember<VX_TYPE_F32>(this, "mMotionBlurDist", &mMotionBlurDist);
    list->addMember<VX_TYPE_F32>(this, "mMotionBlurLimite", &mMotionBlurLimite);
    list->addMember<VX_TYPE_BOOL>(this, "mUpdateNormal", &mUpdateNormal);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &uModel::getMotionListProperty, &uModel::setMotionListProperty,
                             &uModel::getMotionListCount>(this, "mpMotionList");
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &uModel::getMotionProperty, nullptr, &uModel::getSlotCount>(this,
                                                                                                           "mMotion");
    list->addMember<VX_TYPE_U32>(this, "KeyFrameNum", &mKeyFrameLimit, ro);
    list->addMember<VX_TYPE_VECTOR3>(this, "mNullTransScale", &mNullTransScale);
    list->addMember<VX_TYPE_VECTOR3>(this, "mDeltaPos", &mDeltaPos);
    list->addMember<VX_TYPE_QUATERNION>(this, "mDeltaQuat", &mDeltaQuat);
    list->addAccessor<VX_TYPE_U32, &uModel::getBlendNum, &uModel::setBlendNum>(this, "mBlendNum");
    list->addMember<VX_TYPE_U32>(this, "mMotionCalcFlag", &mMotionCalcFlag);
    list->addMember<VX_TYPE_F32>(this, "mWaistOffset", &mWaistOffset);
    list->addMember<VX_TYPE_F32>(this, "mWaistAdjustFactor", &mWaistAdjustFactor);
    list->addMember<VX_TYPE_F32>(this, "mWaistAdjustSpeed", &mWaistAdjustSpeed);
    list->addMember<VX_TYPE_F32>(this, "mWaistAdjust", &mWaistAdjust, ro);
    list->addMember<VX_TYPE_F32>(this, "mHeelHeight", &mHeelHeight);
    list->addMember<VX_TYPE_BOOL>(this, "mAnkleAdjust", &mAnkleAdjust);
    list->addMember<VX_TYPE_BOOL>(this, "mFootAdjust", &mFootAdjust);
    list->addMember<VX_TYPE_F32>(this, "mRotInverseWeight", &mRotInverseWeight);
    list->addMember<VX_TYPE_VECTOR4>(this, "mBasePlane", &mBasePlane, ro);
    list->addMember<VX_TYPE_U32>(this, "mFootAdjustType", &mFootAdjustType);
    list->addMember<VX_TYPE_U32>(this, "mFootAdjustFilter", &mFootAdjustFilter);
    list->addMember<VX_TYPE_U32>(this, "mFootAdjustGroupBit", &mFootAdjustGroupBit);
    list->addMemberArray<VX_TYPE_F32>(this, "mMorphWeight", mMorphWeight);
    // The event only raises mPendingDependency; the calculation order is not rebuilt inside the
    // call.
    list->addEvent<&uModel::requestJointDependencyUpdate>(this, "Update Joint Dependency");
    list->addMember<VX_TYPE_BOOL>(this, "mShowJointNo", &mShowJointNo);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &uModel::getJointProperty, nullptr, &uModel::getJointNum>(this,
                                                                                                         "mJoint");
}

void uModel::setMotionListProperty(VxObject* list, u32 n) {
    // Null passes and empties the slot; an object of another class is ignored and the old list
    // stays.
    if (list && !list->isKindOf(&rMotionList::DTI)) return;
    setMotionList(n, static_cast<rMotionList*>(list));
}

// ---- Model and joint set-up ----

void uModel::freeJoints() {
    // The handle is tested because a unit may have joints without palette rows, for instance one
    // with VIEW_NO_SCENE_ENTRY set.
    if (mPaletteHandle != 0xFFFFFFFFu) releasePalette();
    freeSlotWork();
    if (mpJoints) {
        // The joints were made by placement new in a raw block, so they are destroyed by hand
        // before it is freed. This loop needs the old mJointNum, which is why the count is cleared
        // only further down.
        for (u32 i = 0; i < mJointNum; ++i) mpJoints[i].~Joint();
        // The allocation starts 16 bytes before the first joint, at the count header, and must be
        // freed from there.
        vxObjectFree(&Joint::DTI, reinterpret_cast<u8*>(mpJoints) - kJointHeader);
    }
    mpJoints = nullptr;
    if (mpCalcOrder) vxObjectFree(&DTI, mpCalcOrder);
    mpCalcOrder = nullptr;
    if (mpRestQuat) vxObjectFree(&DTI, mpRestQuat);
    mpRestQuat = nullptr;
    if (mpFadePose) vxObjectFree(&DTI, mpFadePose);
    mpFadePose = nullptr;
    mJointNum = 0;
    mPaletteWarmUp = 2;
}

void uModel::setModel(rModel* model) {
    if (model == jointModel()) return;
    // Tried before anything is changed, so a failure here leaves the old model and its joints in
    // place.
    if (mKeyFrameLimit != 0 && !mpKeyFrameBlock && !allocSlotWork()) return;
    mModelStatus = 0;
    // Must be read before uBaseModel::setModel() replaces the resource, since the comparison below
    // needs both models.
    const rModel* old = jointModel();
    const u32 newCount = model ? model->getJointNum() : 0;
    bool keepJoints = false;
    // The arrays are sized by joint count: going from 60 to 72 joints frees them, while 60 to 60
    // reuses them.
    if (!model || newCount != mJointNum) {
        freeJoints();
    } else if (old && newCount == old->getJointNum() &&
               std::memcmp(old->getJoints(), model->getJoints(), sizeof(rModel::Joint) * newCount) == 0) {
        // Byte-identical joint records mean the same skeleton, so the current pose survives the
        // swap instead of being reset from the new model.
        keepJoints = true;
    }
    uBaseModel::setModel(model);
    if (!model) {
        mpNumberTable = noJointTable();
        createVertexTextures();
        return;
    }
    mpNumberTable = model->getJointTable();
    if (!mpJoints && newCount > 0) {
        // The 16-byte header keeps the first joint on the block's 16-byte alignment. The four
        // allocations are checked together below, so each may fail on its own.
        auto* block = static_cast<u8*>(vxObjectTryAlloc(&Joint::DTI, kJointHeader + sizeof(Joint) * newCount, 16));
        mpCalcOrder = static_cast<u8*>(vxObjectTryAlloc(&DTI, newCount, 16));
        mpRestQuat = static_cast<VxVector4*>(vxObjectTryAlloc(&DTI, sizeof(VxVector4) * newCount, 16));
        mpFadePose = static_cast<FadePose*>(vxObjectTryAlloc(&DTI, sizeof(FadePose) * newCount, 16));
        if (block) {
            std::memcpy(block, &newCount, sizeof newCount);
            mpJoints = reinterpret_cast<Joint*>(block + kJointHeader);
            for (u32 i = 0; i < newCount; ++i) ::new (&mpJoints[i]) Joint();
        }
        // Set before the check because freeJoints() destroys mJointNum joints if one of the other
        // allocations failed.
        mJointNum = newCount;
        if (!block || !mpCalcOrder || !mpRestQuat || !mpFadePose || !allocSlotWork()) {
            // Without its joints the model cannot be shown: it is let go.
            if (!block) mJointNum = 0;
            // Copes with a partial set, as it tests each pointer before freeing it. The unit then
            // ends up as if setModel(nullptr) had been called, with no joints and the shared empty
            // table.
            freeJoints();
            uBaseModel::setModel(nullptr);
            mpNumberTable = noJointTable();
            return;
        }
        for (u32 i = 0; i < newCount; ++i) ::new (&mpFadePose[i]) FadePose();
        // Comes after the last failure exit, so that path has no new rows to return. Units kept
        // out of the scene get none.
        if ((getViewFlags() & VIEW_NO_SCENE_ENTRY) == 0) mPaletteHandle = allocatePalette(newCount);
    }
    if (!keepJoints) initJointsFromModel();
    createVertexTextures();
}

// ---- Per-update steps ----

void uModel::move() {
    // The order matters: the motion writes the local poses, postMotion() corrects and fades them,
    // and the matrices are built from the result. Without a model the motion is skipped, but the
    // unit's own matrices are still updated.
    updateViewDraw();
    updateJointAttributeTexture();
    if (jointModel()) updateMotion();
    postMotion();
    updateLocalMatrix();
    updateWorldMatrix();
}

void uModel::postMotion() {
    // Rotation and position without the unit's scale. It has to be ready before solveJointTypes(),
    // which takes it as its base; the cross-fade comes last so that it blends toward the solved
    // pose.
    mUnscaledLocal = quaternionToMatrix(mQuat);
    mUnscaledLocal.m[3][0] = mPos.x, mUnscaledLocal.m[3][1] = mPos.y, mUnscaledLocal.m[3][2] = mPos.z;
    mUnscaledLocal.m[3][3] = 1.0f;
    if (mSolverJoints) solveJointTypes();
    applyCrossFade();
}

void uModel::updateLocalMatrix() { uCoord::updateLocalMatrix(); }

void uModel::updateWorldMatrix() { updateJoints(0); }

void uModel::updateJoints(u32 flags) {
    uBaseModel::updateWorldMatrix();
    // Flag 4 stops after the unit's own matrix and flag 1 leaves out the bounds; 0, as
    // updateWorldMatrix() passes, does everything. The bounds come last because they are taken
    // from the joints' new matrices.
    if (flags & 4u) return;
    updateJointMatrices(mpCalcOrder, mJointNum, flags);
    if (!isActiveAndDrawOn()) mPaletteWarmUp = 2;
    // Bit 0 records that the joint matrices have been computed for the current model; setModel()
    // clears it.
    if (jointModel()) mModelStatus |= 1u;
    if (!(flags & 1u)) updateBoundsFromJoints();
}

void uModel::shiftOrigin(const VxVector4& offset, const VxVector4& second) {
    uCoord::shiftOrigin(offset, second);
    // Moves the finished matrices along with the unit, so they are right before the next update.
    // Only the translation row changes: a joint at x = 1010 shifted by -1000 lands at 10 with its
    // rotation and scale untouched.
    for (u32 i = 0; i < mJointNum; ++i) {
        mpJoints[i].mWorld.m[3][0] += offset.x;
        mpJoints[i].mWorld.m[3][1] += offset.y;
        mpJoints[i].mWorld.m[3][2] += offset.z;
    }
}

bool uModel::probeGround(Joint*, VxVector4*) { return false; }

bool uModel::adjustLimbEnd(Joint*, VxVector4*) { return false; }

// ---- The model unit base's part ----

const rModel* uModel::jointModel() const { return mpModel; }

// Shares bit 6 of mFlagsB with worldNotPlain() below; the two must stay in step.
void uModel::markWorldNotPlain() { mFlagsB |= 1u << 6; }

bool uModel::worldNotPlain() const { return (mFlagsB & (1u << 6)) != 0; }

void uModel::setJointBounds(const VxVector4& centre, f32 radius, const VxVector4& halfExtents) {
    // The sphere's fourth word is its radius. The box is axis-aligned in world space, an identity
    // matrix moved to the centre, with its size in mBoxExtent. Of the light sphere only the centre
    // follows, and its fourth word is kept.
    mSphere = {centre.x, centre.y, centre.z, radius};
    mBox = vxIdentity();
    mBox.m[3][0] = centre.x, mBox.m[3][1] = centre.y, mBox.m[3][2] = centre.z;
    mBoxExtent = {halfExtents.x, halfExtents.y, halfExtents.z, 0.0f};
    mLightSphere.x = centre.x, mLightSphere.y = centre.y, mLightSphere.z = centre.z;
}

u32 uModel::allocatePalette(u32 matrixCount) {
    sScene* scene = sScene::getInstance();
    // Without a scene the unit simply has no rows, which setModel() does not treat as a failure.
    return scene ? scene->allocPaletteRows(matrixCount) : sScene::kPaletteNone;
}

void uModel::releasePalette() {
    if (sScene* scene = sScene::getInstance()) scene->freePaletteRows(mPaletteHandle);
    // Reset even when the scene is already gone, so a stale handle is never handed to a later
    // scene.
    mPaletteHandle = sScene::kPaletteNone;
}
