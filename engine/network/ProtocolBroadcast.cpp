/*
 * Sends a queued block in chunks until the other members' reports cover it, and puts together a
 * block that another member sends. send only stores data; update starts and ends a block and sets
 * the cursor back, write puts at most one payload for the current state into a datagram, and
 * receive takes in chunks and reports and can change the state. Sending and receiving share mBase
 * and mBitmap: they hold what the others reported in the first case and this node's own marks, in
 * the sender's slot, in the second. The marks are therefore cleared whenever a block starts.
 */
#include "engine/network/ProtocolBroadcast.h"

#include <cstring>
#include <new>

#include "engine/core/VxMemoryStream.h"
#include "engine/network/Member.h"
#include "engine/network/PacketWriter.h"
#include "engine/network/Route.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(ProtocolBroadcast, "nNetwork::ProtocolBroadcast", Protocol, 0);

namespace {

void putHead(VxMemoryStream* out, u8 kind, u32 tag, u32 field16, u32 first, u32 second) {
    // The 16-bit field is wide enough for a chunk index: the largest block has 29360128 / 448 =
    // 65536 chunks, so the last index is 65535. Of the tag only the low 8 bits travel.
    const u8 head[ProtocolBroadcast::kHeaderSize] = {
        kind,
        static_cast<u8>(tag),
        static_cast<u8>(field16 >> 8),
        static_cast<u8>(field16),
        static_cast<u8>(first >> 24),
        static_cast<u8>(first >> 16),
        static_cast<u8>(first >> 8),
        static_cast<u8>(first),
        static_cast<u8>(second >> 24),
        static_cast<u8>(second >> 16),
        static_cast<u8>(second >> 8),
        static_cast<u8>(second),
    };
    out->write(head, sizeof head);
}

u32 bigEndian32(const u8* p) {
    return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) | p[3];
}

bool bitSet(const u8* bitmap, u32 bit) { return (bitmap[bit >> 3] & (1u << (bit & 7))) != 0; }

}  // namespace

ProtocolBroadcast::ProtocolBroadcast() : Protocol(0) { mBroadcastKind = 1; }

ProtocolBroadcast::~ProtocolBroadcast() {
    freeBlock();
    freeReceive();
}

void ProtocolBroadcast::freeBlock() {
    delete[] mpBlock;
    mpBlock = nullptr;
}

// Leaves mState alone, so a caller that gives up a receive must set the state itself.
void ProtocolBroadcast::freeReceive() {
    delete[] mpReceive;
    mpReceive = nullptr;
    mSenderKey = 0;
    mSenderMember = -1;
    mReceiveSize = 0;
    mReceiveNumber = 0;
}

void ProtocolBroadcast::clearMarks() {
    std::memset(mBase, 0, sizeof mBase);
    std::memset(mBitmap, 0, sizeof mBitmap);
    mMinimumBase = ~0u;
    std::memset(mCombined, 0, sizeof mCombined);
}

// mBlockNumber keeps counting across a reset, because a receiver delivers only a number above the
// last one it delivered from that member.
void ProtocolBroadcast::reset() {
    freeBlock();
    freeReceive();
    mState = STATE_IDLE;
    mCursor = 0;
    mProgress = 0;
    mSize = 0;
    clearMarks();
    mSmallLength = 0;
    mLastReportSecond = 0;
    // Out of the session the member slots name nobody: a member that takes
    // a slot later numbers its blocks from the start again.
    std::memset(mDelivered, 0, sizeof mDelivered);
}

bool ProtocolBroadcast::send(const void* data, u32 size, s32, u32 flags, u32 tag, u32) {
    if (mpBlock || mState == STATE_SENDING) return false;
    if (size == 0 || !data) return false;
    if (flags & SEND_RELIABLE) {
        if (size > kMaxBlock) return false;
        u8* copy = new (std::nothrow) u8[size];
        if (!copy) return false;
        std::memcpy(copy, data, size);
        mpBlock = copy;
        // Counted up before its first use, so the first block is number 1, above the 0 that
        // mDelivered starts from.
        ++mBlockNumber;
        mTag = tag;
        mFlags = flags;
        mSize = size;
        return true;
    }
    if (size > kChunk) return false;
    // Only the idle state writes the small message, so one stored during a receive waits until
    // that ends.
    mSmallTag = tag;
    mSmallLength = size;
    std::memcpy(mSmallData, data, size);
    return true;
}

