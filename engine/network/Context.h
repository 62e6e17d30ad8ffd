#pragma once
// A network context binds one user index to one network service of the
// platform layer: it creates that user's player context through the net
// system's factory, listens to it, starts and stops it, and keeps the state
// that the network system reads to decide whether sessions may be used.
// Every state change is reported to the network system with the user index
// and, for failures, the failure record.
//
// States: 0 idle, 1 starting with a request level, 2 started at level 0,
// 3 ready at level 1, 4 ready at level 2, 5 shut down, 6 failed.

#include "engine/core/VxNetObject.h"
#include "engine/network/VxNetPlayerContext.h"

namespace nNetwork {

class Context : public VxObject, public VxNetPlayerContextListener {
    VX_DTI_DECLARE(Context)

public:
    static constexpr s32 STATE_IDLE = 0;
    static constexpr s32 STATE_STARTING = 1;
    static constexpr s32 STATE_LEVEL0 = 2;
    static constexpr s32 STATE_READY1 = 3;
    static constexpr s32 STATE_READY2 = 4;
    static constexpr s32 STATE_SHUTDOWN = 5;
    static constexpr s32 STATE_FAILED = 6;
    static constexpr s32 E_NO_CONTEXT = static_cast<s32>(0x80000013u);
    static constexpr u32 kInviteSize = 376;
    // Tries at creating the player context before the context fails: one
    // at the boot and one each update after it (ten seconds at 60 frames a
    // second), so that a machine short of room for a moment still starts
    // its network, and one that stays short is told so.
    static constexpr u32 kCreateAttempts = 600;

    Context() = default;
    // Deletes the player context.
    ~Context() override;

    // mState, mServiceError.*, mService, mOption, mUserIndex, mReqLevel,
    // the change flags, mInviteState, and the Bootup and Shutdown events.
    void registerProperties(VxPropertyList* list) override;

    // Starts the service for the user index, service and option. A service
    // the net system does not offer fails the context; one it offers but
    // could not create now (no room) leaves it starting, and each update
    // tries again, kCreateAttempts times in all: then the context fails
    // with E_NO_CONTEXT, reported once.
    void bootup();
    // Stops it (state 5) from any state but 0 and 5.
    void shutdown();
    // The player context deleted; back to state 0.
    void reset();
    void update();

    // ---- Player-context listener ----
    void onModeChanged(s32 mode, const VxNetStatus* status) override;
    void onIdListChanged(const VxNetUniqueIdList* list) override;
    void onStarted(u32 sequence, s32 mode) override;
    void onStartFailed(u32 sequence, const VxNetFatal& record) override;
    void onStopped(u32 sequence) override;
    // The invitations of other platforms: the data passed through unread.
    void onInvitePending();
    void onInvite(const u8* data);
    void onInviteResult(u64 result, u32 extra);

    s32 mState = STATE_IDLE;
    VxNetPlayerContextBase* mpContext = nullptr;
    const VxNetUniqueIdList* mpFriendList = nullptr;
    VxNetFatal mServiceError = {0, 0, 0};
    s32 mService = 0;
    s32 mOption = 0;
    u32 mUserIndex = 0;
    s32 mReqLevel = 2;
    bool mIsFriendListChange = false;
    bool mIsSignInChange = false;
    s32 mInviteState = 0;
    u8 mInviteData[kInviteSize] = {};
    u64 mInviteResult = 0;
    u32 mInviteResultExtra = 0;
    bool mStarted = false;
    bool mStartRequested = false;
    bool mStartIssued = false;
    bool mStopIssued = false;
    // Starting while the player context waits to be created.
    bool mCreateWaiting = false;
    // Tries at creating it so far.
    u32 mCreateTries = 0;

private:
    // Creates the player context for the user and service and listens to
    // it; false when the net system made none.
    bool createService();
    void setState(s32 state, const VxNetFatal* failure = nullptr);
    bool contextFailed() const { return mpContext && mpContext->isFatal(); }
    void applyMode(s32 mode);
};

}  // namespace nNetwork
