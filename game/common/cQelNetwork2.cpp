/*
 * Runs the link one frame at a time: update boots the network context, takes the session through
 * prepare, enter and poll, and once mJoined is set works the shared-memory node before the
 * variant's ready check or linked step. Session events and received messages reach the link
 * through two adapter objects that point back at it, so stop has to cut both off before the link
 * goes away. start comes before the first update, because the prepare step uses the session that
 * start configures. Listener lists and member versions are tables that callers read and fill in
 * between.
 */
#include "game/common/cQelNetwork2.h"

#include <cstring>

#include "engine/app/sMain.h"
#include "engine/network/Callback.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/sNetwork.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelListener.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelVersion.h"

VX_DTI_DEFINE(cQelNetwork2, VxObject, VxDTI::ATTR_ABSTRACT);

// setTransferLimits copies these as one block, so their order and width must match the driver's
// mTransferLimits.
const u32 cQelNetwork2::kTransferLimits[4] = {51200, 10485760, 102400, 307200};

using nNetwork::Session;
using nNetwork::SessionDatabase;
using nNetwork::SessionDriver;

// Forwards the session's notifications to the link.
class cQelNetwork2::Listener : public nNetwork::SessionListener {
public:
    explicit Listener(cQelNetwork2* link) : mpLink(link) {}
    void onMemberJoin(s32 index, const VxNetMemberInfo*) override {
        // The listener is registered before start creates the node, so a join can arrive while
        // there is none; such a member is not put on the ring here.
        if (mpLink->mpNode) mpLink->mpNode->addMember(index);
    }
    void onMemberLeave(s32 index, const VxNetMemberInfo*) override {
        // The variant hears of the departure first, while the member is still on the node's ring.
        mpLink->onMemberLeft(index);
        if (mpLink->mpNode) mpLink->mpNode->removeMember(index);
    }
    void onHost(bool success, const VxNetFatal*) override {
        // A failure is not passed on, here or in the search and join cases, so the hooks are not
        // called with false from this class; a variant has to notice failure by polling or by its
        // frame counter.
        if (success) mpLink->onSessionOpened(true);
    }
    void onSearch(bool success, const VxNetFatal*) override {
        if (success) mpLink->onSearchDone(true);
    }
    void onJoin(bool success, const VxNetFatal*) override {
        if (success) mpLink->onJoinDone(true);
    }
    void onLock(bool success, bool locked, const VxNetFatal*) override {
        // Only a successful lock is reported; unlocking and failed attempts are dropped.
        if (success && locked) mpLink->onMemberState(true, true);
    }
    void onMemberFlag(nNetwork::Member*, s32, u32) override { mpLink->onMembersChanged(); }
    void onSessionEnd(const VxNetFatal*) override { mpLink->onDisconnect(); }

private:
    cQelNetwork2* mpLink;
};

// Hands a tag's messages to the link until the link lets go.
class cQelNetwork2::Handler : public nNetwork::ReceiveHandler {
public:
    Handler(cQelNetwork2* link, HandlerFn fn) : mpLink(link), mFn(fn) {}
    void receive(s32 sender, const void* data, u32 length) override {
        // A detached handler ignores late messages. Null data is dropped too, but a zero length
        // with a valid pointer still reaches the function.
        if (mpLink && data) mFn(mpLink, sender, static_cast<const u8*>(data), length);
    }
    void detach() { mpLink = nullptr; }

private:
    cQelNetwork2* mpLink;
    HandlerFn mFn;
};

namespace {

// Fills exactly five bytes and adds no terminator when the text has five characters or more; "1.2"
// gives three characters and two zeros.
void copyVersion(u8* out, const char* text) {
    std::memset(out, 0, 5);
    if (!text) return;
    for (u32 i = 0; i < 5 && text[i]; ++i) out[i] = static_cast<u8>(text[i]);
}

// Reads a five-byte field back into a six-byte buffer, so the last byte stays zero and the result
// is always terminated.
void versionText(char* out, const u8* key, u32 at) {
    std::memset(out, 0, cQelNetwork2::kVersionSize);
    for (u32 i = 0; i < 5 && key[at + i]; ++i) out[i] = static_cast<char>(key[at + i]);
}

}  // namespace

cQelNetwork2::cQelNetwork2() : mpListener(new Listener(this)) {}

cQelNetwork2::~cQelNetwork2() {
    // Has to run before the delete, since the session may still hold mpListener until stop removes
    // it.
    stop();
    delete mpListener;
}

