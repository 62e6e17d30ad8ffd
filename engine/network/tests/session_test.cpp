// The local session service in one process: a host or a joiner, with the
// other side played by the test over raw sockets and member messages.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "platform/time/Clock.h"
#include "testing/Eventually.h"
#include "testing/NetTestSupport.h"
#include "testing/Netns.h"

namespace session_test {

using nettest::World;
using P = VxNetLanProtocol;
using S = VxNetSessionServiceBase;

namespace {

// Frames any one wait may take at most (it ends as soon as its condition holds).
constexpr int kWait = 30000;

u32 loopback() { return platform::net::loopbackIp(); }

// The other side: a socket on 127.0.0.1 that sends and reads messages.
class Peer {
public:
    Peer() {
        mSocket.open(platform::net::SocketKind::Datagram);
        mSocket.setNonBlocking();
        mSocket.bind(platform::net::Endpoint{loopback(), 0});
        platform::net::Endpoint e;
        mSocket.localEndpoint(&e);
        mPort = e.port;
    }
    void send(u16 id, const VxNetLanFields& f, u16 port) {
        u8 m[P::kMaxMessageSize];
        const u32 size = P::encode(id, f, m, sizeof m);
        sendRaw(m, size, port);
    }
    void sendRaw(const void* data, u32 size, u16 port) {
        mSocket.sendTo(platform::net::Endpoint{loopback(), port}, data, size);
    }
    // Frames the world until a message arrives (its id), or 0 after ms.
    u16 receive(World& world, VxNetLanFields* out, int ms = kWait, bool route = false) {
        u16 id = 0;
        world.runUntil(
            [&] {
                u8 buffer[600];
                bool truncated = false;
                const long n = mSocket.receiveFrom(buffer, sizeof buffer, nullptr, &truncated);
                if (n <= 0 || truncated) return false;
                u8* m = route ? buffer + 1 : buffer;  // routes carry one byte of kind first
                const u32 length = static_cast<u32>(route ? n - 1 : n);
                if (P::decode(m, length, route, &id, out) != P::RESULT_OK) id = 0xFFFF;
                return true;
            },
            ms);
        return id;
    }

