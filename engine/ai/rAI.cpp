/*
 * Describes the AI performance settings to the property system and fills them from a binary object
 * file. The serializer gets this resource as the object to fill, and the indexed properties resize
 * and set the two record lists, infos and their LODs. Both lists share the same owning helpers, so
 * deleting an info also deletes its LODs through the info's destructor.
 */
#include "engine/ai/rAI.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"

VX_DTI_DEFINE(rAI, cResource, 0);
VX_DTI_DEFINE_NAMED(rAI::TaskPerformanceInfo, "rAI::TaskPerformanceInfo", VxObject, 0);
VX_DTI_DEFINE_NAMED(rAI::TaskPerformanceInfo::LOD, "rAI::TaskPerformanceInfo::LOD", VxObject, 0);

namespace {

// Deletes the records and makes `count` empty slots; false (left empty)
// when the count is refused. The object reader calls this only with counts
// that its data back.
template <class T>
bool resizeOwned(std::vector<T*>& slots, u32 count) {
    // The old records go before the count is checked, so a refused count also leaves the list
    // empty. A count of 0 is how the destructors and unload free everything.
    for (T* t : slots) delete t;
    slots.clear();
    slots.shrink_to_fit();
    if (count >= rAI::kMaxElements) return false;
    slots.assign(count, nullptr);
    return true;
}

template <class T>
void setOwned(std::vector<T*>& slots, VxObject* object, u32 index) {
    if (index >= slots.size()) return;
    // An object of another type counts as null: the slot's old record is deleted and the slot
    // becomes empty. Setting the pointer a slot already holds changes nothing.
    T* typed = object && object->isKindOf(&T::DTI) ? static_cast<T*>(object) : nullptr;
    if (slots[index] != typed) delete slots[index];
    slots[index] = typed;
}

}  // namespace

void rAI::TaskPerformanceInfo::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_STRING>(this, "mDTIName", &mDTIName);
    list->addMember<VX_TYPE_F32>(this, "mPerformanceIndicator", &mPerformanceIndicator);
    list->addMember<VX_TYPE_F32>(this, "mAllowTime", &mAllowTime);
    list->addMember<VX_TYPE_U32>(this, "mOverloadManageType", &mOverloadManageType);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &TaskPerformanceInfo::getLOD, &TaskPerformanceInfo::setLOD,
                             &TaskPerformanceInfo::getLODCount, &TaskPerformanceInfo::resizeLODs>(this, "mpLODList");
}

void rAI::TaskPerformanceInfo::setLOD(VxObject* object, u32 index) { setOwned(mLODs, object, index); }

bool rAI::TaskPerformanceInfo::resizeLODs(u32 count) { return resizeOwned(mLODs, count); }

rAI::rAI() { mAttr = 0x12; }

rAI::~rAI() { resizeInfos(0); }

void rAI::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mTaskPerformanceIndicator", &mTaskPerformanceIndicator);
    VxProperty* p =
        list->addIndexedAccessor<VX_TYPE_CLASSREF, &rAI::getInfo, &rAI::setInfo, &rAI::getInfoCount, &rAI::resizeInfos>(
            this, "mpTaskPerformanceInfoList");
    // The bit is added to the attributes the accessor already has, so those stay set.
    p->setAttr(p->getAttr() | 0x400);
}

void rAI::setInfo(VxObject* object, u32 index) { setOwned(mInfos, object, index); }

bool rAI::resizeInfos(u32 count) { return resizeOwned(mInfos, count); }

bool rAI::load(VxStream* stream) {
    if (!stream) return false;
    VxSerializer serializer;
    return serializer.setObjectCapacity(VxSerializer::kDefaultCapacity).loadBinary(stream, kFormatId, this) != nullptr;
}
