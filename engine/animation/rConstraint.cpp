/*
 * Loads and saves the settings resources of the joint constraints, in two file styles. Raw files
 * share one path: readRaw checks a common header, fills a small local buffer and hands back the ID
 * and priority, and the class then decodes its fields at fixed offsets. Object files go through
 * loadObject and saveObject, where the serializer works from the property list, so
 * registerProperties decides what such a file holds. In both styles the resource's own settings
 * change only after all reading has succeeded, and a refused file is reported on stderr.
 */
#include "engine/animation/rConstraint.h"

#include <cstdio>
#include <cstring>

#include "engine/animation/uConstraint.h"
#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/core/VxStream.h"

// Registered as abstract: it supplies the shared ID, priority and header reading, while the types
// below it stand for actual constraints.
VX_DTI_DEFINE(rConstraint, cResource, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(rCnsScaleNormalize, rConstraint, 0);
VX_DTI_DEFINE(rCnsRotateLimit, rConstraint, 0);
VX_DTI_DEFINE(rCnsLookAt, rConstraint, 0);
VX_DTI_DEFINE(rCnsLookAtEyeball, rConstraint, 0);
VX_DTI_DEFINE(rCnsParent, rConstraint, 0);
VX_DTI_DEFINE(rCnsParentN, rConstraint, 0);
VX_DTI_DEFINE(rCnsMatrix, rConstraint, 0);
VX_DTI_DEFINE(rCnsJointOffset, rConstraint, 0);
VX_DTI_DEFINE(rCnsIK, rConstraint, 0);
// The parent is cResource and not rConstraint, in line with its property list, which leaves out
// the constraint ID and priority.
VX_DTI_DEFINE(rCnsTinyIK, cResource, 0);
// The entries of rCnsIK's mJoint array are registered as class properties, so the nested type
// needs a type entry and a property list of its own.
VX_DTI_DEFINE_NAMED(rCnsIK::JointInfo, "rCnsIK::JointInfo", VxObject, 0);

namespace {

constexpr u32 kRawVersion = 0;

// Three packed floats, 12 bytes; the vector's fourth component is not in the file and becomes 0.
VxVector4 readFloat3(const u8* p) { return {readLEF32(p), readLEF32(p + 4), readLEF32(p + 8), 0.0f}; }

}  // namespace

// ---- rConstraint ----

rConstraint::rConstraint() { mAttr = 16; }

// Subclasses call this first, so the priority and ID lead their lists. The ID's property name is
// "mID" although the member is mCnsID.
void rConstraint::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mPri", &mPri);
    list->addMember<VX_TYPE_U32>(this, "mID", &mCnsID);
}

// Takes over the ID and priority of a live constraint unit; a null unit leaves both as they are.
void rConstraint::storeUnitSettings(const uConstraint* unit) {
    if (!unit) return;
    mCnsID = unit->mID;
    mPri = unit->mPriority;
}

// getDTI names the concrete class, so one helper serves all the resources. It only reports; the
// caller still has to return false.
void rConstraint::refuse(const char* what) const {
    std::fprintf(stderr, "%s %s: %s\n", getDTI()->getName(), mPath, what);
}

// Reads the part all raw files share: magic, version, ID and priority as four little-endian words,
// then size bytes of class data. The outputs id and pri are set only on success, so callers may
// leave them uninitialised but must not use them after false. The data buffer can be partly
// overwritten by a short read, which is why callers pass a local one and not their members.
bool rConstraint::readRaw(VxStream* stream, u32 magic, u8* data, u32 size, u32* id, u32* pri) const {
    u8 header[kHeaderSize];
    if (!stream || stream->read(header, kHeaderSize) != kHeaderSize) {
        refuse("the header is cut short");
        return false;
    }
    if (readLE32(header) != magic || readLE32(header + 4) != kRawVersion) {
        refuse("another magic or version");
        return false;
    }
    // A size of 0 asks for the header alone, and data is then not touched.
    if (size != 0 && stream->read(data, size) != size) {
        refuse("the data is cut short");
        return false;
    }
    *id = readLE32(header + 8);
    *pri = readLE32(header + 12);
    return true;
}

// ---- rCnsScaleNormalize ----

