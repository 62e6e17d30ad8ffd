/*
 * Keeps the record groups and a list of pending record events on one shared-memory object. Groups
 * queue events, updateEvents steps them within the frame's send budget, and the reply listener
 * carries each grant or refusal back to the event that recognises it. Joining and leaving members
 * change the hash ring and cause a rebalance. createGroups must run before the getters are used,
 * and shutdown before destruction, while the memory object still exists.
 */
#include "game/common/cQelNetworkSharedMemory.h"

#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxString.h"
#include "engine/network/sNetwork.h"
#include "game/common/cQelSharedMemoryEvent.h"
#include "game/common/cQelSharedMemoryGroups.h"

VX_DTI_DEFINE(cQelNetworkSharedMemory, VxObject, 0);
VX_DTI_DEFINE_NAMED(cQelNetworkSharedMemory::cQelSharedMemoryListener,
                    "cQelNetworkSharedMemory::cQelSharedMemoryListener", VxObject, 0);

using nNetwork::nSharedMemory2::CConsistentHash;
using nNetwork::nSharedMemory2::CNode;
using nNetwork::nSharedMemory2::Object;

namespace {
// Indexed like mpGroups and used in the fatal message of checked, so the order must follow
// createGroups.
const char* const kGroupNames[cQelNetworkSharedMemory::kGroups] = {"PlayLog",
                                                                   "GameLog",
                                                                   "ErrorLog",
                                                                   "ConfigSound",
                                                                   "ConfigPayout",
                                                                   "PayoutControl",
                                                                   "ConfigSystem",
                                                                   "ConfigGame",
                                                                   "ConfigExchange",
                                                                   "Inspection",
                                                                   "CenterMechanics",
                                                                   "TestModeConfigRight",
                                                                   "TestModeCenterRight",
                                                                   "TestModeSpeakerRight",
                                                                   "TestModeProjectorRight",
                                                                   "TestModeClockRight",
                                                                   "TestModeCenterPocketClearRight"};
}  // namespace

void cQelNetworkSharedMemory::cQelSharedMemoryListener::onGranted(u16 request) {
    if (mpOwner) mpOwner->answerEvent(request, true);
}

void cQelNetworkSharedMemory::cQelSharedMemoryListener::onRefused(u16 request) {
    if (mpOwner) mpOwner->answerEvent(request, false);
}

// Events are not deleted here or anywhere in this class; whoever queued them keeps ownership.
cQelNetworkSharedMemory::~cQelNetworkSharedMemory() { mEvents.clear(); }

void cQelNetworkSharedMemory::createGroups() {
    sNetwork* net = sNetwork::getInstance();
    Object* memory = net ? net->createSharedMemory(1) : nullptr;
    createGroups(memory);
    // Set after the call, because the other overload clears it. It records that shutdown has to
    // delete the object.
    mNetworkMemory = memory != nullptr;
}

void cQelNetworkSharedMemory::createGroups(Object* memory) {
    mpMemory = memory;
    mNetworkMemory = false;
    mListener.mpOwner = this;
    if (memory) memory->setReplyListener(&mListener);
    deleteGroups();
    // The index of each group is fixed: the getters cast by it without a type check, so a swapped
    // pair would hand out the wrong class.
    mpGroups[0] = new cQelSharedMemoryPlayLog();
    mpGroups[1] = new cQelSharedMemoryGameLog();
    mpGroups[2] = new cQelSharedMemoryErrorLog();
    mpGroups[3] = new cQelSharedMemoryConfigSound();
    mpGroups[4] = new cQelSharedMemoryConfigPayout();
    mpGroups[5] = new cQelSharedMemoryPayoutControl();
    mpGroups[6] = new cQelSharedMemoryConfigSystem();
    mpGroups[7] = new cQelSharedMemoryConfigGame();
    mpGroups[8] = new cQelSharedMemoryConfigExchange();
    mpGroups[9] = new cQelSharedMemoryInspection();
    mpGroups[10] = new cQelSharedMemoryCenterMechanics();
    mpGroups[11] = new cQelSharedMemoryTestModeConfigRight();
    mpGroups[12] = new cQelSharedMemoryTestModeCenterRight();
    mpGroups[13] = new cQelSharedMemoryTestModeSpeakerRight();
    mpGroups[14] = new cQelSharedMemoryTestModeProjectorRight();
    mpGroups[15] = new cQelSharedMemoryTestModeClockRight();
    mpGroups[16] = new cQelSharedMemoryTestModeCenterPocketClearRight();
    for (cQelRecordGroup* g : mpGroups) {
        // The stations are handed over first so that they are in place when the records are
        // created.
        g->setCommon(mpCommon);
        g->createRecords(memory);
    }
}

