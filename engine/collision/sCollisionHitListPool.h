#pragma once
// The pool that hit lists take their entries from: one region cut into
// fixed-size blocks, handed out first-fit as runs of blocks. A list grows
// in place when the blocks behind its run are free, else moves to a new
// run. Free runs merge with the run after them when freed, and with the
// runs before them lazily, when an allocation walks over them. Any thread;
// each operation holds the pool's own lock.

#include <mutex>
#include <vector>

#include "engine/base/VxTypes.h"

namespace sCollision {

struct SbcInfoList;

class HitListPool {
public:
    struct Header {
        u32 mLength = 0;  // run length in blocks (first block of a run only)
        u16 mInUse = 0;
        u16 mFreeBytes = 0;  // unused bytes at the end of an allocated run
    };

    HitListPool() = default;
    ~HitListPool() { tearDown(); }
    HitListPool(const HitListPool&) = delete;
    HitListPool& operator=(const HitListPool&) = delete;

    // regionSize / blockSize blocks, all one free run. False, with no
    // blocks, when the sizes give none.
    bool setUp(u32 regionSize, u32 blockSize);
    void tearDown();

    // A run of whole blocks for n bytes, or null.
    u8* allocate(u32 n);
    // Makes room for addBytes more behind usedBytes; false, with the list
    // unchanged, when the pool has no room.
    bool grow(SbcInfoList& list, u32 usedBytes, u32 addBytes);
    // Gives a run back; null does nothing.
    void free(void* p);

    u32 getBlockCount() const { return mBlockCount; }
    u32 getBlockSize() const { return mBlockSize; }
    const Header& getHeader(u32 block) const { return mHeaders[block]; }
    const u8* getRegion() const { return mRegion.data(); }

private:
    u32 blocksFor(u32 n) const { return (n + mBlockSize - 1) / mBlockSize; }
    u8* allocateLocked(u32 n);
    void freeLocked(u32 block);

    std::recursive_mutex mLock;
    std::vector<u8> mRegion;
    std::vector<Header> mHeaders;  // one per block plus a closing zero entry
    u32 mBlockSize = 0;
    u32 mBlockCount = 0;
    u32 mLastBlock = 0;
};

}  // namespace sCollision
