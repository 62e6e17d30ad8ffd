/*
 * Feeds achievement requests through a request queue and makes each one end in a failure. The
 * queue calls back into this object: canStart decides what may overlap, begin refuses bad codes or
 * a failed service, and run refuses the rest. Both run and onFailed end in answerFailure, which
 * tells the listener under the object's guard.
 */
#include "engine/network/VxNetAchievementService.h"

#include "engine/network/VxNetSystem.h"
#include "platform/sys/Thread.h"

namespace {
VxNetAchievementService* gInstance = nullptr;
constexpr u32 kWaitMs = 17;
}  // namespace

VxNetAchievementService::VxNetAchievementService() : mQueue(this, this) { gInstance = this; }

VxNetAchievementService::~VxNetAchievementService() {
    if (mQueue.isBusy()) {
        // Recorded before draining, so requests that have yet to begin are refused in begin with
        // this record. An earlier failure is kept.
        if (!isFatal()) setFatal(E_DESTROYED_BUSY, 0, kNoNative);
        while (mQueue.isBusy()) {
            if (VxNetSystem* system = VxNetSystem::getInstance()) system->update();
            mQueue.step();
            if (!mQueue.isBusy()) break;
            platform::sleepMs(kWaitMs);
        }
    }
    {
        Guard guard(*this);
        if (mpListener) mpListener->onServiceDestroyed();
    }
    // A service constructed later has already replaced the pointer and must stay published.
    if (gInstance == this) gInstance = nullptr;
    mQueue.destroyAll();
    mQueue.mOwner = nullptr;
}

VxNetAchievementService* VxNetAchievementService::getInstance() { return gInstance; }

void VxNetAchievementService::readList(u32* outSequence) {
    u32 sequence = 0;
    mQueue.start(&sequence, REQUEST_READ_LIST, VxNetRequest::FLAG_NEED_ANSWER, 0, nullptr);
    if (outSequence) *outSequence = sequence;
}

void VxNetAchievementService::setListener(VxNetAchievementListener* listener) {
    Guard guard(*this);
    mpListener = listener;
}

void VxNetAchievementService::clearListener() {
    Guard guard(*this);
    mpListener = nullptr;
}

bool VxNetAchievementService::canStart(VxNetRequest* request) {
    const auto running = [this](s32 code) { return mQueue.isRunning(code); };
    switch (request->mId) {
        case 0x401: return !running(0x402);
        case 0x402: return !running(0x401);
        case 0x405: return !running(0x406);
        case 0x406: return !running(0x405);
        // These two wait for every other code in the range, but not for their own. With 0x401
        // running, 0x402, 0x403 and 0x404 are held back while 0x405 may start.
        case 0x403:
        case 0x404:
            for (s32 code = REQUEST_READ_LIST; code <= REQUEST_LAST; ++code)
                if (code != request->mId && running(code)) return false;
            return true;
        default: return true;
    }
}

s32 VxNetAchievementService::begin(VxNetRequest* request) {
    if (request->mId < REQUEST_READ_LIST || request->mId > REQUEST_LAST) {
        request->setFatal(E_NOT_AVAILABLE, 0, 0);
        return -1;
    }
    // The service's own failure is copied into the request, so the caller learns the original
    // cause and not a general refusal.
    if (isFatal()) {
        VxNetFatal record;
        getFatal(&record);
        request->setFatal(&record);
        return -1;
    }
    return 0;
}

s32 VxNetAchievementService::run(VxNetRequest* request) {
    // Must come before answerFailure, which reads the record back from the request.
    request->setFatal(E_NOT_AVAILABLE, 0, 0);
    answerFailure(request);
    return 1;
}

void VxNetAchievementService::onFailed(VxNetRequest* request) { answerFailure(request); }

void VxNetAchievementService::answerFailure(VxNetRequest* request) {
    Guard guard(*this);
    if (!mpListener || !request->mIsNeedAnswer) return;
    // The record lives on this stack frame and travels by address, so a listener has to copy what
    // it needs before returning.
    VxNetFatal record;
    request->getFatal(&record);
    // Only the list read is ever started here; the other codes have no
    // answer of their own on this network.
    if (request->mId == REQUEST_READ_LIST)
        mpListener->onEvent3(request->mSequence, reinterpret_cast<uintptr_t>(&record));
}
