/*
 * Carries one user's player context through boot, start, stop and failure. Calls from outside and
 * listener callbacks mostly record a request or a result, and update acts on it: it retries a
 * creation that found no room, issues the start, picks up fatal errors, and winds down after a
 * shutdown or failure. Each state change passes through setState, which also tells the network
 * system. Once shut down or failed, bootup does nothing until reset has brought the state back to
 * idle.
 */
#include "engine/network/Context.h"

#include <cstdio>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/network/Session.h"
#include "engine/network/VxNetSystem.h"
#include "engine/network/sNetwork.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(Context, "nNetwork::Context", VxObject, 0);

namespace {
// Fills the native field of failure records built here, where no record from the player context
// supplies one.
constexpr s32 kContextNoNative = static_cast<s32>(0x80000000u);
}

Context::~Context() {
    // The listener is detached before the delete, so that the player context cannot call back into
    // an object that is being destroyed.
    if (mpContext) {
        mpContext->clearListener();
        delete mpContext;
        mpContext = nullptr;
    }
}

void Context::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "mState", &mState);
    list->addMember<VX_TYPE_S32>(this, "mServiceError.mNo", &mServiceError.mNo);
    list->addMember<VX_TYPE_S32>(this, "mServiceError.mCause", &mServiceError.mCause);
    list->addMember<VX_TYPE_S32>(this, "mServiceError.mNative", &mServiceError.mNative);
    list->addMember<VX_TYPE_S32>(this, "mService", &mService);
    list->addMember<VX_TYPE_S32>(this, "mOption", &mOption);
    list->addMember<VX_TYPE_U32>(this, "mUserIndex", &mUserIndex);
    list->addMember<VX_TYPE_S32>(this, "mReqLevel", &mReqLevel);
    list->addMember<VX_TYPE_BOOL>(this, "mIsFriendListChange", &mIsFriendListChange);
    list->addMember<VX_TYPE_BOOL>(this, "mIsSignInChange", &mIsSignInChange);
    list->addMember<VX_TYPE_S32>(this, "mInviteState", &mInviteState);
    list->addEvent<&Context::bootup>(this, "Bootup");
    list->addEvent<&Context::shutdown>(this, "Shutdown");
}

// Setting the state already held does nothing, so repeated calls are neither logged nor reported
// twice; the creation retries in bootup rely on this. mState is written before the network system
// is told, so code it runs in response reads the new state.
void Context::setState(s32 state, const VxNetFatal* failure) {
    if (mState == state) return;
    mState = state;
    // A failed context stops the network for good: say why in the log.
    if (state == STATE_FAILED && failure)
        std::fprintf(stderr, "network: context %u failed: error %08x, cause %d, native %d\n", mUserIndex,
                     static_cast<u32>(failure->mNo), failure->mCause, failure->mNative);
    if (sNetwork* net = sNetwork::getInstance()) net->onContextState(mUserIndex, state, failure);
}

// Does nothing while the player context is fatal, so state and error record then stay as they are.
// The idle state is set last, when the flags and pointers are already cleared for whoever hears of
// the change. mReqLevel is not restored: a level lowered by applyMode stays lowered.
void Context::reset() {
    if (contextFailed()) return;
    if (mpContext) {
        mpContext->clearListener();
        delete mpContext;
        mpContext = nullptr;
    }
    // The list came from the player context just deleted, so the pointer must not outlive it.
    mpFriendList = nullptr;
    mServiceError = VxNetFatal{0, 0, 0};
    std::memset(mInviteData, 0, sizeof mInviteData);
    mInviteState = 0;
    mInviteResult = 0;
    mInviteResultExtra = 0;
    mIsFriendListChange = mIsSignInChange = false;
    mStarted = mStartRequested = mStartIssued = mStopIssued = mCreateWaiting = false;
    mCreateTries = 0;
    setState(STATE_IDLE);
}

