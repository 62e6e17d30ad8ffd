/*
 * Loads, saves and indexes the sound requests of rigid bodies, soft bodies and joints. The three
 * resources share one path: the file is read into a scratch resource, moveArray hands its entries
 * over, the conversion tables are copied, and the index is rebuilt. The indexes hold positions in
 * the entry arrays and are not stored, so buildTables or buildIndex has to run after a change to
 * the entries. Until the first build the lookups answer -1.
 */
#include "engine/sound/rSoundPhysics.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/sound/uSoundSe.h"

VX_DTI_DEFINE(rSoundPhysicsRigidBody, cResource, 0);
VX_DTI_DEFINE_NAMED(rSoundPhysicsRigidBody::cSoundFirstRequestData, "rSoundPhysicsRigidBody::cSoundFirstRequestData",
                    VxObject, 0);
VX_DTI_DEFINE_NAMED(rSoundPhysicsRigidBody::cSoundFinishRequestData, "rSoundPhysicsRigidBody::cSoundFinishRequestData",
                    VxObject, 0);
VX_DTI_DEFINE_NAMED(rSoundPhysicsRigidBody::cSoundSlideRequestData, "rSoundPhysicsRigidBody::cSoundSlideRequestData",
                    VxObject, 0);
VX_DTI_DEFINE_NAMED(rSoundPhysicsRigidBody::cSoundRollRequestData, "rSoundPhysicsRigidBody::cSoundRollRequestData",
                    VxObject, 0);
VX_DTI_DEFINE_NAMED(rSoundPhysicsRigidBody::cSoundPhysicsRequestData,
                    "rSoundPhysicsRigidBody::cSoundPhysicsRequestData", VxObject, 0);
VX_DTI_DEFINE(rSoundPhysicsSoftBody, cResource, 0);
// The rigid body has a nested class of the same short name, so the registered name carries the
// outer class to keep the two apart.
VX_DTI_DEFINE_NAMED(rSoundPhysicsSoftBody::cSoundPhysicsRequestData, "rSoundPhysicsSoftBody::cSoundPhysicsRequestData",
                    VxObject, 0);
VX_DTI_DEFINE(rSoundPhysicsJoint, cResource, 0);
VX_DTI_DEFINE_NAMED(rSoundPhysicsJoint::cSoundJointRequestData, "rSoundPhysicsJoint::cSoundJointRequestData", VxObject,
                    0);

namespace {

constexpr u32 kSoundPhysicsObjectCapacity = 0x10000;

// Reads the object file into a scratch resource of the same class; a file
// that cannot be read changes nothing.
template <class R>
bool readInto(R& scratch, VxStream* stream) {
    VxSerializer s;
    s.setObjectCapacity(kSoundPhysicsObjectCapacity);
    return stream && s.loadBinary(stream, 1, &scratch, VxSerializer::MODE_ALL);
}

template <class R>
bool writeFrom(R& self, VxStream* stream) {
    VxSerializer s;
    s.setObjectCapacity(kSoundPhysicsObjectCapacity);
    return stream && s.saveBinary(stream, 1, &self, VxSerializer::MODE_ALL, &R::DTI);
}

// Moves the elements of one owning array into another (whose own are deleted).
void moveArray(VxArray& to, VxArray& from) {
    // The two arrays must be different ones, as this would otherwise delete the entries about to
    // be moved. Ownership of the source is switched off before it is emptied, or the resize could
    // delete objects the target now holds; afterwards it is switched on again, so the source is an
    // ordinary owning array.
    to.deleteAll(true);
    for (u32 i = 0; i < from.getLength(); ++i) to.push(from.get(i));
    from.mAutoDelete = false;
    from.resize(0);
    from.mAutoDelete = true;
}

template <class C>
void addRequest(VxPropertyList* list, C* self) {
    // The resource goes through its setter rather than straight to the field, so that reading a
    // file also updates the counted reference. The number is plain data and is registered
    // directly.
    list->addAccessorCustom<&C::getSoundRequest, &C::setSoundRequest>(self, "SoundRequest", "resource");
    list->addMember<VX_TYPE_U32>(self, "ReqNo", &self->mReqNo);
}

}  // namespace

// Holding null gives up the entry's counted reference to its request resource.
cSoundPhysicsRequest::~cSoundPhysicsRequest() { nSoundUnit::hold(&mpSoundRequest, nullptr); }

void cSoundPhysicsRequest::setSoundRequest(cResource* const* request) {
    // Both a null argument and a pointer to null clear the request.
    nSoundUnit::hold(&mpSoundRequest, request ? *request : nullptr);
}

// ---- Rigid body ----