    platform::net::Socket mSocket;
    u16 mPort = 0;
};

u32 keyHash(World& w) { return w.mpSystem->mpInterface->getApplicationKeyHash(); }

VxNetLanFields searchRequest(World& w, const Peer& peer, u32 nonce) {
    VxNetLanFields f;
    f.mSearchNonce = nonce;
    f.mSearchFlag = true;
    f.mSlots = 1;
    f.mAddressIp = loopback();
    f.mAddressPort = 1;
    f.mPrivatePort = peer.mPort;
    f.mKeyHash = keyHash(w);
    return f;
}

VxNetLanFields joinRequest(const VxNetLanSessionRecord& record, const Peer& peer, u8 idByte) {
    VxNetLanFields f;
    f.mSlots = 1;
    std::strcpy(f.mMemberName, "joiner");
    const u8 value[8] = {10, 0, 0, 9, 0, 0, 0, idByte};
    f.mMemberId.set(1, value, 8);
    f.mAddressIp = 0x0909090A;  // what the joiner says; its source address counts
    f.mAddressPort = 4444;
    f.mPrivatePort = peer.mPort;
    f.mSessionNonce = record.mSessionKey.mNonce;
    f.mSignature = P::getSignature();
    return f;
}

u8 sInfo[80];
const VxNetSessionAttributes sAttributes = nettest::attributesOf("table=7");

// A world that hosts a session of four public places.
struct Host {
    World world{nettest::pickPublicPort(), getpid()};
    VxNetLanSession* service;
    Host() {
        service = world.addService();
        for (int i = 0; i < 80; ++i) sInfo[i] = static_cast<u8>(i);
        service->createSession(nullptr, sInfo, &sAttributes, 4, 0);
        world.runUntil([&] { return world.events().created > 0; }, kWait);
    }
    VxNetLanSessionRecord record() {
        VxNetLanSessionRecord r;
        service->getSessionRecord(&r);
        return r;
    }
};

// Whether the host left unanswered what the peer sent to the port before:
// an attribute request sent behind it to the same port (answered in any
// state) must be the first thing the peer hears back.
::testing::AssertionResult answeredNothingBefore(Host& host, Peer& peer, u16 port, u32 nonce) {
    VxNetLanFields ask;
    ask.mSearchNonce = nonce;
    ask.mAddressIp = loopback();
    ask.mPrivatePort = peer.mPort;
    peer.send(P::MSG_ATTRIBUTE_REQUEST, ask, port);
    VxNetLanFields answer;
    const u16 id = peer.receive(host.world, &answer);
    if (id != P::MSG_ATTRIBUTE_ANSWER || answer.mSearchNonce != nonce)
        return ::testing::AssertionFailure() << "heard message " << id << " with nonce " << answer.mSearchNonce;
    return ::testing::AssertionSuccess();
}

// A manual clock that the network clock follows for the test's life.
class ManualTime {
public:
    ManualTime() {
        mClock.setMs(platform::milliseconds());
        platform::installClock(&mClock);
        VxNetClock::getInstance().updateMilliseconds();
    }
    ~ManualTime() { stop(); }
    void advance(u32 ms) { mClock.advanceMs(ms); }
    void stop() {
        if (!mInstalled) return;
        platform::installClock(nullptr);
        VxNetClock::getInstance().updateMilliseconds();
        mInstalled = false;
    }

private:
    platform::ManualClock mClock;
    bool mInstalled = true;
};

}  // namespace

TEST(VxNetLanSessionTest, SearchWithoutHostEndsAtItsTimeLimit) {
    World world(nettest::pickPublicPort(), getpid());
    VxNetLanSession* service = world.addService();
    ManualTime time;
    const VxNetLanSearchParams params = nettest::noFilters();
    u32 seq = 0;
    service->search(&seq, &params, 4, 2);
    ASSERT_NE(seq, 0u);
    world.frame();
    time.advance(3000);
    world.frame();
    EXPECT_EQ(world.events().resultsCalls, 0);
    time.advance(1);
    world.frame();
    EXPECT_EQ(world.events().resultsCalls, 1);
    EXPECT_EQ(world.events().results.mCount, 0);
    EXPECT_EQ(world.events().searchDone, 1);
    EXPECT_FALSE(service->isFatal());
    time.stop();
}

TEST(VxNetLanSessionTest, AFoundHostIsAskedForItsAttributesAgainUntilItAnswers) {
    World world(nettest::pickPublicPort(), getpid());
    VxNetLanSession* service = world.addService();
    Peer host;
    ManualTime time;
    const VxNetLanSearchParams params = nettest::noFilters();
    u32 seq = 0;
    service->search(&seq, &params, 1, 3);
    world.frame();  // the broadcast goes out
    VxNetLanFields found;
    found.mSearchNonce = seq;
    const u32 counts[6] = {1, 4, 0, 0, 1, 4};
    for (int i = 0; i < 6; ++i) found.mCounts[i] = counts[i];
    found.mSessionKey = VxNetSessionKey{0x4321, loopback(), host.mPort, 0};
    std::strcpy(found.mHostName, "HOST");
    const u8 value[8] = {10, 1, 1, 1, 0, 0, 0, 1};
    found.mHostId.set(1, value, 8);
    host.send(P::MSG_SEARCH_ANSWER, found, service->getPrivatePort());

    VxNetLanFields ask;
    ASSERT_EQ(host.receive(world, &ask), P::MSG_ATTRIBUTE_REQUEST);  // this one is lost
    time.advance(static_cast<u32>(VxNetLanSession::kAskAgainTime));
    ASSERT_EQ(host.receive(world, &ask), P::MSG_ATTRIBUTE_REQUEST);
    VxNetLanFields attributes;
    attributes.mSearchNonce = ask.mSearchNonce;
    attributes.mSessionKey = found.mSessionKey;
    attributes.mAttributeLength = 7;
    std::memcpy(attributes.mAttributes, "table=7", 7);
    host.send(P::MSG_ATTRIBUTE_ANSWER, attributes, ask.mPrivatePort);
    ASSERT_TRUE(world.runUntil([&] { return world.events().searchDone == 1; }, kWait));
    EXPECT_EQ(world.events().results.mCount, 1);
    EXPECT_EQ(world.events().attributes, 1);
    time.stop();
}

TEST(VxNetLanSessionTest, HostAnswersOnlyMatchingSearches) {
    Host host;
    ASSERT_EQ(host.world.events().created, 1);
    EXPECT_EQ(host.world.events().selfIndex, 0);
    EXPECT_EQ(host.world.events().hostChanged, 1);
    EXPECT_EQ(host.world.events().lockChanged, 1);
    EXPECT_TRUE(host.service->isInSession());
    const u16 port = host.service->getPublicPort();
    Peer peer;
    VxNetLanFields answer;

    peer.send(P::MSG_SEARCH_REQUEST, searchRequest(host.world, peer, 55), port);
    ASSERT_EQ(peer.receive(host.world, &answer), P::MSG_SEARCH_ANSWER);
    EXPECT_EQ(answer.mSearchNonce, 55u);
    const u32 counts[6] = {1, 4, 0, 0, 1, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(answer.mCounts[i], counts[i]) << i;
    EXPECT_EQ(answer.mInfoWords[0], 0x0F0E0D0Cu);  // the word at 12
    EXPECT_TRUE(answer.mSessionKey == host.record().mSessionKey);
    EXPECT_EQ(answer.mSessionKey.mHostPort, host.service->getPrivatePort());
    char name[32];
    host.service->getSessionName(name, sizeof name);
    EXPECT_STREQ(answer.mHostName, name);
    EXPECT_EQ(std::strlen(name), 16u);
    VxNetUniqueId local;
    host.world.mpContext->makeLocalId(&local);
    EXPECT_TRUE(answer.mHostId.sameAs(local));

    // Another application, a broken checksum, a member message on the socket.
    VxNetLanFields other = searchRequest(host.world, peer, 56);
    other.mKeyHash ^= 1;
    peer.send(P::MSG_SEARCH_REQUEST, other, port);
    EXPECT_TRUE(answeredNothingBefore(host, peer, port, 156));
    const u32 malformed = host.service->getMalformedCount();
    u8 m[P::kMaxMessageSize];
    const u32 size = P::encode(P::MSG_SEARCH_REQUEST, searchRequest(host.world, peer, 57), m, sizeof m);
    m[size - 1] ^= 0xFF;
    peer.sendRaw(m, size, port);
    peer.send(P::MSG_MEMBER_GONE, VxNetLanFields(), port);
    peer.sendRaw(m, 0, port);
    EXPECT_TRUE(answeredNothingBefore(host, peer, port, 157));
    EXPECT_EQ(host.service->getMalformedCount(), malformed + 3);

    // A locked session answers no search.
    host.service->setLocked(nullptr, true);
    ASSERT_TRUE(host.world.runUntil([&] { return host.world.events().lockDone == 1; }, kWait));
    EXPECT_TRUE(host.service->isLocked());
    peer.send(P::MSG_SEARCH_REQUEST, searchRequest(host.world, peer, 58), port);
    EXPECT_TRUE(answeredNothingBefore(host, peer, port, 158));
    host.service->setLocked(nullptr, true);  // already locked: answered at once
    host.world.frame();
    EXPECT_EQ(host.world.events().lockDone, 2);

    // Attributes on request.
    VxNetLanFields ask;
    ask.mSearchNonce = 9;
    ask.mAddressIp = loopback();
    ask.mPrivatePort = peer.mPort;
    peer.send(P::MSG_ATTRIBUTE_REQUEST, ask, host.service->getPrivatePort());
    ASSERT_EQ(peer.receive(host.world, &answer), P::MSG_ATTRIBUTE_ANSWER);
    EXPECT_EQ(answer.mAttributeLength, 7u);
    EXPECT_EQ(std::memcmp(answer.mAttributes, "table=7", 7), 0);
}

TEST(VxNetLanSessionTest, HostAnswersJoinRequests) {
    Host host;
    const VxNetLanSessionRecord record = host.record();
    const u16 port = host.service->getPrivatePort();
    Peer peer;
    VxNetLanFields answer;

    VxNetLanFields wrong = joinRequest(record, peer, 1);
    wrong.mSignature ^= 0x100;
    peer.send(P::MSG_JOIN_REQUEST, wrong, port);
    ASSERT_EQ(peer.receive(host.world, &answer), P::MSG_JOIN_ANSWER);
    EXPECT_EQ(answer.mJoinResult, static_cast<u32>(S::E_SIGNATURE));

    VxNetLanFields stale = joinRequest(record, peer, 1);
    stale.mSessionNonce ^= 1;
    peer.send(P::MSG_JOIN_REQUEST, stale, port);
    EXPECT_TRUE(answeredNothingBefore(host, peer, port, 159));

    peer.send(P::MSG_JOIN_REQUEST, joinRequest(record, peer, 1), port);
    ASSERT_EQ(peer.receive(host.world, &answer), P::MSG_JOIN_ANSWER);
    EXPECT_EQ(answer.mJoinResult, 0u);
    EXPECT_EQ(answer.mMemberIndex, 1u);
    EXPECT_NE(answer.mMemberToken, 0u);
    EXPECT_EQ(answer.mHostIndex, 0u);
    EXPECT_NE(answer.mHostToken, 0u);
    EXPECT_EQ(answer.mHostAddressPort, host.service->getP2pPort());
    ASSERT_EQ(host.world.transport().mRoutes.size(), 1u);
    EXPECT_EQ(host.world.transport().mRoutes[0].remote.ip, loopback());  // the source, not what it said
    EXPECT_EQ(host.world.transport().mRoutes[0].remote.port, 4444);
    EXPECT_EQ(host.record().mMemberNum, 2);

    // The answer was lost and the joiner asks again from the same socket:
    // the same answer, and still one member more.
    VxNetLanFields again;
    peer.send(P::MSG_JOIN_REQUEST, joinRequest(record, peer, 1), port);
    ASSERT_EQ(peer.receive(host.world, &again), P::MSG_JOIN_ANSWER);
    EXPECT_EQ(again.mJoinResult, 0u);
    EXPECT_EQ(again.mMemberIndex, answer.mMemberIndex);
    EXPECT_EQ(again.mMemberToken, answer.mMemberToken);
    EXPECT_EQ(host.world.transport().mRoutes.size(), 1u);
    EXPECT_EQ(host.record().mMemberNum, 2);

    // The same machine again from another socket: a second join, refused.
    Peer second;
    second.send(P::MSG_JOIN_REQUEST, joinRequest(record, second, 1), port);
    ASSERT_EQ(second.receive(host.world, &again), P::MSG_JOIN_ANSWER);
    EXPECT_EQ(again.mJoinResult, static_cast<u32>(S::E_DUPLICATE_ID));

    host.service->setLocked(nullptr, true);
    host.world.runUntil([&] { return host.world.events().lockDone == 1; }, kWait);
    peer.send(P::MSG_JOIN_REQUEST, joinRequest(record, peer, 2), port);
    ASSERT_EQ(peer.receive(host.world, &again), P::MSG_JOIN_ANSWER);
    EXPECT_EQ(again.mJoinResult, static_cast<u32>(S::E_SESSION_LOCKED));
    // A member that joined before the lock still hears its answer.
    peer.send(P::MSG_JOIN_REQUEST, joinRequest(record, peer, 1), port);
    ASSERT_EQ(peer.receive(host.world, &again), P::MSG_JOIN_ANSWER);
    EXPECT_EQ(again.mJoinResult, 0u);
    EXPECT_EQ(again.mMemberToken, answer.mMemberToken);
}

TEST(VxNetLanSessionTest, ArgumentsAndCodesThatAreRefused) {
    World world(nettest::pickPublicPort(), getpid());
    VxNetLanSession* a = world.addService();
    VxNetLanSession* b = world.addService();
    VxNetLanSession* c = world.addService();
    const VxNetLanSearchParams params = nettest::noFilters();

    a->createSession(nullptr, nullptr, &sAttributes, 4, 0);
    b->createSession(nullptr, sInfo, nullptr, 4, 0);
    c->search(nullptr, nullptr, 4, 0);
    world.frame();
    EXPECT_EQ(world.events(0).createFailed, 1);
    EXPECT_EQ(world.events(0).lastFailure.mNo, S::E_CREATE_ARGUMENT);
    EXPECT_EQ(world.events(0).lastFailure.mCause, 1);
    EXPECT_EQ(world.events(1).lastFailure.mCause, 2);
    EXPECT_TRUE(a->isFatal());  // a failed create fails the service
    EXPECT_EQ(world.events(2).searchFailed, 1);
    EXPECT_EQ(world.events(2).lastFailure.mCause, 1);
    world.frame();
    EXPECT_EQ(world.events(0).serviceFailed, 1);

    c->search(nullptr, &params, 33, 0);
    world.frame();
    EXPECT_EQ(world.events(2).searchFailed, 2);
    EXPECT_EQ(world.events(2).lastFailure.mCause, 2);
    EXPECT_FALSE(c->isFatal());  // a failed search leaves the service usable
    // Request failures reach the collector with severity 1, the failed
    // services' own with 2.
    VxNetServiceError* errors = VxNetServiceError::getInstance();
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors->mSlots[0].mLevel, 2);
    EXPECT_EQ(errors->mSlots[0].mRecord.mNo, S::E_CREATE_ARGUMENT);
    c->search(nullptr, &params, 0, 0);  // no room for results: done once the request is out
    world.frame();
    world.frame();
    EXPECT_EQ(world.events(2).searchDone, 1);

    c->setLocked(nullptr, true);  // not hosting
    world.frame();
    EXPECT_EQ(world.events(2).lockFailed, 1);
    EXPECT_EQ(world.events(2).lastFailure.mNo, S::E_LOCK_NOT_HOST);

    // A code the service does not have: refused when begun, told next step.
    u32 seq = 0;
    c->mQueue.start(&seq, 0x3FF, VxNetRequest::FLAG_NEED_ANSWER, 0, nullptr);
    EXPECT_NE(seq, 0u);
    EXPECT_EQ(world.events(2).refused, 0);
    world.frame();
    EXPECT_EQ(world.events(2).refused, 1);
    EXPECT_EQ(world.events(2).lastFailure.mNo, static_cast<s32>(0x80050003));
    c->mQueue.start(&seq, 0x306, VxNetRequest::FLAG_NEED_ANSWER, 0, nullptr);
    world.frame();
    EXPECT_FALSE(c->isBusy());

    // A failed service refuses all but leave.
    a->search(nullptr, &params, 4, 0);
    a->leave(nullptr);
    world.frame();
    EXPECT_EQ(world.events(0).searchFailed, 1);
    EXPECT_EQ(world.events(0).lastFailure.mNo, S::E_CREATE_ARGUMENT);
    EXPECT_EQ(world.events(0).left, 1);
}

TEST(VxNetLanSessionTest, DestroyingABusyServiceWaitsAndAnswersWithItsFailure) {
    World world(nettest::pickPublicPort(), getpid());
    VxNetLanSession* service = world.addService();
    const VxNetLanSearchParams params = nettest::noFilters();
    service->search(nullptr, &params, 4, 0);
    world.frame();
    world.destroy(0);  // runs until the search has timed out
    EXPECT_EQ(world.events().searchFailed, 1);
    EXPECT_EQ(world.events().lastFailure.mNo, S::E_DESTROYED_BUSY);
    EXPECT_EQ(world.events().destroyed, 1);
}

namespace {

// A joiner whose host is played by the test: its join answer comes from a
// raw socket, its member messages through the joiner's route events.
struct Joiner {
    World world{nettest::pickPublicPort(), getpid()};
    VxNetLanSession* service;
    Peer host;  // the host's private socket
    Peer hostP2p;  // the host's end of the routes
    VxNetLanSessionRecord record = {};
    VxNetLanFields request;
    const u32 hostToken = 66;

