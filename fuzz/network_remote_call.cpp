// Remote calls recreated from arbitrary bytes, and handed to a session the
// way its tag-3 handler hands them (the tag checker and the leave).
//
// Input: one byte of mode, then the bytes.
//  - mode below 16: the bytes are the body of message class `mode` (the
//    property-list base, the thirteen system messages, the tag checker's
//    two), its class identifier put in front;
//  - otherwise: the bytes as they arrive, class identifier included.
//  The mode's high nibble is also the sender's member index.
// Checked on every input: only remote calls are made; what is made keeps
// its counts, lengths and member indexes within their limits, and what it
// writes back reads back as the same class.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/network/BlockPool.h"
#include "engine/network/RpcNetSystem.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/TagChecker.h"
#include "engine/network/cRemoteCall.h"

namespace {

using namespace nNetwork;

void check(bool condition) {
    if (!condition) abort();
}

const VxDTI* const kClasses[16] = {
    &cRemoteCall::DTI,
    &RpcNetSystem_RouteKey::DTI,
    &RpcNetSystem_RouteKeyAck::DTI,
    &RpcNetSystem_TryConnect::DTI,
    &RpcNetSystem_HealthCheck::DTI,
    &RpcNetSystem_LinkState::DTI,
    &RpcNetSystem_ReqDetour::DTI,
    &RpcNetSystem_AnsDetour::DTI,
    &RpcNetSystem_Config::DTI,
    &RpcNetSystem_Core::DTI,
    &RpcNetSystem_Leave::DTI,
    &RpcNetSystem_Entry::DTI,
    &RpcNetSystem_Match::DTI,
    &RpcNetSystem_Terminate::DTI,
    &TagChecker::RpcSyncReq::DTI,
    &TagChecker::RpcSyncAns::DTI,
};

void checkLimits(cRemoteCall* m) {
    check(m->isKindOf(&cRemoteCall::DTI));
    check((m->mAttribute & cRemoteCall::ATTR_IMAGE) == 0);
    const VxDTI* dti = m->getDTI();
    if (dti == &RpcNetSystem_LinkState::DTI) {
        check(static_cast<RpcNetSystem_LinkState*>(m)->mCount <= 16);
    } else if (dti == &RpcNetSystem_AnsDetour::DTI) {
        const RpcNetSystem_AnsDetour* a = static_cast<RpcNetSystem_AnsDetour*>(m);
        check(a->mCount <= 16);
        for (u32 i = 0; i < a->mCount; ++i) check(a->mHops[i] <= 15);
    } else if (dti == &RpcNetSystem_Core::DTI) {
        check(static_cast<RpcNetSystem_Core*>(m)->mLength <= 1024);
    } else if (dti == &RpcNetSystem_HealthCheck::DTI) {
        const f32 loss = static_cast<RpcNetSystem_HealthCheck*>(m)->mLoss;
        check(loss >= 0.0f && loss <= 1.0f);
    } else if (m->isKindOf(&TagChecker::RpcSyncReq::DTI)) {
        check(static_cast<TagChecker::RpcSyncReq*>(m)->mMember <= 15);
    }
}

constexpr u32 kPool = 1 << 19;
alignas(16) u8 sPoolMemory[kPool];

// A session in which members 0 to 3 are present (member 0 is the local
// one) and the tag checker runs.
Session* session() {
    static BlockPool pool;
    static Session* s = nullptr;
    if (!s) {
        pool.initOver(sPoolMemory, kPool);
        s = new Session();
        s->init(&pool);
        SessionDatabase* db = s->getDatabase();
        db->mSelfIndex = 0;
        db->mSelfKey = 100;
        db->mSessionState = SessionDatabase::STATE_IN_SESSION;
        for (u32 i = 0; i < 4; ++i) {
            db->mMember[i].mValid = true;
            db->mMember[i].mId = 100 + i;
        }
        s->getTagChecker().start();
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const u8 mode = data[0];
    std::vector<u8> bytes;
    if (mode < 16) {
        const u32 id = kClasses[mode]->getId();
        bytes = {static_cast<u8>(id >> 24), static_cast<u8>(id >> 16), static_cast<u8>(id >> 8), static_cast<u8>(id)};
    }
    bytes.insert(bytes.end(), data + 1, data + size);

    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    cRemoteCall* message = readRemoteCall(&in);
    if (message) {
        checkLimits(message);
        u8 again[cRemoteCall::kMaxSize];
        VxMemoryStream out(again, sizeof again, VxMemoryStream::FLAG_WRITE);
        if (writeRemoteCall(&out, message)) {
            VxMemoryStream back(again, out.tell(), VxMemoryStream::FLAG_READ);
            cRemoteCall* copy = readRemoteCall(&back);
            check(copy && copy->getDTI() == message->getDTI());
            checkLimits(copy);
            delete copy;
        }
        delete message;
    }
    session()->onRpc(mode >> 4, bytes.data(), static_cast<u32>(bytes.size()));
    return 0;
}