// A route that is found can still have member index -1, so whether the key is present must be read
// from the route, not from the result.
s32 ProtocolBroadcast::memberOfKey(u32 key, s32* route) const {
    *route = -1;
    if (!mpSession || key == 0) return -1;
    for (s32 i = 0; i < static_cast<s32>(kMembers); ++i) {
        const Route* r = mpSession->getRoute(i);
        if (r && r->mPeerRouteKey == key) {
            *route = i;
            return r->mMemberIndex;
        }
    }
    return -1;
}

// Only the members at the lowest base count bit by bit. With A at base 0 holding chunks 0-2 and B
// at base 0 holding 1-3, the combined marks are 1-2. A member at base 2048 has already moved past
// the window that starts at 0 and is left out.
void ProtocolBroadcast::combineReports() {
    const s32 self = mpSession->getSelfIndex();
    // Higher than a 16-bit base can be, so the first member present always replaces it.
    mMinimumBase = ~0u;
    std::memset(mCombined, 0, sizeof mCombined);
    for (s32 m = 0; m < static_cast<s32>(kMembers); ++m) {
        if (m == self) continue;
        const Member* member = mpSession->getMember(m);
        if (!member || !member->mValid) {
            mBase[m] = 0;
            continue;
        }
        if (mBase[m] == mMinimumBase) {
            for (u32 k = 0; k < kBitmapBytes; ++k) mCombined[k] &= mBitmap[m][k];
        } else if (mBase[m] < mMinimumBase) {
            mMinimumBase = mBase[m];
            std::memcpy(mCombined, mBitmap[m], kBitmapBytes);
        }
    }
}

bool ProtocolBroadcast::combinedMarks(u32 chunk) const {
    if (mMinimumBase == ~0u) return false;
    // The receivers move their base only over a full window, so a chunk below the lowest base is
    // held by all of them.
    if (chunk < mMinimumBase) return true;
    const u32 offset = chunk - mMinimumBase;
    return offset < kBitmapChunks && bitSet(mCombined, offset);
}

void ProtocolBroadcast::update() {
    // Being out of the session also discards a block that is still queued.
    if (!mpSession || !mpSession->isInSession()) {
        reset();
        return;
    }
    for (s32 m = 0; m < static_cast<s32>(kMembers); ++m) {
        const Member* member = mpSession->getMember(m);
        if (!member || !member->mValid) mDelivered[m] = 0;
    }
    // A block that gave way to a lower key comes through here again, with the same number, and
    // starts over at chunk 0.
    if (mState == STATE_IDLE && mpBlock) {
        mState = STATE_SENDING;
        mCursor = 0;
        mProgress = 0;
        clearMarks();
        mStartTime = mpSession->getNetworkTime();
    }
    if (mState == STATE_SENDING) {
        combineReports();
        const u32 chunks = chunkCount(mSize);
        // With no other valid member there is nobody to wait for, and the block ends at once.
        bool finished = mMinimumBase == ~0u;
        // The marks are checked only once the cursor has reached the end. A block of 1000 bytes
        // has 3 chunks: at base 0, bits 0, 1 and 2 must all be set, and if one is missing the
        // cursor goes back to the base for another pass.
        if (!finished && mCursor >= chunks) {
            finished = true;
            for (u32 c = mMinimumBase; c < chunks && finished; ++c) finished = combinedMarks(c);
        }
        if (finished) {
            mState = STATE_IDLE;
            mProgress = mSize;
            mSize = 0;
            freeBlock();
            return;
        }
        if (mCursor < mMinimumBase || mCursor - mMinimumBase > kBitmapChunks || mCursor >= chunks)
            mCursor = mMinimumBase;
    } else if (mState == STATE_RECEIVING) {
        s32 route;
        memberOfKey(mSenderKey, &route);
        // The sender has left, so the partial block can no longer be completed.
        if (route < 0) {
            freeReceive();
            mState = STATE_IDLE;
        }
    }
}