    Joiner() {
        service = world.addService();
        record.mMaxMembers = 4;
        record.mPublicSlots = 4;
        record.mSessionKey = VxNetSessionKey{0x1234, loopback(), host.mPort, 0};
        service->join(nullptr, &record);
    }
    // Waits for the join request and answers it.
    bool answer(u32 result) {
        if (host.receive(world, &request) != P::MSG_JOIN_REQUEST) return false;
        VxNetLanFields a;
        a.mJoinResult = result;
        a.mMemberIndex = 1;
        a.mMemberToken = 77;
        a.mHostIndex = 0;
        a.mHostToken = hostToken;
        std::strcpy(a.mHostName, "HOST");
        const u8 value[8] = {10, 1, 1, 1, 0, 0, 0, 1};
        a.mHostId.set(1, value, 8);
        a.mHostAddressIp = loopback();
        a.mHostAddressPort = hostP2p.mPort;
        host.send(P::MSG_JOIN_ANSWER, a, request.mPrivatePort);
        if (result != 0) return true;
        return world.runUntil([&] { return !world.transport().mRoutes.empty(); }, kWait);
    }
    s32 hostRoute() { return world.transport().mRoutes.empty() ? -1 : world.transport().mRoutes[0].id; }
    void member(s32 route, u16 id, const VxNetLanFields& f) {
        u8 m[P::kMaxMessageSize];
        const u32 size = P::encode(id, f, m, sizeof m);
        service->onMemberMessage(route, m, size);
    }
};

VxNetLanFields memberAdded(u32 index, u32 token, u8 idByte) {
    VxNetLanFields f;
    f.mMemberIndex = index;
    f.mMemberToken = token;
    std::strcpy(f.mMemberName, "other");
    const u8 value[8] = {10, 1, 1, 2, 0, 0, 0, idByte};
    f.mMemberId.set(1, value, 8);
    f.mAddressIp = loopback();
    f.mAddressPort = 5555;
    return f;
}

}  // namespace

TEST(VxNetLanSessionTest, JoinAndMemberMessages) {
    Joiner j;
    ASSERT_TRUE(j.answer(0));
    EXPECT_EQ(j.request.mSignature, P::getSignature());
    EXPECT_EQ(j.request.mSessionNonce, 0x1234u);
    EXPECT_EQ(j.request.mAddressPort, j.service->getP2pPort());
    j.world.runFor(50);
    EXPECT_EQ(j.world.events().joined, 0);  // the list is not complete yet

    const s32 route = j.hostRoute();
    j.member(route + 1000, P::MSG_LIST_COMPLETE, VxNetLanFields());  // not the host's route
    j.world.runFor(30);
    EXPECT_EQ(j.world.events().joined, 0);
    j.member(route, P::MSG_LIST_COMPLETE, VxNetLanFields());
    ASSERT_TRUE(j.world.runUntil([&] { return j.world.events().joined == 1; }, kWait));
    EXPECT_EQ(j.world.events().selfIndex, 1);
    EXPECT_EQ(j.world.events().hostIndex, 0);
    EXPECT_EQ(j.world.events().memberJoined, 1);  // the host
    char name[32];
    j.service->getSessionName(name, sizeof name);
    EXPECT_STREQ(name, "HOST");

    VxNetLanFields lock;
    lock.mLocked = true;
    j.member(route, P::MSG_LOCK_STATE, lock);
    EXPECT_EQ(j.world.events().lockChanged, 2);
    EXPECT_TRUE(j.service->isLocked());
    j.member(route, P::MSG_LOCK_STATE, lock);  // no change, no report
    EXPECT_EQ(j.world.events().lockChanged, 2);

    j.member(route, P::MSG_MEMBER_ADDED, memberAdded(2, 88, 2));
    j.member(route, P::MSG_MEMBER_ADDED, memberAdded(20, 89, 3));  // a slot the table does not have
    ASSERT_TRUE(j.world.runUntil([&] { return j.world.events().memberJoined == 2; }, kWait));
    VxNetLanMembers members;
    j.service->getMembers(&members);
    EXPECT_EQ(members.mCount, 3);
    EXPECT_STREQ(members.mMembers[2].mName, "other");

    VxNetLanFields capable;
    capable.mHostCapable = false;
    j.member(route, P::MSG_HOST_CAPABLE, capable);
    EXPECT_EQ(j.service->mMembers[0].mDesc.mHostCapable, 0);

    VxNetLanFields claim;
    claim.mMemberIsHost = true;
    claim.mSessionKey = VxNetSessionKey{0x9999, loopback(), 1, 0};
    j.member(route, P::MSG_HOST_CLAIM, claim);
    EXPECT_EQ(j.service->mMembers[0].mDesc.mSessionKey.mNonce, 0x9999u);

    // The local member cannot be named gone; another member can.
    VxNetLanFields gone;
    gone.mMemberToken = 77;
    j.member(route, P::MSG_MEMBER_GONE, gone);
    EXPECT_TRUE(j.service->mMembers[1].mUsed);
    gone.mMemberToken = 88;
    j.member(route, P::MSG_MEMBER_GONE, gone);
    EXPECT_EQ(j.world.events().memberLeft, 1);
    EXPECT_FALSE(j.service->mMembers[2].mUsed);

    // This machine may not take over: the host hears it over its route.
    j.service->setHostCapable(false);
    VxNetLanFields heard;
    ASSERT_EQ(j.hostP2p.receive(j.world, &heard, kWait, true), P::MSG_HOST_CAPABLE);
    EXPECT_FALSE(heard.mHostCapable);

    // Damaged member messages are counted and ignored.
    const u32 malformed = j.service->getMalformedCount();
    u8 m[P::kMaxMessageSize];
    const u32 size = P::encode(P::MSG_LOCK_STATE, lock, m, sizeof m);
    j.service->onMemberMessage(route, m, size - 1);
    m[8] ^= 1;
    j.service->onMemberMessage(route, m, size);
    j.service->onMemberMessage(route, m, 5000);
    EXPECT_EQ(j.service->getMalformedCount(), malformed + 3);
}

// A member named gone before its route opened (its machine went again
// while joining) leaves no route behind: one left would keep the machine's
// unique id taken, and the route of its next join would be refused.
TEST(VxNetLanSessionTest, AMemberGoneBeforeItsRouteOpenedLeavesNoRouteBehind) {
    Joiner j;
    ASSERT_TRUE(j.answer(0));
    const s32 route = j.hostRoute();
    j.member(route, P::MSG_LIST_COMPLETE, VxNetLanFields());
    ASSERT_TRUE(j.world.runUntil([&] { return j.world.events().joined == 1; }, kWait));
    auto& transport = j.world.transport();
    transport.mAutoOpen = false;
    j.member(route, P::MSG_MEMBER_ADDED, memberAdded(2, 88, 2));
    ASSERT_EQ(transport.mRoutes.size(), 2u);
    const s32 requested = transport.mRoutes[1].id;
    EXPECT_FALSE(transport.mRoutes[1].open);

    VxNetLanFields gone;
    gone.mMemberToken = 88;
    j.member(route, P::MSG_MEMBER_GONE, gone);
    EXPECT_FALSE(j.service->mMembers[2].mUsed);
    EXPECT_EQ(transport.find(requested), nullptr) << "the requested route is still held";
    EXPECT_NE(transport.find(route), nullptr);  // the host's stays

    // The machine joins again: a route of its own, and it is a member once
    // that route opens.
    j.member(route, P::MSG_MEMBER_ADDED, memberAdded(2, 89, 2));
    ASSERT_EQ(transport.mRoutes.size(), 2u);
    transport.mAutoOpen = true;
    ASSERT_TRUE(j.world.runUntil([&] { return j.world.events().memberJoined == 2; }, kWait));
    EXPECT_TRUE(j.service->mMembers[2].mUsed);
}

TEST(VxNetLanSessionTest, LeaveWaitsForHostMigrationAndIgnoresNewMembers) {
    Joiner j;
    ASSERT_TRUE(j.answer(0));
    const s32 route = j.hostRoute();
    j.member(route, P::MSG_LIST_COMPLETE, VxNetLanFields());
    ASSERT_TRUE(j.world.runUntil([&] { return j.world.events().joined == 1; }, kWait));
    j.member(route, P::MSG_MEMBER_ADDED, memberAdded(2, 88, 2));
    ASSERT_TRUE(j.world.runUntil([&] { return j.world.events().memberJoined == 2; }, kWait));

    // The host goes: this member (index 1) is the candidate; member 2 has
    // not taken the new key, so the migration waits for it.
    j.service->onRouteClosed(route);
    j.world.frame();
    ASSERT_NE(j.service->mpHostCandidate, nullptr);
    EXPECT_EQ(j.service->mpHostCandidate, j.service->mpSelfMember);

    j.service->leave(nullptr);
    j.service->update();  // the leave starts, waits, and ends the migration
    EXPECT_TRUE(j.service->mQueue.isRunning(S::REQUEST_LEAVE));
    EXPECT_EQ(j.service->mpHostCandidate, nullptr);
    j.member(j.world.transport().mRoutes[0].id, P::MSG_MEMBER_ADDED, memberAdded(3, 90, 4));
    EXPECT_FALSE(j.service->mMembers[3].mUsed);
    j.service->update();
    EXPECT_EQ(j.world.events().left, 1);
    EXPECT_FALSE(j.service->isInSession());
    EXPECT_EQ(j.service->mpPrivateSocket, nullptr);  // a left service cannot start again
}

TEST(VxNetLanSessionTest, JoinFailuresAndALostRequest) {
    {
        // The host's route goes before the member list is complete.
        Joiner j;
        ASSERT_TRUE(j.answer(0));
        j.service->onRouteClosed(j.hostRoute());
        ASSERT_TRUE(j.world.runUntil([&] { return j.world.events().joinFailed == 1; }, kWait));
        EXPECT_EQ(j.world.events().lastFailure.mNo, S::E_JOIN_HOST_GONE);
        EXPECT_TRUE(j.service->isFatal());  // a failed join fails the service
    }
    {
        Joiner j;
        ASSERT_TRUE(j.answer(static_cast<u32>(S::E_SESSION_FULL)));
        ASSERT_TRUE(j.world.runUntil([&] { return j.world.events().joinFailed == 1; }, kWait));
        EXPECT_EQ(j.world.events().lastFailure.mNo, S::E_SESSION_FULL);
    }
    {
        // The first request is lost: the joiner asks again, and that answer
        // lets it in.
        Joiner j;
        ManualTime time;
        VxNetLanFields lost;
        ASSERT_EQ(j.host.receive(j.world, &lost), P::MSG_JOIN_REQUEST);
        time.advance(static_cast<u32>(VxNetLanSession::kAskAgainTime));
        ASSERT_TRUE(j.answer(0));
        EXPECT_EQ(j.request.mPrivatePort, lost.mPrivatePort);
        EXPECT_EQ(j.request.mSessionNonce, lost.mSessionNonce);
        j.member(j.hostRoute(), P::MSG_LIST_COMPLETE, VxNetLanFields());
        EXPECT_TRUE(j.world.runUntil([&] { return j.world.events().joined == 1; }, kWait));
        EXPECT_EQ(j.world.events().joinFailed, 0);
        time.stop();
    }
    {
        // No answer within 10 s.
        Joiner silent;
        ManualTime time;
        silent.world.frame();
        time.advance(10001);
        silent.world.frame();
        time.stop();
        EXPECT_EQ(silent.world.events().lastFailure.mNo, S::E_JOIN_TIMEOUT);
    }
    {
        // An answer, but no complete member list within 10 s.
        Joiner incomplete;
        ASSERT_TRUE(incomplete.answer(0));
        ManualTime time;
        incomplete.world.frame();
        time.advance(10001);
        incomplete.world.frame();
        // What it tells the host on giving up leaves first.
        EXPECT_EQ(incomplete.world.events().joinFailed, 0);
        time.advance(static_cast<u32>(VxNetLanSession::kGiveUpTime));
        incomplete.world.frame();
        time.stop();
        EXPECT_EQ(incomplete.world.events().lastFailure.mNo, S::E_JOIN_INCOMPLETE);
    }
}

// The host names a member whose route never opens (a machine gone without
// a word that the host still holds): the join gives up on it in its time,
// and tells the host over its route that this member cannot be reached and
// that it goes itself. Unsaid, the host would hold both until their routes
// fell silent, and every join meanwhile, this machine's next one too, would
// wait for them in vain and leave a member of its own behind for the next.
TEST(VxNetLanSessionTest, AJoinThatGivesUpOnAnUnreachableMemberTellsTheHostOfItAndOfItself) {
    Joiner j;
    ASSERT_TRUE(j.answer(0));
    const s32 route = j.hostRoute();
    j.world.transport().mAutoOpen = false;
    VxNetLanFields stale = memberAdded(2, 88, 2);
    stale.mExisting = true;
    j.member(route, P::MSG_MEMBER_ADDED, stale);
    j.member(route, P::MSG_LIST_COMPLETE, VxNetLanFields());
    ManualTime time;
    j.world.frame();
    EXPECT_EQ(j.world.events().joinFailed, 0);
    time.advance(static_cast<u32>(VxNetLanSession::kJoinTime) + 1);
    j.world.frame();
    time.advance(static_cast<u32>(VxNetLanSession::kGiveUpTime));
    j.world.frame();
    time.stop();
    ASSERT_EQ(j.world.events().joinFailed, 1);
    EXPECT_EQ(j.world.events().lastFailure.mNo, S::E_JOIN_INCOMPLETE);
    // The two notices, in either order, on the host's route (the route's
    // own datagrams, which carry no member message, passed over).
    bool heardStale = false, heardSelf = false;
    for (int n = 0; n < 8 && !(heardStale && heardSelf); ++n) {
        VxNetLanFields gone;
        const u16 id = j.hostP2p.receive(j.world, &gone, kWait, true);
        if (id == 0) break;
        if (id != P::MSG_MEMBER_GONE) continue;
        heardStale = heardStale || gone.mMemberToken == 88;
        heardSelf = heardSelf || gone.mMemberToken == 77;
    }
    EXPECT_TRUE(heardStale) << "the unreachable member was not named";
    EXPECT_TRUE(heardSelf) << "the joiner did not say that it goes";
}

// The host's side of it: a joiner that says on its route that it goes is
// let go at once, and the same machine's next join (from a new socket, as
// a new session service has) is taken rather than refused as a duplicate.
TEST(VxNetLanSessionTest, AJoinerThatSaysItGoesIsLetGoAndItsNextJoinTaken) {
    Host host;
    const VxNetLanSessionRecord record = host.record();
    const u16 port = host.service->getPrivatePort();
    Peer peer;
    VxNetLanFields answer;
    peer.send(P::MSG_JOIN_REQUEST, joinRequest(record, peer, 1), port);
    ASSERT_EQ(peer.receive(host.world, &answer), P::MSG_JOIN_ANSWER);
    ASSERT_EQ(answer.mJoinResult, 0u);
    ASSERT_TRUE(host.world.runUntil([&] { return host.world.events().memberJoined >= 1; }, kWait));
    ASSERT_EQ(host.world.transport().mRoutes.size(), 1u);

    VxNetLanFields gone;
    gone.mMemberToken = answer.mMemberToken;
    u8 m[P::kMaxMessageSize];
    const u32 size = P::encode(P::MSG_MEMBER_GONE, gone, m, sizeof m);
    host.service->onMemberMessage(host.world.transport().mRoutes[0].id, m, size);
    EXPECT_EQ(host.record().mMemberNum, 1);
    EXPECT_EQ(host.world.events().memberLeft, 1);

    Peer again;
    again.send(P::MSG_JOIN_REQUEST, joinRequest(record, again, 1), port);
    ASSERT_EQ(again.receive(host.world, &answer), P::MSG_JOIN_ANSWER);
    EXPECT_EQ(answer.mJoinResult, 0u);
    EXPECT_EQ(host.record().mMemberNum, 2);
}

// A search whose answer cannot be sent (its address has no route) leaves
// the host hearing the next one. In a namespace of its own, where that
// address is unreachable.
TEST(VxNetLanSessionTest, AnUnsendableAnswerLeavesTheHostHearing) {
    if (!testing_net::netnsAvailable()) GTEST_SKIP() << "needs root and ip netns";
    testing_net::Netns ns("sr");
    ASSERT_TRUE(ns.ok());
    ASSERT_TRUE(ns.ip("route add unreachable 10.236.0.0/24"));
    testing_net::Children child;
    child.start(
        [&]() {
            Host host;
            Peer peer;
            VxNetLanFields answer;
            VxNetLanFields lost = searchRequest(host.world, peer, 60);
            platform::net::parseIp("10.236.0.9", &lost.mAddressIp);
            peer.send(P::MSG_SEARCH_REQUEST, lost, host.service->getPublicPort());
            host.world.runFor(100);
            if (host.service->mpPrivateSocket->isFatal()) return 2;
            peer.send(P::MSG_SEARCH_REQUEST, searchRequest(host.world, peer, 61), host.service->getPublicPort());
            if (peer.receive(host.world, &answer) != P::MSG_SEARCH_ANSWER) return 3;
            return answer.mSearchNonce == 61 ? 0 : 4;
        },
        ns.name());
    EXPECT_EQ(child.wait(2 * testing_wait::kPatienceMs)[0], 0);
}

}  // namespace session_test
