/*
 * Drives the network once per frame and owns what takes part in it: the core system, the player
 * contexts, the sessions and the optional ranking, achievement, storage, voice-chat and
 * shared-memory objects. An update steps the core first and reports a new failure, then the
 * contexts, the sessions in three passes, and the remaining objects. Sessions share one block
 * pool, made for the first of them and released after the last. Receive handlers are kept here by
 * tag and installed in session 0, so they outlast it. Teardown goes from sessions to contexts to
 * the core.
 */
#include "engine/network/sNetwork.h"

#include <atomic>

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/network/AchievementObject.h"
#include "engine/network/Callback.h"
#include "engine/network/RankingObject.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/SharedMemory.h"
#include "engine/network/Storage.h"
#include "engine/network/VoiceChat.h"
#include "engine/network/VxNetNew.h"

VX_DTI_DEFINE_NAMED(sNetwork, "sNetwork", cSystem, 0);

namespace {

std::atomic<sNetwork*> sInstance{nullptr};
// One level for the whole process, though it is registered as a property of the object.
s32 sLogLevel = 0;

u64 networkNow() { return VxNetClock::getInstance().getMilliseconds(); }

}  // namespace

sNetwork::sNetwork(const VxNetStartInfo* info) {
    setLockAlways(true);
    // Published before the core is made, so getInstance already answers during the rest of
    // construction.
    sInstance.store(this, std::memory_order_release);
    mpCore = vxNetNew<VxNetSystem>(info);
    if (!mpCore) mError = VxNetFatal{E_NO_SYSTEM, 0, VxNetObject::kNoNative};
    reset();
}

sNetwork::~sNetwork() {
    // reset does not touch shared memory, so both objects are deleted here.
    deleteSharedMemory(0);
    deleteSharedMemory(1);
    reset();
    for (nNetwork::Context& c : mContext) {
        c.shutdown();
        c.reset();
    }
    // reset has deleted the sessions by now, so this only drops the references held in the table.
    for (u32 tag = 0; tag < kTags; ++tag) removeReceiveHandler(tag);
    mBlockPool.release();
    // The core goes after the sessions and contexts have been shut down.
    delete mpCore;
    mpCore = nullptr;
    sNetwork* self = this;
    // Clears the pointer only while it still names this object; another system published since
    // then stays.
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

s32 sNetwork::logLevel() const { return sLogLevel; }
void sNetwork::setLogLevel(s32 level) { sLogLevel = level; }

sNetwork* sNetwork::getInstance() { return sInstance.load(std::memory_order_acquire); }

void sNetwork::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addAccessor<VX_TYPE_S32, &sNetwork::logLevel, &sNetwork::setLogLevel>(this, "LogLevel");
    list->addMember<VX_TYPE_U32>(this, "mUnresponsiveLimit", &mUnresponsiveLimit);
    list->addMember<VX_TYPE_BOOL>(this, "mMuteListChange", &mMuteListChange);
    list->addMemberArray<VX_TYPE_CLASS>(this, "mContext", mContext);
    list->addMemberArray<VX_TYPE_CLASSREF>(this, "mpSession", mpSession);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpRanking", &mpRanking);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpStorage", &mpStorage);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpVoiceChat", &mpVoiceChat);
    list->addMemberArray<VX_TYPE_CLASSREF>(this, "mpSharedMemory", mpSharedMemory);
}

// Runs from the constructor and the destructor too, so each step must accept objects that were
// never made. Sessions are deleted before the contexts are shut down.
void sNetwork::reset() {
    deleteVoiceChat();
    deleteRanking();
    deleteSessions();
    delete mpAchievement;
    mpAchievement = nullptr;
    deleteStorage();
    for (nNetwork::Context& c : mContext) c.shutdown();
    mUnresponsiveLimit = kDefaultUnresponsiveLimit;
    // Zero marks the schedule as not started; update then sets the first deadline from the current
    // time.
    mPeriodicTime = 0;
    mMuteListChange = false;
    configureContexts(VxNetSystem::PLATFORM_LAN, 1);
}

bool sNetwork::closing() const {
    const sMain* main = sMain::getInstance();
    return main && main->isExitRequested();
}