void rSoundPhysicsRigidBody::cSoundFirstRequestData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S8>(this, "TargetMaterialNo", &mTargetMaterialNo);
    addRequest(list, this);
}

void rSoundPhysicsRigidBody::cSoundFinishRequestData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S8>(this, "TargetMaterialNo", &mTargetMaterialNo);
    addRequest(list, this);
}

void rSoundPhysicsRigidBody::cSoundSlideRequestData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S8>(this, "TargetMaterialNo", &mTargetMaterialNo);
    list->addMember<VX_TYPE_F32>(this, "Speed", &mThreshold);
    addRequest(list, this);
}

void rSoundPhysicsRigidBody::cSoundRollRequestData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S8>(this, "TargetMaterialNo", &mTargetMaterialNo);
    // The property is in revolutions while the field is in radians: 0.5 in the file becomes about
    // 3.1416 in mThreshold. Comparisons against mThreshold, such as the sort in buildTables,
    // therefore work in radians.
    list->addAccessor<VX_TYPE_F32, &cSoundRollRequestData::getRevolution, &cSoundRollRequestData::setRevolution>(
        this, "Revolution");
    addRequest(list, this);
}

void rSoundPhysicsRigidBody::cSoundPhysicsRequestData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S8>(this, "TargetMaterialNo", &mTargetMaterialNo);
    list->addMember<VX_TYPE_F32>(this, "Force", &mThreshold);
    addRequest(list, this);
}

rSoundPhysicsRigidBody::rSoundPhysicsRigidBody() {
    mAttr = 22;
    for (VxArray& a : mData) a.mAutoDelete = true;
    // The conversion table starts as the identity, so material 5 maps to 5 until a load replaces
    // it.
    for (u32 m = 0; m < kMaterials; ++m) mMaterialNoConvTbl[m] = static_cast<s8>(m);
    // The rows have no initial value in the class, so they are set here for getRow to find no
    // entry before the first build.
    for (auto& row : mRow)
        for (s32& r : row) r = -1;
}

rSoundPhysicsRigidBody::~rSoundPhysicsRigidBody() {
    for (VxArray& a : mData) a.deleteAll(true);
}

void rSoundPhysicsRigidBody::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "mSoundFirstDataArray", &mData[KIND_FIRST]);
    list->addMember<VX_TYPE_CLASS>(this, "mSoundFinishDataArray", &mData[KIND_FINISH]);
    list->addMember<VX_TYPE_CLASS>(this, "mSoundSlideDataArray", &mData[KIND_SLIDE]);
    list->addMember<VX_TYPE_CLASS>(this, "mSoundRollDataArray", &mData[KIND_ROLL]);
    list->addMember<VX_TYPE_CLASS>(this, "mSoundPhysicsDataArray", &mData[KIND_PHYSICS]);
    // These two arrays are indexed by Kind, so the order of the enum is part of the stored form.
    list->addMemberArray<VX_TYPE_BOOL>(this, "mIsUsingMaterialNo", mIsUsingMaterialNo);
    list->addMemberArray<VX_TYPE_BOOL>(this, "mEnableRequestDuringContact", mEnableRequestDuringContact);
    list->addMemberArray<VX_TYPE_S8>(this, "mMaterialNoConvTbl", mMaterialNoConvTbl);
}

const rSoundPhysicsRigidBody::cSoundRequestDataBase* rSoundPhysicsRigidBody::getData(u32 kind, u32 i) const {
    // The cast gives null for an empty slot or an object of another class, so callers have to
    // check the result.
    return kind < KIND_NUM ? dynamic_cast<const cSoundRequestDataBase*>(mData[kind].get(i)) : nullptr;
}

s32 rSoundPhysicsRigidBody::getRow(u32 kind, s32 material) const {
    // The upper bound matters because the any-material entry sits at index 64: without it, asking
    // for material 64 would return that entry. There is no fallback from a material to the
    // any-material entry; a caller wanting one asks again with -1.
    if (kind >= KIND_NUM || material < -1 || material >= static_cast<s32>(kMaterials)) return -1;
    return mRow[kind][material < 0 ? kAnyMaterialRow : static_cast<u32>(material)];
}

