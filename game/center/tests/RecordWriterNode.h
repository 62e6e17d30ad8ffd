#pragma once
// The shared-memory node a test of the center's record writer runs on: a
// network system whose session holds only this PC, as host and in session,
// and the node's records on a protocol that holds what the PC sends itself
// (it owns every record) until the test lets the node settle, and carries
// nothing else. The application key's first letter keeps the tests'
// systems apart. Test thread only.

#include <unistd.h>

#include <cstring>
#include <vector>

#include "engine/network/SessionDatabase.h"
#include "engine/network/SharedMemory.h"
#include "engine/network/sNetwork.h"
#include "game/common/cQelNetworkSharedMemory.h"

namespace record_writer_node {

class Loopback : public nNetwork::nSharedMemory2::CProtocol {
public:
    bool send(const void* data, u32 size, u32 target, bool) override {
        const u8* p = static_cast<const u8*>(data);
        if (target == 0) mHeld.emplace_back(p, p + size);
        return true;
    }
    std::vector<std::vector<u8>> mHeld;
};

class RecordWriterNode {
public:
    explicit RecordWriterNode(char keyLetter) {
        VxNetStartInfo info = {};
        info.mApplicationKey[0] = keyLetter;
        const u32 id = static_cast<u32>(getpid());
        std::memcpy(info.mApplicationKey + 3, &id, 4);
        mNet = new sNetwork(&info);
        nNetwork::Session* s = mNet->createSession();
        nNetwork::SessionDatabase* db = s->getDatabase();
        db->mSelfIndex = 0;
        db->mHostIndex = 0;
        db->mSessionState = nNetwork::SessionDatabase::STATE_IN_SESSION;
        db->mMember[0].mValid = true;
        mMemory = new nNetwork::nSharedMemory2::Object();
        mMemory->start(1);
        mReal = mMemory->mpProtocol;
        mLoop.mTag = mReal->mTag;
        mLoop.mActive = true;
        mLoop.mpObject = mMemory;
        mMemory->mpProtocol = &mLoop;
        mNode.createGroups(mMemory);
        mNode.addMember(0);
    }
    ~RecordWriterNode() {
        mNode.shutdown();
        mMemory->mpProtocol = mReal;
        delete mMemory;
        delete mNet;
    }
    RecordWriterNode(const RecordWriterNode&) = delete;
    RecordWriterNode& operator=(const RecordWriterNode&) = delete;

    // Lets the node carry out (or give up) every queued write: what it sent
    // itself arrives between its frames.
    void settle() {
        for (int f = 0; f < 1000 && (mNode.hasEvents() || !mLoop.mHeld.empty()); ++f) {
            deliver();
            mNode.updateEvents();
        }
        deliver();
        mNode.updateEvents();
    }
    void deliver() {
        std::vector<std::vector<u8>> held;
        held.swap(mLoop.mHeld);
        for (const std::vector<u8>& m : held) mMemory->receive(0, m.data(), static_cast<u32>(m.size()));
    }

    sNetwork* mNet = nullptr;
    nNetwork::nSharedMemory2::Object* mMemory = nullptr;
    nNetwork::nSharedMemory2::CProtocol* mReal = nullptr;
    Loopback mLoop;
    cQelNetworkSharedMemory mNode;
};

}  // namespace record_writer_node
