#pragma once
// One record operation in progress: lock, write, unlock, or the three in a
// row. The node steps it once per frame; the owner's answers come in
// through the node's listener and are acted on at the next step.

#include "engine/core/VxObject.h"

namespace nNetwork::nSharedMemory2 {
class CRecord;
class Object;
}  // namespace nNetwork::nSharedMemory2

class cQelSharedMemoryEvent : public VxObject {
    VX_DTI_DECLARE(cQelSharedMemoryEvent)

public:
    static constexpr u32 kNoRequest = 0xECECECECu;
    // Frames an event waits for an answer before it gives up (an owner that
    // left never answers).
    static constexpr u32 kAnswerTimeout = 300;

    enum eKind : u32 { KIND_NONE, KIND_LOCK_WRITE_UNLOCK, KIND_LOCK, KIND_WRITE, KIND_UNLOCK };

    cQelSharedMemoryEvent() = default;
    ~cQelSharedMemoryEvent() override = default;

    void startLockWriteUnlock(nNetwork::nSharedMemory2::CRecord* record) { start(KIND_LOCK_WRITE_UNLOCK, record); }
    void startLock(nNetwork::nSharedMemory2::CRecord* record) { start(KIND_LOCK, record); }
    void startWrite(nNetwork::nSharedMemory2::CRecord* record) { start(KIND_WRITE, record); }
    void startUnlock(nNetwork::nSharedMemory2::CRecord* record) { start(KIND_UNLOCK, record); }

    bool isActive() const { return mActive != 0; }
    bool isDone() const { return mDone != 0; }
    bool isGranted() const { return mGranted != 0; }
    // True when the whole operation got through (a lock-write-unlock: the
    // write was acknowledged).
    bool isCompleted() const { return mCompleted != 0; }
    bool isWaiting() const { return mWaiting != 0; }
    u32 getRequest() const { return mRequest; }
    u32 getKind() const { return mKind; }

    // One step with the given shared memory; true when it sent a request
    // that the shared memory accepted.
    bool step(nNetwork::nSharedMemory2::Object* memory, bool maySend);
    // An answer to the request now due (1 accepted, 0 refused).
    bool answer(u16 request, bool accepted);
    void markDone() { mDone = 1; }

private:
    void start(eKind kind, nNetwork::nSharedMemory2::CRecord* record);
    void end();
    bool sendLock(nNetwork::nSharedMemory2::Object* memory);
    bool sendWrite(nNetwork::nSharedMemory2::Object* memory);
    bool sendUnlock(nNetwork::nSharedMemory2::Object* memory);
    bool answerIn();
    // Tells a game record how the write it sent ended (once).
    void endWrite(bool accepted);

    u32 mRequest = kNoRequest;
    u8 mActive = 0;
    u32 mStep = 0;
    u8 mWaiting = 0;
    u8 mGranted = 0;
    u8 mDone = 0;
    u32 mKind = KIND_NONE;
    nNetwork::nSharedMemory2::CRecord* mpRecord = nullptr;
    u8 mCompleted = 0;
    u32 mWaitFrames = 0;
    u8 mWriteOut = 0;
};
