/*
 * Carries one record operation through its requests, one step call at a time. A step sends a
 * request and notes its number, answer matches the reply to that number and stores the outcome,
 * and a later step acts on it. A lock-write-unlock whose answers arrive between calls sends the
 * lock on the first step, the write on the second and the unlock on the third. Failing to send a
 * lock or a write ends the operation.
 */
#include "game/common/cQelSharedMemoryEvent.h"

#include "engine/network/SharedMemory.h"
#include "game/common/cQelRecordBase.h"

VX_DTI_DEFINE(cQelSharedMemoryEvent, VxObject, 0);

using nNetwork::nSharedMemory2::Object;

void cQelSharedMemoryEvent::start(eKind kind, nNetwork::nSharedMemory2::CRecord* record) {
    // end leaves mKind set, so an event object takes one operation in its life and later starts
    // are ignored. A null record leaves it inactive.
    if (mKind != KIND_NONE || !record) return;
    mKind = kind;
    mpRecord = record;
    mActive = 1;
    mStep = 1;
}

void cQelSharedMemoryEvent::end() {
    mRequest = kNoRequest;
    mStep = 0;
    mActive = 0;
    mWaiting = 0;
}

bool cQelSharedMemoryEvent::sendLock(Object* memory) {
    u16 id = 0;
    if (!memory || !memory->lock(&id, mpRecord->mKey, Object::MODE_REFUSE)) return false;
    mRequest = id;
    mWaiting = 1;
    mWaitFrames = 0;
    return true;
}

bool cQelSharedMemoryEvent::sendWrite(Object* memory) {
    // A game record makes its pending changes again on the current image
    // first, and learns below whether the write carrying them got through.
    cQelRecordBase* record = dynamic_cast<cQelRecordBase*>(mpRecord);
    if (record) record->beginWrite();
    u16 id = 0;
    if (!memory || !memory->write(&id, mpRecord->mKey, mpRecord, 3)) {
        // mWriteOut is not set yet, so the member endWrite would do nothing; the record is told
        // directly.
        if (record) record->endWrite(false);
        return false;
    }
    mRequest = id;
    mWaiting = 1;
    mWaitFrames = 0;
    mWriteOut = 1;
    return true;
}

void cQelSharedMemoryEvent::endWrite(bool accepted) {
    // Lets step call this again while it waits for permission to send the unlock; the record hears
    // the outcome once.
    if (!mWriteOut) return;
    mWriteOut = 0;
    if (cQelRecordBase* record = dynamic_cast<cQelRecordBase*>(mpRecord)) record->endWrite(accepted);
}

bool cQelSharedMemoryEvent::sendUnlock(Object* memory) {
    u16 id = 0;
    return memory && memory->unlock(&id, mpRecord->mKey);
}

// True once the answer is in. An answer that never comes (its sender left)
// ends the wait after kAnswerTimeout frames as a refusal.
bool cQelSharedMemoryEvent::answerIn() {
    if (!mWaiting) return true;
    // Counts step calls since the last send: the 300th without an answer gives up.
    if (++mWaitFrames < kAnswerTimeout) return false;
    mWaiting = 0;
    mGranted = 0;
    return true;
}

bool cQelSharedMemoryEvent::answer(u16 request, bool accepted) {
    // Request numbers have 16 bits, so the full-width test comes first; otherwise number 0xECEC
    // would match the low half of kNoRequest.
    if (mRequest == kNoRequest || static_cast<u16>(mRequest) != request) return false;
    // A repeated or late answer to the same request is still claimed, but the first outcome
    // stands.
    if (mWaiting) {
        mWaiting = 0;
        mGranted = accepted ? 1 : 0;
    }
    return true;
}

bool cQelSharedMemoryEvent::step(Object* memory, bool maySend) {
    if (!mActive) return false;
    switch (mKind) {
        case KIND_LOCK:
        case KIND_WRITE:
            if (mStep == 1) {
                if (!maySend) return false;
                const bool sent = mKind == KIND_LOCK ? sendLock(memory) : sendWrite(memory);
                if (!sent) {
                    end();
                    return false;
                }
                mStep = 2;
                return true;
            }
            if (answerIn()) {
                mCompleted = mGranted;
                if (mKind == KIND_WRITE) endWrite(mGranted != 0);
                end();
            }
            return false;
        case KIND_UNLOCK: {
            // An unlock waits for no answer; having been sent counts as completed.
            if (!maySend) return false;
            const bool sent = sendUnlock(memory);
            mCompleted = sent;
            end();
            return sent;
        }
        case KIND_LOCK_WRITE_UNLOCK:
            if (mStep == 1) {
                if (!maySend) return false;
                if (!sendLock(memory)) {
                    end();
                    return false;
                }
                mStep = 2;
                return true;
            }
            if (!answerIn()) return false;
            if (mStep == 2) {
                // Refused or timed out, so no lock is held and there is nothing to release.
                if (!mGranted) {
                    end();
                    return false;
                }
                if (!maySend) return false;
                if (!sendWrite(memory)) {
                    // The lock is ours: give it back rather than leave the
                    // record locked for every member.
                    sendUnlock(memory);
                    end();
                    return false;
                }
                mStep = 3;
                return true;
            }
            // Step 3: the write's answer is in. Refused or not, the lock
            // this event holds is released.
            endWrite(mGranted != 0);
            if (!maySend) return false;
            {
                // Success is the write's answer, whether or not the unlock below can be sent.
                mCompleted = mGranted;
                const bool sent = sendUnlock(memory);
                end();
                return sent;
            }
        default: end(); return false;
    }
}