void rCnsScaleNormalize::registerProperties(VxPropertyList* list) {
    rConstraint::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mJointNo", &mJointNo);
}

// The pattern of the fixed-size loads here: read everything into the local buffer, leave on
// failure with the members untouched, then assign. The stream is not read again after readRaw, so
// nothing can fail halfway through the assignments.
bool rCnsScaleNormalize::load(VxStream* stream) {
    u8 d[kDataSize];
    u32 id, pri;
    if (!readRaw(stream, kMagic, d, kDataSize, &id, &pri)) return false;
    mCnsID = id, mPri = pri;
    mJointNo = readLE32(d);
    return true;
}

// ---- rCnsRotateLimit ----

void rCnsRotateLimit::registerProperties(VxPropertyList* list) {
    rConstraint::registerProperties(list);
    list->addAccessor<VX_TYPE_U8, &rCnsRotateLimit::getJointNo, &rCnsRotateLimit::setJointNo>(this, "mData.jointNo");
    list->addAccessor<VX_TYPE_U8, &rCnsRotateLimit::getOrder, &rCnsRotateLimit::setOrder>(this, "mData.order");
    list->addAccessor<VX_TYPE_U8, &rCnsRotateLimit::getAxis, &rCnsRotateLimit::setAxis>(this, "mData.axis");
    list->addMember<VX_TYPE_VECTOR3>(this, "mData.rotMax", &mData.rotMax);
    list->addMember<VX_TYPE_VECTOR3>(this, "mData.rotMin", &mData.rotMin);
}

// Byte 3 is skipped, which puts the vectors on a 4-byte boundary: the maximum at bytes 4 to 15,
// the minimum at 16 to 27. The maximum comes first in the file.
bool rCnsRotateLimit::load(VxStream* stream) {
    u8 d[kDataSize];
    u32 id, pri;
    if (!readRaw(stream, kMagic, d, kDataSize, &id, &pri)) return false;
    mCnsID = id, mPri = pri;
    mData.jointNo = d[0];
    mData.order = d[1];
    mData.axis = d[2];
    mData.rotMax = readFloat3(d + 4);
    mData.rotMin = readFloat3(d + 16);
    return true;
}

// ---- rCnsLookAt ----

void rCnsLookAt::registerProperties(VxPropertyList* list) {
    rConstraint::registerProperties(list);
    list->addAccessor<VX_TYPE_U8, &rCnsLookAt::getJointNo, &rCnsLookAt::setJointNo>(this, "mData.jointNo");
    list->addAccessor<VX_TYPE_U8, &rCnsLookAt::getDir, &rCnsLookAt::setDir>(this, "mData.dir");
    list->addAccessor<VX_TYPE_U8, &rCnsLookAt::getUp, &rCnsLookAt::setUp>(this, "mData.up");
    list->addAccessor<VX_TYPE_U8, &rCnsLookAt::getTargetJointNo, &rCnsLookAt::setTargetJointNo>(this,
                                                                                                "mData.targetJointNo");
    list->addMember<VX_TYPE_VECTOR3>(this, "mData.targetPos", &mData.targetPos);
}

// The file order is dir, up, joint, target joint, which differs from the order of the property
// list. The position follows directly at byte 4, with no byte skipped.
bool rCnsLookAt::load(VxStream* stream) {
    u8 d[kDataSize];
    u32 id, pri;
    if (!readRaw(stream, kMagic, d, kDataSize, &id, &pri)) return false;
    mCnsID = id, mPri = pri;
    mData.dir = d[0];
    mData.up = d[1];
    mData.jointNo = d[2];
    mData.targetJointNo = d[3];
    mData.targetPos = readFloat3(d + 4);
    return true;
}

// ---- rCnsLookAtEyeball ----

void rCnsLookAtEyeball::registerProperties(VxPropertyList* list) {
    rConstraint::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTargetPos", &mTargetPos);
    list->addMember<VX_TYPE_U32>(this, "mTargetJointNo", &mTargetJointNo);
    list->addMember<VX_TYPE_U32>(this, "mREyeJointNo", &mREyeJointNo);
    list->addMember<VX_TYPE_U32>(this, "mLEyeJointNo", &mLEyeJointNo);
    list->addMember<VX_TYPE_F32>(this, "mRotLimitInside", &mRotLimitInside);
    list->addMember<VX_TYPE_F32>(this, "mRotLimitOutside", &mRotLimitOutside);
    list->addMember<VX_TYPE_F32>(this, "mRotLimitUp", &mRotLimitUp);
    list->addMember<VX_TYPE_F32>(this, "mRotLimitDown", &mRotLimitDown);
}