// On failure mpContext stays null, which is what bootup and update test to know that creation is
// still owed. On success the retry count returns to zero.
bool Context::createService() {
    VxNetSystem* core = VxNetSystem::getInstance();
    mpContext = core ? core->createPlayerContext(static_cast<s32>(mUserIndex), mService) : nullptr;
    if (!mpContext) return false;
    mCreateWaiting = false;
    mCreateTries = 0;
    mpFriendList = mpContext->getIdList();
    mpContext->setListener(this);
    mIsSignInChange = true;
    return true;
}

void Context::bootup() {
    // A state of starting is let through on purpose: update calls this again in that state while
    // creation is waiting.
    if (mState == STATE_SHUTDOWN || mState == STATE_FAILED || contextFailed()) return;
    if (!mpContext && !createService()) {
        // A service the system offers that could not be had now (its
        // objects found no room): the context stays starting and each
        // update asks for it again, so that a machine short of memory for a
        // moment does not stop the network for good; once the tries are
        // spent it fails as one the system does not offer.
        ++mCreateTries;
        // A service that is not offered fails on the first try. For an offered one, tries 1 to 599
        // fall through to the waiting branch and try 600 fails the context.
        if (!VxNetSystem::offersPlatform(mService) || mCreateTries >= kCreateAttempts) {
            mCreateWaiting = false;
            mServiceError = VxNetFatal{E_NO_CONTEXT, 0, kContextNoNative};
            setState(STATE_FAILED, &mServiceError);
            return;
        }
        // mCreateWaiting is still false on the first failed try, which limits this message to one
        // for the whole series of retries.
        if (!mCreateWaiting)
            std::fprintf(stderr, "network: context %u could not be created; trying again\n", mUserIndex);
        mCreateWaiting = true;
        mServiceError = VxNetFatal{0, 0, 0};
        mStartIssued = false;
        setState(STATE_STARTING);
        return;
    }
    if (mReqLevel > 0) {
        mServiceError = VxNetFatal{0, 0, 0};
        // Clearing this makes update issue the start. After a successful retry the state is
        // starting already, so setState is silent and the same update goes on to start the
        // service.
        mStartIssued = false;
        setState(STATE_STARTING);
    } else {
        setState(STATE_LEVEL0);
    }
}

// Only marks the state; the sessions are left and the service is stopped by the next update that
// has a player context.
void Context::shutdown() {
    if (mState == STATE_IDLE || mState == STATE_SHUTDOWN) return;
    setState(STATE_SHUTDOWN);
}

// Settles on the lowest of the reported mode, the player context's own mode and the requested
// level, and stores it as the new request. With mode 2, a context mode of 1 and a request of 2,
// the result is 1 and the state becomes STATE_READY1; a later report of mode 2 then still gives 1.
// Until onStarted has come, the state is STATE_LEVEL0 whatever the level.
void Context::applyMode(s32 mode) {
    s32 m = mode;
    if (mpContext && mpContext->getMode() < m) m = mpContext->getMode();
    if (mReqLevel < m) m = mReqLevel;
    mReqLevel = m;
    s32 state = m == 1 ? STATE_READY1 : m == 2 ? STATE_READY2 : STATE_LEVEL0;
    if (!mStarted) state = STATE_LEVEL0;
    setState(state);
}

void Context::onStarted(u32, s32 mode) {
    if (mState == STATE_SHUTDOWN || mState == STATE_FAILED || contextFailed()) return;
    mStarted = true;
    mStartRequested = true;
    applyMode(mode);
}

