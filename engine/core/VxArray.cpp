/*
 * Keeps object pointers in one contiguous buffer and replaces that buffer whenever the capacity
 * changes. Growth through push, reserve and resize ends in adoptSlots, which moves the pointers
 * over and frees the old buffer. Removal takes an element out of the array first and deletes it
 * afterwards if the array owns it. The property accessors at the end let a loader set the count
 * and then fill the slots.
 */
#include "engine/core/VxArray.h"

#include <cstring>

#include "engine/base/VxAssert.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(VxArray, VxObject, 0);
VX_DTI_DEFINE(VxHeapArray, VxArray, 0);

namespace {
// Names VxArray's own category even for a derived array, because freeBuffer and adoptSlots release
// every buffer through that same category.
void* allocSlots(u32 count) {
    return vxCategoryAlloc(VxArray::DTI.getCategory(), static_cast<size_t>(count) * sizeof(VxObject*), 16,
                           VxArray::DTI.mId, "VxArray");
}

// The same, null when the memory cannot be had.
void* tryAllocSlots(u32 count) {
    VxAllocator* allocator = getCategoryAllocator(VxArray::DTI.getCategory());
    const u64 size = static_cast<u64>(count) * sizeof(VxObject*);
    // The allocator takes a 32-bit size. With 8-byte pointers a count of 0x20000000 needs
    // 0x100000000 bytes, which the cast below would turn into 0, so it is refused here.
    if (!allocator || size > 0xFFFFFFFFu) return nullptr;
    return allocator->alloc(static_cast<u32>(size), 16, VxArray::DTI.mId);
}
}  // namespace

VxArray::~VxArray() {
    if (mAutoDelete) {
        deleteAll(true);
    } else {
        freeBuffer();
    }
    mLength = 0;
    mCapacity = 0;
}

void VxArray::freeBuffer() {
    if (mpArray) vxCategoryFree(VxArray::DTI.getCategory(), mpArray);
    mpArray = nullptr;
    mCapacity = 0;
}

VxObject* VxArray::push(VxObject* object) {
    // Capacity goes 0, 16, 32 and so on: the 17th push moves the array to a new buffer, and
    // pointers into the old mpArray are then stale.
    if (mLength >= mCapacity) reserve(mCapacity + kGrowth);
    VX_ASSERT(mpArray && mLength < mCapacity);
    mpArray[mLength++] = object;
    return object;
}

void VxArray::reserve(u32 capacity) {
    // Shrinking stops at the length: with 5 elements, reserve(3) yields 5 slots. Only an empty
    // array can reach 0 and lose its buffer.
    if (capacity < mLength) capacity = mLength;
    if (capacity == 0) {
        freeBuffer();
        return;
    }
    adoptSlots(static_cast<VxObject**>(allocSlots(capacity)), capacity);
}

void VxArray::adoptSlots(VxObject** slots, u32 capacity) {
    VX_ASSERT(slots && capacity >= mLength);
    // Slots past the length stay null after the copy, and the old buffer is freed only once its
    // pointers have been copied.
    for (u32 i = 0; i < capacity; ++i) slots[i] = nullptr;
    if (mLength) std::memcpy(slots, mpArray, mLength * sizeof(VxObject*));
    if (mpArray) vxCategoryFree(VxArray::DTI.getCategory(), mpArray);
    mpArray = slots;
    mCapacity = capacity;
}

void VxArray::erase(u32 index) {
    if (index >= mLength) return;
    VxObject* victim = mpArray[index];
    // With length 5 and index 1, three pointers move down one place; the vacated last slot is then
    // cleared.
    std::memmove(mpArray + index, mpArray + index + 1, (mLength - index - 1) * sizeof(VxObject*));
    mpArray[--mLength] = nullptr;
    // Deleted once it is out of the array, so its destructor sees a consistent array.
    if (mAutoDelete) delete victim;
}

void VxArray::remove(VxObject* object) {
    for (u32 i = 0; i < mLength; ++i) {
        if (mpArray[i] == object) {
            erase(i);
            return;
        }
    }
}

void VxArray::resize(u32 length) {
    if (mCapacity < length) reserve(length);
    VX_ASSERT(mLength <= mCapacity && length <= mCapacity);
    if (mLength < length) {
        for (u32 i = mLength; i < length; ++i) mpArray[i] = nullptr;
        mLength = length;
        return;
    }
    while (mLength > length) {
        VxObject* victim = mpArray[--mLength];
        mpArray[mLength] = nullptr;
        if (mAutoDelete) delete victim;
    }
}

void VxArray::deleteAll(bool freeBuffer) {
    // Each element leaves the array before it is deleted.
    while (mLength > 0) {
        VxObject* victim = mpArray[--mLength];
        mpArray[mLength] = nullptr;
        delete victim;
    }
    if (freeBuffer) this->freeBuffer();
}

void VxArray::sort(Predicate predicate, void* user) {
    if (!predicate) return;
    for (u32 gap = mLength / 2; gap > 0; gap /= 2) {
        for (u32 i = gap; i < mLength; ++i) {
            VxObject* x = mpArray[i];
            u32 j = i;
            // A true answer leaves x where it is; false shifts the other element up by gap. With
            // "a >= b" as predicate, 3 1 2 becomes 1 3 2 and then 1 2 3. Equal elements may change
            // their relative order.
            while (j >= gap && !predicate(x, mpArray[j - gap], user)) {
                mpArray[j] = mpArray[j - gap];
                j -= gap;
            }
            mpArray[j] = x;
        }
    }
}

void VxArray::setElement(VxObject* object, u32 index) {
    // Only the pointer is overwritten: the element that stood here is not deleted, even in an
    // owning array.
    if (index < mLength) mpArray[index] = object;
}

bool VxArray::resizeElements(u32 length) {
    // Runs before the allocation, so an owning array is already empty, without a buffer, if the
    // slots cannot be had. A non-owning array keeps its elements in that case.
    if (mAutoDelete) deleteAll(true);
    if (length > mCapacity) {
        auto* slots = static_cast<VxObject**>(tryAllocSlots(length));
        if (!slots) return false;
        adoptSlots(slots, length);
    }
    // The capacity already suffices, so resize does not call reserve here.
    resize(length);
    return true;
}

void VxArray::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mAutoDelete", &mAutoDelete);
    list->addMember<VX_TYPE_U32>(this, "mLength", &mLength, VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &VxArray::get, &VxArray::setElement, &VxArray::getLength,
                             &VxArray::resizeElements>(this, "mpArray",
                                                       VxProperty::ATTR_INDEXED | VxProperty::ATTR_ACCESSOR);
}