// Sets the defaults of an eyeball constraint; the ID and priority stay as they are. A load need
// not call this first, because it assigns every field reset here.
void rCnsLookAtEyeball::clearData() {
    mTargetPos = {0, 0, 0, 0};
    mTargetJointNo = mREyeJointNo = mLEyeJointNo = 255;
    mRotLimitInside = mRotLimitOutside = mRotLimitUp = mRotLimitDown = 180.0f;
}

// The target position takes bytes 0 to 11, then come three joint numbers as full 32-bit words at
// 12, 16 and 20, and four limits from 24 to 39.
bool rCnsLookAtEyeball::load(VxStream* stream) {
    u8 d[kDataSize];
    u32 id, pri;
    if (!readRaw(stream, kMagic, d, kDataSize, &id, &pri)) return false;
    mCnsID = id, mPri = pri;
    mTargetPos = readFloat3(d);
    mTargetJointNo = readLE32(d + 12);
    mREyeJointNo = readLE32(d + 16);
    mLEyeJointNo = readLE32(d + 20);
    mRotLimitInside = readLEF32(d + 24);
    mRotLimitOutside = readLEF32(d + 28);
    mRotLimitUp = readLEF32(d + 32);
    mRotLimitDown = readLEF32(d + 36);
    return true;
}

// ---- rCnsParent ----

void rCnsParent::registerProperties(VxPropertyList* list) {
    rConstraint::registerProperties(list);
    list->addAccessor<VX_TYPE_U16, &rCnsParent::getAttr, &rCnsParent::setAttr>(this, "mData.attr");
    list->addAccessor<VX_TYPE_U8, &rCnsParent::getJointNo, &rCnsParent::setJointNo>(this, "mData.jointNo");
    list->addAccessor<VX_TYPE_U8, &rCnsParent::getParentNo, &rCnsParent::setParentNo>(this, "mData.parentNo");
}

// The whole record is four bytes: a 16-bit attribute word, then one byte each for the joint and
// its parent.
bool rCnsParent::load(VxStream* stream) {
    u8 d[kDataSize];
    u32 id, pri;
    if (!readRaw(stream, kMagic, d, kDataSize, &id, &pri)) return false;
    mCnsID = id, mPri = pri;
    mData.attr = readLE16(d);
    mData.jointNo = d[2];
    mData.parentNo = d[3];
    return true;
}

// ---- rCnsParentN ----

rCnsParentN::~rCnsParentN() { clearData(); }

// The attribute word lives in mAttr2, apart from the mAttr that the rConstraint constructor sets,
// though its property is called "mData.attr". The joint count is read-only because it has to match
// the length of the block at mpJointNo; only a load or clearData changes the two together.
void rCnsParentN::registerProperties(VxPropertyList* list) {
    rConstraint::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mData.attr", &mAttr2);
    list->addMember<VX_TYPE_U32>(this, "mData.jointNum", &mJointNum, VxProperty::ATTR_READONLY);
}

// Frees the joint block and zeroes the count with it, so the count never describes a freed block.
// Calling it twice is fine, since the pointer is null after the first call.
void rCnsParentN::clearData() {
    if (mpJointNo) vxObjectFree(&DTI, mpJointNo);
    mpJointNo = nullptr;
    mJointNum = 0;
    mAttr2 = 0;
}