void sNetwork::update() {
    if (mpCore) {
        // Taken before the core's update, so a failure is reported once, in the frame it appears,
        // and not in each frame after it.
        const bool failed = mpCore->isFatal();
        mpCore->update();
        if (mpCore->isFatal() && !failed) {
            mpCore->getFatal(&mError);
            // An exit request silences onError only; onServiceError is still called.
            if (!closing()) onError(&mError);
            onServiceError(0, 7, &mError);
        }
    }
    for (nNetwork::Context& c : mContext) c.update();
    // Three separate passes: every session's driver step ends before any callback step begins, and
    // every callback step before any transport step. The slots are read again in each pass, so a
    // session deleted in an earlier pass is skipped.
    for (nNetwork::Session* s : mpSession)
        if (s) s->updateDriver();
    for (nNetwork::Session* s : mpSession)
        if (s) s->updateCallbacks();
    for (nNetwork::Session* s : mpSession)
        if (s) s->updateTransport();
    for (nNetwork::nSharedMemory2::Object* m : mpSharedMemory)
        if (m) m->update();
    if (mpRanking) mpRanking->update();
    if (mpVoiceChat) mpVoiceChat->update();
    if (mpStorage) mpStorage->update();
    const u64 now = networkNow();
    if (now > mPeriodicTime) {
        for (nNetwork::Session* s : mpSession)
            if (s) s->onPeriodic();
        // After the first run the deadline advances from itself, so late frames do not shift the
        // schedule. Were kPeriodMs 1000, a first run at 5000 sets 6000, and a frame at 6030 runs
        // again and sets 7000, not 7030. After a long stall the sessions get one periodic call per
        // update until the deadline has caught up.
        mPeriodicTime = mPeriodicTime == 0 ? now + kPeriodMs : mPeriodicTime + kPeriodMs;
    }
    // Cleared last, so a change noted before this update is visible to all the steps above and
    // gone afterwards.
    mMuteListChange = false;
}

// ---- Ranking, achievement, storage and voice-chat objects ----

nNetwork::nRanking::Object* sNetwork::createRanking() {
    // Repeated calls return the same object. It stays owned here, so the pointer is dead after
    // deleteRanking or reset; storage and voice chat follow the same pattern.
    if (!mpRanking) mpRanking = new nNetwork::nRanking::Object;
    return mpRanking;
}

void sNetwork::deleteRanking() {
    delete mpRanking;
    mpRanking = nullptr;
}

nNetwork::nAchievement::Object* sNetwork::createAchievement() {
    // Unlike the others this object has no delete method: it lives until reset, and update does
    // not step it.
    if (!mpAchievement) mpAchievement = new nNetwork::nAchievement::Object;
    return mpAchievement;
}

nNetwork::Storage* sNetwork::createStorage() {
    if (!mpStorage) mpStorage = new nNetwork::Storage;
    return mpStorage;
}

void sNetwork::deleteStorage() {
    delete mpStorage;
    mpStorage = nullptr;
}

nNetwork::VoiceChat* sNetwork::createVoiceChat() {
    if (!mpVoiceChat) mpVoiceChat = new nNetwork::VoiceChat;
    return mpVoiceChat;
}

void sNetwork::deleteVoiceChat() {
    delete mpVoiceChat;
    mpVoiceChat = nullptr;
}

// ---- Contexts ----

void sNetwork::configureContexts(s32 service, s32 option) {
    lock();
    for (nNetwork::Context& c : mContext) {
        // A context in use is shut down under its old service before the new values are written.
        if (c.mState != nNetwork::Context::STATE_IDLE) c.shutdown();
        c.mService = service;
        c.mOption = option;
    }
    unlock();
}

