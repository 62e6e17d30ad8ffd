#pragma once
// Byte rings built from a table of pooled 1 KB blocks, growing and
// shrinking a block at a time.
//
// BlockBuffer: the ring holds mBlockMax blocks; the table keeps, per slot,
// the number of the pool block in it plus one (0 = empty slot), so a table
// of one pooled block has 256 slots. Blocks occupy the slots from the head
// to the tail; those before the read position's block are already read and
// are recycled or given back by reserve.
//
// BlockQueue: entries of a u32 length (little-endian) and that many bytes,
// which may straddle blocks, with a cursor to walk, read and overwrite them.

#include "engine/core/VxObject.h"

class VxStream;

namespace nNetwork {

class BlockPool;

class BlockBuffer : public VxObject {
    VX_DTI_DECLARE(BlockBuffer)

public:
    BlockBuffer() = default;
    // Gives every block, and a table taken from the pool, back.
    ~BlockBuffer() override;
    BlockBuffer(const BlockBuffer&) = delete;
    BlockBuffer& operator=(const BlockBuffer&) = delete;

    // mBlockMax, Length (read only).
    void registerProperties(VxPropertyList* list) override;

    // The pool and a table of maxBlocks slots; with no table, one block
    // taken from the pool becomes a table of 256 slots. The table is
    // cleared. False when no table could be had (the buffer then takes
    // nothing).
    bool attach(BlockPool* pool, u32 maxBlocks, u32* table);
    // Room for bytes more behind the write position. Two blocks are always
    // kept as slack: the request fails when the stored bytes plus the new
    // ones reach (mBlockMax - 2) KB, or when the pool has no block left.
    // reserve(0) gives back the blocks already read, and every block when
    // the buffer is empty.
    bool reserve(u32 bytes);

    u32 getLength() const;
    bool isEmpty() const { return mRead == mWrite; }
    u32 getBlockMax() const { return mBlockMax; }

protected:
    u32 capacity() const { return mBlockMax * kBlock; }
    // Copies across block boundaries, wrapping the position; returns the
    // position after the bytes. The blocks must be reserved.
    u32 writeAt(u32 position, const void* data, u32 size);
    u32 fillAt(u32 position, u8 value, u32 size);
    u32 readAt(u32 position, void* data, u32 size) const;
    // The position bytes further on, wrapped.
    u32 advance(u32 position, u64 bytes) const;
    u8* blockOfSlot(u32 slot) const;
    static constexpr u32 kBlock = 1024;

    u32 mRead = 0;
    u32 mWrite = 0;

private:
    void releaseAll();

    BlockPool* mpPool = nullptr;
    u32* mpTable = nullptr;
    u32 mBlockMax = 0;
    u32 mHead = 0;
    u32 mTail = 0;
    bool mOwnsTable = false;
};

class BlockQueue : public BlockBuffer {
    VX_DTI_DECLARE(BlockQueue)

public:
    BlockQueue() = default;
    ~BlockQueue() override = default;

    // mCount after the buffer's properties.
    void registerProperties(VxPropertyList* list) override;

    // Room for entries holding bytes together; a total past what a u32
    // counts is refused, never cut.
    bool reserveEntries(u64 bytes, u32 entries) {
        const u64 total = bytes + 4ull * entries;
        return total <= 0xFFFFFFFFull && reserve(static_cast<u32>(total));
    }
    // The length word and the data (zeros when data is null); false, with
    // the queue unchanged, when there is no room.
    bool push(const void* data, u32 length);
    // Puts the cursor on entry i and returns its length; -1 when there is
    // no such entry.
    s32 seek(s32 index);
    // Bytes of the entry under the cursor: min(length, maxLength) copied.
    u32 peek(void* buffer, u32 maxLength) const;
    // The whole entry under the cursor to the stream; false without a
    // cursor or when the stream takes less.
    bool peekToStream(VxStream* stream) const;
    // Over the start of the entry under the cursor when it is at least
    // length bytes long.
    bool overwrite(const void* buffer, u32 length);
    // Copies the front entry out and removes it. False when empty or when
    // the buffer is shorter than the entry (the entry then stays).
    bool pop(void* buffer, u32 maxLength);
    // Removes the front entry; false when empty.
    bool drop();
    void clear();

    s32 getCount() const { return mCount; }
    // The byte position of the entry under the cursor (with a cursor).
    u32 getCursorPosition() const { return mCursorPosition; }
    // Puts the cursor on entry i at a position an earlier seek gave for it;
    // valid while getFrontChanges is what it was then.
    void setCursor(s32 index, u32 position);
    // Counts the pops, drops and clears: entries keep their positions and
    // numbers while it stays the same.
    u32 getFrontChanges() const { return mFrontChanges; }

private:
    u32 lengthAt(u32 position) const;

    s32 mCount = 0;
    s32 mCursorIndex = -1;
    u32 mCursorPosition = 0;
    u32 mCursorLength = 0;
    u32 mFrontChanges = 0;
};

}  // namespace nNetwork
