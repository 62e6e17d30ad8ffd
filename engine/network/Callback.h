#pragma once
// The delivery stage between the protocols and the receivers of messages.
// Per tag (0-15) one receive handler; a message reaches its handler at
// once, or is queued per route (local messages: in the self queue) and
// handed over in the per-frame update, optionally at a smoothed rate, or
// for local messages after a fixed delay.

#include "engine/core/VxObject.h"
#include "engine/network/BlockBuffer.h"
#include "platform/sys/Mutex.h"

namespace nNetwork {

class BlockPool;

// A receiver of messages, counted by references: created with one, deleted
// when the last is released.
class ReceiveHandler {
public:
    ReceiveHandler() = default;
    virtual ~ReceiveHandler() = default;
    ReceiveHandler(const ReceiveHandler&) = delete;
    ReceiveHandler& operator=(const ReceiveHandler&) = delete;

    // sender: the route or member index, as the handler was registered.
    virtual void receive(s32 sender, const void* data, u32 length) = 0;
    // The object the handler works for, or null.
    virtual VxObject* getOwner() const { return nullptr; }

    void addRef() { __atomic_add_fetch(&mRefCount, 1, __ATOMIC_SEQ_CST); }
    void release() {
        if (__atomic_sub_fetch(&mRefCount, 1, __ATOMIC_SEQ_CST) == 0) delete this;
    }

private:
    s32 mRefCount = 1;
};

class Callback : public VxObject {
    VX_DTI_DECLARE(Callback)

public:
    static constexpr u32 kTags = 16;
    static constexpr u32 kRoutes = 16;

    class Entry : public VxObject {
        VX_DTI_DECLARE(Entry)

    public:
        Entry() = default;
        ~Entry() override = default;
        // Parent (read only), mBuffering, mRoute.
        void registerProperties(VxPropertyList* list) override;
        VxObject* getParent() const { return mpHandler ? mpHandler->getOwner() : nullptr; }

        ReceiveHandler* mpHandler = nullptr;
        bool mBuffering = false;
        bool mRoute = false;
    };

    class Queue : public BlockQueue {
        VX_DTI_DECLARE(Queue)

    public:
        static constexpr u32 kTableSize = 32;
        Queue() = default;
        ~Queue() override = default;
        // The queue's properties, then mRate, mCall.
        void registerProperties(VxPropertyList* list) override;
        // The per-frame accounting: mRate smoothed over the arrivals,
        // arrivals restart, mCall gains count / 16 + mRate.
        void account();
        bool attachOnce(BlockPool* pool);

        u32 mTable[kTableSize] = {};
        bool mAttached = false;
        static constexpr f32 kNegligibleRate = 1e-20f;
        u32 mArrivals = 0;
        f32 mRate = 1.0f;
        f32 mCall = 1.0f;
    };

    Callback() = default;
    // Releases every handler.
    ~Callback() override;

    // mBuffering, mSmoothing, mSelfBuffering, mSelfDelay, mSelfBufferSize.
    void registerProperties(VxPropertyList* list) override;

    // The pool that the queues draw from.
    void setPool(BlockPool* pool) { mpPool = pool; }
    // Takes a reference on the handler and releases the one it replaces.
    // False for a tag above 15.
    bool setHandler(u32 tag, ReceiveHandler* handler, bool buffered, bool byRoute);
    void removeHandler(u32 tag);
    // route -1 for a local message. A tag without handler is dropped and
    // answers true; false when a queue cannot take the message or the tag
    // or route is out of range.
    bool deliver(u32 tag, s32 route, s32 member, const void* data, u32 length);
    // Once per frame: empties (or, smoothing, meters out) the route queues,
    // hands over due local messages, keeps the self queue's blocks ready.
    void update();
    // Drops everything queued for the route.
    void clearQueue(s32 route);

    Queue& getQueue(u32 route) { return mQueue[route % kRoutes]; }
    BlockQueue& getSelfQueue() { return mSelfQueue; }

    bool mBuffering = false;
    bool mSmoothing = false;
    bool mSelfBuffering = false;
    u32 mSelfDelay = 0;
    u32 mSelfBufferSize = 512;
    Entry mEntry[kTags];
    Queue mQueue[kRoutes];

private:
    void call(u32 tag, s32 sender, const void* data, u32 length);
    // One queued message (record, data) from the queue's front to its
    // handler; false when the queue is empty or no buffer could be had.
    bool deliverQueued(BlockQueue& queue, bool selfQueue);

    BlockPool* mpPool = nullptr;
    BlockQueue mSelfQueue;
    bool mSelfAttached = false;
    platform::RecursiveMutex mSelfLock;
};

}  // namespace nNetwork
