#pragma once
// Test support for whole network systems: one sNetwork per process (the
// system is one per process), started on loopback with the test's own
// application key and public port, stepped frame by frame, and the
// satellite's and the center's session flows.

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/VxNetInterface.h"
#include "engine/network/sNetwork.h"
#include "platform/sys/Thread.h"
#include "testing/NetTestSupport.h"

namespace netsystest {

using nNetwork::Session;
using nNetwork::SessionDatabase;
using nNetwork::SessionDriver;

// The 24-byte key that the center publishes as its attributes and that the
// satellites look for.
inline VxNetSessionAttributes centerKey(pid_t owner) {
    VxNetSessionAttributes a = {};
    a.mLength = 24;
    for (int i = 0; i < 24; ++i) a.mData[i] = static_cast<u8>('A' + (owner + i) % 26);
    return a;
}

inline bool sameAttributes(const VxNetLanSessionRecord& r, const VxNetSessionAttributes& a) {
    return r.mAttributeLength == a.mLength && std::memcmp(r.mAttributes, a.mData, static_cast<size_t>(a.mLength)) == 0;
}

// One process's network: the system, its context started, and (once made)
// the game's session in slot 0.
class NetProcess {
public:
    // loopback: the loopback adapter stands in (else the machine's adapters).
    NetProcess(u16 publicPort, pid_t keyOwner, bool loopback = true) {
        setenv("QEL_NET_LOOPBACK", loopback ? "on" : "off", 1);
        const VxNetStartInfo info = nettest::startInfo(keyOwner);
        mpNet = new sNetwork(&info);
        if (mpNet->mpCore && mpNet->mpCore->mpInterface) mpNet->mpCore->mpInterface->mPort[0] = publicPort;
        mpNet->startContext(0, 2, 0, 0);
    }
    ~NetProcess() {
        delete mpNet;
        unsetenv("QEL_NET_LOOPBACK");
    }
    NetProcess(const NetProcess&) = delete;
    NetProcess& operator=(const NetProcess&) = delete;

    // One frame; the frame's hook runs after the system's update.
    void frame() {
        mpNet->update();
        ++mFrames;
        if (mHook) mHook();
    }
    // Frames about 5 ms apart until the condition holds (true) or the
    // patience runs out (false).
    bool runUntil(const std::function<bool()>& condition, int ms = 30000) {
        for (int elapsed = 0; elapsed <= ms; elapsed += 5) {
            frame();
            if (condition()) return true;
            platform::sleepMs(5);
        }
        return false;
    }
    bool ready() {
        return runUntil([&] { return mpNet->getContextState() == 4; });
    }
    Session* session() { return mpNet->mpSession[0]; }
    SessionDatabase* db() { return session() ? session()->getDatabase() : nullptr; }
    bool inSessionLocked() {
        Session* s = session();
        return s && s->getDriverState() == SessionDriver::STATE_IN_SESSION &&
            (s->getDatabase()->mSessionState & SessionDatabase::STATE_LOCKED) != 0;
    }

    // The center's flow: attributes, host, and lock once `members` are in.
    bool host(const VxNetSessionAttributes& key, s32 members) {
        if (!ready()) return false;
        Session* s = mpNet->createSession();
        if (!s) return false;
        s->mDriver.mMaxMembers = 4;
        s->mDriver.mPrivateSlots = 0;
        s->setAttribute(key);
        if (!s->prepare() || !s->host()) return false;
        if (!runUntil([&] { return s->getDriverState() == SessionDriver::STATE_IN_SESSION; })) return false;
        mHosting = true;
        if (!runUntil([&] { return db()->mSessionInfo.mMemberNum == members; })) return false;
        return s->lock() && runUntil([&] { return inSessionLocked(); });
    }

    // The satellites' flow: config and filter, prepare, a search every 90
    // frames while idle, the first result that carries the key joined;
    // done once in session and locked.
    bool join(const VxNetSessionAttributes& key, bool canHost = true) {
        if (!ready()) return false;
        Session* s = mpNet->createSession();
        if (!s) return false;
        const u8 info[80] = {};
        s->setConfig(info);
        VxNetLanSearchParams filter = {};
        s->setSearchFilter(filter);
        s->mDriver.mSearchOptions = 3;
        s->mDriver.mCanHost = canHost;
        if (!s->prepare()) return false;
        u32 frame = 0;
        return runUntil(
            [&] {
                const s32 state = s->getDriverState();
                SessionDatabase* d = s->getDatabase();
                if (state == SessionDriver::STATE_IDLE && d->mResultCount > 0 &&
                    sameAttributes(d->mResult[0].mRecord, key)) {
                    if (s->selectSearchResult(0)) s->join();
                } else if (state == SessionDriver::STATE_IDLE && frame % 90 == 0) {
                    s->startSearch();
                }
                ++frame;
                return inSessionLocked();
            },
            90000);
    }

    sNetwork* mpNet = nullptr;
    u64 mFrames = 0;
    bool mHosting = false;
    std::function<void()> mHook;
};

}  // namespace netsystest