bool ProtocolBroadcast::write(s32, PacketWriter& writer, u32 room, Route*) {
    if (!mpSession) return false;
    const u32 second = static_cast<u32>(mpSession->getNetworkTime() / 1000);
    const u32 remaining = writer.remaining();
    const u32 space = remaining < room ? remaining : room;
    VxMemoryStream* out = writer.getStream();
    switch (mState) {
        case STATE_IDLE:
            // With no message waiting, an empty status still goes out when the network second
            // changes. It also tells a receiver that this member is no longer sending. A message
            // that does not fit stays stored for a later datagram.
            if (mSmallLength == 0 && second == mLastReportSecond) return false;
            if (space < mSmallLength + kHeaderSize) return false;
            putHead(out, KIND_STATUS, mSmallTag, 0, mSmallLength, 0);
            if (mSmallLength) out->write(mSmallData, mSmallLength);
            mSmallLength = 0;
            mLastReportSecond = second;
            return true;
        case STATE_RECEIVING:
            // Compares whole seconds, not elapsed time: reports at 12999 ms and 13000 ms are both
            // allowed.
            if (second == mLastReportSecond || mSenderMember < 0) return false;
            if (space < kBitmapBytes + kHeaderSize) return false;
            // The report goes to every peer, so it carries the sender's key to say whose block it
            // is about.
            putHead(out, KIND_REPORT, mReceiveTag, mBase[mSenderMember], mReceiveNumber, mSenderKey);
            out->write(mBitmap[mSenderMember], kBitmapBytes);
            mLastReportSecond = second;
            return true;
        case STATE_SENDING: {
            const u32 chunks = chunkCount(mSize);
            while (mCursor < chunks && combinedMarks(mCursor)) ++mCursor;
            // Past the last chunk nothing goes out until update sets the cursor back.
            if (mCursor >= chunks || !mpBlock) return false;
            const u32 start = mCursor * kChunk;
            // The last chunk may be short: in a block of 1000 bytes, chunk 2 starts at 896 and has
            // 104 bytes.
            const u32 length = mSize - start < kChunk ? mSize - start : kChunk;
            if (space < length + kHeaderSize) return false;
            putHead(out, KIND_CHUNK, mTag, mCursor, mSize, mBlockNumber);
            out->write(mpBlock + start, length);
            if (start < mSize && start > mProgress) mProgress = start;
            ++mCursor;
            return true;
        }
        default: return false;
    }
}

void ProtocolBroadcast::startReceive(s32 member, u32 key, u32 tag, u32 size, u32 number) {
    // The new buffer is allocated before the old one is freed. When that fails in the idle state,
    // the state stays idle and the next chunk tries again.
    u8* buffer = new (std::nothrow) u8[size];
    if (!buffer) return;
    freeReceive();
    mpReceive = buffer;
    mState = STATE_RECEIVING;
    mSenderKey = key;
    mSenderMember = member;
    mReceiveTag = tag;
    mReceiveSize = size;
    mReceiveNumber = number;
    mProgress = 0;
    clearMarks();
}

void ProtocolBroadcast::receiveChunk(s32 route, s32 member, u32 index, u32 number, const u8* data, u32 length) {
    // A chunk past the block, or not of its chunk's length, is ignored.
    const u64 start = static_cast<u64>(index) * kChunk;
    if (start >= mReceiveSize) return;
    const u32 expected =
        mReceiveSize - static_cast<u32>(start) < kChunk ? mReceiveSize - static_cast<u32>(start) : kChunk;
    if (length != expected) {
        ++mMalformed;
        return;
    }
    u32& base = mBase[member];
    // Below the base the chunk is already stored; past the window it cannot be marked, so it is
    // left for a later resend.
    if (index < base) return;
    const u32 offset = index - base;
    if (offset >= kBitmapChunks) return;
    u8* bitmap = mBitmap[member];
    // A repeated chunk is not counted, so mProgress reaches the block size only when every chunk
    // has been stored.
    if (!bitSet(bitmap, offset)) {
        std::memcpy(mpReceive + start, data, length);
        bitmap[offset >> 3] = static_cast<u8>(bitmap[offset >> 3] | (1u << (offset & 7)));
        mProgress += length;
    }
    bool full = true;
    for (u32 k = 0; k < kBitmapBytes && full; ++k) full = bitmap[k] == 0xFF;
    // The window moves on while chunks lie beyond it; at the last window
    // the full bitmap stays, so the report still says it all arrived.
    if (full && base + kBitmapChunks < chunkCount(mReceiveSize)) {
        base += kBitmapChunks;
        std::memset(bitmap, 0, kBitmapBytes);
    }
    // The state stays receiving after delivery, so reports go on until the sender has seen the
    // full marks. The number check keeps further copies of the same block from being delivered
    // again.
    if (mProgress >= mReceiveSize && number > mDelivered[member]) {
        mDelivered[member] = number;
        mpSession->deliver(mReceiveTag, route, mpReceive, mReceiveSize);
    }
}

