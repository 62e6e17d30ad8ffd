/*
 * Runs start and stop requests for a player on the local network and fails the context when the
 * net system or the link fails. Each update first takes over a net system failure, then steps the
 * request queue, then checks the link. For a request, canStart decides whether it must wait, begin
 * whether it is refused, and run does the work and answers the listener. The address and link
 * queries hold no state here; they forward to the current VxNetInterface and fall back to zero or
 * false when there is none.
 */
#include "engine/network/VxNetLanPlayerContext.h"

#include "engine/core/VxPropertyList.h"
#include "engine/network/VxNetInterface.h"
#include "engine/network/VxNetSystem.h"

VxNetLanPlayerContext::VxNetLanPlayerContext(s32 userIndex) : VxNetPlayerContextBase(userIndex) {}

VxNetLanPlayerContext::~VxNetLanPlayerContext() {
    // Called here and not left to the base destructor, because virtual calls made while winding
    // down reach this class's overrides only as long as this destructor runs.
    beginDestruction(E_DESTROYED_BUSY);
    endDestruction();
}

void VxNetLanPlayerContext::registerProperties(VxPropertyList* list) {
    VxNetObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mIsStartSucceed", &mIsStartSucceed);
    list->addMember<VX_TYPE_CLASS>(this, "mUniqueId", &mUniqueId);
}

void VxNetLanPlayerContext::update() {
    VxNetSystem* system = VxNetSystem::getInstance();
    if (!system) {
        // A failure already recorded is kept; a later one does not replace it here or in the
        // branch below.
        if (!isFatal()) setFatal(E_NO_NET_SYSTEM, 0, kNoNative);
    } else if (system->isFatal() && !isFatal()) {
        VxNetFatal record;
        system->getFatal(&record);
        setFatal(&record);
    }

    // Stepped after the system check, so a start handled now already sees that failure, and before
    // the link check, so a start that succeeds now has its link checked in the same update.
    mQueue.step();

    if (mIsStartSucceed && !isLinkUp()) {
        // Read before setFatal, because the condition holds again on each update while the link is
        // down. The error is reported once, and not at all when the context had failed earlier.
        const bool first = !isFatal();
        setFatal(E_LINK_DOWN, 0, kNoNative);
        if (first) reportError(3, mFatal);
    }
}

// ---- Interface forwarding ----

void VxNetLanPlayerContext::makeLocalId(VxNetUniqueId* out) {
    if (!out) return;
    Guard guard(*this);
    VxNetInterface* net = VxNetInterface::getInstance();
    // Without an interface the id is left as it was.
    if (!net) return;
    const u64 value = net->getLocalIdValue();
    out->set(VxNetUniqueId::KIND_LAN, &value, sizeof value);
}

bool VxNetLanPlayerContext::hasAddress() {
    VxNetInterface* net = VxNetInterface::getInstance();
    return net && net->hasAddress();
}

bool VxNetLanPlayerContext::isLinkUp() {
    VxNetInterface* net = VxNetInterface::getInstance();
    return net && net->isLinkUp();
}

u32 VxNetLanPlayerContext::getAddressNum() {
    VxNetInterface* net = VxNetInterface::getInstance();
    return net ? net->getAddressNum() : 0;
}

void VxNetLanPlayerContext::getAddress(u32 index, u32* out) {
    // Without an interface the output is not written, whereas an index past the table makes the
    // interface write 0.
    if (VxNetInterface* net = VxNetInterface::getInstance()) net->getAddress(index, out);
}

u32 VxNetLanPlayerContext::getEntryNum() {
    VxNetInterface* net = VxNetInterface::getInstance();
    return net ? net->getEntryNum() : 0;
}

void VxNetLanPlayerContext::getHardwareAddress(u32 index, u64* out) {
    if (VxNetInterface* net = VxNetInterface::getInstance()) net->getHardwareAddress(index, out);
}

void VxNetLanPlayerContext::selectEntry(u32 index) {
    if (VxNetInterface* net = VxNetInterface::getInstance()) net->selectEntry(index);
}

u32 VxNetLanPlayerContext::getSelected() {
    VxNetInterface* net = VxNetInterface::getInstance();
    return net ? net->getSelected() : 0;
}

