/*
 * Changes the length and storage of an array of object pointers, and lists the array and a class
 * record as properties. An array with mAutoDelete set owns its elements, so setLength and
 * setElementCount delete what they drop, from the last one backwards. Appends that must survive a
 * failed allocation go from tryPush through tryGrow to tryReserve, which leaves the array
 * unchanged on failure. A count set through the element list passes tryReserve first and then
 * setLength, which may create the new elements.
 */
#include "engine/collision/VxArrayEx.h"

#include <cstring>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"

namespace VxCollisionUtil {

VX_DTI_DEFINE_NAMED(VxDtiObject, "VxCollisionUtil::VxDtiObject", VxObject, 0);
VX_DTI_DEFINE_NAMED(VxArrayEx, "VxCollisionUtil::VxArrayEx", VxArray, 0);
VX_DTI_DEFINE_NAMED(VxArrayElement, "VxCollisionUtil::VxArrayElement", VxObject, VxDTI::ATTR_ABSTRACT);

const char* VxDtiObject::getDtiName() const { return mpDti ? mpDti->getName() : ""; }

void VxDtiObject::setDtiName(const char* name) {
    mpDti = name && *name ? VxDTI::findByName(name, VxDTI::getTop()) : nullptr;
}

u32 VxDtiObject::getDtiID() const { return mpDti ? mpDti->getId() : 0; }

void VxDtiObject::setDtiID(u32 id) { mpDti = id ? VxDTI::findById(id) : nullptr; }

void VxDtiObject::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addAccessor<VX_TYPE_STRING, &VxDtiObject::getDtiName, &VxDtiObject::setDtiName>(
        this, "DtiName", VxProperty::ATTR_READONLY | VxProperty::ATTR_CONFIG | VxProperty::ATTR_SCENE);
    list->addAccessor<VX_TYPE_U32, &VxDtiObject::getDtiID, &VxDtiObject::setDtiID>(
        this, "DtiID", VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
}

void VxArrayEx::insert(u32 index, VxObject* object) {
    if (index >= mLength) {
        push(object);
        return;
    }
    // Filling a null slot leaves the length and the other entries as they are.
    if (!mpArray[index]) {
        mpArray[index] = object;
        return;
    }
    if (mLength >= mCapacity) reserve(mCapacity + kGrowth);
    // The ranges overlap, so this has to be memmove. Inserting at 2 in an array of 5 moves three
    // pointers into slots 3 to 5.
    std::memmove(mpArray + index + 1, mpArray + index, (mLength - index) * sizeof(VxObject*));
    mpArray[index] = object;
    ++mLength;
}

void VxArrayEx::setLength(u32 length) {
    // Deletes before the resize below, which would otherwise drop the pointers of owned elements.
    // An array that does not own them just forgets them.
    if (mAutoDelete) {
        while (mLength > length) delete releaseLast();
    }
    if (length > mLength && mCreateOnGrow && mArrayDTI.mpDti) {
        while (mLength < length) push(mArrayDTI.mpDti->newInstance());
    }
    resize(length);
}

bool VxArrayEx::tryReserve(u32 capacity) {
    if (capacity <= mCapacity) return true;
    // The storage belongs to VxArray's category, which frees it.
    VxAllocator* allocator = getCategoryAllocator(VxArray::DTI.getCategory());
    // Computed in 64 bits so that a large capacity cannot wrap: with 8-byte pointers, 0x20000000
    // entries need 0x100000000 bytes and are refused.
    const u64 bytes = static_cast<u64>(capacity) * sizeof(VxObject*);
    if (!allocator || bytes > 0xFFFFFFFFu) return false;
    auto** slots = static_cast<VxObject**>(allocator->alloc(static_cast<u32>(bytes), 16, VxArray::DTI.mId));
    if (!slots) return false;
    // Slots past the length start out null.
    std::memset(slots, 0, static_cast<size_t>(bytes));
    if (mLength) std::memcpy(slots, mpArray, mLength * sizeof(VxObject*));
    // The old storage goes only after the new one is had and filled, so the failed returns above
    // leave the array intact.
    if (mpArray) vxCategoryFree(VxArray::DTI.getCategory(), mpArray);
    mpArray = slots;
    mCapacity = capacity;
    return true;
}

bool VxArrayEx::tryGrow() {
    // With a kGrowth of 16, an empty array grows to 16, then 32, then 64. The sum is 64-bit so
    // that doubling cannot wrap before the check.
    const u64 capacity = mCapacity < kGrowth ? static_cast<u64>(mCapacity) + kGrowth : static_cast<u64>(mCapacity) * 2;
    return capacity <= 0xFFFFFFFFu && tryReserve(static_cast<u32>(capacity));
}

bool VxArrayEx::tryPush(VxObject* object) {
    // On failure the object has not been stored and is still the caller's.
    if (mLength >= mCapacity && !tryGrow()) return false;
    mpArray[mLength++] = object;
    return true;
}

bool VxArrayEx::setElementCount(u32 length) {
    // Has to come before the deletion: if the slots cannot be had, the elements held so far
    // remain.
    if (!tryReserve(length)) return false;
    // An owning array takes a new set of elements: the ones it holds go
    // first, as with the base array's count, so that what a file stores is
    // made anew rather than read into an element of another class (which
    // would drop the stored one and leak the held one).
    if (mAutoDelete) {
        while (mLength) delete releaseLast();
    }
    // An owning array is empty by now, so with mCreateOnGrow and a class set, setLength makes
    // every element anew.
    setLength(length);
    return true;
}

void VxArrayEx::setElement(VxObject* element, u32 index) {
    if (index < mLength) mpArray[index] = element;
}

VxObject* VxArrayEx::getElement(u32 index) const { return index < mLength ? mpArray[index] : nullptr; }

const char* VxArrayEx::getArrayDTIName() const { return mLength && mpArray[0] ? mpArray[0]->getDTI()->getName() : ""; }

void VxArrayEx::registerProperties(VxPropertyList* list) {
    // Calls VxObject's listing directly, not VxArray's, so the properties below stand in for those
    // of the base array.
    VxObject::registerProperties(list);
    list->addAccessor<VX_TYPE_BOOL, &VxArrayEx::getAutoDelete, &VxArrayEx::setAutoDelete>(this, "mAutoDelete");
    list->addAccessor<VX_TYPE_U32, &VxArrayEx::getLength, &VxArrayEx::setLength>(
        this, "mLength", VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    list->addAccessor<VX_TYPE_STRING, &VxArrayEx::getArrayDTIName, &VxArrayEx::setArrayDTIName>(
        this, "ArrayDTI", VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    // The count is set through setElementCount, so one too large for the storage is refused before
    // an element is touched.
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &VxArrayEx::getElement, &VxArrayEx::setElement, &VxArrayEx::getLength,
                             &VxArrayEx::setElementCount>(this, "mpArray");
}

}  // namespace VxCollisionUtil
