#pragma once
// The reliable, ordered protocol: one send queue per route, messages cut
// into chunks of at most 192 bytes, reliable chunks numbered with 16-bit
// sequences, an acknowledgement in every payload, resends after a window
// from the route's round-trip figures, extra copies while the route loses
// datagrams and has spare capacity, unreliable chunks dropped by priority
// when the link cannot carry them, and reassembly of messages up to
// 16,384 bytes.
//
// Each route's 16 KB reassembly buffer is allocated when the route opens,
// so a chunk that has been acknowledged is always stored.

#include "engine/core/VxRandom.h"
#include "engine/network/BlockBuffer.h"
#include "engine/network/Protocol.h"

class BitWriter;

class VxMemoryStream;

namespace nNetwork {

class ProtocolStandard : public Protocol {
    VX_DTI_DECLARE(ProtocolStandard)

public:
    static constexpr u32 kRoutes = 16;
    static constexpr u32 kChunk = 192;
    static constexpr u32 kMaxMessage = 16384;
    static constexpr u32 kHeaderSize = 14;
    static constexpr u32 kMaxPayload = 511;
    // The chunks a selection looks at from the front of the queue.
    static constexpr s32 kWalkLimit = 256;
    // Send flags.
    static constexpr u32 SEND_PRIORITY_MASK = 0x0F;
    static constexpr u32 SEND_RELIABLE = 0x10;
    static constexpr u32 SEND_COPY = 0x40;
    static constexpr u32 SEND_MEMBER_SEQUENCE = 0x100;
    // Message flags.
    static constexpr u8 MSG_TAG_MASK = 0x0F;
    static constexpr u8 MSG_RELIABLE = 0x10;
    static constexpr u8 MSG_FIRST = 0x20;
    static constexpr u8 MSG_LONG = 0x40;
    static constexpr u8 MSG_COPY = 0x80;
    static constexpr u8 MARK_MEMBER_SEQUENCE = 255;
    static constexpr u8 MARK_END = 254;

    class Queue : public BlockQueue {
        VX_DTI_DECLARE(Queue)

    public:
        static constexpr u32 kTableSize = 128;
        Queue() { resetState(); }
        ~Queue() override = default;
        void resetState();

        u32 mTable[kTableSize] = {};
        bool mAttached = false;
        u16 mHeadSequence;
        u16 mTailSequence;
        u16 mSendSequence;
        u16 mRecvSequence;
        u64 mAckTime;
        u32 mDropLevel;
        u32 mAverageRoom;
        u32 mAverageBudget;
        u32 mPendingBytes[16];
        u32 mDropStreak;
        // Counts the route's closes: a message delivered while a payload is
        // read can end the route (and a new peer take it), and what is left
        // of that payload was the old peer's.
        u32 mGeneration = 0;
        // Where the last selection's run of chunks that it passed over
        // ends: with the same redundancy and window, and before the first
        // of those chunks comes due for a resend (mSlack ms after mNow),
        // the next selection passes over the same. Chunks taken off the
        // front move it down by as many (mFrontChanges tells that the
        // record has followed every removal).
        struct Skip {
            bool mValid = false;
            u32 mFrontChanges = 0;
            u32 mNow = 0;
            u32 mSlack = 0;
            u32 mRedundancy = 0;
            u32 mWindow = 0;
            s32 mIndex = 0;  // where to start: every chunk before it was passed over
            u32 mPosition = 0;  // of that chunk's header entry
            u16 mSequence = 0;  // the sequence at that chunk
            s32 mPassedTo = 0;  // every chunk before it was passed over (at least mIndex)
        } mSkip;
    };

    struct Assembly {
        bool mFailed = false;
        s32 mSequenceTag = 0;
        u8* mpBuffer = nullptr;  // 16 KB, from openRoute to closeRoute
        u32 mLength = 0;
        bool mHasMemberSequence = false;
        u32 mMemberSequence = 0;
    };

    explicit ProtocolStandard(u8 acceptNonMembers = 0) : Protocol(acceptNonMembers) {}
    ~ProtocolStandard() override;

    void update() override;
    // False when the route is out of range or its buffers cannot be had.
    bool openRoute(s32 route) override;
    void closeRoute(s32 route) override;
    bool send(const void* data, u32 size, s32 route, u32 flags, u32 tag, u32 memberSequence) override;
    bool write(s32 route, PacketWriter& writer, u32 room, Route* routeRecord) override;
    // Nothing to write: no acknowledgement owed, and no chunk queued or
    // every chunk a selection would look at passed over now (the skip
    // record covers them).
    bool mayWrite(s32 route) const override;
    void noteIdleWrite(s32 route, u32 remaining, u32 room) override;
    void receive(s32 route, const u8* payload, u32 length) override;

    Queue& getQueue(s32 route) { return mQueue[static_cast<u32>(route) % kRoutes]; }

    u32 mRedundancy = 1;
    Queue mQueue[kRoutes];
    Assembly mAssembly[kRoutes];
    VxRandom mRandom{VxRandom::kDefaultSeed};
    // Payloads refused as malformed.
    u32 mMalformed = 0;

private:
    // The chunks one payload carries (and the unreliable ones it drops),
    // in queue order.
    struct Selection {
        static constexpr u32 kMax = 64;
        struct Entry {
            s32 mIndex;
            bool mDropped;
            u32 mPosition;  // of the chunk's header entry
            u8 mFlags;  // the header's flags and length as the selection left them
            u8 mLength;
        };
        Entry mEntries[kMax];
        u32 mCount = 0;
        u32 mSentCount = 0;
        u32 mReliableBytes = 0;
        u16 mFirst = 0;
    };

    void updateDropLevel(Queue& q);
    // Whether the skip record holds for a selection now with these figures.
    static bool skipHolds(const Queue& q, u32 redundancy, u32 window, u32 now);
    // Moves the skip record down past `chunks` chunks taken off the front
    // since the queue's front-change count was `frontChanges`.
    static void followFront(Queue& q, u32 frontChanges, s32 chunks);
    // How many extra copies the route's figures allow; sets the resend
    // window from the route.
    u32 chooseRedundancy(const Route* r, u32* window) const;
    void selectChunks(Queue& q, u32 redundancy, u32 window, s64 budget, Selection& sel);
    // The selected chunks after the payload head; false when one cannot be
    // read back whole.
    bool writeSelected(Queue& q, const Selection& sel, BitWriter& bits, VxMemoryStream* out);
    bool queueChunk(Queue& q, u8 flags, u8 length, u8 priority, const void* payload, u32 payloadSize);
    void resetAssembly(Assembly& a);
    void append(Assembly& a, const u8* data, u32 length);
    void complete(s32 route, u32 tag, Assembly& a);
};

}  // namespace nNetwork