void cQelNetwork2::raiseError(u32 row) {
    (void)row;
    mErrorRaised = 1;
}

Session* cQelNetwork2::session() const {
    sNetwork* net = sNetwork::getInstance();
    return net ? net->mpSession[0] : nullptr;
}

// Folds the driver's states into three: leaving already counts as none, locking still counts as
// connected, and whatever is not named here counts as searching.
s32 cQelNetwork2::sessionState() const {
    Session* s = session();
    if (!s) return SESSION_NONE;
    switch (s->getDriverState()) {
        case SessionDriver::STATE_NONE:
        case SessionDriver::STATE_LEAVING: return SESSION_NONE;
        case SessionDriver::STATE_IN_SESSION:
        case SessionDriver::STATE_LOCKING: return SESSION_CONNECTED;
        default: return SESSION_SEARCHING;
    }
}

s32 cQelNetwork2::hostIndex() const {
    Session* s = session();
    return s && s->getDatabase() ? s->getDatabase()->mHostIndex : -1;
}

s32 cQelNetwork2::selfIndex() const {
    Session* s = session();
    return s && s->getDatabase() ? s->getDatabase()->mSelfIndex : -1;
}

// The pointer leads into the link's own key or into the member's entry, so it must not be kept
// beyond the life of either. The own index also needs a valid entry before it gets a key.
const u8* cQelNetwork2::memberKey(s32 member) const {
    Session* s = session();
    SessionDatabase* db = s ? s->getDatabase() : nullptr;
    nNetwork::Member* m = db ? db->getMember(member) : nullptr;
    if (!m || !m->mValid) return nullptr;
    // The own entry carries the name once it is set; before that the key.
    if (member == db->mSelfIndex) return mSessionKey;
    return reinterpret_cast<const u8*>(m->mName);
}

// ---- Start and stop ----

bool cQelNetwork2::start() {
    sNetwork* net = sNetwork::getInstance();
    if (!net) return false;
    // Runs before anything can fail, so a start that returns false has still reset the variant.
    // stop leaves mBooted, mJoined and mStep alone; unless reset clears them, a restarted link
    // carries on from its old phase.
    reset();
    if (!configureSession()) return false;
    registerHandlers();
    // A node left from an earlier start is kept with its groups; only stop removes it.
    if (!mpNode) {
        mpNode = new cQelNetworkSharedMemory();
        mpNode->createGroups();
    }
    return true;
}

bool cQelNetwork2::registerHandler(u32 tag, HandlerFn fn) {
    sNetwork* net = sNetwork::getInstance();
    if (!net || tag >= 16 || !fn) return false;
    // The link keeps its own reference: the network system may let go of
    // the handler first, or go first.
    auto* handler = new Handler(this, fn);
    // On refusal only the new handler is released, and the one registered earlier for the tag
    // stays in mpHandlers. The old one is dropped after the new one is accepted.
    if (!net->setReceiveHandler(tag, handler)) {
        handler->release();
        return false;
    }
    dropHandler(tag);
    mpHandlers[tag] = handler;
    return true;
}

void cQelNetwork2::dropHandler(u32 tag) {
    if (!mpHandlers[tag]) return;
    // Detaching comes before releasing because the network system may still hold a reference and
    // call the handler after the link is gone.
    mpHandlers[tag]->detach();
    mpHandlers[tag]->release();
    mpHandlers[tag] = nullptr;
}

void cQelNetwork2::stop() {
    // The node goes first: its shutdown gives records back and deletes the shared memory through
    // the network system, which must still have them.
    if (mpNode) {
        mpNode->shutdown();
        delete mpNode;
        mpNode = nullptr;
    }
    sNetwork* net = sNetwork::getInstance();
    for (u32 tag = 0; tag < 16; ++tag) {
        // Clears the network system's slot only while it holds this link's handler; one that
        // somebody else has set for the tag since then is left in place.
        if (net && mpHandlers[tag] && net->mReceiveHandler[tag] == mpHandlers[tag]) net->removeReceiveHandler(tag);
        dropHandler(tag);
    }
    // Must precede deleteSessions, while session() can still find the session.
    if (Session* s = session()) s->removeListener(mpListener);
    if (net) {
        net->deleteSessions();
        net->stopContexts(0, 2);
    }
}

// ---- Session settings ----