void Context::onModeChanged(s32 mode, const VxNetStatus* status) {
    mIsSignInChange = true;
    sNetwork* net = sNetwork::getInstance();
    // A nonzero status is reported in any state, even after shutdown, because this comes before
    // the state checks.
    if (status && status->mValue != 0 && net) {
        const VxNetFatal record = {status->mValue, 0, kContextNoNative};
        net->reportServiceError(mUserIndex, mReqLevel, &record);
    }
    // While starting, the mode is not applied: onStarted or onStartFailed decides how the start
    // ends. Just the status is kept.
    if (mState == STATE_STARTING) {
        if (status) mServiceError = VxNetFatal{status->mValue, 0, kContextNoNative};
        return;
    }
    if (mState == STATE_SHUTDOWN || mState == STATE_FAILED || contextFailed()) return;
    applyMode(mode);
}

void Context::onStartFailed(u32, const VxNetFatal& record) {
    // The error is reported even when the context is already shut down or failed; the state
    // changes in the other cases alone.
    if (sNetwork* net = sNetwork::getInstance()) net->reportServiceError(mUserIndex, mReqLevel, &record);
    mServiceError = record;
    if (mState != STATE_SHUTDOWN && mState != STATE_FAILED) setState(STATE_FAILED, &mServiceError);
}

void Context::onIdListChanged(const VxNetUniqueIdList* list) {
    mpFriendList = list;
    mIsFriendListChange = true;
}

void Context::onStopped(u32) { mStartRequested = false; }

void Context::onInvitePending() { mInviteState = 1; }

void Context::onInvite(const u8* data) {
    // The source must hold at least kInviteSize bytes. With null the earlier bytes stay, yet the
    // invitation still counts as arrived.
    if (data) std::memcpy(mInviteData, data, sizeof mInviteData);
    mInviteState = 2;
}

void Context::onInviteResult(u64 result, u32 extra) {
    mInviteResult = result;
    mInviteResultExtra = extra;
    mInviteState = 3;
}

void Context::update() {
    // Both flags are cleared before anything below can set them, so a change noted during this
    // update stays visible until the next one begins.
    mIsFriendListChange = false;
    mIsSignInChange = false;
    if (!mpContext && mCreateWaiting && mState == STATE_STARTING) bootup();
    if (!mpContext) return;
    mpContext->update();
    // Checked before the start below, so a context that has just turned fatal is not started.
    if (mpContext->isFatal() && mState != STATE_FAILED) {
        mpContext->getFatal(&mServiceError);
        mStarted = false;
        setState(STATE_FAILED, &mServiceError);
    }
    // An invitation pending or arrived is closed by the mode: 1 moves it to state 3, 0 drops it
    // and wipes its data, and any other mode leaves it waiting.
    if (mInviteState == 1 || mInviteState == 2) {
        const s32 mode = mpContext->getMode();
        if (mode == 1) {
            mInviteState = 3;
        } else if (mode == 0) {
            mInviteState = 0;
            std::memset(mInviteData, 0, sizeof mInviteData);
        }
    }
    if (mState == STATE_STARTING && !mStartIssued) {
        // Set before the call, so one boot issues one start however many updates pass while it is
        // starting.
        mStartIssued = true;
        mStartRequested = true;
        mpContext->start(nullptr, mReqLevel);
    }
    // From here on runs the winding down, repeated on each update while shut down or failed; the
    // checks below keep repeats harmless.
    if (mState != STATE_SHUTDOWN && mState != STATE_FAILED) return;
    sNetwork* net = sNetwork::getInstance();
    if (net) {
        for (u32 i = 0; i < sNetwork::kSessions; ++i) {
            Session* s = net->mpSession[i];
            // Sessions of other users are left alone, and one already leaving or without a driver
            // state is not asked again.
            if (s && s->mUserIndex == mUserIndex && s->getDriverState() != SessionDriver::STATE_LEAVING &&
                s->getDriverState() != SessionDriver::STATE_NONE)
                s->leave();
        }
    }
    // The stop follows the sessions' leave calls and goes out once, and just when a start was
    // requested that onStopped has not yet cleared.
    if (mStartRequested && !mStopIssued) {
        mStopIssued = true;
        mpContext->stop(nullptr);
    }
}

}  // namespace nNetwork
