#pragma once
// Requests of the network services. The layer above asks a service for an
// operation; the service queues it as a VxNetRequest, steps it once per
// frame until it is done, and tells the layer above through its listener,
// quoting the request's sequence number.

#include "engine/core/VxNetObject.h"

class VxNetRequest;

// What a service implements for its queue.
class VxNetRequestOwner {
public:
    virtual ~VxNetRequestOwner() = default;
    // The request may move from queued to running now.
    virtual bool canStart(VxNetRequest* request) = 0;
    // Runs once when the request is queued; negative refuses it.
    virtual s32 begin(VxNetRequest* request) = 0;
    // Advances the operation; non-zero when it is finished.
    virtual s32 run(VxNetRequest* request) = 0;
    virtual void onFinished(VxNetRequest* request) = 0;
    // Tells the listener about a request that was refused.
    virtual void onFailed(VxNetRequest* request) = 0;
};

class VxNetRequest : public VxNetObject {
public:
    static constexpr s32 kMaxArguments = 8;

    enum Status : s32 { STATUS_QUEUED = 1, STATUS_RUNNING = 2, STATUS_FINISHED = 3, STATUS_REFUSED = 4 };
    // start flags
    static constexpr u32 FLAG_NEED_ANSWER = 1;
    static constexpr u32 FLAG_FINALIZE = 2;
    static constexpr u32 FLAG_REENTRANT = 4;

    VxNetRequest() = default;
    ~VxNetRequest() override;

    // After the VxNetObject properties: "mId", "mSequence", "mStatus",
    // "mArgumentNum", "mPhase", "mStartTime", "mLimitTime", "mIsAbort",
    // "mIsNeedAnswer", "mIsFinalize", "mIsReentrant", "mIsMove".
    void registerProperties(VxPropertyList* list) override;

    // mStartTime = now, mLimitTime = ms (0: no limit).
    void setTimeLimit(u64 ms);
    // A limit is set and more than mLimitTime ms have passed since mStartTime.
    bool isTimedOut() const;

    // The caller's data that the operation reads later, copied when the
    // request was made (null when none was given).
    const void* getPayload() const { return mpPayload; }

    s32 mId = 0;
    u32 mSequence = 0;
    s32 mStatus = 0;
    s32 mArgumentNum = 0;
    // Values, or pointers widened to the machine word.
    uintptr_t mArguments[kMaxArguments] = {};
    s32 mPhase = 0;
    u64 mStartTime = 0;
    u64 mLimitTime = 0;
    bool mIsAbort = false;
    bool mIsNeedAnswer = false;
    bool mIsFinalize = false;
    bool mIsReentrant = false;
    bool mIsMove = false;

private:
    friend class VxNetRequestQueue;
    void* mpPayload = nullptr;
};

// The queue of one service. Its slots are guarded by the lock of the object
// that `lockOwner` names: a service passes itself, so that one lock covers
// the service's state and its queue, and starting a request (which calls
// the service's begin) takes the same single lock as the service's update
// (which steps the queue) from whatever thread it comes. Without a lock
// owner the queue guards itself.
class VxNetRequestQueue : public VxNetObject {
public:
    static constexpr s32 kSlotCount = 8;

    explicit VxNetRequestQueue(VxNetRequestOwner* owner, VxNetObject* lockOwner = nullptr)
        : mOwner(owner), mpLockOwner(lockOwner ? lockOwner : this) {}
    ~VxNetRequestQueue() override;

    // Finishes and destroys the requests left (onFinished runs for each).
    // A service calls it from its destructor while it is still whole, then
    // lets go of the queue (mOwner = null).
    void destroyAll();

    // Queues a request: `*outSequence` receives its sequence number, or 0
    // when all 8 slots are taken (no request is made then). Arguments beyond
    // 8 are dropped. The payload (size bytes) is copied into the request.
    void start(u32* outSequence, s32 code, u32 flags, s32 argumentCount, const uintptr_t* arguments,
               const void* payload = nullptr, u32 payloadSize = 0);
    // One pass over the slots; once per frame from the service's update.
    void step();
    bool isBusy();
    bool isRunning(s32 code);
    // Sets mIsAbort of the request with that sequence number.
    void abort(u32 sequence);
    void finish(VxNetRequest* request);
    // The request with that code that is running, or null.
    VxNetRequest* findRunning(s32 code);

    // The next number of the process-wide sequence (starts at 1, skips 0).
    static u32 nextSequence();

    VxNetRequestOwner* mOwner;
    VxNetRequest* mRequests[kSlotCount] = {};

private:
    VxNetObject* mpLockOwner;
};
