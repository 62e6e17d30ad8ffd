#pragma once
// The arrays a zone holds (element and group tables, index lists, bounds
// records): a growable array whose storage is either its own heap block
// or a fixed run of a native arena, placed there by a loader that counted
// the entries first. A placed array that must grow past what was counted
// moves to a heap block of its own; clearing a placed array destroys its
// entries in place and leaves the memory to the arena. Used on one thread
// at a time, as its owner is.
//
// PlacedPtr is the owning pointer such tables hold: it deletes an object
// made on the heap and only destroys one built in an arena.

#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>

#include "engine/base/VxTypes.h"
#include "engine/zone/cNativeArena.h"

namespace nZone {

template <class T>
struct cPlacedDelete {
    bool mInArena = false;

    cPlacedDelete() = default;
    explicit cPlacedDelete(bool inArena) : mInArena(inArena) {}
    // Objects made by make_unique are heap objects.
    template <class U>
    cPlacedDelete(std::default_delete<U>) {}  // NOLINT(google-explicit-constructor)
    void operator()(T* p) const {
        if (mInArena)
            p->~T();
        else
            delete p;
    }
};

template <class T>
using PlacedPtr = std::unique_ptr<T, cPlacedDelete<T>>;

// An object of T built in the arena and held as placed; null when the
// arena has no room.
template <class T, class... Args>
PlacedPtr<T> makePlaced(cNativeArena& arena, Args&&... args) {
    T* p = arena.construct<T>(std::forward<Args>(args)...);
    return PlacedPtr<T>(p, cPlacedDelete<T>(p != nullptr));
}

template <class T>
class cBlockArray {
public:
    cBlockArray() = default;
    cBlockArray(std::initializer_list<T> values) { assign(values); }
    ~cBlockArray() { reset(); }
    cBlockArray(const cBlockArray&) = delete;
    cBlockArray& operator=(const cBlockArray&) = delete;
    cBlockArray& operator=(std::initializer_list<T> values) {
        assign(values);
        return *this;
    }

    // The arena bytes an array of count entries takes.
    static size_t placedSize(size_t count) {
        return (sizeof(T) * count + cNativeArena::kAlign - 1) / cNativeArena::kAlign * cNativeArena::kAlign;
    }
    // Empties the array and gives it room for count entries in the arena.
    // False, with the array empty, when the arena has no room left.
    bool place(cNativeArena& arena, u32 count) {
        reset();
        if (count == 0) return true;
        void* at = arena.take(placedSize(count));
        if (!at) return false;
        mpData = static_cast<T*>(at);
        mCapacity = count;
        mPlaced = true;
        return true;
    }

    u32 size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    bool isPlaced() const { return mPlaced; }
    T* data() { return mpData; }
    const T* data() const { return mpData; }
    T& operator[](u32 i) { return mpData[i]; }
    const T& operator[](u32 i) const { return mpData[i]; }
    T* begin() { return mpData; }
    T* end() { return mpData + mSize; }
    const T* begin() const { return mpData; }
    const T* end() const { return mpData + mSize; }
    T& back() { return mpData[mSize - 1]; }
    const T& back() const { return mpData[mSize - 1]; }

    // False when no storage could be had (nothing changed then).
    bool push_back(const T& value) { return emplace_back(value); }
    bool push_back(T&& value) { return emplace_back(std::move(value)); }
    template <class... Args>
    bool emplace_back(Args&&... args) {
        if (mSize == mCapacity && !grow()) return false;
        ::new (static_cast<void*>(mpData + mSize)) T(std::forward<Args>(args)...);
        ++mSize;
        return true;
    }
    // Destroys the entries; a heap block is freed, a placed one left to
    // the arena.
    void clear() { reset(); }

    bool operator==(const cBlockArray& other) const {
        if (mSize != other.mSize) return false;
        for (u32 i = 0; i < mSize; ++i)
            if (!(mpData[i] == other.mpData[i])) return false;
        return true;
    }

private:
    void assign(std::initializer_list<T> values) {
        reset();
        for (const T& v : values) push_back(v);
    }
    bool grow() {
        const u32 capacity = mCapacity < 8 ? 8 : mCapacity * 2;
        if (capacity <= mCapacity) return false;
        T* block = static_cast<T*>(std::aligned_alloc(cNativeArena::kAlign, placedSize(capacity)));
        if (!block) return false;
        for (u32 i = 0; i < mSize; ++i) {
            ::new (static_cast<void*>(block + i)) T(std::move(mpData[i]));
            mpData[i].~T();
        }
        if (!mPlaced) std::free(mpData);
        mpData = block;
        mCapacity = capacity;
        mPlaced = false;
        return true;
    }
    void reset() {
        for (u32 i = mSize; i > 0; --i) mpData[i - 1].~T();
        if (!mPlaced) std::free(mpData);
        mpData = nullptr;
        mSize = 0;
        mCapacity = 0;
        mPlaced = false;
    }

    T* mpData = nullptr;
    u32 mSize = 0;
    u32 mCapacity = 0;
    bool mPlaced = false;
};

}  // namespace nZone
