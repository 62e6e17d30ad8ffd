/*
 * Reads and writes at mPosition inside one block, and swaps the block for a larger one when a
 * growing stream runs full. mSize is both the read limit and the write capacity. Without a block
 * the stream is neither readable nor writable; that is its state after close and after a failed
 * first allocation.
 */
#include "engine/core/VxMemoryStream.h"

#include <cstring>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxMemory.h"

VX_DTI_DEFINE(VxMemoryStream, VxStream, 0);

namespace {

constexpr u32 kMemoryStreamTemporaryCategory = 5;
constexpr u32 kAlignment = 16;

}  // namespace

VxMemoryStream::VxMemoryStream() : VxMemoryStream(kDefaultCapacity, FLAG_WRITE | FLAG_GROW, nullptr) {}

VxMemoryStream::VxMemoryStream(u32 capacity, u32 flags, VxAllocator* allocator)
    : mFlags(flags), mpAllocator(allocator ? allocator : getCategoryAllocator(kMemoryStreamTemporaryCategory)) {
    if (capacity != 0 && mpAllocator) {
        mpBuffer = static_cast<u8*>(mpAllocator->alloc(capacity, kAlignment));
    }
    // With capacity 0 or a failed allocation nothing is owned, so isGrowing stays false and the
    // stream cannot gain a block later.
    mOwnsBuffer = mpBuffer != nullptr;
    mSize = mpBuffer ? capacity : 0;
}

VxMemoryStream::VxMemoryStream(void* buffer, u32 size, u32 flags)
    : mpBuffer(static_cast<u8*>(buffer)), mSize(size), mFlags(flags & ~FLAG_GROW) {}

VxMemoryStream::~VxMemoryStream() { VxMemoryStream::close(); }

bool VxMemoryStream::isReadable() const { return (mFlags & FLAG_READ) != 0 && mpBuffer && mSize != 0; }

bool VxMemoryStream::isWritable() const { return (mFlags & (FLAG_WRITE | FLAG_GROW)) != 0 && mpBuffer; }

void VxMemoryStream::close() {
    if (mOwnsBuffer && mpBuffer) mpAllocator->free(mpBuffer);
    mOwnsBuffer = false;
    mpBuffer = nullptr;
    mPosition = 0;
    mSize = 0;
}

u32 VxMemoryStream::read(void* buffer, u32 count) {
    if (!isReadable() || mPosition >= mSize) return 0;
    const u32 left = mSize - mPosition;
    const u32 n = count < left ? count : left;
    std::memcpy(buffer, mpBuffer + mPosition, n);
    mPosition += n;
    return n;
}

// Called only for a growing stream, which has both a block and an allocator. The new block is
// taken before the old one is freed, so a failure changes nothing. Bytes from the position on are
// not carried over.
bool VxMemoryStream::reallocate(u32 capacity) {
    u8* block = static_cast<u8*>(mpAllocator->alloc(capacity, kAlignment));
    if (!block) return false;
    const u32 keep = mPosition < mSize ? mPosition : mSize;
    if (keep != 0) std::memcpy(block, mpBuffer, keep);
    mpAllocator->free(mpBuffer);
    mpBuffer = block;
    mSize = capacity;
    return true;
}

u32 VxMemoryStream::write(const void* buffer, u32 count) {
    if (!isWritable()) return 0;
    // Held in 64 bits, since position plus count can pass 4 GB. With size 4096, position 4000 and
    // count 5000, end is 9000 and the capacity doubles to 8192, then 16384.
    const u64 end = static_cast<u64>(mPosition) + count;
    if (end > mSize && isGrowing()) {
        // Double until the data fits, then move once. A capacity of 0 cannot
        // double, and a capacity past 4 GB cannot be held: both fail.
        u64 capacity = mSize;
        while (capacity != 0 && capacity < end) capacity *= 2;
        if (capacity == 0 || capacity > 0xFFFFFFFFull || !reallocate(static_cast<u32>(capacity))) {
            mOverflow = true;
            return 0;
        }
    }
    if (end > mSize) {
        mOverflow = true;
        return 0;
    }
    if (count != 0) std::memcpy(mpBuffer + mPosition, buffer, count);
    mPosition += count;
    return count;
}

void VxMemoryStream::resize(u32 size) {
    if (!isGrowing() || !mpBuffer || mSize >= size) return;
    reallocate(size);
}

u32 VxMemoryStream::seek(s64 offset, s32 origin) {
    s64 target;
    if (!seekTarget(offset, origin, mPosition, mSize, &target)) return 0;
    mPosition = clampSeek(target, mSize);
    return mPosition;
}
