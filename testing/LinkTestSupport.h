#pragma once
// Test support for the game link in one process: a network system whose
// session's members are set by hand (present, host, key as member name,
// entry announced), a wall clock and clock setter that the test holds, and
// messages caught where the link sends them.

#include <unistd.h>

#include <cstring>
#include <vector>

#include "engine/network/Member.h"
#include "engine/network/Session.h"
#include "engine/network/SessionDatabase.h"
#include "engine/network/SharedMemory.h"
#include "engine/network/sNetwork.h"
#include "platform/time/LocalClock.h"
#include "testing/NetTestSupport.h"

namespace linktest {

struct Sent {
    s32 target;
    u32 tag;
    std::vector<u8> bytes;
};

// The machine's clock as the link sees it, and the requests to set it.
struct FakeClock {
    FakeClock() { platform::installLocalClockSetter(&set, &read, this); }
    ~FakeClock() { platform::installLocalClockSetter(nullptr, nullptr, nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    static bool set(const platform::CalendarTime& t, void* self) {
        static_cast<FakeClock*>(self)->requests.push_back(t);
        return true;
    }
    static s64 read(void* self) { return static_cast<FakeClock*>(self)->now; }
    s64 now = 1700000000;
    std::vector<platform::CalendarTime> requests;
};

// The 24-byte key of a PC as setSessionKey builds it.
inline void makeKey(u8* key, u8 pc, u32 build = 278, u8 buttons = 0, const char* board = "B1.00") {
    std::memset(key, 0, 24);
    std::memcpy(key, "QEL1.00H", 8);
    for (u32 i = 0; i < 4; ++i) key[8 + i] = static_cast<u8>(build >> (24 - 8 * i));
    key[12] = pc;
    for (u32 i = 0; i < 5 && board[i]; ++i) key[13 + i] = static_cast<u8>(board[i]);
    key[23] = buttons;
}

// A network system with session slot 0 in session: this member and the
// host as given, no other member yet.
class HandSession {
public:
    HandSession(s32 self, s32 host) {
        const VxNetStartInfo info = nettest::startInfo(getpid());
        mpNet = new sNetwork(&info);
        mpSession = mpNet->createSession();
        db()->mSelfIndex = self;
        db()->mHostIndex = host;
        db()->mSessionState = nNetwork::SessionDatabase::STATE_IN_SESSION;
        mpSession->mDriver.mState = nNetwork::SessionDriver::STATE_IN_SESSION;
        db()->mMember[self].mValid = true;
        db()->mMember[host].mValid = true;
    }
    ~HandSession() { delete mpNet; }
    HandSession(const HandSession&) = delete;
    HandSession& operator=(const HandSession&) = delete;

    nNetwork::SessionDatabase* db() const { return mpSession->getDatabase(); }
    // A present member whose key arrived (its entry announced) or not.
    void addMember(s32 index, const u8* key, bool entry = true) {
        nNetwork::Member& m = db()->mMember[index];
        m.mValid = true;
        std::memset(m.mName, 0, sizeof m.mName);
        if (key) std::memcpy(m.mName, key, 24);
        m.setFlag<nNetwork::Member::FLAG_ENTRY>(entry);
    }
    void removeMember(s32 index) { db()->mMember[index].mValid = false; }

    sNetwork* mpNet = nullptr;
    nNetwork::Session* mpSession = nullptr;
};

// A network system whose one session this process hosts, and a started
// shared-memory object to build a record node over. The test shuts its node
// down before this goes.
struct HostedMemory {
    HostedMemory() : net(&info) {
        nNetwork::SessionDatabase* db = net.createSession()->getDatabase();
        db->mSelfIndex = 0;
        db->mHostIndex = 0;
        db->mSessionState = nNetwork::SessionDatabase::STATE_IN_SESSION;
        memory->start(1);
    }
    ~HostedMemory() { delete memory; }
    HostedMemory(const HostedMemory&) = delete;
    HostedMemory& operator=(const HostedMemory&) = delete;

    const VxNetStartInfo info = nettest::startInfo(getpid());
    sNetwork net;
    nNetwork::nSharedMemory2::Object* memory = new nNetwork::nSharedMemory2::Object();
};

}  // namespace linktest
