#pragma once
// The broadcast protocol: its payloads ride in the datagram that goes to
// every peer. It carries one large block at a time from one member to all
// the others, in chunks of 448 bytes that each receiver marks in a bitmap
// and reports back once a second, so the sender resends only what some
// receiver still lacks; and small unreliable messages of up to 448 bytes.
// When two members send at once, the one with the lower 32-bit key goes on
// and the other starts its block again afterwards.
//
// Payload (big-endian): kind (0 status or small message, 1 chunk, 2
// receiver report), tag, a 16-bit field, two 32-bit fields, then the data:
//   kind 0: 0, message length, 0, message;
//   kind 1: chunk index, block size, block number, chunk data;
//   kind 2: the reporter's base for the sender, block number, the sender's
//           key, the 256-byte bitmap.

#include "engine/network/Protocol.h"

namespace nNetwork {

class ProtocolBroadcast : public Protocol {
    VX_DTI_DECLARE(ProtocolBroadcast)

public:
    static constexpr u32 kMembers = 16;
    static constexpr u32 kChunk = 448;
    static constexpr u32 kMaxBlock = 29360128;
    static constexpr u32 kBitmapBytes = 256;
    static constexpr u32 kBitmapChunks = kBitmapBytes * 8;
    static constexpr u32 kHeaderSize = 12;
    static constexpr u32 SEND_RELIABLE = 0x10;

    static constexpr s32 STATE_IDLE = 0;
    static constexpr s32 STATE_SENDING = 1;
    static constexpr s32 STATE_RECEIVING = 2;
    static constexpr u8 KIND_STATUS = 0;
    static constexpr u8 KIND_CHUNK = 1;
    static constexpr u8 KIND_REPORT = 2;

    ProtocolBroadcast();
    ~ProtocolBroadcast() override;

    // Everything back to idle, both buffers freed.
    void reset();

    void update() override;
    bool openRoute(s32) override { return true; }
    void closeRoute(s32) override {}
    // Route ignored. A reliable send queues a copy of the block; otherwise
    // the data (at most 448 bytes) is the small message, replacing one not
    // yet sent. False while a block is queued or being sent, for a block
    // over 29,360,128 bytes or empty, and for a small message over 448.
    bool send(const void* data, u32 size, s32 route, u32 flags, u32 tag, u32 memberSequence) override;
    bool write(s32 route, PacketWriter& writer, u32 room, Route* routeRecord) override;
    void receive(s32 route, const u8* payload, u32 length) override;

    bool isBlockQueued() const { return mpBlock != nullptr; }
    u32 chunkCount(u32 size) const { return (size + kChunk - 1) / kChunk; }

    s32 mState = STATE_IDLE;
    u32 mTag = 0;
    u32 mFlags = 0;
    u32 mProgress = 0;
    u32 mCursor = 0;
    u32 mSize = 0;
    u32 mBlockNumber = 0;
    u64 mStartTime = 0;
    // The block being received: its sender's key and member index, tag,
    // size, number and buffer.
    u32 mSenderKey = 0;
    u32 mReceiveTag = 0;
    s32 mSenderMember = -1;
    u32 mReceiveSize = 0;
    u32 mReceiveNumber = 0;
    u32 mLastReportSecond = 0;
    u32 mSmallTag = 0;
    u32 mSmallLength = 0;
    u8 mSmallData[kChunk] = {};
    u32 mDelivered[kMembers] = {};
    u32 mBase[kMembers] = {};
    u8 mBitmap[kMembers][kBitmapBytes] = {};
    // The members' reports combined: the lowest base and the chunks every
    // member at that base holds (base ~0 when no other member is present).
    u32 mMinimumBase = ~0u;
    u8 mCombined[kBitmapBytes] = {};
    // Payloads refused as malformed.
    u32 mMalformed = 0;

private:
    void clearMarks();
    void freeBlock();
    void freeReceive();
    void combineReports();
    // The member index of the route whose peer has this key, or -1; the
    // route itself through route.
    s32 memberOfKey(u32 key, s32* route) const;
    bool combinedMarks(u32 chunk) const;
    void startReceive(s32 member, u32 key, u32 tag, u32 size, u32 number);
    void receiveChunk(s32 route, s32 member, u32 index, u32 number, const u8* data, u32 length);

    u8* mpBlock = nullptr;
    u8* mpReceive = nullptr;
};

}  // namespace nNetwork