void sNetwork::startContext(u32 userIndex, s32 requestLevel, s32 service, s32 option) {
    lock();
    // Service 0 asks for the service the contexts share, and the option then comes from slot 0 in
    // place of the caller's. If the contexts differ, both end up 0.
    if (service == 0) {
        service = getCommonService();
        option = service != 0 ? mContext[0].mOption : 0;
    }
    bool anyActive = false;
    for (const nNetwork::Context& c : mContext) anyActive = anyActive || c.mState != 0;
    // Old failures are cleared only when a real request starts from a state where no context runs;
    // otherwise they may belong to a running one.
    if (requestLevel != 0 && !anyActive && mpCore) mpCore->clearFailures();
    for (nNetwork::Context& c : mContext) {
        // A running context of the same user and service is booted again at the new level if the
        // option matches too. With another option the request is dropped, and no second context is
        // started for the pair.
        if (c.mState != 0 && c.mUserIndex == userIndex && c.mService == service) {
            if (c.mOption == option) {
                c.mReqLevel = requestLevel;
                c.bootup();
            }
            unlock();
            return;
        }
    }
    // The first context in state 0 takes the request. When there is none, nothing starts, and
    // findContext keeps answering -1 for the pair.
    for (nNetwork::Context& c : mContext) {
        if (c.mState != 0) continue;
        c.mUserIndex = userIndex;
        c.mReqLevel = requestLevel;
        c.mService = service;
        c.mOption = option;
        c.bootup();
        break;
    }
    unlock();
}

void sNetwork::stopContexts(u32 userIndex, s32 service) {
    lock();
    // Service 0 matches every service of the user.
    for (nNetwork::Context& c : mContext)
        if (c.mUserIndex == userIndex && (service == 0 || c.mService == service)) c.shutdown();
    unlock();
}

namespace {

// States 0 and 2 do not count. The getters that ask for the active context take the first that
// passes this test and fall back to slot 0 when none does.
bool active(const nNetwork::Context& c) { return c.mState != 0 && c.mState != 2; }

}  // namespace

s32 sNetwork::getContextState() const {
    // A missing or failed core outranks whatever the contexts say.
    if (!mpCore || mpCore->isFatal()) return 7;
    for (const nNetwork::Context& c : mContext)
        if (active(c)) return c.mState;
    return mContext[0].mState;
}

u32 sNetwork::getActiveUserIndex() const {
    for (const nNetwork::Context& c : mContext)
        if (active(c)) return c.mUserIndex;
    return mContext[0].mUserIndex;
}

bool sNetwork::isContextReady() const {
    // Only the first active context decides: with slot 0 in state 5 and slot 1 in state 3 the
    // answer is false.
    for (const nNetwork::Context& c : mContext)
        if (active(c)) return c.mState == 3 || c.mState == 4;
    return mContext[0].mState == 3 || mContext[0].mState == 4;
}

s32 sNetwork::findContext(u32 userIndex, s32 service) const {
    for (u32 i = 0; i < kContexts; ++i) {
        const nNetwork::Context& c = mContext[i];
        // Only state 0 is passed over here, so a context in state 2 is found although it is not
        // active.
        if (c.mState != 0 && c.mUserIndex == userIndex && (service == 0 || c.mService == service))
            return static_cast<s32>(i);
    }
    return -1;
}

bool sNetwork::isContextReadyFor(u32 userIndex, s32 service) const {
    const s32 i = findContext(userIndex, service);
    return i >= 0 && (mContext[i].mState == 3 || mContext[i].mState == 4);
}

s32 sNetwork::getContextOption(u32 userIndex, s32 service) const {
    const s32 i = findContext(userIndex, service);
    return i >= 0 ? mContext[i].mOption : 0;
}

VxNetPlayerContextBase* sNetwork::getService(u32 userIndex, s32 service) const {
    const s32 i = findContext(userIndex, service);
    return i >= 0 ? mContext[i].mpContext : nullptr;
}

VxNetPlayerContextBase* sNetwork::getActiveService() const {
    for (const nNetwork::Context& c : mContext)
        if (active(c)) return c.mpContext;
    return mContext[0].mpContext;
}

const VxNetUniqueIdList* sNetwork::getActiveIdList() const {
    VxNetPlayerContextBase* context = getActiveService();
    return context ? context->getIdList() : nullptr;
}

s32 sNetwork::getCommonService() const {
    // The options must agree as well; one differing context makes the answer 0, which startContext
    // treats as no common service.
    for (const nNetwork::Context& c : mContext)
        if (c.mService != mContext[0].mService || c.mOption != mContext[0].mOption) return 0;
    return mContext[0].mService;
}

// ---- Sessions ----

