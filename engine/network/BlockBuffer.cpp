#include "engine/network/BlockBuffer.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/network/BlockPool.h"
#include "engine/network/ByteCopy.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(BlockBuffer, "nNetwork::BlockBuffer", VxObject, 0);
VX_DTI_DEFINE_NAMED(BlockQueue, "nNetwork::BlockQueue", BlockBuffer, 0);

BlockBuffer::~BlockBuffer() {
    releaseAll();
    if (mOwnsTable && mpPool) mpPool->give(mpTable);
}

void BlockBuffer::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mBlockMax", &mBlockMax);
    list->addAccessor<VX_TYPE_U32, &BlockBuffer::getLength>(this, "Length", VxProperty::ATTR_READONLY);
}

bool BlockBuffer::attach(BlockPool* pool, u32 maxBlocks, u32* table) {
    releaseAll();
    if (mOwnsTable && mpPool) mpPool->give(mpTable);
    mOwnsTable = false;
    mpPool = pool;
    mpTable = table;
    mBlockMax = table ? maxBlocks : 0;
    if (!table && pool) {
        mpTable = static_cast<u32*>(pool->take());
        if (mpTable) {
            mOwnsTable = true;
            mBlockMax = BlockPool::kBlockSize / sizeof(u32);
        }
    }
    if (!mpTable) mBlockMax = 0;
    if (mBlockMax) std::memset(mpTable, 0, mBlockMax * sizeof(u32));
    mHead = mTail = mRead = mWrite = 0;
    return mBlockMax != 0;
}

u32 BlockBuffer::getLength() const {
    if (mBlockMax == 0) return 0;
    return mWrite >= mRead ? mWrite - mRead : mWrite + capacity() - mRead;
}

u8* BlockBuffer::blockOfSlot(u32 slot) const {
    const u32 entry = mpTable[slot];
    return entry ? static_cast<u8*>(mpPool->getBlock(entry - 1)) : nullptr;
}

u32 BlockBuffer::advance(u32 position, u64 bytes) const {
    const u64 p = position + bytes;
    const u64 c = capacity();
    // Without a division where the step is shorter than the ring.
    return static_cast<u32>(p < c ? p : (p < 2 * c ? p - c : p % c));
}

void BlockBuffer::releaseAll() {
    if (!mpTable || !mpPool) return;
    for (u32 slot = 0; slot < mBlockMax; ++slot) {
        if (mpTable[slot]) mpPool->give(mpPool->getBlock(mpTable[slot] - 1));
        mpTable[slot] = 0;
    }
    mHead = mTail = mRead = mWrite = 0;
}

bool BlockBuffer::reserve(u32 bytes) {
    const u32 n = mBlockMax;
    if (n == 0 || !mpPool) return false;
    const u32 readSlot = mRead / kBlock;
    if (bytes > 0) {
        const u64 used = getLength();
        if ((used + bytes) / kBlock + 2 >= n) return false;
        // Every slot from the write position's to the one holding position
        // write + bytes needs a block. The slack above keeps the live run
        // (read position's slot to this one) at most n - 1 slots long, so
        // the walk meets the empty tail slot before any block already read,
        // and recycling empties the head as it goes: it never lands on a
        // block that step 4 below would give back.
        const u32 lastSlot = advance(mWrite, bytes) / kBlock;
        u32 slot = mWrite / kBlock;
        for (;;) {
            if (mpTable[slot] == 0) {
                u32 entry;
                if (mHead != readSlot && mpTable[mHead] != 0) {
                    // A block already read moves from the head to here.
                    entry = mpTable[mHead];
                    mpTable[mHead] = 0;
                    mHead = mHead + 1 == n ? 0 : mHead + 1;
                } else {
                    const s32 index = mpPool->indexOf(mpPool->take());
                    if (index < 0) return false;
                    entry = static_cast<u32>(index) + 1;
                }
                mpTable[slot] = entry;
                mTail = slot + 1 == n ? 0 : slot + 1;
            }
            if (slot == lastSlot) break;
            slot = slot + 1 == n ? 0 : slot + 1;
        }
    }
    // Blocks between the head and the read position's block are read.
    while (mHead != readSlot && mpTable[mHead] != 0) {
        mpPool->give(mpPool->getBlock(mpTable[mHead] - 1));
        mpTable[mHead] = 0;
        mHead = mHead + 1 == n ? 0 : mHead + 1;
    }
    if (mHead != readSlot && mpTable[mHead] == 0) mHead = readSlot;
    if (bytes == 0 && mRead == mWrite) releaseAll();
    return true;
}

u32 BlockBuffer::writeAt(u32 position, const void* data, u32 size) {
    const u8* p = static_cast<const u8*>(data);
    while (size > 0) {
        u8* block = blockOfSlot(position / kBlock);
        const u32 offset = position % kBlock;
        const u32 piece = size < kBlock - offset ? size : kBlock - offset;
        copyBytes(block + offset, p, piece);
        p += piece;
        size -= piece;
        // A piece ends at its block's end at the latest, so the position
        // wraps only onto 0.
        position += piece;
        if (position == capacity()) position = 0;
    }
    return position;
}