void cQelNetwork2::buildSearchKeyList(u8* out) {
    // Keys start at byte 16 and take 8 bytes each. One is in use and the rest stay zero. Its value
    // must stay equal to the one in the filter list, which tests for equality.
    std::memset(out, 0, kSearchKeyListSize);
    qelLink::wr32(out, 0, 1);  // Attribute
    qelLink::wr32(out, 12, 1);  // Num
    qelLink::wr32(out, 16, 1);  // key 0: Type
    qelLink::wr32(out, 20, kSearchValue);  // key 0: Value
}

void cQelNetwork2::buildSearchFilterList(u8* out) {
    // A 24-byte head is followed by eight filters of 16 bytes, 24 + 8 * 16 = 152; only the first
    // is filled.
    std::memset(out, 0, kSearchFilterListSize);
    qelLink::wr32(out, 4, 3);  // Attribute
    qelLink::wr32(out, 16, 1);  // NumUsers
    qelLink::wr32(out, 20, 1);  // Num
    qelLink::wr32(out, 24, 0);  // filter 0: Target
    qelLink::wr32(out, 28, 1);  // Operator: equal
    qelLink::wr32(out, 32, 1);  // Type
    qelLink::wr32(out, 36, kSearchValue);  // Value
}

bool cQelNetwork2::configureSession() {
    sNetwork* net = sNetwork::getInstance();
    if (!net) return false;
    Session* s = session();
    // An existing session is reused and gets the settings again.
    if (!s) s = net->createSession();
    if (!s) return false;
    s->getCallback().mSelfBuffering = true;
    u8 keys[kSearchKeyListSize];
    buildSearchKeyList(keys);
    s->setConfig(keys);
    u8 filters[kSearchFilterListSize];
    buildSearchFilterList(filters);
    VxNetLanSearchParams params = {};
    std::memcpy(params.mReserved, filters, sizeof params.mReserved);
    params.mFilterNum = static_cast<s32>(qelLink::rd32(filters, 20));
    for (u32 i = 0; i < 8; ++i) {
        // Filter 0 starts at byte 24 and filter 7 at 136, whose last word ends at 152, the end of
        // the buffer. All eight are copied, though mFilterNum is 1.
        const u32 at = 24 + 16 * i;
        params.mFilters[i].mKey = static_cast<s32>(qelLink::rd32(filters, at));
        params.mFilters[i].mOperator = static_cast<s32>(qelLink::rd32(filters, at + 4));
        params.mFilters[i].mReserved = qelLink::rd32(filters, at + 8);
        params.mFilters[i].mValue = qelLink::rd32(filters, at + 12);
    }
    s->setSearchFilter(params);
    s->addListener(mpListener);
    return true;
}

void cQelNetwork2::setTransferLimits() {
    if (Session* s = session()) std::memcpy(s->mDriver.mTransferLimits, kTransferLimits, sizeof kTransferLimits);
}

// ---- Key and versions ----

void cQelNetwork2::setSessionKey(u8 pc, u32 build, const char* board1, const char* board2, u8 buttons) {
    std::memset(mSessionKey, 0, sizeof mSessionKey);
    // Three bytes without the terminator, since the program version starts at byte 3.
    std::memcpy(mSessionKey, "QEL", 3);
    copyVersion(mSessionKey + 3, cQelVersion::getVersionText());
    // Highest byte first: build 278 is 0x116 and is stored as 00 00 01 16.
    for (u32 i = 0; i < 4; ++i) mSessionKey[8 + i] = static_cast<u8>(build >> (24 - 8 * i));
    mSessionKey[12] = pc;
    copyVersion(mSessionKey + 13, board1);
    copyVersion(mSessionKey + 18, board2);
    mSessionKey[23] = buttons;
}

bool cQelNetwork2::isSameVersion(const u8* key, u32 size) const {
    // The comparison stops before byte 12, so PCs with different numbers, boards or buttons still
    // match when tag, version and build agree.
    return key && size == kKeySize && std::memcmp(key, mSessionKey, 12) == 0;
}

void cQelNetwork2::readMemberVersions() {
    // Set even if no member is present. Rows of absent PCs keep their earlier text, and if two
    // members give the same PC number the higher index wins.
    mVersionsRead = 1;
    for (s32 m = 0; m < static_cast<s32>(SessionDatabase::kMembers); ++m) {
        const u8* key = memberKey(m);
        if (!key) continue;
        const u8 pc = key[12];
        if (pc == 0) {
            versionText(mProgramVersion[0], key, 3);
            versionText(mBoardVersion[0], key, 13);
            versionText(mBoardVersion[1], key, 18);
        } else if (pc <= 3) {
            versionText(mProgramVersion[pc], key, 3);
            // The center takes board rows 0 and 1, so satellites are shifted by one: PC 2 uses
            // program row 2 but board row 3.
            versionText(mBoardVersion[pc + 1], key, 13);
        }
    }
}