void cQelNetworkSharedMemory::setCommon(const cQelPcStations* common) {
    // Stored as well as passed on, so it works before createGroups too, which gives it to the new
    // groups.
    mpCommon = common;
    for (cQelRecordGroup* g : mpGroups)
        if (g) g->setCommon(common);
}

void cQelNetworkSharedMemory::deleteGroups() {
    for (cQelRecordGroup*& g : mpGroups) {
        delete g;
        g = nullptr;
    }
}

void cQelNetworkSharedMemory::shutdown() {
    // Pending events are dropped without markDone, so nobody waiting for one is told through that
    // call.
    mEvents.clear();
    if (mpMemory) {
        // Records must be given back while both the groups and the memory object are alive.
        for (cQelRecordGroup* g : mpGroups)
            if (g) g->releaseRecords(mpMemory);
        // A reply listener that someone else has installed since is left alone.
        if (mpMemory->mpReplyListener == &mListener) mpMemory->setReplyListener(nullptr);
        // Memory passed in by a caller stays the caller's; only the network system's object 1 is
        // deleted.
        if (mNetworkMemory)
            if (sNetwork* net = sNetwork::getInstance()) net->deleteSharedMemory(1);
    }
    mpMemory = nullptr;
    mNetworkMemory = false;
    deleteGroups();
}

void cQelNetworkSharedMemory::addEvent(cQelSharedMemoryEvent* event) {
    // Only the pointer is kept, so the event must live until updateEvents or shutdown takes it off
    // the list.
    if (event) mEvents.push_back(event);
}

void cQelNetworkSharedMemory::updateEvents() {
    // Runs backwards so that erasing does not disturb places still to be checked: with three
    // events, erasing 1 moves 2 into its place, and 2 was already seen.
    for (size_t i = mEvents.size(); i-- > 0;) {
        if (mEvents[i]->isActive()) continue;
        mEvents[i]->markDone();
        mEvents.erase(mEvents.begin() + static_cast<std::ptrdiff_t>(i));
    }
    u32 budget = kSendBudget;
    mLastSent = 0;
    // Every event is stepped, even with the budget spent; the flag only tells it whether it may
    // send. If twelve want to send, ten do and two are stepped with false. A step must not add
    // events, as a growing vector would invalidate this loop.
    for (cQelSharedMemoryEvent* e : mEvents)
        if (e->step(mpMemory, budget > 0)) {
            --budget;
            ++mLastSent;
        }
}

void cQelNetworkSharedMemory::updateRecordGroups() {
    // Starts at 1, so group 0 is not stepped here.
    for (u32 i = 1; i < kGroups; ++i)
        if (mpGroups[i]) mpGroups[i]->updateRecords(this);
}

void cQelNetworkSharedMemory::answerEvent(u32 request, bool accepted) {
    // The first event that claims the number ends the search; an answer that no event claims is
    // ignored.
    for (cQelSharedMemoryEvent* e : mEvents)
        if (e->answer(static_cast<u16>(request), accepted)) return;
}