// The one raw file here with a variable length: readRaw fetches the fixed eight bytes, count and
// attribute, and the joint numbers are read afterwards from the same stream.
bool rCnsParentN::load(VxStream* stream) {
    u8 d[8];
    u32 id, pri;
    if (!readRaw(stream, kMagic, d, sizeof d, &id, &pri)) return false;
    const u32 num = readLE32(d);
    // Bounds the count before it sizes an allocation, and keeps 2u * num from wrapping for a count
    // taken straight from the file.
    if (num > kMaxJointNum) {
        refuse("more joint pairs than joint numbers");
        return false;
    }
    u8* block = nullptr;
    // Each pair takes two bytes, so 3 pairs need a block of 6. A count of 0 is valid and leaves
    // the block null.
    if (num != 0) {
        block = static_cast<u8*>(vxObjectTryAlloc(&DTI, 2u * num, 16));
        if (!block) return false;
        // The new block is not yet owned by the resource at this point, so a short read has to
        // free it here.
        if (stream->read(block, 2u * num) != 2u * num) {
            vxObjectFree(&DTI, block);
            refuse("the joint numbers are cut short");
            return false;
        }
    }
    // Runs only once the new block is complete, so a failed load keeps the old pairs. It must also
    // stand before the assignments, because it resets the count and the attribute word.
    clearData();
    mCnsID = id, mPri = pri;
    mJointNum = num;
    mAttr2 = readLE32(d + 4);
    mpJointNo = block;
    return true;
}

// ---- rCnsMatrix ----

void rCnsMatrix::registerProperties(VxPropertyList* list) {
    rConstraint::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mJoint", &mJoint);
    list->addMember<VX_TYPE_MATRIX44>(this, "mMat", &mMat);
}

namespace {

// Object files: read into a scratch object first, so that a refused file
// changes nothing in the resource.
template <class T>
bool loadObject(VxStream* stream, T* scratch) {
    // The scratch object's type picks the format ID through T::kFormatId, so each class accepts
    // its own format. A null stream gives false without reaching the serializer.
    VxSerializer s;
    s.setObjectCapacity(VxSerializer::kDefaultCapacity);
    return stream && s.loadBinary(stream, T::kFormatId, scratch, VxSerializer::MODE_ALL);
}

// The counterpart of loadObject: format ID, mode and object capacity must stay the same in both,
// or a saved file may not load again. T::DTI hands the serializer the type of the object being
// written.
template <class T>
bool saveObject(T* self, VxStream* stream) {
    VxSerializer s;
    s.setObjectCapacity(VxSerializer::kDefaultCapacity);
    return stream && s.saveBinary(stream, T::kFormatId, self, VxSerializer::MODE_ALL, &T::DTI);
}

}  // namespace

// The scratch object starts with the class defaults, so a setting the file does not fill ends up
// at its default and not at this resource's previous value. The message comes from this resource
// and not from the scratch object, so that it shows the path of the file being loaded.
bool rCnsMatrix::load(VxStream* stream) {
    rCnsMatrix scratch;
    if (!loadObject(stream, &scratch)) {
        refuse("the object file cannot be read");
        return false;
    }
    mCnsID = scratch.mCnsID, mPri = scratch.mPri;
    mJoint = scratch.mJoint;
    mMat = scratch.mMat;
    return true;
}

bool rCnsMatrix::save(VxStream* stream) { return saveObject(this, stream); }

// ---- rCnsJointOffset ----

void rCnsJointOffset::registerProperties(VxPropertyList* list) {
    // These entries are also the contents of the object file, after the shared priority and ID. A
    // setting added here has to be copied in load as well, or it would be read into the scratch
    // object and lost.
    rConstraint::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mOrder", &mOrder);
    list->addMember<VX_TYPE_VECTOR3>(this, "mRot", &mRot);
    list->addMember<VX_TYPE_VECTOR3>(this, "mScl", &mScl);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTrans", &mTrans);
    list->addMember<VX_TYPE_U32>(this, "mJoint", &mJoint);
}

bool rCnsJointOffset::load(VxStream* stream) {
    rCnsJointOffset scratch;
    if (!loadObject(stream, &scratch)) {
        refuse("the object file cannot be read");
        return false;
    }
    // Copied member by member, so what belongs to the resource itself, such as its path, is not
    // replaced by the scratch object's.
    mCnsID = scratch.mCnsID, mPri = scratch.mPri;
    mOrder = scratch.mOrder;
    mRot = scratch.mRot, mScl = scratch.mScl, mTrans = scratch.mTrans;
    mJoint = scratch.mJoint;
    return true;
}

bool rCnsJointOffset::save(VxStream* stream) { return saveObject(this, stream); }

// ---- rCnsIK ----