void ProtocolBroadcast::receive(s32 route, const u8* payload, u32 length) {
    if (!mpSession || !payload) return;
    if (length < kHeaderSize) {
        ++mMalformed;
        return;
    }
    const Route* r = mpSession->getRoute(route);
    if (!r) return;
    const s32 member = r->mMemberIndex;
    const u32 key = r->mPeerRouteKey;
    const u8 kind = payload[0];
    const u8 tag = payload[1];
    const u32 field16 = (static_cast<u32>(payload[2]) << 8) | payload[3];
    const u32 first = bigEndian32(payload + 4);
    const u32 second = bigEndian32(payload + 8);
    const u8* data = payload + kHeaderSize;
    const u32 size = length - kHeaderSize;

    if (kind == KIND_CHUNK) {
        // With keys 5 and 9 both sending, node 9 goes idle on a chunk from 5 and receives it,
        // while node 5 ignores the chunks from 9. A third node receiving from 9 drops that block
        // for the one from 5.
        if (mState == STATE_RECEIVING && key < mSenderKey) {
            freeReceive();
            mState = STATE_IDLE;
        }
        // The lower key goes first; this node's block stays queued.
        if (mState == STATE_SENDING && key < mpSession->getSelfKey()) mState = STATE_IDLE;
    } else if (kind == KIND_STATUS || kind == KIND_REPORT) {
        // A sender in the middle of a block writes only chunks, so another kind from it means that
        // it has finished or given way.
        if (mState == STATE_RECEIVING && key == mSenderKey) {
            freeReceive();
            mState = STATE_IDLE;
        }
    }

    switch (kind) {
        case KIND_CHUNK: {
            if (member < 0 || member >= static_cast<s32>(kMembers) || key == 0) return;
            // The size comes from the payload and decides the allocation, so it is bounded first.
            if (first == 0 || first > kMaxBlock) {
                ++mMalformed;
                return;
            }
            // A sender that moved on to another block starts the receive again.
            if (mState == STATE_RECEIVING && key == mSenderKey && (second != mReceiveNumber || first != mReceiveSize))
                startReceive(member, key, tag, first, second);
            if (mState == STATE_IDLE && mpSession->getSelfIndex() >= 0) startReceive(member, key, tag, first, second);
            if (mState == STATE_RECEIVING && key == mSenderKey)
                receiveChunk(route, member, field16, second, data, size);
            return;
        }
        case KIND_REPORT:
            if (size < kBitmapBytes) {
                ++mMalformed;
                return;
            }
            // Only a report on the block being sent counts: one that is late
            // from the block before would mark chunks this block has not sent.
            if (mState == STATE_SENDING && second == mpSession->getSelfKey() && first == mBlockNumber && member >= 0 &&
                member < static_cast<s32>(kMembers)) {
                mBase[member] = field16;
                std::memcpy(mBitmap[member], data, kBitmapBytes);
            }
            return;
        case KIND_STATUS:
            // An empty status has done its work above and carries nothing to deliver.
            if (first == 0) return;
            if (first > kChunk || first > size) {
                ++mMalformed;
                return;
            }
            mpSession->deliver(tag, route, data, first);
            return;
        default: ++mMalformed; return;
    }
}

}  // namespace nNetwork
