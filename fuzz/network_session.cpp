// The local session service fed arbitrary discovery datagrams, member
// messages and route events, as a host in a session, as a searcher with a
// search running, or as a joiner waiting for its answer.
//
// Input: one byte picks the role, then chunks of [kind][length][bytes]:
//   kind 0  a discovery datagram as it arrives
//   kind 1  a discovery message built from the bytes (id from the first),
//           with correct header and checksum and the fields the role needs
//           to take it (nonces, key hash) filled in
//   kind 2  a member message as it arrives, on the route the first byte picks
//   kind 3  a member message built like kind 1, on the route the first byte picks
//   kind 4  the route the first byte picks closes; kind 5 a route request fails
//   kind 6  time passes (50 ms per step of the first byte)
// After each chunk the service updates and route requests are opened.
// Checked on every input: nothing breaks memory or hangs, the member table
// and its counts agree, names stay terminated, and the service can always
// be destroyed.
//
// The service answers some messages, so it runs inside a network namespace
// of its own with only its loopback: no datagram leaves the machine
// whatever address a message names. Without the right to make one the
// target only builds the messages and checks the protocol reader.

#include <net/if.h>
#include <sched.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "engine/network/VxNetBuffer.h"
#include "engine/network/VxNetInterface.h"
#include "engine/network/VxNetLanSession.h"
#include "engine/network/VxNetPlayerContext.h"
#include "engine/network/VxNetSystem.h"
#include "platform/net/Socket.h"
#include "platform/time/Clock.h"

namespace {

using P = VxNetLanProtocol;

void check(bool condition) {
    if (!condition) abort();
}

// A network namespace of this process alone, with its loopback up.
bool isolate() {
    if (unshare(CLONE_NEWNET) != 0) {
        fprintf(stderr, "network_session: no network namespace of its own; the service is not driven\n");
        return false;
    }
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return false;
    ifreq request;
    memset(&request, 0, sizeof request);
    strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = up && ioctl(s, SIOCSIFFLAGS, &request) == 0;
    close(s);
    setenv("QEL_NET_LOOPBACK", "on", 1);
    return up;
}

// Routes are granted at once; member messages that the service sends go nowhere.
class Listener : public VxNetSessionServiceListener {
public:
    std::vector<s32> pending;
    std::vector<s32> open;
    s32 next = 1;

