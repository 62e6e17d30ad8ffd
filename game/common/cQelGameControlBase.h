#pragma once
// The base of every control: the object that owns a mode (or sub-controls),
// builds it, drives it every frame and agrees its end with its owner through
// the flag bytes below. The owner raises the end request; the control raises
// ending when its closing sequence has begun and ended when it is over.
// Frame thread only.

#include "engine/core/VxObject.h"

class cQelGameControlBase : public VxObject {
    VX_DTI_DECLARE(cQelGameControlBase)

public:
    cQelGameControlBase() = default;
    virtual void init() {}
    virtual void update() {}
    // Ends and deletes everything the control owns.
    virtual void end() {}
    virtual void suspend() {}
    virtual void resume() {}

    void setReady(bool on = true) { mReady = on; }
    void setEndRequest(bool on = true) { mEndRequest = on; }
    void setEnded(bool on = true) { mEnded = on; }
    // A next game type has been decided (1-9; 0 for none).
    void setChangeRequest(s32 gameType) {
        mChangeRequest = true;
        mRequestedGameType = gameType;
    }
    void setEnding(bool on = true) { mEnding = on; }
    void setFurtherRequest(bool on = true) { mFurtherRequest = on; }
    void setSuspendRequest(bool on) { mSuspendRequest = on; }
    void setSuspended(bool on) { mSuspended = on; }
    void setResumeRequest(bool on) { mResumeRequest = on; }
    void setSuspendReported(bool on = true) { mSuspendReported = on; }

    bool isReady() const { return mReady; }
    bool isEndRequest() const { return mEndRequest; }
    bool isEnded() const { return mEnded; }
    bool isEnding() const { return mEnding; }
    bool isChangeRequest() const { return mChangeRequest; }
    bool isFurtherRequest() const { return mFurtherRequest; }
    bool isSuspendRequest() const { return mSuspendRequest; }
    bool isSuspended() const { return mSuspended; }
    bool isResumeRequest() const { return mResumeRequest; }
    bool isSuspendReported() const { return mSuspendReported; }
    s32 getRequestedGameType() const { return mRequestedGameType; }

    // Clears ended, change request, further request and ending; the ready,
    // suspend and resume bytes stay.
    void clearRequests() {
        mEnded = false;
        mChangeRequest = false;
        mFurtherRequest = false;
        mEnding = false;
    }
    // The change request byte stays.
    void clearRequestedGameType() { mRequestedGameType = 0; }
    void clearSuspendReported() { mSuspendReported = false; }

    // Step 1 of the end handshake, by the owner.
    void requestEnd() {
        clearSuspendReported();
        setEndRequest(true);
    }

protected:
    bool mReady = false;
    bool mEndRequest = false;
    bool mEnded = false;
    bool mChangeRequest = false;
    bool mEnding = false;
    bool mFurtherRequest = false;
    bool mSuspendRequest = false;
    bool mSuspended = false;
    bool mResumeRequest = false;
    s32 mRequestedGameType = 0;
    bool mSuspendReported = false;
};
