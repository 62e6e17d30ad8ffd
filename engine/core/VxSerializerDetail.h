#pragma once
// Working storage shared by the binary and XML halves of VxSerializer: a
// growable array of plain records and a table from object addresses to
// their indices, both on the TEMPORARY category's allocator. Allocation
// failures are reported (false), never fatal: the serializer then fails
// the load or save.
//
// Included only by the serializer's own source files.

#include <cstring>
#include <type_traits>

#include "engine/base/VxTypes.h"

class VxObject;
class VxProperty;

namespace vxserializer {

void* scratchAlloc(u64 size);
void scratchFree(void* p);

// A growable array of plain records.
template <class T>
class Array {
    static_assert(std::is_trivially_copyable_v<T>, "plain records only");

public:
    Array() = default;
    ~Array() { scratchFree(mpData); }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    bool reserve(u32 capacity) {
        if (capacity <= mCapacity) return true;
        T* data = static_cast<T*>(scratchAlloc(static_cast<u64>(capacity) * sizeof(T)));
        if (!data) return false;
        if (mCount) std::memcpy(static_cast<void*>(data), mpData, static_cast<size_t>(mCount) * sizeof(T));
        scratchFree(mpData);
        mpData = data;
        mCapacity = capacity;
        return true;
    }
    // Room for `extra` more records, doubling.
    bool grow(u32 extra) {
        const u64 need = static_cast<u64>(mCount) + extra;
        if (need > 0x7FFFFFFFu) return false;
        if (need <= mCapacity) return true;
        u64 capacity = mCapacity ? mCapacity : 16;
        while (capacity < need) capacity *= 2;
        if (capacity > 0x7FFFFFFFu) capacity = need;
        return reserve(static_cast<u32>(capacity));
    }
    bool push(const T& value) {
        if (!grow(1)) return false;
        mpData[mCount++] = value;
        return true;
    }
    // Appends `count` zeroed records; returns the first or null.
    T* append(u32 count) {
        T* first = appendRaw(count);
        if (first) std::memset(static_cast<void*>(first), 0, static_cast<size_t>(count) * sizeof(T));
        return first;
    }
    // The same, left as they are, for the caller to fill.
    T* appendRaw(u32 count) {
        if (!grow(count)) return nullptr;
        T* first = mpData + mCount;
        mCount += count;
        return first;
    }
    void clear() { mCount = 0; }
    void pop() { --mCount; }
    void shrinkTo(u32 count) {
        if (count < mCount) mCount = count;
    }

    T* data() { return mpData; }
    const T* data() const { return mpData; }
    u32 size() const { return mCount; }
    u32 capacity() const { return mCapacity; }
    T& operator[](u32 i) { return mpData[i]; }
    const T& operator[](u32 i) const { return mpData[i]; }
    T& back() { return mpData[mCount - 1]; }

private:
    T* mpData = nullptr;
    u32 mCount = 0;
    u32 mCapacity = 0;
};

// Object addresses to indices (open addressing, never shrinks).
class ObjectIndex {
public:
    static constexpr u32 kNone = 0xFFFFFFFFu;

    ObjectIndex() = default;
    ~ObjectIndex() { scratchFree(mpSlots); }
    ObjectIndex(const ObjectIndex&) = delete;
    ObjectIndex& operator=(const ObjectIndex&) = delete;

    u32 find(const void* key) const;
    bool insert(const void* key, u32 index);
    void clear();

private:
    struct Slot {
        const void* mpKey;
        u32 mIndex;
    };
    bool rehash(u32 slotCount);
    static u32 hash(const void* key, u32 mask);

    Slot* mpSlots = nullptr;
    u32 mSlotCount = 0;
    u32 mUsed = 0;
};

// The objects one load makes and the objects whose values it sets. A load
// that ends keeps what its properties took; a load that has to stop part
// way (an element count whose storage cannot be had) takes everything
// back: every property of a filled object that holds a made object, or a
// reference into one, is cleared, then every made object is deleted.
// Values the load gave to objects it did not make stay as they are.
class LoadLedger {
public:
    LoadLedger() = default;
    LoadLedger(const LoadLedger&) = delete;
    LoadLedger& operator=(const LoadLedger&) = delete;

    // A new object of the load.
    void made(VxObject* object);
    // A property took the object.
    void attach(VxObject* object) {
        if (object) mAttached.insert(object, 1);
    }
    // The load is about to set values of the object.
    void filling(VxObject* object);
    // The load ended: the objects it made that no property took are
    // deleted, the root excepted.
    void finish(VxObject* root);
    // The load stopped part way: see above.
    void undo();

    void fail() { mFailed = true; }
    bool failed() const { return mFailed; }

private:
    Array<VxObject*> mCreated;
    ObjectIndex mAttached;
    Array<VxObject*> mFilled;
    ObjectIndex mFilledIndex;
    bool mUntracked = false;  // a filled object could not be noted: undo deletes only what nothing took
    bool mFailed = false;
};

// True for the type codes that have a value form in the object files
// (the commands, menu markers, enumlist and the float3x3, float4x3,
// float4x4 and float3x4 matrices have none).
bool hasValueForm(u32 type);

// Numbers are printed and parsed in the C locale, whatever the process's
// locale is, while one of these is alive on the thread.
class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    void* mpLocale = nullptr;
    void* mpPrevious = nullptr;
};

}  // namespace vxserializer
