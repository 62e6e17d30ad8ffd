/*
 * Keeps the members' entry flags in step and lets the host fix two lists in turn, the match list
 * and the terminate list. Local calls change the own entry flag or mark a request; update sends
 * the resulting messages, and onRpc applies what arrives. In this file the match and terminate
 * flags and their session state bits are written in onRpc alone, so sending a list does not by
 * itself fix it here. Fixing one list clears the other's bit, which lets the cycle start again.
 * Joins and host changes resend the current state to those who may lack it.
 */
#include "engine/network/Match.h"

#include "engine/network/Connect.h"
#include "engine/network/RpcNetSystem.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(Match, "nNetwork::Match", VxObject, 0);

namespace {

// Targets for the session's sendRpc that stand for groups; onMemberJoin passes a plain member
// index in the same parameter.
constexpr u32 kOthers = 192;
constexpr u32 kEverybody = 128;
constexpr u32 kMatchNoNative = 0x80000000u;

bool isMember(s32 index) { return index >= 0 && index < static_cast<s32>(SessionDatabase::kMembers); }

}  // namespace

SessionDatabase* Match::database() const { return mpSession ? mpSession->getDatabase() : nullptr; }

bool Match::inSession() const {
    const SessionDatabase* db = database();
    return db && db->isInSession();
}

bool Match::isHost() const {
    const SessionDatabase* db = database();
    // The own index is tested first, so that two unset, equal negative indexes do not make this
    // member the host.
    return db && db->mSelfIndex >= 0 && db->mHostIndex == db->mSelfIndex;
}

bool Match::selfEntry() const {
    const SessionDatabase* db = database();
    return db && isMember(db->mSelfIndex) && db->mMember[db->mSelfIndex].getFlag<Member::FLAG_ENTRY>();
}

// With mEntrySent false, an entry flag that is still set is announced again by the next update in
// a session.
void Match::reset() {
    mEntrySent = false;
    mMatchPending = false;
    mTerminatePending = false;
}

// Builds a mask with bit i for member i, so entries of members 0 and 2 give 5. A list already
// fixed is sent from its own flags; one not yet fixed is drawn from the stage before it: entry
// flags for the match list, match flags for the terminate list. The database is not checked here,
// so callers must have passed inSession. The 64-bit mask requires kMembers to be at most 64.
void Match::sendList(bool terminate, u32 target, bool forceFixed) {
    const SessionDatabase* db = database();
    const u32 bit = terminate ? SessionDatabase::STATE_TERMINATE_LIST : SessionDatabase::STATE_MATCH_LIST;
    const bool fixed = (db->mSessionState & bit) != 0;
    u64 mask = 0;
    for (u32 i = 0; i < SessionDatabase::kMembers; ++i) {
        const Member& m = db->mMember[i];
        bool on;
        if (terminate)
            on = fixed ? m.getFlag<Member::FLAG_TERMINATE>() : m.getFlag<Member::FLAG_MATCH>();
        else
            on = fixed ? m.getFlag<Member::FLAG_MATCH>() : m.getFlag<Member::FLAG_ENTRY>();
        if (on) mask |= 1ull << i;
    }
    if (terminate) {
        RpcNetSystem_Terminate message;
        message.mFixed = fixed || forceFixed;
        // forceFixed marks a list as final although the local bit is not set yet; this is how the
        // host's request turns the drawn-up mask into the fixed list.
        message.mMask = mask;
        mpSession->sendRpc(target, &message);
    } else {
        RpcNetSystem_Match message;
        message.mFixed = fixed || forceFixed;
        message.mMask = mask;
        mpSession->sendRpc(target, &message);
    }
}

void Match::update() {
    if (!inSession()) return;
    const SessionDatabase* db = database();
    const bool entry = selfEntry();
    // Compares with the last value sent rather than tracking each change, so an entry set and
    // cleared between two updates sends nothing. It goes out ahead of any list sent below.
    if (entry != mEntrySent) {
        mEntrySent = entry;
        RpcNetSystem_Entry message;
        message.mFlag = entry;
        mpSession->sendRpc(kOthers, &message);
    }
    if (!(db->mSessionState & SessionDatabase::STATE_MATCH_LIST) && mMatchPending) {
        // Cleared before sending, so one request yields one list.
        mMatchPending = false;
        sendList(false, kEverybody, true);
    }
    if (!(db->mSessionState & SessionDatabase::STATE_TERMINATE_LIST) && mTerminatePending) {
        mTerminatePending = false;
        sendList(true, kEverybody, true);
    }
}

// Shared by the local calls and received messages. An unchanged flag returns early, so listeners
// hear of real changes and a repeated entry message has no effect.
void Match::applyEntry(s32 member, bool flag) {
    SessionDatabase* db = database();
    if (!db || !isMember(member)) return;
    Member& m = db->mMember[member];
    if (m.getFlag<Member::FLAG_ENTRY>() == flag) return;
    m.setFlag<Member::FLAG_ENTRY>(flag);
    mpSession->notify([&](SessionListener* l) { l->onMemberFlag(&m, member, flag ? 1u : 0u); });
}