void cQelNetworkSharedMemory::addMember(s32 member) {
    if (!mpMemory) return;
    CConsistentHash& ring = mpMemory->mRing;
    // A member already on the ring gets no second node, but the rebalance below still runs.
    if (ring.mInitialised && !ring.findNode(member)) {
        auto* added = new CNode(member);
        // The member's virtual nodes: the base name (its line feed included)
        // followed by the node's number.
        VxString base;
        // For member 3 the first key is "shm_node_no_3", a line feed, then "0". The text decides
        // the place on the ring, so PCs must build it identically to agree on owners.
        base.format("shm_node_no_%d\n", member);
        bool owned = false;
        VxString name;
        for (u32 i = 0; i < ring.mVirtualNodes; ++i) {
            name.format("%s%d", base.getText(), static_cast<int>(i));
            // addKey stands before the ||, so it is called for every key even after one has been
            // accepted.
            owned = ring.addKey(name.getText(), added) || owned;
        }
        // If no key was accepted the ring holds no pointer to the node, so it is freed here.
        if (!owned) delete added;
    }
    mpMemory->rebalance(-1);
}

void cQelNetworkSharedMemory::removeMember(s32 member) {
    if (!mpMemory) return;
    // The member leaves the ring before the rebalance, so that it is no longer counted as an
    // owner.
    mpMemory->mRing.removeNode(member);
    mpMemory->rebalance(-1);
}

cQelRecordGroup* cQelNetworkSharedMemory::checked(u32 i) const {
    // Reached when a getter is called before createGroups or after shutdown.
    if (!mpGroups[i]) VxErrorHandler::fatal("SharedMemory%sへのアクセスタイミング違反", kGroupNames[i]);
    return mpGroups[i];
}

#define QEL_GROUP_GETTER(Getter, Class, Index)                                                                         \
    Class* cQelNetworkSharedMemory::Getter() const { return static_cast<Class*>(checked(Index)); }

QEL_GROUP_GETTER(getPlayLog, cQelSharedMemoryPlayLog, 0)
QEL_GROUP_GETTER(getGameLog, cQelSharedMemoryGameLog, 1)
QEL_GROUP_GETTER(getErrorLog, cQelSharedMemoryErrorLog, 2)
QEL_GROUP_GETTER(getConfigSound, cQelSharedMemoryConfigSound, 3)
QEL_GROUP_GETTER(getConfigPayout, cQelSharedMemoryConfigPayout, 4)
QEL_GROUP_GETTER(getPayoutControl, cQelSharedMemoryPayoutControl, 5)
QEL_GROUP_GETTER(getConfigSystem, cQelSharedMemoryConfigSystem, 6)
QEL_GROUP_GETTER(getConfigGame, cQelSharedMemoryConfigGame, 7)
QEL_GROUP_GETTER(getConfigExchange, cQelSharedMemoryConfigExchange, 8)
QEL_GROUP_GETTER(getInspection, cQelSharedMemoryInspection, 9)
QEL_GROUP_GETTER(getCenterMechanics, cQelSharedMemoryCenterMechanics, 10)
QEL_GROUP_GETTER(getTestModeConfigRight, cQelSharedMemoryTestModeConfigRight, 11)
QEL_GROUP_GETTER(getTestModeCenterRight, cQelSharedMemoryTestModeCenterRight, 12)
QEL_GROUP_GETTER(getTestModeSpeakerRight, cQelSharedMemoryTestModeSpeakerRight, 13)
QEL_GROUP_GETTER(getTestModeProjectorRight, cQelSharedMemoryTestModeProjectorRight, 14)
QEL_GROUP_GETTER(getTestModeClockRight, cQelSharedMemoryTestModeClockRight, 15)
QEL_GROUP_GETTER(getTestModeCenterPocketClearRight, cQelSharedMemoryTestModeCenterPocketClearRight, 16)
#undef QEL_GROUP_GETTER
