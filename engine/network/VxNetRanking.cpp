/*
 * Answers ranking requests locally, without any wait on a remote side. The four request calls put
 * their values into mQueue, update steps the queue, and run tells the listener and finishes the
 * request in its first step. begin refuses unknown codes and all requests of a failed service;
 * onFailed then delivers the record in a later step. No answer arrives unless update keeps being
 * called, and listener calls are made with the service's lock held.
 */
#include "engine/network/VxNetRanking.h"

#include <cstdio>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/network/VxNetNew.h"
#include "engine/network/VxNetPlayerContext.h"

VX_DTI_DEFINE(VxNetRanking, VxNetObject, 0);
VX_DTI_DEFINE_NAMED(VxNetRanking::Score, "VxNetRanking::Score", VxNetObject, 0);

// ---- Score ----

void VxNetRanking::Score::clear() {
    UniqueId = VxNetUniqueId();
    std::memset(mName, 0, sizeof mName);
    Rank = 0;
    mScore = 0;
    OptionNum = 0;
    for (Option& option : mOption) option = Option{0, 0};
}

// Adds 4 + 8 x 2 = 20 entries after those of the base class. mName is not among them.
void VxNetRanking::Score::registerProperties(VxPropertyList* list) {
    VxNetObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASS>(this, "UniqueId", &UniqueId);
    list->addMember<VX_TYPE_S32>(this, "Rank", &Rank);
    list->addMember<VX_TYPE_S64>(this, "Score", &mScore);
    list->addMember<VX_TYPE_S32>(this, "OptionNum", &OptionNum);
    // Static storage keeps these name pointers valid after the call returns.
    static const char* const kKindNames[kOptions] = {"mOption[0].mKind", "mOption[1].mKind", "mOption[2].mKind",
                                                     "mOption[3].mKind", "mOption[4].mKind", "mOption[5].mKind",
                                                     "mOption[6].mKind", "mOption[7].mKind"};
    static const char* const kValueNames[kOptions] = {"mOption[0].mInt64", "mOption[1].mInt64", "mOption[2].mInt64",
                                                      "mOption[3].mInt64", "mOption[4].mInt64", "mOption[5].mInt64",
                                                      "mOption[6].mInt64", "mOption[7].mInt64"};
    for (s32 i = 0; i < kOptions; ++i) {
        list->addMember<VX_TYPE_U8>(this, kKindNames[i], &mOption[i].mKind);
        list->addMember<VX_TYPE_S64>(this, kValueNames[i], &mOption[i].mInt64);
    }
}

// ---- Service ----

VxNetRanking::VxNetRanking(VxNetPlayerContextBase* parent)
    : mpParent(parent), mScoreList(vxNetNew<VxNetRankingScoreList>()) {
    registerServiceError();
    if (mpParent) mpParent->addChild(this);
}

VxNetRanking::~VxNetRanking() {
    // Has to come first and from this destructor: the wait calls update, which still reaches this
    // class's overrides, the listener and the score list. In a base destructor those overrides
    // would no longer be reachable.
    beginDestruction(E_DESTROYED_BUSY);
    unregisterServiceError();
    {
        Guard guard(*this);
        if (mpListener) mpListener->onServiceDestroyed();
    }
    // mpParent is null here if the parent went first, since onParentGone cleared it.
    if (mpParent) mpParent->removeChild(this);
    // The service owns the list, so a pointer handed out through onScores must not be used after
    // this point.
    delete mScoreList;
    mScoreList = nullptr;
    mQueue.destroyAll();
}

void VxNetRanking::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_CLASS>(this, "mScoreList", mScoreList);
    VxNetObject::registerProperties(list);
}

void VxNetRanking::requestFirst(u32* outSequence, uintptr_t a, uintptr_t b) {
    const uintptr_t arguments[2] = {a, b};
    mQueue.start(outSequence, REQUEST_FIRST, VxNetRequest::FLAG_NEED_ANSWER, 2, arguments);
}

void VxNetRanking::requestSecond(u32* outSequence, uintptr_t a, uintptr_t b, uintptr_t c) {
    const uintptr_t arguments[3] = {a, b, c};
    mQueue.start(outSequence, REQUEST_SECOND, VxNetRequest::FLAG_NEED_ANSWER, 3, arguments);
}