u32 BlockBuffer::fillAt(u32 position, u8 value, u32 size) {
    while (size > 0) {
        u8* block = blockOfSlot(position / kBlock);
        const u32 offset = position % kBlock;
        const u32 piece = size < kBlock - offset ? size : kBlock - offset;
        std::memset(block + offset, value, piece);
        size -= piece;
        // A piece ends at its block's end at the latest, so the position
        // wraps only onto 0.
        position += piece;
        if (position == capacity()) position = 0;
    }
    return position;
}

u32 BlockBuffer::readAt(u32 position, void* data, u32 size) const {
    u8* p = static_cast<u8*>(data);
    while (size > 0) {
        const u8* block = blockOfSlot(position / kBlock);
        const u32 offset = position % kBlock;
        const u32 piece = size < kBlock - offset ? size : kBlock - offset;
        copyBytes(p, block + offset, piece);
        p += piece;
        size -= piece;
        // A piece ends at its block's end at the latest, so the position
        // wraps only onto 0.
        position += piece;
        if (position == capacity()) position = 0;
    }
    return position;
}

void BlockQueue::registerProperties(VxPropertyList* list) {
    BlockBuffer::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "mCount", &mCount);
}

u32 BlockQueue::lengthAt(u32 position) const {
    u8 word[4];
    const u32 offset = position % kBlock;
    if (offset <= kBlock - 4) {
        // The word within one block: read in place.
        std::memcpy(word, blockOfSlot(position / kBlock) + offset, 4);
    } else {
        readAt(position, word, 4);
    }
    return static_cast<u32>(word[0]) | (static_cast<u32>(word[1]) << 8) | (static_cast<u32>(word[2]) << 16) |
        (static_cast<u32>(word[3]) << 24);
}

bool BlockQueue::push(const void* data, u32 length) {
    if (length > 0xFFFFFFFFu - 4 || !reserve(length + 4)) return false;
    const u8 word[4] = {static_cast<u8>(length), static_cast<u8>(length >> 8), static_cast<u8>(length >> 16),
                        static_cast<u8>(length >> 24)};
    u32 position = writeAt(mWrite, word, 4);
    position = data ? writeAt(position, data, length) : fillAt(position, 0, length);
    mWrite = position;
    __atomic_add_fetch(&mCount, 1, __ATOMIC_SEQ_CST);
    return true;
}

s32 BlockQueue::seek(s32 index) {
    if (index < 0 || index >= mCount) return -1;
    // The entry under the cursor already: its length is known (entries keep
    // their lengths while they stay).
    if (index == mCursorIndex) return static_cast<s32>(mCursorLength);
    s32 at = 0;
    u32 position = mRead;
    if (mCursorIndex >= 0 && index >= mCursorIndex) {
        at = mCursorIndex;
        position = mCursorPosition;
    }
    u32 length = lengthAt(position);
    while (at < index) {
        position = advance(position, 4ull + length);
        length = lengthAt(position);
        ++at;
    }
    mCursorIndex = index;
    mCursorPosition = position;
    mCursorLength = length;
    return static_cast<s32>(length);
}

void BlockQueue::setCursor(s32 index, u32 position) {
    if (index < 0 || index >= mCount) {
        mCursorIndex = -1;
        return;
    }
    mCursorIndex = index;
    mCursorPosition = position;
    mCursorLength = lengthAt(position);
}

u32 BlockQueue::peek(void* buffer, u32 maxLength) const {
    if (mCursorIndex < 0 || !buffer) return 0;
    const u32 n = mCursorLength < maxLength ? mCursorLength : maxLength;
    readAt(advance(mCursorPosition, 4), buffer, n);
    return n;
}

bool BlockQueue::peekToStream(VxStream* stream) const {
    if (mCursorIndex < 0 || !stream) return false;
    u8 piece[256];
    u32 position = advance(mCursorPosition, 4);
    u32 left = mCursorLength;
    while (left > 0) {
        const u32 n = left < sizeof(piece) ? left : static_cast<u32>(sizeof(piece));
        position = readAt(position, piece, n);
        if (stream->write(piece, n) != n) return false;
        left -= n;
    }
    return true;
}

bool BlockQueue::overwrite(const void* buffer, u32 length) {
    if (mCursorIndex < 0 || !buffer || length > mCursorLength) return false;
    writeAt(advance(mCursorPosition, 4), buffer, length);
    return true;
}

bool BlockQueue::pop(void* buffer, u32 maxLength) {
    if (isEmpty() || mCount <= 0) return false;
    const u32 length = lengthAt(mRead);
    if (length > maxLength || (length > 0 && !buffer)) return false;
    const u32 position = readAt(advance(mRead, 4), buffer, length);
    mRead = position;
    __atomic_sub_fetch(&mCount, 1, __ATOMIC_SEQ_CST);
    mCursorIndex = -1;
    ++mFrontChanges;
    return true;
}

bool BlockQueue::drop() {
    if (isEmpty() || mCount <= 0) return false;
    const u32 length = lengthAt(mRead);
    mRead = advance(mRead, 4ull + length);
    __atomic_sub_fetch(&mCount, 1, __ATOMIC_SEQ_CST);
    mCursorIndex = -1;
    ++mFrontChanges;
    return true;
}

void BlockQueue::clear() {
    mRead = mWrite;
    mCount = 0;
    mCursorIndex = -1;
    ++mFrontChanges;
    reserve(0);
}

}  // namespace nNetwork