// Changes the local flag at once and leaves the sending to update. False means there was nothing
// to change or no session.
bool Match::setEntry() {
    if (!inSession() || selfEntry()) return false;
    applyEntry(database()->mSelfIndex, true);
    return true;
}

bool Match::clearEntry() {
    if (!inSession() || !selfEntry()) return false;
    applyEntry(database()->mSelfIndex, false);
    return true;
}

bool Match::requestMatch() {
    const SessionDatabase* db = database();
    // inSession comes first because db may be null, and it is false in that case. One pending
    // request of either kind blocks both, so the two lists cannot be requested together.
    if (!inSession() || !isHost() || (db->mSessionState & SessionDatabase::STATE_MATCH_LIST) || mMatchPending ||
        mTerminatePending)
        return false;
    mMatchPending = true;
    return true;
}

bool Match::requestTerminate() {
    const SessionDatabase* db = database();
    // Needs a fixed match list, since the terminate list is drawn from the match flags.
    if (!inSession() || !isHost() || !(db->mSessionState & SessionDatabase::STATE_MATCH_LIST) || mMatchPending ||
        mTerminatePending)
        return false;
    mTerminatePending = true;
    return true;
}

void Match::onRpc(s32 sender, cRemoteCall* message) {
    SessionDatabase* db = database();
    if (!db || !message || !isMember(sender)) return;
    const VxDTI* type = message->getDTI();
    if (type == &RpcNetSystem_Entry::DTI) {
        applyEntry(sender, static_cast<RpcNetSystem_Entry*>(message)->mFlag);
        return;
    }
    const bool terminate = type == &RpcNetSystem_Terminate::DTI;
    // Any other message type is ignored, so the casts below rest on the type comparison.
    if (!terminate && type != &RpcNetSystem_Match::DTI) return;
    bool fixed;
    u64 mask;
    if (terminate) {
        fixed = static_cast<RpcNetSystem_Terminate*>(message)->mFixed;
        mask = static_cast<RpcNetSystem_Terminate*>(message)->mMask;
    } else {
        fixed = static_cast<RpcNetSystem_Match*>(message)->mFixed;
        mask = static_cast<RpcNetSystem_Match*>(message)->mMask;
    }
    const u32 bit = terminate ? SessionDatabase::STATE_TERMINATE_LIST : SessionDatabase::STATE_MATCH_LIST;
    const u32 other = terminate ? SessionDatabase::STATE_MATCH_LIST : SessionDatabase::STATE_TERMINATE_LIST;
    const bool localFixed = (db->mSessionState & bit) != 0;
    // The first fixed list wins: once the local bit is set, a further fixed list of that kind
    // changes nothing until the other kind has cleared the bit.
    if (fixed && !localFixed) {
        for (u32 i = 0; i < SessionDatabase::kMembers; ++i) {
            Member& m = db->mMember[i];
            // Unused member slots keep their flags, whatever the mask says for them.
            if (!m.mValid) continue;
            const bool on = (mask >> i) & 1u;
            if (terminate)
                m.setFlag<Member::FLAG_TERMINATE>(on);
            else
                m.setFlag<Member::FLAG_MATCH>(on);
        }
        // Both bits change in one step and before the listeners run, so they see the new list in
        // force and the other one released. After a terminate list, requestMatch is possible
        // again.
        db->mSessionState = (db->mSessionState | bit) & ~other;
        if (terminate)
            mpSession->notify([](SessionListener* l) { l->onTerminateList(); });
        else
            mpSession->notify([](SessionListener* l) { l->onMatchList(); });
    } else if (!fixed && localFixed) {
        if (Route* route = db->getRoute(db->getMemberRoute(sender))) route->recordError(E_CONFLICT, 0, kMatchNoNative);
    }
}

void Match::onMemberJoin(s32 index, const VxNetMemberInfo*) {
    const SessionDatabase* db = database();
    if (!inSession() || !isMember(index) || index == db->mSelfIndex) return;
    // The entry was perhaps sent before this member joined, and update would not send it again
    // while it is unchanged. A cleared flag is not sent.
    if (selfEntry()) {
        RpcNetSystem_Entry message;
        message.mFlag = true;
        mpSession->sendRpc(static_cast<u32>(index), &message);
    }
    if (isHost()) {
        // Neither list is forced, so each carries its true state: the newcomer adopts a fixed one
        // and ignores an open one unless it holds that list as fixed.
        sendList(false, static_cast<u32>(index), false);
        sendList(true, static_cast<u32>(index), false);
    }
}

void Match::onHostChange(s32 index) {
    const SessionDatabase* db = database();
    // Acts on the new host alone. Resending both lists reaches members that missed the former
    // host's list, while those that already hold it ignore the repeat.
    if (!db || index != db->mSelfIndex || !inSession()) return;
    sendList(false, kEverybody, false);
    sendList(true, kEverybody, false);
}

}  // namespace nNetwork
