// The shared memory's receiving routine fed arbitrary messages over a
// fixture of records: delta and whole records of 8 and 24 bytes, some owned
// here and some by member 1, one with a lock held, a late joiner's records
// not yet handed over.
//
// Input: chunks of [sender][length][message bytes]: the sender byte is the
// member index (past 15 too); the length is cut to what is left. Every
// fifth chunk a member leaves (the sender's index) or this member becomes
// host.
// Checked on every input: nothing breaks memory; a delta record's
// reference keeps its size; lock holders and pending requests name members
// 0-15; the records' images stay their size.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "engine/core/VxStream.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/SharedMemory.h"
#include "engine/network/sNetwork.h"

namespace {

using namespace nNetwork::nSharedMemory2;

void check(bool condition) {
    if (!condition) abort();
}

class Bytes : public CRecord {
public:
    Bytes(const char* name, u8 delta, u32 size) : CRecord(name, 1, delta), mData(size, 0) {}
    void write(VxStream* s) override { s->write(mData.data(), static_cast<u32>(mData.size())); }
    void read(VxStream* s) override {
        std::fill(mData.begin(), mData.end(), 0);
        s->read(mData.data(), static_cast<u32>(mData.size()));
    }
    std::vector<u8> mData;
};

// Every message goes nowhere.
class Quiet : public CProtocol {
public:
    bool send(const void*, u32, u32, bool) override { return true; }
};

struct Fixture {
    sNetwork* net = nullptr;
    Object* memory = nullptr;
    Quiet quiet;
    CProtocol* real = nullptr;

    Fixture() {
        VxNetStartInfo info = {};
        net = new sNetwork(&info);
        nNetwork::Session* s = net->createSession();
        nNetwork::SessionDatabase* db = s->getDatabase();
        db->mSelfIndex = 0;
        db->mHostIndex = 1;
        db->mSessionState = nNetwork::SessionDatabase::STATE_IN_SESSION;
        for (int m = 0; m < 4; ++m) db->mMember[m].mValid = true;
        memory = net->createSharedMemory(1);
        real = memory->mpProtocol;
        quiet.mActive = true;
        quiet.mpObject = memory;
        memory->mpProtocol = &quiet;
    }

    void build() {
        // The records leave through removeRecord, which keeps the memory's
        // index by key beside its list (and deletes what the memory owns).
        for (size_t n = memory->mRecords.size(); n > 0; --n) {
            CRecord* r = memory->mRecords.back();
            const VxString name = r->mName;
            memory->removeRecord(name.getText());
            if (!memory->mOwnsRecords) delete r;
        }
        check(memory->mRecords.empty());
        memory->mPending.clear();
        memory->mRing.clear();
        memory->mRing.init();
        memory->mJoinedLate = false;
        const char* names[6] = {"config_game", "credit_st1_0", "credit_st2_1", "error_log", "jackpot", "setting"};
        for (int i = 0; i < 6; ++i) memory->addRecord(new Bytes(names[i], i % 2 == 0 ? 1 : 0, i < 3 ? 8 : 24));
        memory->mRing.addNode(new CNode(0));
        memory->mRing.addNode(new CNode(1));
        memory->rebalance(-1);
        memory->mRecords[0]->mLockHolder = 2;
        memory->mJoinedLate = true;
        memory->mRecords[5]->mSynced = false;
        memory->mRecords[5]->mAwaitingImage = memory->mRecords[5]->mOwnedBySelf != 0;
    }

    void checkInvariants() {
        for (CRecord* r : memory->mRecords) {
            const Bytes* b = static_cast<Bytes*>(r);
            if (r->mDelta) check(r->mReferenceSize == b->mData.size());
            check(r->mLockHolder >= -1 && r->mLockHolder < 16);
        }
        for (const Object::Pending& p : memory->mPending) check(p.mMember >= 0 && p.mMember < 16);
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture();
    return *f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    Fixture& f = fixture();
    f.build();
    size_t at = 0;
    u32 chunk = 0;
    while (at + 2 <= size) {
        const u8 sender = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at) length = size - at;
        f.memory->receive(static_cast<s32>(sender) - (sender >= 128 ? 256 : 0), data + at, static_cast<u32>(length));
        at += length;
        if (++chunk % 5 == 0) {
            if (sender & 1)
                f.memory->onMemberLeave(sender & 15);
            else
                f.memory->onHostChange(0);
        }
        f.checkInvariants();
    }
    return 0;
}
