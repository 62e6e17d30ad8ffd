#pragma once
// The native arena of a loaded zone: one block, sized from the zone's count
// block before any record is read, in which the zone's elements, groups,
// index lists, contents lists, shapes, grids and bounds records are laid
// out one after another, each object taking its class's instance size
// rounded up to 16 bytes. The arena never runs a destructor and never frees
// one object: the owners destroy what they built in place (an element's
// shape by the zone, a pool's lists by the pool) and the block is freed
// whole. One thread, the loader's.

#include <cstddef>
#include <new>
#include <utility>

#include "engine/base/VxTypes.h"

namespace nZone {

class cNativeArena {
public:
    static constexpr size_t kAlign = 16;

    cNativeArena() = default;
    ~cNativeArena() { release(); }
    cNativeArena(const cNativeArena&) = delete;
    cNativeArena& operator=(const cNativeArena&) = delete;

    // The bytes one object of the class takes.
    template <class T>
    static constexpr size_t sizeOf() {
        return (sizeof(T) + kAlign - 1) / kAlign * kAlign;
    }

    // A new block of size bytes (rounded up to 16); the previous one must no
    // longer hold live objects. False, with no block, when it cannot be had
    // (the sizes come from files: a failure refuses the load, it is not
    // fatal).
    bool allocate(size_t size);
    // Frees the block; whatever was built in it must be destroyed first.
    void release();

    // An object of T built at the write position, or null when the block
    // has no room left for it.
    template <class T, class... Args>
    T* construct(Args&&... args) {
        static_assert(alignof(T) <= kAlign);
        void* at = take(sizeOf<T>());
        return at ? ::new (at) T(std::forward<Args>(args)...) : nullptr;
    }

    // The next bytes of the block (a multiple of 16 keeps what follows
    // aligned), or null when the block has no room left for them.
    void* take(size_t bytes);

    // Where the next take() begins (null without a block): a reader that
    // fills the free run itself takes what it filled afterwards.
    void* getWritePosition() const { return mpBlock ? mpBlock + mUsed : nullptr; }

    // Whether the address lies in the block.
    bool owns(const void* p) const;
    size_t getSize() const { return mSize; }
    size_t getUsed() const { return mUsed; }

private:
    u8* mpBlock = nullptr;
    size_t mSize = 0;
    size_t mUsed = 0;
};

}  // namespace nZone