void rSoundPhysicsRigidBody::buildTables() {
    // Each kind is cleaned, sorted if it has thresholds, and then indexed, in that order: the sort
    // casts without checking, and the rows record positions that a later sort or erase would make
    // stale.
    for (u32 k = 0; k < KIND_NUM; ++k) {
        for (s32& r : mRow[k]) r = -1;
        VxArray& a = mData[k];
        // Entries of another class, or none, are dropped.
        for (u32 i = a.getLength(); i-- > 0;)
            if (!dynamic_cast<cSoundRequestDataBase*>(a.get(i))) a.erase(i);
        const bool byMaterial = mIsUsingMaterialNo[k];
        // First and finish contacts have no threshold property, so they stay in file order.
        if (k >= KIND_SLIDE) {
            // Higher materials first (-1 last), then the higher threshold.
            a.sort(
                [](VxObject* x, VxObject* y, void* user) {
                    const auto* a1 = static_cast<cSoundRequestDataBase*>(x);
                    const auto* b1 = static_cast<cSoundRequestDataBase*>(y);
                    // The comparison captures nothing, so the material flag of this kind arrives
                    // through the user pointer. With the flag off, entries are ordered by
                    // threshold alone.
                    if (*static_cast<bool*>(user)) {
                        if (a1->mTargetMaterialNo != b1->mTargetMaterialNo)
                            return a1->mTargetMaterialNo < b1->mTargetMaterialNo;
                    }
                    return a1->mThreshold < b1->mThreshold;
                },
                const_cast<bool*>(&mIsUsingMaterialNo[k]));
        }
        // Without material numbers the rows stay at -1 and the kind is one list starting at index
        // 0.
        if (!byMaterial) continue;
        // Slide entries sorted as material 7 speed 1, material 3 speed 5, material 3 speed 2 and
        // material -1 speed 9 give row 7 = 0, row 3 = 1 and the any-material row = 3. From a row
        // onwards the thresholds fall until the material changes.
        for (u32 i = 0; i < a.getLength(); ++i) {
            const s32 m = static_cast<cSoundRequestDataBase*>(a.get(i))->mTargetMaterialNo;
            if (m < -1 || m >= static_cast<s32>(kMaterials)) continue;  // outside the rows
            s32& row = mRow[k][m < 0 ? kAnyMaterialRow : static_cast<u32>(m)];
            // Contacts: the last entry of a material; the sorted kinds: the first.
            if (k < KIND_SLIDE || row < 0) row = static_cast<s32>(i);
        }
    }
}

// The rows are not taken along, so the caller has to run buildTables afterwards, as load does.
void rSoundPhysicsRigidBody::takeFrom(rSoundPhysicsRigidBody& other) {
    for (u32 k = 0; k < KIND_NUM; ++k) {
        moveArray(mData[k], other.mData[k]);
        mIsUsingMaterialNo[k] = other.mIsUsingMaterialNo[k];
        mEnableRequestDuringContact[k] = other.mEnableRequestDuringContact[k];
    }
    for (u32 m = 0; m < kMaterials; ++m) mMaterialNoConvTbl[m] = other.mMaterialNoConvTbl[m];
}

bool rSoundPhysicsRigidBody::load(VxStream* stream) {
    rSoundPhysicsRigidBody scratch;
    if (!readInto(scratch, stream)) return false;
    takeFrom(scratch);
    buildTables();
    return true;
}

bool rSoundPhysicsRigidBody::save(VxStream* stream) { return writeFrom(*this, stream); }

// ---- Soft body ----

void rSoundPhysicsSoftBody::cSoundPhysicsRequestData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "Id", &mId);
    list->addMember<VX_TYPE_F32>(this, "Distance", &mDistance);
    addRequest(list, this);
}

rSoundPhysicsSoftBody::rSoundPhysicsSoftBody() {
    mData.mAutoDelete = true;
    // Identifiers map to themselves and have no first entry until a load fills both tables.
    for (u32 i = 0; i < kIds; ++i) mIdConvTbl[i] = i, mFirst[i] = -1;
}

void rSoundPhysicsSoftBody::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "mSoundPhysicsDataArray", &mData);
    list->addMemberArray<VX_TYPE_U32>(this, "mIdConvTbl", mIdConvTbl);
}

const rSoundPhysicsSoftBody::cSoundPhysicsRequestData* rSoundPhysicsSoftBody::getData(u32 i) const {
    return dynamic_cast<const cSoundPhysicsRequestData*>(mData.get(i));
}

