#pragma once
// The machinery every network service shares: the request queue, the
// failure states and their reports, and the wait on destruction.
//
// mFailState: 0 working; 1 failed, not yet reported; 2 reported, winding
// down (the queue drains, refused requests are answered with the failure);
// 3 closed (the listener has been told). There is no way back: the layer
// above destroys a failed service and creates a new one.
//
// One lock, the service's own, guards its state, its queue and its listener
// calls: the queue takes the service's lock, so a request may be started
// from any thread while the frame thread updates the service.

#include "engine/core/VxNetObject.h"
#include "engine/network/VxNetRequest.h"

class VxNetSocket;

class VxNetService : public VxNetObject, public VxNetRequestOwner {
public:
    static constexpr u32 kDestroyWaitMs = 17;

    VxNetService();
    ~VxNetService() override;

    virtual void update() = 0;

    // The sockets whose datagrams update() takes in, at most `room` of them
    // into `out`; their count. The frame thread only.
    virtual s32 getReceiveSockets(VxNetSocket** out, s32 room) {
        (void)out, (void)room;
        return 0;
    }

    s32 getFailState() const { return mFailState; }
    bool isBusy() { return mQueue.isBusy(); }

    // The parent is going away: the service stops referring to it.
    virtual void onParentGone() {}

    VxNetRequestQueue mQueue;
    u8 mIsDestroying = 0;
    s32 mFailState = 0;

protected:
    // The error code of facility f for an operation the service does not
    // have: such requests are refused when they are begun.
    static s32 unavailableCode(s32 facility) {
        return static_cast<s32>(0x80000003u | (static_cast<u32>(facility) << 16));
    }

    // Steps 1 to 3 of the common update: the parent's failure (or its
    // absence) becomes the service's, a new failure is reported once.
    void updateFailure(VxNetObject* parent, s32 parentMissingCode);
    // Step 5: a reported failure whose queue has drained closes the service.
    void updateClosed();

    // Reports of the failure steps, each service its own way.
    virtual void reportServiceFailed(const VxNetFatal& record) = 0;
    virtual void reportServiceClosed() = 0;

    // The request takes over a copy of the service's record; -1 refuses it.
    s32 refuseWithServiceFailure(VxNetRequest* request);

    // While the queue is busy: update the net system and the service, then
    // sleep 17 ms. Called from the destructors of the services.
    void waitWhileBusy();
    // The first half of every service's destruction: mark it, record the
    // destroyed-while-busy code when requests are queued, and wait.
    void beginDestruction(s32 destroyedWhileBusyCode);

    // Reports to the service-error collector.
    void reportError(s32 severity, const VxNetFatal& record);
    void registerServiceError();
    void unregisterServiceError();
};