void rCnsIK::JointInfo::registerProperties(VxPropertyList* list) {
    // One joint of the IK chain. It registers its own fields only; the array in rCnsIK supplies
    // the place in the chain.
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "mJntNo", &mJntNo);
    list->addMember<VX_TYPE_F32>(this, "mRotMin", &mRotMin);
    list->addMember<VX_TYPE_F32>(this, "mRotMax", &mRotMax);
    list->addMember<VX_TYPE_BOOL>(this, "mReverse", &mReverse);
    list->addMember<VX_TYPE_F32>(this, "mOffset", &mOffset);
    list->addMember<VX_TYPE_F32>(this, "mScaleOffset", &mScaleOffset);
}

void rCnsIK::registerProperties(VxPropertyList* list) {
    rConstraint::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mUseScale", &mUseScale);
    list->addMember<VX_TYPE_S32>(this, "mJointNum", &mJointNum);
    // The whole fixed array is registered, not just the first mJointNum entries, so unused entries
    // go through the file too.
    list->addMemberArray<VX_TYPE_CLASS>(this, "mJoint", mJoint);
    list->addMember<VX_TYPE_S32>(this, "mDir", &mDir);
    list->addMember<VX_TYPE_S32>(this, "mUp", &mUp);
    list->addMember<VX_TYPE_S32>(this, "mFitDir", &mFitDir);
    list->addMember<VX_TYPE_S32>(this, "mFitUp", &mFitUp);
    list->addMember<VX_TYPE_BOOL>(this, "mEffectorLimitEnable", &mEffectorLimitEnable);
    list->addMember<VX_TYPE_F32>(this, "mEffPitchMin", &mEffPitchMin);
    list->addMember<VX_TYPE_F32>(this, "mEffPitchMax", &mEffPitchMax);
    list->addMember<VX_TYPE_F32>(this, "mEffRotMin", &mEffRotMin);
    list->addMember<VX_TYPE_F32>(this, "mEffRotMax", &mEffRotMax);
    list->addMember<VX_TYPE_F32>(this, "mEffDistMin", &mEffDistMin);
    list->addMember<VX_TYPE_F32>(this, "mEffDistMax", &mEffDistMax);
    list->addMember<VX_TYPE_BOOL>(this, "mJointLimitEnable", &mJointLimitEnable);
    list->addMember<VX_TYPE_BOOL>(this, "mCollisionEnable", &mCollisionEnable);
    list->addMember<VX_TYPE_F32>(this, "mHeelOffset", &mHeelOffset);
    list->addMember<VX_TYPE_F32>(this, "mHeelHeight", &mHeelHeight);
    list->addMember<VX_TYPE_BOOL>(this, "mFit", &mFit);
    list->addMember<VX_TYPE_F32>(this, "mCheckGroundLengthUpper", &mCheckGroundLengthUpper);
    list->addMember<VX_TYPE_F32>(this, "mCheckGroundLengthLower", &mCheckGroundLengthLower);
    list->addMember<VX_TYPE_F32>(this, "mGroundLevel", &mGroundLevel);
    list->addMember<VX_TYPE_BOOL>(this, "mGroundDistAdapt", &mGroundDistAdapt);
    list->addMember<VX_TYPE_S32>(this, "mEffLimitMode", &mEffLimitMode);
    list->addMember<VX_TYPE_S32>(this, "mJointLimitMode", &mJointLimitMode);
    list->addMember<VX_TYPE_S32>(this, "mCollisionMode", &mCollisionMode);
    list->addMember<VX_TYPE_S32>(this, "mEffectorBehavior", &mEffectorBehavior);
    list->addMember<VX_TYPE_S32>(this, "mLimitCoord", &mLimitCoord);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLimitCoordOffset", &mLimitCoordOffset);
    list->addMember<VX_TYPE_BOOL>(this, "mEffectorTargetModel", &mEffectorTargetModel);
    list->addMember<VX_TYPE_U32>(this, "mEffectorTargetJointNo", &mEffectorTargetJointNo);
    list->addMember<VX_TYPE_BOOL>(this, "mEffectorTargetModelEnable", &mEffectorTargetModelEnable);
    list->addMember<VX_TYPE_BOOL>(this, "mUpVectorTargetModel", &mUpVectorTargetModel);
    list->addMember<VX_TYPE_U32>(this, "mUpVectorTargetJointNo", &mUpVectorTargetJointNo);
    list->addMember<VX_TYPE_BOOL>(this, "mUpVectorTargetModelEnable", &mUpVectorTargetModelEnable);
    list->addMember<VX_TYPE_U32>(this, "mEffectorControl", &mEffectorControl);
    list->addMember<VX_TYPE_MATRIX44>(this, "mOffsetMat", &mOffsetMat);
    list->addMember<VX_TYPE_S32>(this, "mCenterRefJntNo", &mCenterRefJntNo);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCenterPosOffset", &mCenterPosOffset);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTransScale", &mTransScale);
}