nNetwork::Session* sNetwork::createSession() {
    // The pool is made for the first session. If that fails, no slot has been touched.
    if (mBlockPool.getBlockCount() == 0 && !mBlockPool.init(VxNetObject::DTI.getAllocator(), kPoolSize)) return nullptr;
    nNetwork::Session* created = nullptr;
    for (u32 i = 0; i < kSessions && !created; ++i) {
        if (mpSession[i]) continue;
        created = new nNetwork::Session();
        // Stored before init, so the slot already counts as taken while init runs. With every slot
        // occupied the loop makes nothing and null is returned.
        mpSession[i] = created;
        created->init(&mBlockPool);
        // Only session 0 carries the receive handlers. Those registered before it existed, or left
        // from an earlier session 0, are installed now.
        if (i == 0)
            for (u32 tag = 0; tag < kTags; ++tag)
                if (mReceiveHandler[tag]) created->getCallback().setHandler(tag, mReceiveHandler[tag], true, false);
    }
    releasePoolIfUnused();
    return created;
}

void sNetwork::releasePoolIfUnused() {
    // Each session was given a pointer to the pool at init, so the pool may go only when all the
    // slots are empty.
    if (!mpSession[0] && !mpSession[1] && !mpSession[2] && !mpSession[3]) mBlockPool.release();
}

void sNetwork::deleteSessions() {
    // Taken by reference, so that setting it to null empties the slot itself.
    for (nNetwork::Session*& s : mpSession) {
        if (!s) continue;
        s->close();
        delete s;
        s = nullptr;
    }
    mBlockPool.release();
}

s32 sNetwork::findSessionSlot(const nNetwork::Session* session) const {
    // The null test keeps a null session from matching an empty slot.
    for (u32 i = 0; i < kSessions; ++i)
        if (session && mpSession[i] == session) return static_cast<s32>(i);
    return -1;
}

nNetwork::SessionDatabase* sNetwork::getSessionDatabase() const {
    // The database is always that of session 0; other sessions are not asked.
    return mpSession[0] ? mpSession[0]->getDatabase() : nullptr;
}

nNetwork::nSharedMemory2::Object* sNetwork::createSharedMemory(s32 index) {
    if (index != 0 && index != 1) return nullptr;
    // An existing object is returned as it is, without a second start.
    if (mpSharedMemory[index]) return mpSharedMemory[index];
    auto* memory = new nNetwork::nSharedMemory2::Object();
    mpSharedMemory[index] = memory;
    memory->start(index);
    return memory;
}

void sNetwork::deleteSharedMemory(s32 index) {
    if ((index != 0 && index != 1) || !mpSharedMemory[index]) return;
    // Stopped before deletion, the counterpart of the start in createSharedMemory.
    mpSharedMemory[index]->stop();
    delete mpSharedMemory[index];
    mpSharedMemory[index] = nullptr;
}

nNetwork::nSharedMemory2::Object* sNetwork::getSharedMemory(s32 index) const {
    return index == 0 || index == 1 ? mpSharedMemory[index] : nullptr;
}

bool sNetwork::setReceiveHandler(u32 tag, nNetwork::ReceiveHandler* handler) {
    if (tag >= kTags) return false;
    // The new reference is taken before the old one is released, so setting the same handler again
    // cannot drop its last reference. The caller keeps its own reference, and a null handler
    // clears the tag.
    if (handler) handler->addRef();
    if (mReceiveHandler[tag]) mReceiveHandler[tag]->release();
    mReceiveHandler[tag] = handler;
    // A live session 0 follows the change at once; otherwise createSession installs the handler
    // later.
    if (mpSession[0]) {
        if (handler)
            mpSession[0]->getCallback().setHandler(tag, handler, true, false);
        else
            mpSession[0]->getCallback().removeHandler(tag);
    }
    return true;
}

void sNetwork::removeReceiveHandler(u32 tag) {
    if (tag >= kTags) return;
    if (mReceiveHandler[tag]) mReceiveHandler[tag]->release();
    mReceiveHandler[tag] = nullptr;
    if (mpSession[0]) mpSession[0]->getCallback().removeHandler(tag);
}

// ---- Reports ----

bool sNetwork::reportServiceError(u32 userIndex, s32 requestLevel, const VxNetFatal* record) {
    // Once the core has failed, update reports that failure itself, so a service's own error is
    // answered with true and not passed on.
    if (mpCore && mpCore->isFatal()) return true;
    return onServiceError(userIndex, requestLevel, record);
}

void sNetwork::reportError(const VxNetFatal* record) {
    // Nothing is reported for a null record or after the program has been asked to exit.
    if (record && !closing()) onError(record);
}