void VxNetRanking::requestThird(u32* outSequence, uintptr_t a, uintptr_t b, uintptr_t c) {
    const uintptr_t arguments[3] = {a, b, c};
    mQueue.start(outSequence, REQUEST_THIRD, VxNetRequest::FLAG_NEED_ANSWER, 3, arguments);
}

void VxNetRanking::requestFourth(u32* outSequence, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) {
    const uintptr_t arguments[4] = {a, b, c, d};
    mQueue.start(outSequence, REQUEST_FOURTH, VxNetRequest::FLAG_NEED_ANSWER, 4, arguments);
}

void VxNetRanking::setListener(VxNetRankingListener* listener) {
    Guard guard(*this);
    mpListener = listener;
}

void VxNetRanking::clearListener() {
    Guard guard(*this);
    mpListener = nullptr;
}

void VxNetRanking::onParentGone() {
    Guard guard(*this);
    mpParent = nullptr;
}

// The order matters: a failure is reported before the queue is stepped, and the closing check
// comes after, so a queue that drains in this call closes the service in the same call. With an
// empty queue, a new failure takes mFailState from 0 through 1 and 2 to 3 in one update.
void VxNetRanking::update() {
    Guard guard(*this);
    updateFailure(mpParent, E_NO_PARENT);
    mQueue.step();
    updateClosed();
}

// Takes no lock itself, as update already holds it when the failure steps call this.
void VxNetRanking::reportServiceFailed(const VxNetFatal& record) {
    reportError(2, record);
    if (mpListener) mpListener->onServiceFailed(record);
}

void VxNetRanking::reportServiceClosed() {
    if (mpListener) mpListener->onServiceClosed();
}

bool VxNetRanking::known(s32 code) {
    return code == REQUEST_FIRST || code == REQUEST_SECOND || code == REQUEST_THIRD || code == REQUEST_FOURTH;
}

// If 0x902 sits in slot 0 and 0x903 in slot 1, both are still answered in one pass: run finishes
// the first before the second is asked, so it no longer counts as running.
bool VxNetRanking::canStart(VxNetRequest* request) {
    // The two reads share the score list: one waits while the other runs.
    if (request->mId == REQUEST_SECOND) return !mQueue.isRunning(REQUEST_THIRD);
    if (request->mId == REQUEST_THIRD) return !mQueue.isRunning(REQUEST_SECOND);
    return true;
}

s32 VxNetRanking::begin(VxNetRequest* request) {
    // A request can arrive before the first update has noticed the missing parent. Recording the
    // failure here refuses that request already, and the next update reports it.
    if (!mpParent && !isFatal()) setFatal(E_NO_PARENT, 0, kNoNative);
    if (!known(request->mId)) {
        // Facility 9 gives 0x80000003 | 0x90000 = 0x80090003. Tested before the service's own
        // failure, so an unknown code gets this record even when the service has failed.
        request->setFatal(unavailableCode(9), request->mId, kNoNative);
        return -1;
    }
    if (isFatal()) return refuseWithServiceFailure(request);
    return 0;
}

s32 VxNetRanking::run(VxNetRequest* request) {
    // The queue's step already holds this same lock when it calls run, so the lock must allow its
    // thread to enter again.
    Guard guard(*this);
    // Non-zero ends the request, so one without a listener or without the answer flag finishes
    // silently instead of holding its slot.
    if (!mpListener || !request->mIsNeedAnswer) return 1;
    switch (request->mId) {
        case REQUEST_FIRST: mpListener->onDone(request->mSequence); break;
        case REQUEST_SECOND:
        case REQUEST_THIRD: mpListener->onScores(request->mSequence, mScoreList); break;
        case REQUEST_FOURTH: mpListener->onUpdated(request->mSequence, 0, 0); break;
        default: break;
    }
    return 1;
}

void VxNetRanking::onFailed(VxNetRequest* request) {
    Guard guard(*this);
    if (!mpListener || !request->mIsNeedAnswer) return;
    // The record was put into the request by begin; it is either the unavailable code or a copy of
    // the service's failure.
    VxNetFatal record;
    request->getFatal(&record);
    switch (request->mId) {
        case REQUEST_FIRST: mpListener->onDoneFailed(request->mSequence, record); break;
        case REQUEST_SECOND:
        case REQUEST_THIRD: mpListener->onScoresFailed(request->mSequence, record); break;
        case REQUEST_FOURTH: mpListener->onUpdateFailed(request->mSequence, record); break;
        default: break;
    }
}
