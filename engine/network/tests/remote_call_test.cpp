/*
 * Passes remote calls through writeRemoteCall and readRemoteCall in memory and checks both the
 * bytes and the objects that come back. A message on the wire is a four-byte class identifier
 * followed by the body, and the helpers build on each other: wire() writes both, body() drops the
 * identifier, read() makes an object from bytes and roundTrip() joins writing and reading. The
 * tests go from the identifier through the encoding of the single messages to input that must
 * produce no object. Three small classes defined here stand for a class that is no remote call,
 * one sent as a property list and one in raw-image form.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/network/BitReader.h"
#include "engine/network/BitWriter.h"
#include "engine/network/RpcNetSystem.h"
#include "engine/network/cRemoteCall.h"

namespace remote_call_test {

using namespace nNetwork;

// Classes of this test only.
namespace rpctest {

// Not a remote call: counts its constructions.
class Bystander : public VxObject {
    VX_DTI_DECLARE(Bystander)

public:
    Bystander() { ++sMade; }
    ~Bystander() override = default;
    static inline int sMade = 0;
};
// The definition makes the class known by identifier, so the reader can find it and has to turn it
// down for its base class.
VX_DTI_DEFINE_NAMED(Bystander, "rpctest::Bystander", VxObject, 0);

// A remote call in the property-list form.
class Listed : public cRemoteCall {
    VX_DTI_DECLARE(Listed)

public:
    // Set in the constructor because the reader starts with nothing but the identifier: the fresh
    // object must already know its form before the body is read.
    Listed() { mAttribute = ATTR_PROPERTIES; }
    ~Listed() override = default;
    void registerProperties(VxPropertyList* list) override {
        cRemoteCall::registerProperties(list);
        list->addMember<VX_TYPE_U32>(this, "mValue", &mValue);
    }
    u32 mValue = 0;
};
VX_DTI_DEFINE_NAMED(Listed, "rpctest::Listed", cRemoteCall, 0);

// A remote call that asks for the raw-image form.
class Imaged : public cRemoteCall {
    VX_DTI_DECLARE(Imaged)

public:
    Imaged() { mAttribute = ATTR_IMAGE; }
    ~Imaged() override = default;
    u32 mValue = 0;
};
VX_DTI_DEFINE_NAMED(Imaged, "rpctest::Imaged", cRemoteCall, 0);

}  // namespace rpctest

namespace {

// The wire bytes of one message (class identifier and body).
std::vector<u8> wire(cRemoteCall& message) {
    u8 buffer[cRemoteCall::kMaxSize];
    VxMemoryStream stream(buffer, sizeof buffer, VxMemoryStream::FLAG_WRITE);
    // An empty result means the writer refused. It can't be mistaken for a message without a body,
    // which still has its four identifier bytes.
    if (!writeRemoteCall(&stream, &message)) return {};
    return std::vector<u8>(buffer, buffer + stream.tell());
}

// The body alone.
std::vector<u8> body(cRemoteCall& message) {
    std::vector<u8> bytes = wire(message);
    // Empty both for a message without a body and for a refused write, so the tests for refusals
    // look at wire() instead.
    return bytes.size() >= 4 ? std::vector<u8>(bytes.begin() + 4, bytes.end()) : std::vector<u8>();
}

// The caller owns the object that readRemoteCall makes; null means the bytes were refused.
std::unique_ptr<cRemoteCall> read(std::vector<u8> bytes) {
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return std::unique_ptr<cRemoteCall>(readRemoteCall(&stream));
}

template <class T>
std::unique_ptr<T> roundTrip(T& message) {
    std::unique_ptr<cRemoteCall> back = read(wire(message));
    // Compares the descriptor's address, so only the exact class passes; that is what makes the
    // static_cast below valid.
    if (!back || back->getDTI() != &T::DTI) return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(back.release()));
}

// Spells out the wire order by hand: 0x12345678 becomes 12 34 56 78.
std::vector<u8> idBytes(u32 id) {
    return {static_cast<u8>(id >> 24), static_cast<u8>(id >> 16), static_cast<u8>(id >> 8), static_cast<u8>(id)};
}

// Seed 40 gives the bytes 40 to 47, so the seeds 40 and 50 used below share no byte.
VxNetUniqueId uniqueId(u8 seed) {
    u8 value[8];
    for (u8 i = 0; i < 8; ++i) value[i] = static_cast<u8>(seed + i);
    VxNetUniqueId id;
    id.set(VxNetUniqueId::KIND_LAN, value, sizeof value);
    return id;
}

}  // namespace

TEST(RemoteCallTest, ClassIdentifierLeadsMostSignificantByteFirst) {
    RpcNetSystem_Leave leave;
    // This message has no body, so its wire form must equal the identifier and nothing more.
    const std::vector<u8> bytes = wire(leave);
    EXPECT_EQ(bytes, idBytes(RpcNetSystem_Leave::DTI.getId()));
    EXPECT_EQ(VxDTI::findByName("nNetwork::RpcNetSystem_Leave"), &RpcNetSystem_Leave::DTI);
}

TEST(RemoteCallTest, EveryMessageComesBackAsItWent) {
    RpcNetSystem_RouteKey key;
    key.mKey = 0xA1B2C3D4;
    std::strcpy(key.mName, "satellite-3");
    auto keyBack = roundTrip(key);
    ASSERT_TRUE(keyBack);
    EXPECT_EQ(keyBack->mKey, 0xA1B2C3D4u);
    EXPECT_STREQ(keyBack->mName, "satellite-3");
    // 4 bytes of key and 64 of name: the name travels at its full size, although this one has only
    // 11 characters.
    EXPECT_EQ(body(key).size(), 68u);

    RpcNetSystem_RouteKeyAck ack;
    RpcNetSystem_TryConnect tryConnect;
    RpcNetSystem_Leave leave;
    EXPECT_TRUE(roundTrip(ack));
    EXPECT_TRUE(roundTrip(tryConnect));
    EXPECT_TRUE(roundTrip(leave));
    EXPECT_TRUE(body(ack).empty());

    RpcNetSystem_HealthCheck health;
    health.mLoss = 0.5f;
    // 0.5 * 255 is 127.5 and is cut to 127, which reads back as 127 / 255, about 0.498.
    EXPECT_EQ(body(health), std::vector<u8>{127});
    auto healthBack = roundTrip(health);
    ASSERT_TRUE(healthBack);
    EXPECT_NEAR(healthBack->mLoss, 0.498f, 0.0005f);
    // Values above 1 are held at the top of the range, so 3.0 travels as 255 and does not wrap.
    health.mLoss = 3.0f;
    EXPECT_EQ(body(health), std::vector<u8>{255});

    RpcNetSystem_LinkState link;
    for (u32 i = 0; i < 16; ++i) {
        link.mHopState[i] = static_cast<u8>(i % 3);
        // Times travel in steps of 16 ms and come back one step up, so what is read is never below
        // what was sent. Slot 1 sends 47, travels as 47 / 16 = 2 and returns as (2 + 1) * 16 = 48.
        link.mRttQ3[i] = 32 * i + 15;
        link.mPacing[i] = 100;
    }
    link.mCount = 2;
    link.mRouteKey[0] = 0x11111111;
    link.mInterval[0] = 47;
    link.mRouteKey[1] = 0x22222222;
    link.mInterval[1] = 0;
    auto linkBack = roundTrip(link);
    ASSERT_TRUE(linkBack);
    for (u32 i = 0; i < 16; ++i) {
        EXPECT_EQ(linkBack->mHopState[i], i % 3);
        EXPECT_EQ(linkBack->mRttQ3[i], ((32 * i + 15) / 16 + 1) * 16);
        EXPECT_EQ(linkBack->mPacing[i], 112u);  // 100 ms travels as 6
    }
    EXPECT_EQ(body(link)[0], 6);
    ASSERT_EQ(linkBack->mCount, 2);
    EXPECT_EQ(linkBack->mRouteKey[1], 0x22222222u);
    EXPECT_EQ(linkBack->mInterval[0], 48u);
    // An interval of 0 comes back as 16 by the same rounding, so zero does not survive the trip.
    EXPECT_EQ(linkBack->mInterval[1], 16u);

    RpcNetSystem_ReqDetour req;
    req.mTarget = uniqueId(40);
    auto reqBack = roundTrip(req);
    ASSERT_TRUE(reqBack);
    EXPECT_TRUE(reqBack->mTarget.sameAs(req.mTarget));

    RpcNetSystem_AnsDetour ans;
    ans.mTarget = uniqueId(50);
    ans.mCount = 3;
    ans.mHops[0] = 4;
    // 15 is the highest hop used here that gets through; 16 is refused further down, for reading
    // and for writing.
    ans.mHops[1] = 15;
    ans.mHops[2] = 0;
    ans.mDelay = 100;
    auto ansBack = roundTrip(ans);
    ASSERT_TRUE(ansBack);
    EXPECT_TRUE(ansBack->mTarget.sameAs(ans.mTarget));
    ASSERT_EQ(ansBack->mCount, 3);
    EXPECT_EQ(ansBack->mHops[1], 15u);
    EXPECT_EQ(ansBack->mDelay, 112u);
    // A refusal carries the target and the count only.
    ans.mCount = 0;
    // 64 bytes of target and 1 of count; the delay and the hops are left out when the count is 0.
    EXPECT_EQ(body(ans).size(), 65u);
    ansBack = roundTrip(ans);
    ASSERT_TRUE(ansBack);
    EXPECT_EQ(ansBack->mCount, 0);

    RpcNetSystem_Config config;
    // Fills all 64 characters without a terminator, which is why the parts are compared with
    // memcmp.
    for (u32 i = 0; i < 64; ++i) config.mName[i] = static_cast<char>('a' + i % 26);
    // Each mask bit selects an 8-byte part of the name. Bits 0 and 2 send characters 0-7 and
    // 16-23, so the body is 1 + 2 * 8 = 17 bytes.
    config.mMask = 0x05;
    const std::vector<u8> configBody = body(config);
    ASSERT_EQ(configBody.size(), 17u);  // mask and parts 0 and 2
    EXPECT_EQ(configBody[0], 0x05);
    EXPECT_EQ(std::memcmp(configBody.data() + 1, config.mName, 8), 0);
    EXPECT_EQ(std::memcmp(configBody.data() + 9, config.mName + 16, 8), 0);
    auto configBack = roundTrip(config);
    ASSERT_TRUE(configBack);
    EXPECT_EQ(std::memcmp(configBack->mName + 16, config.mName + 16, 8), 0);
    // Part 1 was not sent, so the receiver keeps the zero of a fresh object.
    EXPECT_EQ(configBack->mName[8], 0);

    RpcNetSystem_Core core;
    core.mLength = 5;
    std::memcpy(core.mData, "hello", 5);
    auto coreBack = roundTrip(core);
    ASSERT_TRUE(coreBack);
    EXPECT_EQ(coreBack->mLength, 5u);
    EXPECT_EQ(std::memcmp(coreBack->mData, "hello", 5), 0);

    RpcNetSystem_Entry entry;
    entry.mFlag = true;
    EXPECT_EQ(body(entry), std::vector<u8>{1});
    auto entryBack = roundTrip(entry);
    ASSERT_TRUE(entryBack);
    EXPECT_TRUE(entryBack->mFlag);

    RpcNetSystem_Match match;
    match.mFixed = true;
    // With the flag in front the bits form 0x8005 * 2 + 1 = 0x1000B, sent lowest byte first.
    match.mMask = 0x8005;
    // 17 bits: the flag, then mask bits 0-15; the third byte holds mask bit
    // 15 in its bit 0.
    EXPECT_EQ(body(match), (std::vector<u8>{0x0B, 0x00, 0x01}));
    auto matchBack = roundTrip(match);
    ASSERT_TRUE(matchBack);
    EXPECT_TRUE(matchBack->mFixed);
    EXPECT_EQ(matchBack->mMask, 0x8005u);

    RpcNetSystem_Terminate terminate;
    // One bit in each half of the mask, so losing either byte would show.
    terminate.mMask = 0x0102;
    EXPECT_EQ(body(terminate).size(), 3u);
    auto terminateBack = roundTrip(terminate);
    ASSERT_TRUE(terminateBack);
    EXPECT_FALSE(terminateBack->mFixed);
    EXPECT_EQ(terminateBack->mMask, 0x0102u);
}

TEST(RemoteCallTest, WhatAPeerNamesIsMadeOnlyWhenItIsARemoteCall) {
    // Unknown identifier.
    EXPECT_FALSE(read(idBytes(0x7FFFFFF0)));
    // A registered class that is no remote call: nothing is even made.
    const int made = rpctest::Bystander::sMade;
    EXPECT_FALSE(read(idBytes(rpctest::Bystander::DTI.getId())));
    // The count must not move: the class is checked before an object is made, not afterwards.
    EXPECT_EQ(rpctest::Bystander::sMade, made);
    // Too short for an identifier.
    EXPECT_FALSE(read({0x12, 0x34}));
}

TEST(RemoteCallTest, CountsLengthsAndIndexesPastTheirLimitsAreRefused) {
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    };
    // Puts a valid identifier before a handmade body, so that the refusal comes from the message's
    // own reading and not from an unknown class.
    auto withId = [](const VxDTI& dti, std::vector<u8> b) {
        // Built at its full size: GCC 12 takes an insert here for an
        // overrun under the thread sanitizer (-Warray-bounds).
        const std::vector<u8> id = idBytes(dti.getId());
        std::vector<u8> bytes(id.size() + b.size());
        std::copy(id.begin(), id.end(), bytes.begin());
        std::copy(b.begin(), b.end(), bytes.begin() + static_cast<long>(id.size()));
        return bytes;
    };
    std::vector<u8> link(16 * 3, 0);  // pacing var, rtt var, hop state per slot
    link.push_back(17);
    // The target takes 64 bytes, so the count is the byte that follows.
    std::vector<u8> detour(64, 0);
    detour.push_back(17);
    std::vector<u8> badHop(64, 0);
    // Count 2, delay 6, then hops 3 and 16. Only the last hop is out of range, so each entry has
    // to be checked.
    badHop.insert(badHop.end(), {2, 6, 3, 16});
    const Case cases[] = {
        {"link state count 17", withId(RpcNetSystem_LinkState::DTI, link)},
        {"detour count 17", withId(RpcNetSystem_AnsDetour::DTI, detour)},
        {"detour hop 16", withId(RpcNetSystem_AnsDetour::DTI, badHop)},
        {"core length 1025", withId(RpcNetSystem_Core::DTI, {0, 0, 4, 1})},
        {"route key cut short", withId(RpcNetSystem_RouteKey::DTI, {1, 2, 3, 4, 'n'})},
        {"core cut short", withId(RpcNetSystem_Core::DTI, {0, 0, 0, 8, 1, 2})},
        {"match cut short", withId(RpcNetSystem_Match::DTI, {0xFF, 0xFF})},
        {"entry without body", withId(RpcNetSystem_Entry::DTI, {})},
        {"health check without body", withId(RpcNetSystem_HealthCheck::DTI, {})},
    };
    for (const Case& c : cases) EXPECT_FALSE(read(c.bytes)) << c.what;

    // The writers keep to the same limits.
    RpcNetSystem_LinkState link17;
    link17.mCount = 17;
    // The writer gives up on a count past the limit; it does not shorten the list to fit.
    EXPECT_TRUE(wire(link17).empty());
    RpcNetSystem_AnsDetour hop16;
    hop16.mCount = 1;
    hop16.mHops[0] = 16;
    EXPECT_TRUE(wire(hop16).empty());
    // A message that does not fit its 1024 bytes is not sent cut off.
    RpcNetSystem_Core full;
    // 1024 data bytes plus the 4-byte length and the 4-byte identifier make 1032, too many for one
    // message.
    full.mLength = 1024;
    EXPECT_TRUE(wire(full).empty());
}

TEST(RemoteCallTest, PropertyListFormTravelsAndRawImageFormIsRefused) {
    rpctest::Listed listed;
    listed.mValue = 0xCAFEF00D;
    auto back = roundTrip(listed);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mValue, 0xCAFEF00Du);

    // What the property list carries does not choose the encoding.
    listed.mAttribute = cRemoteCall::ATTR_PROPERTIES | 0x4;
    back = roundTrip(listed);
    ASSERT_TRUE(back);
    // The extra bit 0x4 set by the sender is gone: the received object has the attribute its own
    // constructor gave it.
    EXPECT_EQ(back->mAttribute, cRemoteCall::ATTR_PROPERTIES);

    rpctest::Imaged imaged;
    imaged.mValue = 7;
    EXPECT_TRUE(wire(imaged).empty());
    // Whatever a peer sends for such a class, nothing is read over the object.
    std::vector<u8> bytes = idBytes(rpctest::Imaged::DTI.getId());
    // As many bytes as the object itself has, so the refusal can't be put down to short input.
    bytes.resize(4 + sizeof(rpctest::Imaged), 0x41);
    EXPECT_FALSE(read(bytes));
}

}  // namespace remote_call_test
