/*
 * Keeps a table of sound definitions and finds one by its 16-bit identifier through an array
 * indexed with that identifier. A load replaces the definitions and then rebuilds the array. The
 * array holds positions in mMotionSe, so code that adds, removes or reorders definitions directly
 * has to call buildIdTable before the next lookup.
 */
#include "engine/sound/rSoundMotionSe.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"

VX_DTI_DEFINE(rSoundMotionSe, cResource, 0);
VX_DTI_DEFINE_NAMED(rSoundMotionSe::cSoundMotionSeData, "rSoundMotionSe::cSoundMotionSeData", VxObject, 0);

void rSoundMotionSe::cSoundMotionSeData::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S16>(this, "UniqueID", &mUniqueID);
    list->addMember<VX_TYPE_U32>(this, "ReqType", &mReqType);
    list->addMember<VX_TYPE_S16>(this, "SeReqNo_1", &mSeReqNo[0]);
    list->addMember<VX_TYPE_S16>(this, "SeReqNo_2", &mSeReqNo[1]);
    list->addMember<VX_TYPE_S16>(this, "SeReqNo_3", &mSeReqNo[2]);
    list->addMember<VX_TYPE_S32>(this, "SeJointID", &mSeJointID);
    list->addMember<VX_TYPE_BOOL>(this, "SeJointAttachFlag", &mSeJointAttachFlag);
    // Exposed as three components although the field has four, so w is not part of the property;
    // hasOffset ignores w as well.
    list->addMember<VX_TYPE_VECTOR3>(this, "Offset", &mOffset);
    list->addMember<VX_TYPE_F32>(this, "UpMarginY", &mUpMarginY);
    list->addMember<VX_TYPE_F32>(this, "DownMarginY", &mDownMarginY);
    list->addMember<VX_TYPE_BOOL>(this, "AttributeSeFlag", &mAttributeSeFlag);
    list->addMemberArray<VX_TYPE_U8>(this, "FreeArea", mFreeArea);
}

rSoundMotionSe::rSoundMotionSe() {
    mAttr = 18;
    mMotionSe.mAutoDelete = true;
}

rSoundMotionSe::~rSoundMotionSe() { mMotionSe.deleteAll(true); }

void rSoundMotionSe::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_CLASS>(this, "mMotionSe", &mMotionSe);
    cResource::registerProperties(list);
}

bool rSoundMotionSe::load(VxStream* stream) {
    // Read into a scratch table, so that a refused file keeps what was here.
    rSoundMotionSe scratch;
    VxSerializer s;
    s.setObjectCapacity(VxSerializer::kDefaultCapacity);
    if (!stream || !s.loadBinary(stream, kFormatId, &scratch, VxSerializer::MODE_ALL)) return false;
    mMotionSe.deleteAll(true);
    // Move the definitions over; anything else the file put there goes.
    scratch.mMotionSe.mAutoDelete = false;
    // Null slots are pushed too, so each definition keeps its position from the file. An object of
    // another class is deleted by hand, since scratch no longer owns its elements, and leaves a
    // null slot; the casts in buildIdTable depend on this.
    for (u32 i = 0; i < scratch.mMotionSe.getLength(); ++i) {
        VxObject* o = scratch.mMotionSe.get(i);
        if (o && !o->isKindOf(&cSoundMotionSeData::DTI)) {
            delete o;
            o = nullptr;
        }
        mMotionSe.push(o);
    }
    // With mAutoDelete off this only forgets the pointers, so the destructor of scratch has
    // nothing of ours to delete.
    scratch.mMotionSe.resize(0);
    buildIdTable();
    return true;
}

bool rSoundMotionSe::save(VxStream* stream) {
    VxSerializer s;
    s.setObjectCapacity(VxSerializer::kDefaultCapacity);
    return stream && s.saveBinary(stream, kFormatId, this, VxSerializer::MODE_ALL);
}

// Identifiers are compared as unsigned, so -1 counts as 0xFFFF, has the top bit set and leaves the
// table empty. Identifiers 2 and 5 at positions 0 and 1 give six slots: slot 2 holds 0, slot 5
// holds 1 and the others kNoEntry. Of duplicates, the later position wins.
void rSoundMotionSe::buildIdTable() {
    u16 largest = 0;
    for (u32 i = 0; i < mMotionSe.getLength(); ++i) {
        auto* d = static_cast<cSoundMotionSeData*>(mMotionSe.get(i));
        if (d && static_cast<u16>(d->mUniqueID) > largest) largest = static_cast<u16>(d->mUniqueID);
    }
    mIdTable.clear();
    if (largest & 0x8000u) return;
    mIdTable.assign(static_cast<size_t>(largest) + 1, kNoEntry);
    for (u32 i = 0; i < mMotionSe.getLength(); ++i) {
        auto* d = static_cast<cSoundMotionSeData*>(mMotionSe.get(i));
        if (d) mIdTable[static_cast<u16>(d->mUniqueID)] = static_cast<u16>(i);
    }
}

rSoundMotionSe::cSoundMotionSeData* rSoundMotionSe::findByUniqueId(u16 id) const {
    if (id >= mIdTable.size() || mIdTable[id] == kNoEntry) return nullptr;
    return static_cast<cSoundMotionSeData*>(mMotionSe.get(mIdTable[id]));
}