// Sorts twice: once by distance alone to find the largest, then into the order that lookups use.
// Entries with identifiers of 64 or more stay in the array and count towards the largest distance,
// but get no first index.
void rSoundPhysicsSoftBody::buildIndex() {
    for (u32 i = mData.getLength(); i-- > 0;)
        if (!dynamic_cast<cSoundPhysicsRequestData*>(mData.get(i))) mData.erase(i);
    auto byDistance = [](VxObject* x, VxObject* y, void*) {
        return static_cast<cSoundPhysicsRequestData*>(x)->mDistance <
            static_cast<cSoundPhysicsRequestData*>(y)->mDistance;
    };
    // An empty array leaves mLargestDistance as it was, which is 100 on a new resource.
    if (mData.getLength() != 0) {
        mData.sort(byDistance, nullptr);
        mLargestDistance = static_cast<cSoundPhysicsRequestData*>(mData.get(0))->mDistance;
    }
    // Final order is by rising identifier, then rising distance, so a first index points at the
    // nearest entry. Identifier and distance pairs 2/5, 0/3 and 2/1 become 0/3, 2/1, 2/5, giving
    // first indexes 0 for identifier 0 and 1 for identifier 2.
    mData.sort(
        [](VxObject* x, VxObject* y, void*) {
            const auto* a = static_cast<cSoundPhysicsRequestData*>(x);
            const auto* b = static_cast<cSoundPhysicsRequestData*>(y);
            return a->mId != b->mId ? a->mId > b->mId : a->mDistance > b->mDistance;
        },
        nullptr);
    for (s32& f : mFirst) f = -1;
    // Starts outside the valid identifiers, so the first entry counts as a new group even when its
    // identifier is 0.
    u32 previous = kIds + 1;
    for (u32 i = 0; i < mData.getLength(); ++i) {
        const u32 id = getData(i)->mId;
        if (id != previous && id < kIds) mFirst[id] = static_cast<s32>(i);
        previous = id;
    }
}

bool rSoundPhysicsSoftBody::load(VxStream* stream) {
    rSoundPhysicsSoftBody scratch;
    if (!readInto(scratch, stream)) return false;
    // Nothing of this resource has changed before this point, so a failed read leaves the entries,
    // table and index matching each other.
    moveArray(mData, scratch.mData);
    for (u32 i = 0; i < kIds; ++i) mIdConvTbl[i] = scratch.mIdConvTbl[i];
    buildIndex();
    return true;
}

bool rSoundPhysicsSoftBody::save(VxStream* stream) { return writeFrom(*this, stream); }

// ---- Joint ----

void rSoundPhysicsJoint::cSoundJointRequestData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "JointNo", &mJointNo);
    list->addMember<VX_TYPE_F32>(this, "Speed", &mSpeed);
    list->addMember<VX_TYPE_S32>(this, "SoundJointNo", &mSoundJointNo);
    addRequest(list, this);
}

rSoundPhysicsJoint::rSoundPhysicsJoint() {
    mData.mAutoDelete = true;
    for (u32 i = 0; i < kJoints; ++i) mJointNoConvTbl[i] = i, mFirst[i] = -1;
}

void rSoundPhysicsJoint::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "mSoundJointDataArray", &mData);
    list->addMemberArray<VX_TYPE_U32>(this, "mJointNoConvTbl", mJointNoConvTbl);
}

const rSoundPhysicsJoint::cSoundJointRequestData* rSoundPhysicsJoint::getData(u32 i) const {
    return dynamic_cast<const cSoundJointRequestData*>(mData.get(i));
}

// Groups the entries by joint, slowest first within a joint, and records where each group starts.
// Unlike the sorted rigid body kinds, speeds rise from the first index onwards. Joint numbers of
// 500 or more keep their entries but cannot be found through getFirstIndex.
void rSoundPhysicsJoint::buildIndex() {
    for (u32 i = mData.getLength(); i-- > 0;)
        if (!dynamic_cast<cSoundJointRequestData*>(mData.get(i))) mData.erase(i);
    mData.sort(
        [](VxObject* x, VxObject* y, void*) {
            const auto* a = static_cast<cSoundJointRequestData*>(x);
            const auto* b = static_cast<cSoundJointRequestData*>(y);
            return a->mJointNo != b->mJointNo ? a->mJointNo > b->mJointNo : a->mSpeed > b->mSpeed;
        },
        nullptr);
    for (s32& f : mFirst) f = -1;
    u32 previous = kJoints + 1;
    for (u32 i = 0; i < mData.getLength(); ++i) {
        const u32 joint = getData(i)->mJointNo;
        if (joint != previous && joint < kJoints) mFirst[joint] = static_cast<s32>(i);
        previous = joint;
    }
}

bool rSoundPhysicsJoint::load(VxStream* stream) {
    rSoundPhysicsJoint scratch;
    if (!readInto(scratch, stream)) return false;
    moveArray(mData, scratch.mData);
    // The conversion table is copied apart from the index: buildIndex groups by the joint number
    // as stored in each entry, without converting it.
    for (u32 i = 0; i < kJoints; ++i) mJointNoConvTbl[i] = scratch.mJointNoConvTbl[i];
    buildIndex();
    return true;
}

bool rSoundPhysicsJoint::save(VxStream* stream) { return writeFrom(*this, stream); }