bool cQelNetwork2::isPcConnected(u32 pc) const {
    // Entries in the database do not count until the session is connected. The own PC is among the
    // members searched.
    if (sessionState() != SESSION_CONNECTED) return false;
    for (s32 m = 0; m < static_cast<s32>(SessionDatabase::kMembers); ++m) {
        const u8* key = memberKey(m);
        if (key && key[12] == pc) return true;
    }
    return false;
}

// ---- Listeners ----

bool cQelNetwork2::addStationListener(u32 station, nQelNetwork::cQelListener* listener) {
    // listenerList is virtual, so a variant may map stations to lists differently. The lists do
    // not own their listeners: one must be removed before it is destroyed.
    const s32 list = listenerList(station);
    if (!listener || list < 0) return false;
    // Listed already anywhere (a removal may have emptied an earlier
    // place): no second entry.
    for (nQelNetwork::cQelListener* place : mListeners[list])
        if (place == listener) return false;
    for (nQelNetwork::cQelListener*& place : mListeners[list]) {
        if (!place) {
            place = listener;
            return true;
        }
    }
    return false;
}

void cQelNetwork2::removeStationListener(u32 station, nQelNetwork::cQelListener* listener) {
    const s32 list = listenerList(station);
    if (!listener || list < 0) return;
    for (nQelNetwork::cQelListener*& place : mListeners[list]) {
        if (place == listener) {
            // The place is emptied and the others do not move, so a listener may remove itself
            // from within notify without another being skipped.
            place = nullptr;
            return;
        }
    }
}

void cQelNetwork2::notifyListeners(u32 list) {
    // Takes a list number, not a station; the two differ where a variant overrides listenerList.
    if (list >= kLists) return;
    for (nQelNetwork::cQelListener* l : mListeners[list])
        if (l) l->notify();
}

void cQelNetwork2::updateRecordGroups() {
    // update does not do this step, so the groups advance only when a caller asks for it.
    if (mpNode) mpNode->updateRecordGroups();
}

// ---- The frame ----

s32 cQelNetwork2::contextState() const {
    const sNetwork* net = sNetwork::getInstance();
    // Without a network system the state reads as closed, which update treats as a failure.
    return net ? net->getContextState() : 7;
}

void cQelNetwork2::update() {
    // A paused frame does nothing at all, so the timeout counter stands still as well.
    if (sMain* main = sMain::getInstance(); main && main->isFramePaused()) return;
    sNetwork* net = sNetwork::getInstance();
    const s32 context = contextState();
    if (context == 6 || context == 7) {
        // mFailed latches, so the error is raised once and later frames stop below.
        if (!mFailed) raiseError(51);
        mFailed = 1;
    }
    if (mFailed) return;
    if (!mBooted) {
        if (!mBootRequested) {
            if (net) net->startContext(0, 2, 0, 0);
            // The context is requested once; later frames wait for state 4. The session steps
            // begin the frame after it is seen.
            mBootRequested = 1;
        } else if (context == 4) {
            mBooted = 1;
            mStep = STEP_PREPARE;
        }
        return;
    }
    if (!mJoined) {
        switch (mStep) {
            case STEP_PREPARE:
                if (Session* s = session()) {
                    s->mDriver.mSearchOptions = 3;
                    // The variant's settings and the transfer limits go in before prepare is
                    // called, which happens only if the driver is idle.
                    prepareSession();
                    setTransferLimits();
                    if (s->getDriverState() == SessionDriver::STATE_NONE) s->prepare();
                }
                mStep = STEP_ENTER;
                return;
            case STEP_ENTER:
                enterSession();
                mStep = STEP_POLL;
                return;
            default:
                // The counter stops at the limit instead of running on: with a limit of 3
                // pollSession sees 1, 2, 3, 3. With the base's limit of 0 it is not raised.
                if (mFrameCounter < getTimeoutFrames()) ++mFrameCounter;
                pollSession();
                return;
        }
    }
    // Events run before the variant's step, so an event that runLinked queues gets its first step
    // in the next frame.
    if (mpNode) mpNode->updateEvents();
    if (!mReady)
        checkReady();
    else
        runLinked();
}