// Carries over every setting registered above and nothing else, so the resource's path and mAttr
// stay its own. A new property must be added here too; otherwise load would drop it without a
// message.
void rCnsIK::copySettings(const rCnsIK& o) {
    mCnsID = o.mCnsID, mPri = o.mPri;
    mUseScale = o.mUseScale;
    mJointNum = o.mJointNum;
    // Runs over all kMaxJoints entries whatever mJointNum says, so no entry of an earlier, longer
    // chain is left behind the new count.
    for (u32 i = 0; i < kMaxJoints; ++i) {
        const JointInfo& j = o.mJoint[i];
        mJoint[i].mJntNo = j.mJntNo, mJoint[i].mRotMin = j.mRotMin, mJoint[i].mRotMax = j.mRotMax;
        mJoint[i].mOffset = j.mOffset, mJoint[i].mScaleOffset = j.mScaleOffset, mJoint[i].mReverse = j.mReverse;
    }
    mDir = o.mDir, mUp = o.mUp, mFitDir = o.mFitDir, mFitUp = o.mFitUp;
    mEffectorLimitEnable = o.mEffectorLimitEnable;
    mEffPitchMin = o.mEffPitchMin, mEffPitchMax = o.mEffPitchMax, mEffRotMin = o.mEffRotMin, mEffRotMax = o.mEffRotMax;
    mEffDistMin = o.mEffDistMin, mEffDistMax = o.mEffDistMax;
    mJointLimitEnable = o.mJointLimitEnable, mCollisionEnable = o.mCollisionEnable;
    mHeelOffset = o.mHeelOffset, mHeelHeight = o.mHeelHeight, mFit = o.mFit;
    mCheckGroundLengthUpper = o.mCheckGroundLengthUpper, mCheckGroundLengthLower = o.mCheckGroundLengthLower;
    mGroundLevel = o.mGroundLevel, mGroundDistAdapt = o.mGroundDistAdapt;
    mEffLimitMode = o.mEffLimitMode, mJointLimitMode = o.mJointLimitMode, mCollisionMode = o.mCollisionMode;
    mEffectorBehavior = o.mEffectorBehavior;
    mLimitCoord = o.mLimitCoord, mLimitCoordOffset = o.mLimitCoordOffset;
    mEffectorTargetModel = o.mEffectorTargetModel, mEffectorTargetJointNo = o.mEffectorTargetJointNo;
    mEffectorTargetModelEnable = o.mEffectorTargetModelEnable;
    mUpVectorTargetModel = o.mUpVectorTargetModel, mUpVectorTargetJointNo = o.mUpVectorTargetJointNo;
    mUpVectorTargetModelEnable = o.mUpVectorTargetModelEnable;
    mEffectorControl = o.mEffectorControl, mOffsetMat = o.mOffsetMat;
    mCenterRefJntNo = o.mCenterRefJntNo, mCenterPosOffset = o.mCenterPosOffset, mTransScale = o.mTransScale;
}

// The settings are many, so the copying out of the scratch object is left to copySettings, which
// runs only after the whole file has been read.
bool rCnsIK::load(VxStream* stream) {
    rCnsIK scratch;
    if (!loadObject(stream, &scratch)) {
        refuse("the object file cannot be read");
        return false;
    }
    copySettings(scratch);
    return true;
}

bool rCnsIK::save(VxStream* stream) { return saveObject(this, stream); }

// ---- rCnsTinyIK ----