    void openRoute(s32* handle, const VxNetUniqueId& id, VxNetRouteBlock* block, s32* route) override {
        check(id.mDataLength <= VxNetUniqueId::kSize && block != nullptr && route != nullptr);
        *handle = next++;
        pending.push_back(*handle);
    }
    void closeRoute(s32 route) override {
        for (size_t i = 0; i < open.size(); ++i)
            if (open[i] == route) open.erase(open.begin() + static_cast<long>(i));
    }
    void sendToRoute(s32 route, const void* data, u32 size) override {
        check(data != nullptr && size >= P::kHeaderSize && size <= P::kMaxMessageSize);
        (void)route;
    }
    void onMemberJoined(s32 index, const VxNetMemberInfo& info) override {
        check(index >= 0 && index < 16 && strnlen(info.mName, 32) < 32);
    }
    void onHostChanged(s32 index, const VxNetMemberInfo& info) override {
        check(index >= 0 && index < 16 && strnlen(info.mName, 32) < 32);
    }
    void onSearchResults(const VxNetLanSearchResults& results) override {
        check(results.mCount >= 0 && results.mCount <= VxNetLanSearchResults::kCapacity);
        for (s32 i = 0; i < results.mCount; ++i) check(strnlen(results.mResults[i].mSessionName, 32) < 32);
    }
    void onSearchResultAttributes(s32 index, const VxNetSessionAttributes& attributes) override {
        check(index >= 0 && index < VxNetLanSearchResults::kCapacity);
        check(attributes.mLength >= 0 && attributes.mLength <= 256);
    }
};

// A field that the harness sets: its body offset, width (2 or 4) and value.
struct Patch {
    u32 offset;
    u32 width;
    u32 value;
};

// The bytes as a message of id, with the patches written over its body.
std::vector<u8> frame(u16 id, const u8* body, size_t size, const std::vector<Patch>& patches) {
    const u16 total = P::getSize(id);
    const u16 hash = P::getLayoutHash(id);
    std::vector<u8> m(total, 0);
    m[0] = static_cast<u8>(total >> 8), m[1] = static_cast<u8>(total);
    m[4] = static_cast<u8>(id >> 8), m[5] = static_cast<u8>(id);
    m[6] = static_cast<u8>(hash >> 8), m[7] = static_cast<u8>(hash);
    const size_t room = total - P::kHeaderSize;
    if (size > 0) memcpy(m.data() + P::kHeaderSize, body, size < room ? size : room);
    for (const Patch& p : patches) {
        if (P::kHeaderSize + p.offset + p.width > total) continue;
        u8* at = m.data() + P::kHeaderSize + p.offset;
        for (u32 k = 0; k < p.width; ++k) at[k] = static_cast<u8>(p.value >> (8 * (p.width - 1 - k)));
    }
    VxNetBuffer b;
    b.setThreadSafe(false);
    b.attachFull(m.data(), total);
    b.scramble(P::getSeed(total, hash), P::kHeaderSize, static_cast<u32>(room));
    const u16 crc = vxNetCrc16(m.data(), total);
    m[2] = static_cast<u8>(crc >> 8), m[3] = static_cast<u8>(crc);
    return m;
}

u32 bigEndian(u32 networkOrder) { return __builtin_bswap32(networkOrder); }

// The block lengths of each layout, and the fields the service checks
// before it takes a message (nonces, key hash, signature, a loopback address
// to answer), filled in so that the bytes reach its handlers.
std::vector<Patch> patchesFor(u16 id, VxNetLanSession* s, u32 keyHash) {
    const u32 loopback = bigEndian(platform::net::loopbackIp());
    switch (id) {
        case P::MSG_SEARCH_REQUEST: return {{6, 2, 6}, {8, 4, loopback}, {14, 2, 2}, {18, 4, keyHash}};
        case P::MSG_SEARCH_ANSWER: return {{64, 4, s->mSearchNonce}, {68, 2, 12}, {106, 2, 32}};
        case P::MSG_JOIN_REQUEST:
            return {{2, 2, 32},
                    {100, 2, 6},
                    {108, 2, 2},
                    {112, 4, s->mRecord.mSessionKey.mNonce},
                    {116, 4, P::getSignature()}};
        case P::MSG_JOIN_ANSWER: return {{22, 2, 32}, {120, 2, 6}};
        case P::MSG_MEMBER_ADDED: return {{10, 2, 32}, {108, 2, 6}};
        case P::MSG_HOST_CLAIM: return {{1, 2, 12}};
        case P::MSG_ATTRIBUTE_REQUEST: return {{4, 2, 6}, {6, 4, loopback}, {12, 2, 2}};
        case P::MSG_ATTRIBUTE_ANSWER: return {{0, 4, s->mSearchNonce}, {4, 2, 12}, {22, 2, 256}};
        default: return {};
    }
}

void checkTable(VxNetLanSession* s) {
    s32 used = 0;
    for (const auto& m : s->mMembers) {
        if (!m.mUsed) continue;
        ++used;
        check(m.mDesc.mIndex >= 0 && m.mDesc.mIndex < 16 && &s->mMembers[m.mDesc.mIndex] == &m);
        check(strnlen(m.mDesc.mName, 32) < 32);
    }
    if (s->isInSession()) check(s->mRecord.mMemberNum == used);
    check(s->mRecord.mPrivateMembers + s->mRecord.mPublicMembers == s->mRecord.mMemberNum || !s->isInSession());
    check(!s->mpSelfMember || s->mpSelfMember->mUsed);
    check(!s->mpHostMember || s->mpHostMember->mUsed);
    check(!s->mpHostCandidate || s->mpHostCandidate->mUsed);
    check(strnlen(s->mSessionName, 32) < 32);
}

platform::ManualClock sClock;

// Once per process: the namespace, and the clock that the inputs move.
bool setUp() {
    const bool isolated = isolate();
    sClock.setMs(platform::milliseconds());
    platform::installClock(&sClock);
    return isolated;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool sIsolated = setUp();
    if (size < 1) return 0;
    if (!sIsolated) {
        // Only the reader: every chunk as both kinds of message.
        std::vector<u8> bytes(data, data + size);
        VxNetLanFields f;
        u16 id;
        P::decode(bytes.data(), static_cast<u32>(bytes.size()), false, &id, &f);
        return 0;
    }

    const VxNetStartInfo info = {0, {'Q', 'E', 'L', 0, 0, 0, 0, 0}};
    VxNetSystem system(&info);
    VxNetPlayerContextBase* context = system.createPlayerContext(0, VxNetSystem::PLATFORM_LAN);
    VxNetLanSession* s = static_cast<VxNetLanSession*>(system.createSessionService(context, VxNetSystem::PLATFORM_LAN));
    Listener listener;
    s->setListener(&listener);
    const u32 keyHash = system.mpInterface ? system.mpInterface->getApplicationKeyHash() : 0;
    auto step = [&]() {
        system.update();
        context->update();
        s->update();
        std::vector<s32> granted;
        granted.swap(listener.pending);
        for (s32 handle : granted) {
            listener.open.push_back(100 + handle);
            s->onRouteOpened(handle, 100 + handle);
        }
        checkTable(s);
    };

    const u8 role = data[0] % 3;
    if (role == 0) {
        u8 sessionInfo[80] = {};
        const VxNetSessionAttributes attributes = {{'f', 'u', 'z', 'z'}, 4};
        s->createSession(nullptr, sessionInfo, &attributes, 4, 1);
    } else if (role == 1) {
        VxNetLanSearchParams params;
        memset(&params, 0, sizeof params);
        params.mFilterNum = data[0] % 4;
        for (s32 i = 0; i < params.mFilterNum; ++i) params.mFilters[i] = {i, 1 + i, 0, 0};
        s->search(nullptr, &params, 4, 3);
    } else {
        VxNetLanSessionRecord record;
        memset(&record, 0, sizeof record);
        record.mSessionKey = {0x5EED, platform::net::loopbackIp(), 9, 0};
        s->join(nullptr, &record);
    }
    step();

    size_t at = 1;
    for (int chunks = 0; chunks < 32 && at + 2 <= size; ++chunks) {
        const u8 kind = data[at] % 7;
        const size_t length = data[at + 1] < size - at - 2 ? data[at + 1] : size - at - 2;
        const u8* bytes = data + at + 2;
        at += 2 + length;
        const u8 first = length > 0 ? bytes[0] : 0;
        const s32 route = 100 + first % 8;
        switch (kind) {
            case 0: s->onDiscoveryDatagram(bytes, static_cast<u32>(length), platform::net::loopbackIp(), 7); break;
            case 1:
            case 3: {
                const u16 id = static_cast<u16>(first % P::kMessageCount + 1);
                const std::vector<u8> m =
                    frame(id, length > 0 ? bytes + 1 : bytes, length > 0 ? length - 1 : 0, patchesFor(id, s, keyHash));
                if (kind == 1)
                    s->onDiscoveryDatagram(m.data(), static_cast<u32>(m.size()), platform::net::loopbackIp(), 7);
                else
                    s->onMemberMessage(route, m.data(), static_cast<u32>(m.size()));
                break;
            }
            case 2:
                s->onMemberMessage(route, length > 0 ? bytes + 1 : bytes,
                                   static_cast<u32>(length > 0 ? length - 1 : 0));
                break;
            case 4: s->onRouteClosed(route); break;
            case 5: s->onRouteFailed(first % 8 + 1); break;
            default: sClock.advanceMs(50u * first); break;
        }
        step();
    }

    // Every wait of the service has its time limit: after them it ends.
    for (int i = 0; i < 8; ++i) {
        sClock.advanceMs(5000);
        step();
    }
    check(!s->isBusy() || s->isFatal() || s->mpHostCandidate);
    delete s;
    delete context;
    return 0;
}