bool VxNetLanPlayerContext::getNetworkTime(s64* out) {
    VxNetInterface* net = VxNetInterface::getInstance();
    return net ? net->getNetworkTime(out) : false;
}

// ---- Requests ----

bool VxNetLanPlayerContext::canStart(VxNetRequest* request) {
    // Start and stop exclude each other: one waits while the other is running. Other requests need
    // not wait, as begin refuses them.
    if (request->mId == REQUEST_START) return !mQueue.isRunning(REQUEST_STOP);
    if (request->mId == REQUEST_STOP) return !mQueue.isRunning(REQUEST_START);
    return true;
}

s32 VxNetLanPlayerContext::begin(VxNetRequest* request) {
    // A missing net system is recorded before the switch, so that the start case below finds the
    // context failed.
    if (!VxNetSystem::getInstance()) setFatal(E_NO_NET_SYSTEM, 0, kNoNative);
    switch (request->mId) {
        case REQUEST_START: return isFatal() ? refuseWithServiceFailure(request) : 0;
        case REQUEST_STOP: return 0;  // never refused: it winds the context down
        default: request->setFatal(unavailableCode(0), request->mId, kNoNative); return -1;
    }
}

s32 VxNetLanPlayerContext::run(VxNetRequest* request) {
    switch (request->mId) {
        case REQUEST_START: return runStart(request);
        case REQUEST_STOP: return runStop(request);
        default: return 1;
    }
}

// begin lets only start and stop through, so anything but a stop means started.
void VxNetLanPlayerContext::onFinished(VxNetRequest* request) { mStarted = request->mId != REQUEST_STOP ? 1 : 0; }

void VxNetLanPlayerContext::onFailed(VxNetRequest* request) {
    Guard guard(*this);
    // A request that wants no answer fails silently. A failed start has its own callback; the
    // other one carries the request id as well.
    if (!mpListener || !request->mIsNeedAnswer) return;
    VxNetFatal record;
    request->getFatal(&record);
    if (request->mId == REQUEST_START)
        mpListener->onStartFailed(request->mSequence, record);
    else
        mpListener->onRequestRefused(request->mSequence, request->mId, record);
}

s32 VxNetLanPlayerContext::runStart(VxNetRequest* request) {
    Guard guard(*this);
    // A start without arguments counts as mode 0, which is refused below with mMode and
    // mIsStartSucceed unchanged.
    const s32 mode = request->mArgumentNum > 0 ? static_cast<s32>(request->mArguments[0]) : 0;
    if (mode == 0) {
        request->setFatal(E_NO_MODE, 0, kNoNative);
        VxNetFatal record;
        request->getFatal(&record);
        if (mpListener && request->mIsNeedAnswer) mpListener->onStartFailed(request->mSequence, record);
        reportError(1, record);
        return 1;
    }
    // The listener hears of a new mode before it hears the answer to the start. mMode begins at 1,
    // so a first start in mode 1 reports no change.
    if (mode != mMode) {
        const VxNetStatus status = {isLinkUp() ? 0 : 0x82, {0, 0}};
        mMode = mode;
        if (mpListener) mpListener->onModeChanged(mode, &status);
    }
    if (mpListener && request->mIsNeedAnswer) {
        // The context can fail between begin and this point, so the failure is looked at again
        // before answering.
        if (isFatal()) {
            VxNetFatal record;
            getFatal(&record);
            mpListener->onStartFailed(request->mSequence, record);
        } else {
            mpListener->onStarted(request->mSequence, mMode);
        }
    }
    // From here on update fails the context when the link is down.
    mIsStartSucceed = 1;
    if (mode == 2) {
        // Each start in mode 2 empties the list and says so, even when the mode did not change.
        // The listener gets a pointer to the member itself, not a copy.
        mIdList.clear();
        if (mpListener) mpListener->onIdListChanged(&mIdList);
    }
    return 1;
}

s32 VxNetLanPlayerContext::runStop(VxNetRequest* request) {
    Guard guard(*this);
    // Cleared before the listener is told, so a link that drops later no longer fails the context.
    // mMode stays, so a later start in the same mode reports no mode change.
    mIsStartSucceed = 0;
    if (mpListener && request->mIsNeedAnswer) mpListener->onStopped(request->mSequence);
    return 1;
}
