#pragma once
// A growable array of object pointers that may own its elements. Element
// buffers come from the allocator of VxArray's memory category and grow by
// 16 slots at a time. An owning array (mAutoDelete) deletes elements as it
// drops them; a non-owning one deletes nothing except through deleteAll.
// Not locked: one thread at a time, or under the owner's lock.

#include "engine/core/VxObject.h"

class VxArray : public VxObject {
    VX_DTI_DECLARE(VxArray)

public:
    // True when a may stand after b.
    using Predicate = bool (*)(VxObject* a, VxObject* b, void* user);

    static constexpr u32 kGrowth = 16;

    VxArray() = default;
    ~VxArray() override;
    VxArray(const VxArray&) = delete;
    VxArray& operator=(const VxArray&) = delete;

    // Appends; returns the object.
    VxObject* push(VxObject* object);
    // Replaces the buffer by one of the given capacity (never below the length).
    void reserve(u32 capacity);
    // Removes the element at the index (deleting it when owned); an index at
    // or beyond the length is ignored.
    void erase(u32 index);
    // Removes the first element equal to the object, if any.
    void remove(VxObject* object);
    // Sets the length: new slots are null; dropped slots are deleted from the
    // end down when owned.
    void resize(u32 length);
    // Deletes every element, owned or not, and empties the array; frees the
    // buffer when asked.
    void deleteAll(bool freeBuffer);
    // Shell sort.
    void sort(Predicate predicate, void* user);

    // mAutoDelete, mLength (read-only, not saved) and mpArray (the elements,
    // through accessors).
    void registerProperties(VxPropertyList* list) override;

    u32 getLength() const { return mLength; }
    u32 getCapacity() const { return mCapacity; }
    // The element at the index, or null at or beyond the length.
    VxObject* get(u32 index) const { return index < mLength ? mpArray[index] : nullptr; }

    u32 mLength = 0;
    u32 mCapacity = 0;
    bool mAutoDelete = false;
    VxObject** mpArray = nullptr;

private:
    void freeBuffer();
    // The mpArray property: stores an element at an index below the length
    // (other indexes are ignored); a new element count first deletes the
    // elements an owning array holds. Such a count comes from outside (an
    // object file): when its slots cannot be had, the resize answers false
    // and changes nothing more, where reserve would end the program.
    void setElement(VxObject* object, u32 index);
    bool resizeElements(u32 length);
    // Takes a buffer of the given capacity (at least the length) in place of
    // the current one.
    void adoptSlots(VxObject** slots, u32 capacity);
};

// The same array, allocated itself through the allocator of its own class's
// category; its element buffers still come from VxArray's.
class VxHeapArray : public VxArray {
    VX_DTI_DECLARE(VxHeapArray)
};
