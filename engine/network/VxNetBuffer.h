#pragma once
// A byte buffer over memory it is given: the big-endian wire primitives of
// the session protocol, its CRC-16 checksum and its running-XOR scramble.
// Reading consumes from the front: every read removes what it took and
// moves the rest to the start of mData, so mDataLength is what remains.

#include "engine/core/VxNetObject.h"

class VxNetUniqueId;

class VxNetBuffer : public VxNetObject {
public:
    // A destination for readBlock: where to put the bytes, how many fit,
    // and (after the read) how many were taken.
    struct Block {
        void* mpData;
        u32 mCapacity;
        u32 mSize;
    };

    VxNetBuffer() = default;
    ~VxNetBuffer() override = default;

    // mBufferSize and mDataLength after the VxNetObject properties.
    void registerProperties(VxPropertyList* list) override;

    // Uses the memory, empty, zeroed.
    virtual void attachClear(void* memory, u32 size);
    // Zeroes the whole capacity; the length stays.
    virtual void clear();
    // Uses the memory as full of data (to read a received message in place).
    virtual void attachFull(void* memory, u32 size);
    // The valid bytes into destination: -1 when either memory is missing or
    // size is below the length, 0 when there is nothing, else the length.
    virtual s32 copyOut(void* destination, u32 size) const;
    // Replaces the data: -1 when either memory is missing or size exceeds
    // the capacity, 0 for size 0, else the new length.
    virtual s32 setData(const void* source, u32 size);
    virtual s32 copyFrom(const VxNetBuffer& other);
    // Both have memory, equal lengths and equal bytes (both empty: equal).
    virtual bool equals(const VxNetBuffer& other) const;
    // Running XOR over bytes offset .. offset+size-1: each byte becomes the
    // XOR of the seed and every plain byte up to it.
    virtual void scramble(u8 seed, u32 offset, u32 size);
    // The inverse, from the first byte of mData.
    virtual void unscramble(u8 seed, u32 size);
    // CRC-16/CCITT-FALSE over the first size bytes (at most the capacity);
    // 0xFFFF without memory.
    virtual u16 checksum(u32 size) const;

    // Wire writes: appended big-endian; nothing when they do not fit.
    void writeU8(u8 v);
    void writeBool(bool v);
    void writeU16(u16 v);
    void writeU32(u32 v);
    // A u16 length followed by the bytes; needs room for both.
    void writeBlock(const void* data, u32 size);
    // The id's 64 bytes, without length.
    void writeId(const VxNetUniqueId& id);

    // Wire reads: false (value untouched) when too few bytes remain.
    bool readU8(u8* out);
    bool readBool(bool* out);  // an empty buffer gives false
    bool readU16(u16* out);
    bool readU32(u32* out);
    // The variant for results: 0 when too few bytes remain.
    bool readU32OrZero(u32* out);
    // The u16 length n, then n bytes into the block. When n exceeds the
    // bytes remaining or the block's capacity, the block's size becomes 0
    // and the n bytes stay unread.
    bool readBlock(Block* block);
    // 64 bytes into the id, when at least 64 remain.
    bool readId(VxNetUniqueId* out);

    u8* mData = nullptr;
    u32 mBufferSize = 0;
    u32 mDataLength = 0;

private:
    bool hasRoom(u32 size) const { return mData && mDataLength <= mBufferSize && size <= mBufferSize - mDataLength; }
    void consume(u32 size);
};

// CRC-16/CCITT-FALSE: polynomial 0x1021, start 0xFFFF, no reflection, no
// final XOR ("123456789" gives 0x29B1).
u16 vxNetCrc16(const void* data, u32 size);