void rCnsTinyIK::registerProperties(VxPropertyList* list) {
    // Neither "mPri" nor "mID": they are not in the file.
    cResource::registerProperties(list);
    // The property is "mAttr" but the member is mAttr2. The collision entries further down differ
    // in the same way: "col_type", "col_group" and "col_filter" stand for mColType, mColGroup and
    // mColFilter.
    list->addMember<VX_TYPE_U32>(this, "mAttr", &mAttr2);
    list->addMember<VX_TYPE_U8>(this, "mIKDir", &mIKDir);
    list->addMember<VX_TYPE_U8>(this, "mIKUp", &mIKUp);
    list->addMember<VX_TYPE_U8>(this, "mFitDir", &mFitDir);
    list->addMember<VX_TYPE_U8>(this, "mFitUp", &mFitUp);
    list->addMember<VX_TYPE_U8>(this, "mBlendMode", &mBlendMode);
    list->addMember<VX_TYPE_U8>(this, "mJntRotMode", &mJntRotMode);
    list->addMember<VX_TYPE_U8>(this, "mEffRotMode", &mEffRotMode);
    list->addMember<VX_TYPE_U8>(this, "mFitMode", &mFitMode);
    list->addMember<VX_TYPE_U8>(this, "mFitBlendMode", &mFitBlendMode);
    // Registered as a whole array; load copies its entries one by one with a written-out bound of
    // 4, which has to follow if the array's size changes.
    list->addMemberArray<VX_TYPE_U32>(this, "mJointNo", mJointNo);
    list->addMember<VX_TYPE_F32>(this, "m3BonePushResist", &m3BonePushResist);
    list->addMember<VX_TYPE_F32>(this, "m3BonePullResist", &m3BonePullResist);
    list->addMember<VX_TYPE_U32>(this, "mCollisionMode", &mCollisionMode);
    list->addMember<VX_TYPE_F32>(this, "mGroundOffset", &mGroundOffset);
    list->addMember<VX_TYPE_F32>(this, "mGroundBlendDist", &mGroundBlendDist);
    list->addMember<VX_TYPE_F32>(this, "mCheckGroundLengthUpper", &mCheckGroundLengthUpper);
    list->addMember<VX_TYPE_F32>(this, "mCheckGroundLengthLower", &mCheckGroundLengthLower);
    list->addMember<VX_TYPE_U32>(this, "col_type", &mColType);
    list->addMember<VX_TYPE_U32>(this, "col_group", &mColGroup);
    list->addMember<VX_TYPE_U32>(this, "col_filter", &mColFilter);
    list->addMember<VX_TYPE_S32>(this, "mCashTargetJntNo", &mCashTargetJntNo);
    list->addMember<VX_TYPE_F32>(this, "mCashRange", &mCashRange);
}

// Works like the other object loads, except that no ID or priority is copied: the file has none,
// so the scratch object could only supply defaults.
bool rCnsTinyIK::load(VxStream* stream) {
    rCnsTinyIK scratch;
    if (!loadObject(stream, &scratch)) {
        refuse("the object file cannot be read");
        return false;
    }
    mAttr2 = scratch.mAttr2;
    mIKDir = scratch.mIKDir, mIKUp = scratch.mIKUp, mFitDir = scratch.mFitDir, mFitUp = scratch.mFitUp;
    mBlendMode = scratch.mBlendMode, mJntRotMode = scratch.mJntRotMode, mEffRotMode = scratch.mEffRotMode;
    mFitMode = scratch.mFitMode, mFitBlendMode = scratch.mFitBlendMode;
    for (u32 i = 0; i < 4; ++i) mJointNo[i] = scratch.mJointNo[i];
    m3BonePushResist = scratch.m3BonePushResist, m3BonePullResist = scratch.m3BonePullResist;
    mCollisionMode = scratch.mCollisionMode;
    mGroundOffset = scratch.mGroundOffset, mGroundBlendDist = scratch.mGroundBlendDist;
    mCheckGroundLengthUpper = scratch.mCheckGroundLengthUpper;
    mCheckGroundLengthLower = scratch.mCheckGroundLengthLower;
    mColType = scratch.mColType, mColGroup = scratch.mColGroup, mColFilter = scratch.mColFilter;
    mCashTargetJntNo = scratch.mCashTargetJntNo, mCashRange = scratch.mCashRange;
    return true;
}

// Writes the object file that load reads. The ID and priority do not go into it, as they are not
// in the property list.
bool rCnsTinyIK::write(VxStream* stream) { return saveObject(this, stream); }
