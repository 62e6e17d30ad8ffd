/*
 * Works from two events. onMemberLeave writes the next ring entry, asks the selected members and
 * settles the questions parked for the one that left; onRpc parks an incoming question, answers it
 * from the ring, or merges an incoming answer into its entry. The ring lives in a pooled block
 * held from start to reset; while there is none, lookups find nothing and a leave only clears
 * member bits.
 */
#include "engine/network/TagChecker.h"

#include "engine/core/VxPropertyList.h"
#include "engine/network/BitReader.h"
#include "engine/network/BitWriter.h"
#include "engine/network/BlockPool.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(TagChecker, "nNetwork::TagChecker", VxObject, 0);
VX_DTI_DEFINE_NAMED(TagChecker::RpcSyncReq, "nNetwork::TagChecker::RpcSyncReq", cRemoteCall, 0);
VX_DTI_DEFINE_NAMED(TagChecker::RpcSyncAns, "nNetwork::TagChecker::RpcSyncAns", TagChecker::RpcSyncReq, 0);

// start casts a raw block to Entry without a size check of its own. Six 4-byte fields make 24
// bytes an entry, so 42 entries take 1008 bytes.
static_assert(sizeof(TagChecker::Entry) * TagChecker::kEntries <= BlockPool::kBlockSize,
              "the ring fits one pooled block");

bool TagChecker::RpcSyncReq::write(BitWriter& bits) {
    if (mMember >= kMembers) return false;
    bits.writeU32(mMember);
    bits.writeU32(mId);
    bits.writeU32(mTag);
    return true;
}

bool TagChecker::RpcSyncReq::read(BitReader& bits) {
    mMember = bits.readU32();
    mId = bits.readU32();
    mTag = bits.readU32();
    // onRpc indexes the member table and mPendingAnswer with this value without testing it again,
    // so a message that fails here must not reach it.
    return mMember < kMembers;
}

TagChecker::~TagChecker() { reset(); }

void TagChecker::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mActive", &mActive);
    list->addMember<VX_TYPE_U32>(this, "mTarget", &mTarget);
    list->addMember<VX_TYPE_U32>(this, "mNext", &mNext);
    list->addMember<VX_TYPE_U32>(this, "mEntryCount", &mEntryCount);
}

void TagChecker::start() {
    if (mActive || !mpSession || !mpSession->getBlockPool()) return;
    void* block = mpSession->getBlockPool()->take();
    if (!block) return;
    mEntries = static_cast<Entry*>(block);
    mEntryCount = kEntries;
    // Member -1 keeps findEntry from matching an empty slot when it looks for id 0.
    for (u32 i = 0; i < kEntries; ++i) mEntries[i] = Entry{-1, 0, 0, 0, 0, 0};
    for (u32& mask : mPendingAnswer) mask = 0;
    mNext = 0;
    mActive = true;
}

void TagChecker::reset() {
    if (mEntries && mpSession && mpSession->getBlockPool()) mpSession->getBlockPool()->give(mEntries);
    mEntries = nullptr;
    mEntryCount = 0;
    mNext = 0;
    mActive = false;
}

TagChecker::Entry* TagChecker::findEntry(u32 id) {
    for (u32 i = 0; i < mEntryCount; ++i)
        if (mEntries[i].mMember >= 0 && mEntries[i].mId == id) return &mEntries[i];
    return nullptr;
}

void TagChecker::answer(s32 to, u32 member, u32 id, u32 tag) {
    RpcSyncAns ans;
    ans.mMember = member;
    ans.mId = id;
    ans.mTag = tag;
    mpSession->sendRpc(static_cast<u32>(to), &ans);
}

void TagChecker::onMemberLeave(s32 index) {
    SessionDatabase* db = mpSession ? mpSession->getDatabase() : nullptr;
    if (!db || index < 0 || index >= static_cast<s32>(kMembers) || index == db->mSelfIndex) return;
    const u32 bit = 1u << index;
    // The leaver can give no more answers, so its bit goes from each entry and each parked set,
    // even when there is no ring.
    for (u32 i = 0; i < mEntryCount; ++i) {
        mEntries[i].mAsked &= ~bit;
        mEntries[i].mAnswered &= ~bit;
    }
    for (u32& mask : mPendingAnswer) mask &= ~bit;
    if (!mEntries) return;

    const Member& x = db->mMember[index];
    Entry& e = mEntries[mNext];
    // Slot 41 is followed by slot 0, so the 43rd leave overwrites the oldest entry.
    mNext = (mNext + 1) % mEntryCount;
    e = Entry{index, x.mId, x.mTag, 0, 0, 0};
    RpcSyncReq req;
    req.mMember = static_cast<u32>(index);
    req.mId = x.mId;
    req.mTag = x.mTag;
    for (s32 i = 0; i < static_cast<s32>(kMembers); ++i) {
        if (i == index || i == db->mSelfIndex || !mpSession->selects(i, mTarget)) continue;
        e.mAsked |= 1u << i;
        mpSession->sendRpc(static_cast<u32>(i), &req);
        // This member asked before the departure was seen here: with mPendingAnswer[3] at 0x20,
        // member 5 gets its answer when member 3 leaves.
        if (mPendingAnswer[index] & (1u << i)) answer(i, req.mMember, req.mId, req.mTag);
    }
    mPendingAnswer[index] = 0;
}

void TagChecker::onRpc(s32 sender, cRemoteCall* message) {
    SessionDatabase* db = mpSession ? mpSession->getDatabase() : nullptr;
    if (!db || !message || sender < 0 || sender >= static_cast<s32>(kMembers)) return;
    const VxDTI* dti = message->getDTI();
    if (dti == &RpcSyncAns::DTI) {
        const RpcSyncAns* ans = static_cast<const RpcSyncAns*>(message);
        Entry* e = findEntry(ans->mId);
        if (e && e->mMember == static_cast<s32>(ans->mMember)) {
            e->mAnswered |= 1u << sender;
            if (ans->mTag > e->mHighest) e->mHighest = ans->mTag;
        } else {
            db->addRouteKey(ans->mId);
        }
    } else if (dti == &RpcSyncReq::DTI) {
        const RpcSyncReq* req = static_cast<const RpcSyncReq*>(message);
        const Member& m = db->mMember[req->mMember];
        // A different id at this index means the slot belongs to someone else by now, so the
        // question goes to the ring instead.
        if (m.mValid && m.mId == req->mId) {
            // Still present here: answered once it has left here too.
            mPendingAnswer[req->mMember] |= 1u << sender;
            return;
        }
        const Entry* e = findEntry(req->mId);
        if (e && e->mMember == static_cast<s32>(req->mMember)) {
            answer(sender, req->mMember, req->mId, e->mTag);
        } else {
            // Nothing is recorded here, so the largest u32 goes out as the counter; at the asker
            // it lifts mHighest to 0xFFFFFFFF whatever the others report.
            answer(sender, req->mMember, req->mId, 0xFFFFFFFFu);
            db->addRouteKey(req->mId);
        }
    }
}

}  // namespace nNetwork
