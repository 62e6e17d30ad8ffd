#pragma once
// The shared-memory node a test of the center's record writer runs on: a
// network system whose session holds only this PC, as host and in session,
// and the node's records on a protocol that takes every send and carries
// nothing. The application key's first letter keeps the tests' systems
// apart. Test thread only.

#include <unistd.h>

#include <cstring>

#include "engine/network/SessionDatabase.h"
#include "engine/network/SharedMemory.h"
#include "engine/network/sNetwork.h"
#include "game/common/cQelNetworkSharedMemory.h"

namespace record_writer_node {

class Swallow : public nNetwork::nSharedMemory2::CProtocol {
public:
    bool send(const void*, u32, u32, bool) override { return true; }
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
        mSwallow.mTag = mReal->mTag;
        mSwallow.mActive = true;
        mSwallow.mpObject = mMemory;
        mMemory->mpProtocol = &mSwallow;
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

    // Lets the node carry out (or give up) every queued write.
    void settle() {
        for (int f = 0; f < 1000 && mNode.hasEvents(); ++f) mNode.updateEvents();
        mNode.updateEvents();
    }

    sNetwork* mNet = nullptr;
    nNetwork::nSharedMemory2::Object* mMemory = nullptr;
    nNetwork::nSharedMemory2::CProtocol* mReal = nullptr;
    Swallow mSwallow;
    cQelNetworkSharedMemory mNode;
};

}  // namespace record_writer_node
