/*
 * Hands out byte ranges of one region as runs of blocks and keeps the books in a side table with
 * one header per block. The header of a run's first block describes the run; the other headers
 * inside it stay zero. Stepping from block 0 by mLength visits the runs in order, and allocation,
 * growth and release all keep that tiling. The Locked methods expect the caller to hold mLock.
 */
#include "engine/collision/sCollisionHitListPool.h"

#include <cstring>

#include "engine/base/VxAssert.h"
#include "engine/collision/sCollisionHit.h"

namespace sCollision {

bool HitListPool::setUp(u32 regionSize, u32 blockSize) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    tearDown();
    if (blockSize == 0 || regionSize / blockSize == 0) return false;
    mBlockSize = blockSize;
    // The division drops a tail: 1000 bytes in blocks of 64 give 15 blocks and a region of 960
    // bytes.
    mBlockCount = regionSize / blockSize;
    mRegion.assign(size_t{mBlockCount} * blockSize, 0);
    // The closing header stays zero, so grow can look at the header behind the last run without
    // leaving the table.
    mHeaders.assign(mBlockCount + 1, Header{});
    mHeaders[0].mLength = mBlockCount;
    return true;
}

void HitListPool::tearDown() {
    mRegion.clear();
    mRegion.shrink_to_fit();
    mHeaders.clear();
    mBlockCount = 0;
    mLastBlock = 0;
}

u8* HitListPool::allocate(u32 n) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return allocateLocked(n);
}

u8* HitListPool::allocateLocked(u32 n) {
    if (mBlockCount == 0) return nullptr;
    const u32 need = blocksFor(n);
    // A request for 0 bytes needs 0 blocks and gets null.
    if (need == 0 || need > mBlockCount) return nullptr;
    u32 cursor = 0;
    s64 sequenceStart = -1;  // first free run of the current sequence
    while (cursor < mBlockCount) {
        Header& h = mHeaders[cursor];
        if (h.mLength == 0) break;
        const u32 next = cursor + h.mLength;
        VX_ASSERT(next <= mBlockCount);  // runs tile the blocks and never pass the end
        if (h.mInUse) {
            sequenceStart = -1;
            cursor = next;
            continue;
        }
        u32 taken = cursor;
        if (h.mLength < need) {
            if (sequenceStart < 0) {
                sequenceStart = cursor;
                cursor = next;
                continue;
            }
            // Merge into the first free run of the sequence.
            Header& first = mHeaders[static_cast<u32>(sequenceStart)];
            // With 4 blocks needed and free runs of 2 at block 0 and 3 at block 2, the first grows
            // to 5, is taken, and leaves 1 free at block 4.
            first.mLength += h.mLength;
            h = Header{};
            if (first.mLength < need) {
                cursor = next;
                continue;
            }
            taken = static_cast<u32>(sequenceStart);
        }
        Header& run = mHeaders[taken];
        if (run.mLength > need) {
            Header& rest = mHeaders[taken + need];
            rest.mLength = run.mLength - need;
            rest.mInUse = 0;
            rest.mFreeBytes = 0;
        }
        run.mLength = need;
        run.mInUse = 1;
        run.mFreeBytes = static_cast<u16>(need * mBlockSize - n);
        mLastBlock = taken;
        return mRegion.data() + size_t{taken} * mBlockSize;
    }
    return nullptr;
}

bool HitListPool::grow(SbcInfoList& list, u32 usedBytes, u32 addBytes) {
    if (!list.mpEntries) {
        list.mpEntries = allocate(usedBytes + addBytes);
        return list.mpEntries != nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(mLock);
    const u8* base = mRegion.data();
    if (list.mpEntries < base || list.mpEntries >= base + mRegion.size()) return false;
    const u32 block = static_cast<u32>((list.mpEntries - base) / mBlockSize);
    Header& run = mHeaders[block];
    VX_ASSERT(run.mInUse && run.mLength > 0);  // a list's entries start an allocated run
    // Slack from rounding up to whole blocks goes first: 100 bytes in blocks of 64 leave 28, so 20
    // more just lower that to 8.
    if (run.mFreeBytes >= addBytes) {
        run.mFreeBytes = static_cast<u16>(run.mFreeBytes - addBytes);
        return true;
    }
    const u32 total = usedBytes + addBytes;
    // The fresh run is sized for the whole total, since the entries may have to move there. The
    // old run stays in use meanwhile, so the walk cannot merge it or hand it out.
    u8* fresh = allocateLocked(total);
    if (!fresh) return false;
    const u32 freshBlock = static_cast<u32>((fresh - base) / mBlockSize);
    if (freshBlock == block + run.mLength) {
        // The new run starts where the list's run ends: extend in place.
        const u32 freshLength = mHeaders[freshBlock].mLength;
        const u32 end = freshBlock + freshLength;
        const u32 need = blocksFor(total);
        mHeaders[freshBlock] = Header{};
        run.mLength = need;
        run.mInUse = 1;
        run.mFreeBytes = static_cast<u16>(need * mBlockSize - total);
        // The old blocks count towards need, so the joined stretch is too long by the old length:
        // a run of 1 at block 3 and a fresh run of 2 at block 4 keep blocks 3 and 4 and give back
        // block 5.
        const u32 restStart = block + need;
        if (restStart < end) {
            Header& rest = mHeaders[restStart];
            rest.mLength = end - restStart;
            rest.mInUse = 0;
            rest.mFreeBytes = 0;
            Header& after = mHeaders[end];
            if (end < mBlockCount && after.mLength && !after.mInUse) {
                rest.mLength += after.mLength;
                after = Header{};
            }
        }
        return true;
    }
    std::memcpy(fresh, list.mpEntries, usedBytes);
    freeLocked(block);
    list.mpEntries = fresh;
    return true;
}

void HitListPool::free(void* p) {
    if (!p) return;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    const u8* base = mRegion.data();
    const u8* q = static_cast<const u8*>(p);
    if (q < base || q >= base + mRegion.size()) return;
    freeLocked(static_cast<u32>((q - base) / mBlockSize));
}

void HitListPool::freeLocked(u32 block) {
    Header& run = mHeaders[block];
    // A free run, or a block inside a run, has mInUse 0 and is left as it is.
    if (!run.mInUse) return;
    run.mInUse = 0;
    const u32 next = block + run.mLength;
    VX_ASSERT(next <= mBlockCount);
    if (next < mBlockCount && mHeaders[next].mLength && !mHeaders[next].mInUse) {
        run.mLength += mHeaders[next].mLength;
        mHeaders[next] = Header{};
    }
    run.mFreeBytes = static_cast<u16>(run.mLength * mBlockSize);
}

}  // namespace sCollision
