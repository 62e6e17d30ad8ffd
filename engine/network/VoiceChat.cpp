/*
 * Keeps one voice handler registered on the selected session and holds the talker table in step
 * with that session's members. update is the per-frame driver: it registers the Receiver when
 * needed, drops stale table entries under mLock, then ticks the talker. Voice messages come in
 * through the Receiver to onVoice, which takes the same lock before it touches the table. Choosing
 * another session only removes the handler; the next update registers it again.
 */
#include "engine/network/VoiceChat.h"

#include "engine/core/VxNetObject.h"
#include "engine/core/VxPropertyList.h"
#include "engine/network/Member.h"
#include "engine/network/Route.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/sNetwork.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(VoiceChat, "nNetwork::VoiceChat", VxObject, 0);
VX_DTI_DEFINE_NAMED(VoiceChat::Talker, "nNetwork::VoiceChat::Talker", VxObject, 0);

// ---- Talker ----

void VoiceChat::Talker::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mInit", &mInit);
    list->addMember<VX_TYPE_BOOL>(this, "mLoopback", &mLoopback);
    list->addMember<VX_TYPE_S32>(this, "mDst", &mDst);
    list->addMember<VX_TYPE_U32>(this, "mTask", &mTask);
    list->addMember<VX_TYPE_U64>(this, "mUpdateTime", &mUpdateTime);
    list->addEvent<&Talker::init>(this, "Init");
    list->addEvent<&Talker::final>(this, "Final");
    list->addEvent<&Talker::loopback>(this, "Loopback");
}

void VoiceChat::Talker::tick(u64 now) {
    // The deadline advances from its own last value, so ticks keep a steady spacing: due at 1000
    // and called at 1030, the next is due at 1100. Called at 5000 instead, 1100 is raised to 5000,
    // so missed ticks are not replayed one by one.
    if (now < mUpdateTime) return;
    mUpdateTime += kTickMs;
    if (mUpdateTime < now) mUpdateTime = now;
    // Nothing takes the requests on: they are withdrawn.
    if (mTask & TASK_PENDING) mTask = 0;
    // init and loopback set no bit that keeps their state alive, so both states last only until
    // the next due tick.
    if (!(mTask & TASK_INIT)) mInit = false;
    if (!(mTask & TASK_LOOPBACK)) mLoopback = false;
}

// ---- Voice chat ----

VoiceChat::VoiceChat() : mpReceiver(new Receiver(this)) {}

VoiceChat::~VoiceChat() {
    if (mInit) {
        mTalker.mTask = 0;
        removeHandlerEverywhere();
    }
    // A session may still hold the handler: it outlives this object, idle.
    mpReceiver->mpOwner = nullptr;
    mpReceiver->release();
}

void VoiceChat::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mInit", &mInit);
    list->addMember<VX_TYPE_BOOL>(this, "mAutoAdd", &mAutoAdd);
    // Goes through the setter, so a written index gets the range check and the handler removal
    // too.
    list->addAccessor<VX_TYPE_U32, &VoiceChat::getSessionIndex, &VoiceChat::setSessionIndex>(this, "SessionIndex");
    list->addMember<VX_TYPE_CLASS>(this, "mTalker", &mTalker);
}

Session* VoiceChat::session() const {
    const sNetwork* network = sNetwork::getInstance();
    return network ? network->mpSession[mSessionIndex] : nullptr;
}

// Walks every session, so it needs no record of which one holds the handler. Clearing the flag is
// what makes update register again.
void VoiceChat::removeHandlerEverywhere() {
    if (const sNetwork* network = sNetwork::getInstance())
        for (Session* s : network->mpSession)
            if (s) s->getCallback().removeHandler(kTag);
    mHandlerRegistered = false;
}

void VoiceChat::setSessionIndex(u32 index) {
    if (index >= kSessions || index == mSessionIndex) return;
    mSessionIndex = index;
    // The table is left alone here; update compares it with the new session's members and drops
    // what does not match.
    if (mTalker.mInit) {
        mTalker.mTask |= Talker::TASK_PENDING;
        mTalker.mInit = false;
    }
    removeHandlerEverywhere();
}

void VoiceChat::update() {
    if (!mInit) return;
    Session* s = session();
    // Tried again each frame until setHandler answers true. mByRoute is given at registration and
    // read again in onVoice, so it must not change while the handler is registered.
    if (!mHandlerRegistered && s) mHandlerRegistered = s->getCallback().setHandler(kTag, mpReceiver, false, mByRoute);

    SessionDatabase* database = s ? s->getDatabase() : nullptr;
    const bool established = database && database->isInSession();
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (u32 i = 0; i < kMembers; ++i) {
            const u32 id = mTalkerTable[i];
            if (id == 0) continue;
            Member* member = database ? database->getMember(static_cast<s32>(i)) : nullptr;
            // An entry survives only while the session is established and the same member still
            // sits at that index.
            if (established && member && member->mId == id) continue;
            // The flag is cleared only on the member that was entered. If entry 3 holds id 7 and
            // member 3 is now id 9, the entry goes and member 9 is left untouched.
            if (member && member->mId == id) member->setTalking(false);
            mTalkerTable[i] = 0;
        }
    }
    mTalker.tick(VxNetClock::getInstance().getMilliseconds());
}

void VoiceChat::onVoice(s32 sender, const void* data, u32 length) {
    (void)data, (void)length;
    Session* s = session();
    SessionDatabase* database = s ? s->getDatabase() : nullptr;
    if (!database || !database->isInSession()) return;
    s32 index = sender;
    if (mByRoute) {
        // With mByRoute the sender is a route index and has to be mapped to a member index, which
        // is what mTalkerTable is indexed by.
        const Route* route = database->getRoute(sender);
        index = route ? route->mMemberIndex : -1;
    }
    Member* member = database->getMember(index);
    if (!member || !member->mValid || member->getFlag<Member::FLAG_MUTE>()) return;
    if (mSkipRestricted && member->getFlag<Member::FLAG_RESTRICT>()) return;
    std::lock_guard<std::mutex> guard(mLock);
    for (u32 id : mTalkerTable)
        if (id != 0 && id == member->mId) return;
    // A new talker would be added here; with no audio behind it only the
    // slot's stale entry goes.
    if (mAutoAdd) mTalkerTable[index] = 0;
}

}  // namespace nNetwork
