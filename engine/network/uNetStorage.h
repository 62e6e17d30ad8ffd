#pragma once
// A unit that watches one asynchronous storage request (a file read, write
// or listing) and calls a hook of its own when the request finishes or
// fails: a base for units that save or load in the background.

#include "engine/app/VxAsyncFileRequest.h"
#include "engine/scene/cUnit.h"

class uNetStorage : public cUnit {
    VX_DTI_DECLARE(uNetStorage)

public:
    enum State : s32 { STATE_NONE = 0, STATE_IDLE = 1, STATE_FAILED = 6 };

    uNetStorage() = default;
    // Deletes the request.
    ~uNetStorage() override;

    // A failed request calls onError and the state becomes 6; otherwise,
    // unless the state is 0, the request is polled, and when it has finished
    // the hook of the state (2 to 5) runs and the state becomes 1.
    void move() override;

    // The completion hooks of the states 2 to 5, and the failure hook.
    virtual void onRequestDone3() {}
    virtual void onRequestDone2() {}
    virtual void onRequestDone4() {}
    virtual void onRequestDone5() {}
    virtual void onError(const VxNetFatal& record) { (void)record; }

    // Owned. A derived unit that starts a request sets it and the state of
    // the request's kind.
    VxAsyncFileRequest* mpRequest = nullptr;
    VxAsyncFileResult mResult = {0, 0, 0};
    s32 mState = STATE_NONE;
};
